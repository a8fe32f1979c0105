// Helpers shared by the raster processing commands: a counted reference to
// a library object, the one-at-a-time guard of the commands that write
// rasters while they let the window messages run, and the result raster
// built beside its name.
#pragma once
#include <string>
#include <vector>

// Holds one reference to a library object (whose factories hand out count
// 0) and releases it when it goes.
template <class I>
class TRef {
 public:
  TRef() = default;
  explicit TRef(I* p) { Reset(p); }
  ~TRef() { Reset(); }
  TRef(const TRef&) = delete;
  TRef& operator=(const TRef&) = delete;
  void Reset(I* p = nullptr) {
    if (p != nullptr) p->AddRef();
    if (fP != nullptr) fP->Release();
    fP = p;
  }
  I* Get() const { return fP; }
  I* operator->() const { return fP; }
  explicit operator bool() const { return fP != nullptr; }

 private:
  I* fP = nullptr;
};

// The refusal shown when a raster command is started while another runs.
inline constexpr const char* kRasterCommandBusy = "Выполняется обработка растра: дождитесь её окончания";

// A raster command holds this while it runs. A second command started
// meanwhile (from the window messages the first lets through) finds Taken
// false, shows kRasterCommandBusy and ends before it touches anything.
class TRasterCommandGuard {
 public:
  TRasterCommandGuard();
  ~TRasterCommandGuard();
  TRasterCommandGuard(const TRasterCommandGuard&) = delete;
  TRasterCommandGuard& operator=(const TRasterCommandGuard&) = delete;
  [[nodiscard]] bool Taken() const { return fTaken; }
  // Whether some command holds the guard now.
  [[nodiscard]] static bool Busy();

 private:
  bool fTaken = false;
};

// The file names of derived rasters: the input's name with its extension
// replaced by Suffix followed by the input's own extension ("a.frm", "_rgb"
// give "a_rgb.frm").
std::string DerivedRasterName(const std::string& Input, const std::string& Suffix);

// The reduced previews of a raster (its pyramid levels, Pyramids.h): its
// name with these extensions, each level 4 times smaller than the one
// before.
inline constexpr const char* kPyramidLevelExts[4] = {".raster0004", ".raster0016", ".raster0064", ".raster0256"};

// A result raster built beside its name (Work: "a_x$new.raster" for
// "a_x.raster", its side files ".corners", ".histogramm", ".palette" as
// "a_x$new.corners" and so on) that takes the name only when whole, with
// its side files (Place): an earlier result of the name and its side files
// stay as they were until then, and a build that is not placed is removed
// when it goes. What a run cut off left beside the name is removed when the
// build is made, so that the work can be created afresh.
class TRasterResultBuild {
 public:
  explicit TRasterResultBuild(std::string Result);
  ~TRasterResultBuild();
  TRasterResultBuild(const TRasterResultBuild&) = delete;
  TRasterResultBuild& operator=(const TRasterResultBuild&) = delete;
  const std::string& Result() const { return fResult; }
  const std::string& Work() const { return fWork; }
  // The side files of Source that are asked for and exist, copied beside
  // the work to take their names with it; false, the person told the
  // result's side file, when one cannot be.
  [[nodiscard]] bool CopySides(bool Corners, bool Histogramm, bool Palette, const std::string& Source);
  // The raster and the side files built beside it take the result's names;
  // false, nothing of the build left and the result's files as they were,
  // when a move fails (each is tried twice).
  [[nodiscard]] bool Place();
  // After Place: what an earlier result of the name had that this one has
  // not goes: its side files the build did not place, and its reduced
  // previews (kPyramidLevelExts), drawn from the earlier raster. Nothing
  // else of the name: a map or any other file named like the result stays.
  void DropEarlier();

 private:
  // Removes the work files (those a run cut off left, or this build's);
  // best effort.
  void Drop();
  std::string fResult, fWork;
  std::vector<std::string> fSides;  // the side files placed
  bool fPlaced = false;
};
