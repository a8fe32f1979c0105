// Reorganising the open maps as whole files: rewriting them in plane
// metres, merging them into one new map, cutting them into N x N degree
// sheets, and copies of each map with an overlap onto its neighbours.
#pragma once
#include <cstdint>
#include <string>

class ISFFile;

// Trunc(X / Step) * Step and Round(X / Step) * Step (halves to even).
double TruncToStep(double X, double Step);
double RoundToStep(double X, double Step);

// Bounds snapped outwards to multiples of N, within the tolerance
// kSheetSnapEps of a multiple taken as that multiple.
constexpr double kSheetSnapEps = 0.0001;
// More sheets than this for one map means its frame is no frame.
constexpr double kMaxSheetsPerMap = 1e9;
double SnapLowerBound(double U, double N);
double SnapUpperBound(double U, double N);

// Rewrites every open map in plane metres and reopens the set with its
// workspace; maps that do not open again are named, and the status then
// says the command was not done.
void TidyOpenMaps();
// Merges all open maps into NewFileName; the status tells the outcome.
[[nodiscard]] bool MergeOpenMaps(const std::string& NewFileName);
// Cuts the open maps into N x N degree sheets named "_i_j.sf" after each
// map. False, nothing written, for an N that is not a positive number.
[[nodiscard]] bool CutMapsIntoDegreeSheets(double N);
// What a cut with overlap did.
enum class TOverlapCut {
  Written,  // the copy is written (none when nothing fell into it)
  Refused,  // nothing done: P <= 0, an empty name, an extent without width or height
  Failed,   // the copy could not be written; none is left
};
// A copy of the open maps' objects within the extent of SF enlarged by P
// per cent on every side, written to FileName.
[[nodiscard]] TOverlapCut CutMapWithOverlap(ISFFile* SF, const std::string& FileName, double P);
// The overlap copies of every open map (more than one open), named with
// Suffix ("_exp" when empty). A copy that cannot be written stops the run
// (the status then says so); a map without width or height gets no copy.
void CutOpenMapsWithOverlap(double Percent, const std::string& Suffix);

inline constexpr const char* kBadSheetStepText = "Размер листа N должен быть больше 0 !";
inline constexpr const char* kBadOverlapText = "Перекрытие должно быть больше 0 !";
// The tidied maps did not open again; the files follow, one a line.
inline constexpr const char* kTidyNotReopenedText = "Карты не открыты заново:";
