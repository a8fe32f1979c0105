// Whole-map operations: cutting every open map by a polygon into a new map,
// uniting map files into one map in plane metres, converting a map from its
// sheet coordinates to plane metres, copying or appending listed objects,
// splitting lines into two-point segments and joining them back, and the
// sheet-frame helpers that go with them.
//
// New maps are written through the bulk sequence into the map object given
// (callers pass WorkMap). A new map never replaces an open map or a source of
// the operation (NewMap refuses it), and after a failed write the partly
// written map is closed and deleted: the sources stay as they were.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/CrossPolyPolygon.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/mapstore/ProjectTables.h"

class ISFFile;

// Cuts the objects of every open map whose code matches CodeMask by
// Polygon and copies the others (and record ExclRec of map ExclMap) whole
// into NewFileName. False when nothing could be done (no open map, no
// name, a refused target) or the new map could not be written; a result
// that holds nothing is deleted, unless KeepEmpty (a sheet of a cut into
// sheets is a map also when nothing falls into it).
[[nodiscard]] bool CutMapsByPolygon(int32_t ExclMap, int32_t ExclRec, const std::string& CodeMask,
                                    const TPolyMetric& Polygon, ISFFile* NewSF, const std::string& NewFileName,
                                    bool ShowProgress, bool KeepEmpty = false);
// The pieces of Line (or Area) inside Polygon; Parts is the engine's list
// (null when nothing lies inside). False when the engine fails.
[[nodiscard]] bool CutLineByPolygon(const TPolyMetric& Polygon, const TPolyMetric& Line, TCrossPolyPolygonM& Engine,
                                    cArrPolyMetric*& Parts);
[[nodiscard]] bool CutAreaByPolygon(const TPolyMetric& Polygon, const TPolyMetric& Area, TCrossPolyPolygonM& Engine,
                                    cArrPolyMetric*& Parts);

// Unites at least two map files into NewFileName in plane metres.
[[nodiscard]] bool UnionMaps(const std::vector<std::string>& Files, const std::string& NewFileName);
// Unites all open maps (at least two) as they are open, unsaved edits
// included, after offering to save the changed ones; false, nothing
// written, when the offer is closed without an answer or a chosen save
// fails.
[[nodiscard]] bool UnionAllMaps(const std::string& NewFileName);
// Rewrites a map in plane metres; the source files are replaced only by a
// complete copy. True when the map was converted.
[[nodiscard]] bool ConvertMapToGauss(const std::string& FileName);
// A value in the header's plane unit (1 m, 2 dm, 3 cm) in metres; 0 for any
// other unit.
double GaussToMeters(int32_t GaussUnit, double Value);
[[nodiscard]] bool CalcGaussMeter(TElProject& El);
[[nodiscard]] bool VerifySheetFrame(TElProject& El);

// Pairs: X the record, Y the map number. True when every listed object was
// written.
[[nodiscard]] bool CopyObjectsToNewMap(const std::string& FileName, const TIntIntCont& Pairs);
// Appends the listed objects to the map FileName, which is not open, through
// a copy of it that replaces its files when whole. False when an object
// could not be read (the others are appended) or the map could not be
// written (it stays as it was, with none of them).
[[nodiscard]] bool AppendObjectsToMap(const std::string& FileName, const TIntIntCont& Pairs);

[[nodiscard]] bool SplitLinesToSegments(ISFFile* SF, const std::string& NewFileName, const std::string& SegCode,
                                        bool LinesOnly, bool KeepAttr);
// True when the joined lines were written.
[[nodiscard]] bool JoinSegmentsToLines(ISFFile* SF, const std::string& NewFileName, const std::string& LineCode,
                                       double JoinEps, bool DelDbl, bool Filter, double FilterEps, bool ShowProgress);
