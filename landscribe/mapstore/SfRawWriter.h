// Lays down map file sets of either generation byte for byte, object after
// object, straight into the three files. It builds fixture and sample maps
// (old-generation maps among them, which the map object never creates) and
// the large maps of the benchmarks; the program's own editing goes through
// ISFFile.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "landscribe/kernel/MyTypes.h"
#include "landscribe/mapstore/SF_Types.h"

struct TSfRawObject {
  std::string Code;              // stored right-aligned over blanks
  char Loc = '1';                // localisation character
  int32_t Dimension = 2;         // new generation: 2 plane, 3 with heights
  std::vector<TXYZ> Points;      // Z is stored only for Dimension 3
  std::vector<int32_t> Parts;    // part sizes; empty: one part of all points
  std::string AttribLine;        // empty: no attribute record
  int32_t No = 0;                // object number; 0: the next free number
  bool Deleted = false;          // No := 0 (new generation: NoRestore := the number)
  bool NoMetricRecord = false;   // SegM = 0: the object is the point (Xmin, Ymin)
  bool SegOfsMetric = false;     // new generation: position as SegM/OfsM, not OffsetM
  bool SmallAttrSegments = false;  // new generation: 4096-byte attribute segments
};

// Where an object landed.
struct TSfRawPlaced {
  int32_t NumbZap = 0;     // record number
  int64_t RecPos = 0;      // byte of the record in ".sf"
  int64_t MetricPos = -1;  // byte of the metric record in ".mf", -1 when none
  int64_t AttrPos = -1;    // byte of the attribute record in ".hf", -1 when none
};

class TSfRawWriter {
 public:
  TSfRawWriter() = default;
  ~TSfRawWriter();
  TSfRawWriter(const TSfRawWriter&) = delete;
  TSfRawWriter& operator=(const TSfRawWriter&) = delete;

  // Creates (truncates) the three files named after FileName with the
  // extensions given, e.g. ".SF" for upper-case names.
  [[nodiscard]] bool Create(const std::string& FileName, bool NewFormat, const char* ExtSF = ".sf",
              const char* ExtMF = ".mf", const char* ExtHF = ".hf");
  // The header written by Finish; NumbMax, Count and the extent fields are
  // kept up to date by Add.
  BaseSFType& Header() { return fHdr; }
  TSfRawPlaced Add(const TSfRawObject& Obj);
  // Writes the header and closes the files; true when every write succeeded.
  [[nodiscard]] bool Finish();

 private:
  [[nodiscard]] bool Put(std::FILE* f, const void* p, size_t n, int64_t& size);

  std::FILE* fSF = nullptr;
  std::FILE* fMF = nullptr;
  std::FILE* fHF = nullptr;
  int64_t fSizeSF = 0, fSizeMF = 0, fSizeHF = 0;
  int32_t fRecords = 0;
  bool fNew = true;
  bool fOk = true;
  BaseSFType fHdr{};
  std::vector<unsigned char> fBuf;
};

// The sample map: every localisation (1 kept in its record and with several
// points, 2, 8, 3, 9 with holes, 4 and 7 with attribute "9", 6), metrics with
// heights (new generation), a deleted record, a record without a metric
// record, attribute lines with and without the last slash.
std::vector<TSfRawObject> SampleMapObjects(bool NewFormat);
// The sample map laid down byte for byte, every object of it (layouts the
// map object no longer writes among them).
[[nodiscard]] bool WriteRawSampleMap(const std::string& FileName, bool NewFormat, const char* ExtSF = ".sf",
                       const char* ExtMF = ".mf", const char* ExtHF = ".hf");

// Layouts that only the raw generator lays down: no metric record, a
// segment-and-offset metric position, small attribute segments.
[[nodiscard]] bool IsRawOnlyLayout(const TSfRawObject& Obj);

class ISFFile;
class TPolyMetric;
class TPolyMetric3D;
class TStringCont;
// One object into the bulk writer of a map being built (AddObjToMem): its
// geometry through Metric or, for Dimension 3, Metric3D, its attribute line
// as lists of names and values (each attribute then ends with a slash).
[[nodiscard]] bool AddRawObjectToMem(ISFFile* SF, const TSfRawObject& Obj, TPolyMetric& Metric, TPolyMetric3D& Metric3D,
                       TStringCont& Names, TStringCont& Values);
// A new-generation map built through the map object: NewMap, AddObjToMem for
// every object, FinishWriteFromMemToFile, then deleted objects deleted and
// lines without their last slash set as they are, RecalcMapFrame, the name
// fields and scale of Hdr (when given), SaveToFile, Close. Objects of
// raw-only layouts are written in the map object's own layouts.
[[nodiscard]] bool WriteMapThroughSF(const std::string& FileName, const std::vector<TSfRawObject>& Objs,
                       const BaseSFType* Hdr = nullptr);
// The sample map: the new generation through the map object (the objects of
// raw-only layouts left out), the old generation byte for byte.
std::vector<TSfRawObject> SampleMapObjectsThroughSF();
[[nodiscard]] bool WriteSampleMap(const std::string& FileName, bool NewFormat);
