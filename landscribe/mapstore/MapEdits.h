// Edits that change every object (or every selected object) of a map in
// place, vertex clean-up of captions and other objects, and the small
// helpers that save, close and delete map files.
//
// Objects stored with heights keep them: the edits work on the plane
// coordinates and carry each kept vertex's height along (a removed vertex
// takes its height with it).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/MyTypes.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/PolyMetricVariants.h"
#include "landscribe/kernel/TransformFit.h"

class ISFFile;

// One object's geometry as stored: plane, or with heights (then Metric
// holds its X, Y as well).
struct TObjGeom {
  TPolyMetric Metric;
  TPolyMetric3D Metric3D;
  bool Is3D = false;
  // The current object of SF; false when it cannot be read.
  [[nodiscard]] bool Read(ISFFile* SF);
  // Writes Metric (plane) or Metric3D back to the current object.
  [[nodiscard]] bool Write(ISFFile* SF);
  // After Metric was changed from Before (the plane points Metric3D held,
  // in the same coordinates) by removing points only: Metric3D becomes
  // Metric with the height of each kept point. Nothing for a plane object.
  void KeepHeights(const TPolyMetric& Before);
  // After Metric's points were moved one for one: Metric3D takes them.
  void MovePlane();
};

// Key of (record, map) in the selection index.
int64_t SelKey(int32_t MapNum, int32_t NumbZap);
[[nodiscard]] bool IsSelected(int32_t MapNum, int32_t NumbZap);

// False when the map cannot be reset or an object cannot be written back
// (the pass stops there); else every object transformed.
[[nodiscard]] bool TransformMapAffine(const KoefAfType& K, ISFFile* SF);
// As the affine one; an object with a point where the denominator is 0
// (or whose image is not finite) is left unchanged and the result is false.
[[nodiscard]] bool TransformMapProjective(const KoefProjType& K, ISFFile* SF);
// The long passes below may be stopped by the operation they run in: its
// KeepGoing, when given, is called after every object (it lets window
// messages run) and its false ends the pass there, what was written
// staying written.
//
// Moves objects dX north, dY east (metres); on geodetic maps through the
// Gauss-Krueger zone of the extent's middle longitude. MapNum > 0: only the
// selected objects of that map. False when an object cannot be written back
// (the pass stops there). Moved, when given, := the objects written.
[[nodiscard]] bool ShiftMapObjects(ISFFile* SF, int32_t MapNum, double dX, double dY, int32_t* Moved = nullptr,
                                   bool (*KeepGoing)() = nullptr);
// Thins every (selected) object of more than 2 points of every open map
// with tolerance Eps metres; Count := objects written or left as they were
// because nothing was thinned away, Changed (when given) := those written.
[[nodiscard]] bool FilterObjectsMetric(bool OnlySelected, int32_t& Count, double Eps, bool (*KeepGoing)() = nullptr,
                                       int32_t* Changed = nullptr);
// Removes repeated vertices (within Eps) of the objects matching CodeMask;
// Changed := objects rewritten, Deleted := objects left without points and
// deleted. An object that cannot be written back stops the pass with the
// message "Не могу записать файл " and the map's name.
void DeleteDuplicateVertices(const std::string& CodeMask, ISFFile* SF, int32_t& Changed, double Eps,
                             int32_t& Deleted);
// Removes repeated points and points with an angle below Tolerance degrees
// from every caption of at least 3 points; Count := captions changed.
[[nodiscard]] bool SimplifyCaptionLines(ISFFile* SF, int32_t& Count, double Tolerance, bool (*KeepGoing)() = nullptr);
// Adapts a caption of one two-point part per character to Text's length
// (a difference of 1 or 2).
[[nodiscard]] bool FitCaptionToText(TPolyMetric& Metric, const std::string& Text);

// The save prompt when an open map has unsaved edits: false without a
// question when none has; true when they were saved ("Сохранить" and
// "Сохранить как"); false for any other answer and when a map could not be
// saved.
[[nodiscard]] bool AskSaveChangedMaps();
// What became of the changed maps at the save prompt: NotSaved is the
// answer "Не сохранять", NoAnswer a prompt closed without one of its three
// answers (Esc, the window's close button).
enum class TSaveOutcome { NothingChanged, NotSaved, Saved, SaveFailed, NoAnswer };
// The prompt and the save behind AskSaveChangedMaps, telling the outcomes
// apart (closing goes on unless a chosen save failed or no answer came).
// The maps of NotSaved are neither asked about nor saved (their work copies
// hold what must not reach the user's files; the caller tells why).
TSaveOutcome AskAndSaveChangedMaps(const std::vector<ISFFile*>& NotSaved = {});
// Saves every changed open map to its own files, or with Suffix non-empty
// to name-without-extension + Suffix + ".sf". Every map that could not be
// saved is named in one error box; true when all were saved. A map saved
// under a suffix stays changed, since its own files still lack the edits,
// and the person is told which files were written.
[[nodiscard]] bool SaveChangedMaps(const std::string& Suffix, const std::vector<ISFFile*>& NotSaved = {});
// The text that names the files a command wrote: "Записан файл " and the
// name, or "Записаны файлы:" with one name a line.
std::string WrittenFilesText(const std::vector<std::string>& Files);
inline constexpr const char* kWrittenFileText = "Записан файл ";
inline constexpr const char* kWrittenFilesText = "Записаны файлы:";
// Tells the person in a message which files were written; nothing for none.
void TellWrittenFiles(const std::vector<std::string>& Files);
// Closes every open map; the project's map count stays.
void CloseAllMapFiles();
// Deletes every listed map with fewer than MinCount objects; Count := maps
// deleted. Only maps' own ".sf" are maps here: work copies, tools' copies
// and builds beside a map are not. A map a running program has open (this
// one's too), and a small one beside which a crashed session's work copies
// stand (its next open offers them), are left, and named in InUse, one
// report line each (TMapFilesGuard).
void DeleteSmallMaps(int32_t MinCount, const TStringCont& Files, int32_t& Count,
                     std::vector<std::string>* InUse = nullptr);
// Removes every occurrence of Substr from the name part of FileName;
// returns how many were removed (0 for an empty Substr).
int32_t RemoveSubstrFromFileName(const std::string& Substr, std::string& FileName);
void SetWaitCursor();
void RestoreCursor();
// Extent of the stored extents of SF's objects; the start values
// (+max, +max, -max, -max) for an empty map.
void CalcMapExtent(ISFFile* SF, TGabarit& Gabarit);
