// Spot heights (pickets) and isolines between maps and plain text files,
// spot heights in or near water, isolines from the spot heights of the open
// maps, joining of line pieces over the open maps, and lines split into
// two-point strokes and strokes assembled back into lines.
//
// Picket file: one point a line, "X Y H [name]"; tabs, ':', ',' and '|'
// separate words like blanks. Isoline file: a header "Z= H [n [name]]"
// opens each isoline, the lines after it are its points "X Y". Files that
// are written use CR LF and numbers in the 23-character exponent form.
#pragma once
#include <cstdint>
#include <string>

// Each returns true when it ran to its end; a file that cannot be read or
// written is shown as a message and writes nothing.
[[nodiscard]] bool ImportPicketsTxt(const std::string& TxtFile, const std::string& MapFile);
[[nodiscard]] bool ImportIsolinesTxt(const std::string& TxtFile, const std::string& MapFile);
[[nodiscard]] bool ExportSpotHeightsTxt(const std::string& TxtFile);
[[nodiscard]] bool ExportIsolinesTxt(const std::string& TxtFile);

// Deletes on every open map the point objects of PointMask in or within
// Dist metres of an area of AreaMask or a line of LineMask; the count.
int32_t DeleteSpotHeightsNearWater(const std::string& PointMask, const std::string& AreaMask,
                                   const std::string& LineMask, double DistMetres);

// Isolines on every open map: all levels of Step, or the one of height H
// (All false). A step that is not a positive number is told
// (kBadIsolineStepText) before anything is done; the maps whose isolines
// could not be built or written whole are named in one message, and the
// status then does not say done.
void IsolinesOnOpenMaps(bool All, const std::string& Code, const std::string& AttrName, bool Bezier,
                        double StepOrH, double HEps);

// Joins line pieces on every open map, each map again and again until a
// pass makes no join; the total of joins. The maps left with a join that
// could not be written are named in one message, with no count of joins.
int32_t JoinLinesOnOpenMaps(const std::string& Mask, int32_t JointMode, int32_t CrossMode, int32_t AttrMode,
                            double EpsMetres);

// Every open map written split into strokes under its name with Suffix;
// the last map's file reopened when asked.
void SplitOpenMapsToStrokes(std::string Suffix, const std::string& Code, bool OpenAfter, bool LinesOnly,
                            bool KeepAttr);
void AssembleStrokesOfOpenMaps(std::string Suffix, const std::string& Code, bool OpenAfter, bool Filter,
                               bool DelDbl, double ThinMetres, double EpsMetres);

inline constexpr const char* kBadIsolineStepText = "Шаг изолиний должен быть больше 0 !";
