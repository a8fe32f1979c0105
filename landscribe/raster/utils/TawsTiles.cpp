/*
 * Works on folders of one-degree terrain tiles by file name and by content, and draws the outlines
 * of tile sets and rasters as map objects. ParseTileName is the base of the name side: the box
 * filter, the copying and the extents all read a tile's cell from it. On the content side,
 * TTileData::Read checks the sizes in the head before the height loops index by them. Frames are
 * five-point rings appended either to open map 1, under a guard that can restore it, or to a new
 * map built through the shared WorkMap.
 */
#include "landscribe/raster/utils/TawsTiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "landscribe/kernel/FileUtils.h"
#include "landscribe/kernel/ProgressUnit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/MapGuard.h"
#include "landscribe/mapstore/NewMapBuild.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapview/render/Redraw.h"
#include "platform/sys/file.h"
#include "platform/sys/path.h"
#include "platform/ui/interaction.h"

namespace {

std::string Joined(const std::string& Folder, const std::string& Name) { return Folder + "\\" + Name; }

// The caller must make sure that From + Count stays within S; ParseTileName does so by checking
// the length of seven first. After false, V holds the digits read so far and must not be used.
bool Digits(const std::string& S, size_t From, size_t Count, int32_t& V) {
  V = 0;
  for (size_t i = From; i < From + Count; ++i) {
    if (S[i] < '0' || S[i] > '9') return false;
    V = V * 10 + (S[i] - '0');
  }
  return true;
}

}  // namespace

bool ParseTileName(const std::string& FileName, int32_t& South, int32_t& North, int32_t& West, int32_t& East) {
  std::string name = LastPathElement(FileName);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  if (name.size() != 7) return false;
  const char ew = char(std::toupper(static_cast<unsigned char>(name[0])));
  const char ns = char(std::toupper(static_cast<unsigned char>(name[4])));
  if ((ew != 'E' && ew != 'W') || (ns != 'N' && ns != 'S')) return false;
  int32_t lon = 0, lat = 0;
  if (!Digits(name, 1, 3, lon) || !Digits(name, 5, 2, lat)) return false;
  // The name gives the north-west corner of the cell. W030S10 becomes west -30, east -29, north
  // -10, south -11.
  West = ew == 'W' ? -lon : lon;
  East = West + 1;
  North = ns == 'S' ? -lat : lat;
  South = North - 1;
  return true;
}

std::string LastPathElement(const std::string& Path) {
  const size_t s = Path.find_last_of("/\\");
  return s == std::string::npos ? Path : Path.substr(s + 1);
}

std::string ReplaceExtension(const std::string& Name, const std::string& Ext) {
  const size_t s = Name.find_last_of("/\\");
  const size_t dot = Name.rfind('.');
  // A dot before the last separator belongs to a folder, so "a.b\tile" gets Ext appended instead
  // of being cut at "a".
  if (dot != std::string::npos && (s == std::string::npos || dot > s)) return Name.substr(0, dot) + Ext;
  return Name + Ext;
}

std::string TilesRasterName(const std::string& Folder, bool ByFolderName) {
  return ReplaceExtension(Joined(Folder, ByFolderName ? LastPathElement(Folder) : std::string("ALL")), ".raster");
}

void FilterTilesByBox(TStringCont& List, int32_t LatMin, int32_t LatMax, int32_t LonMin, int32_t LonMax) {
  // Runs from the end because a deletion moves the later names down; the indexes still to come
  // stay valid. The list counts from 1.
  for (int32_t i = List.Count(); i >= 1; --i) {
    int32_t s = 0, n = 0, w = 0, e = 0;
    // The whole cell must fit, and touching the edge is enough: with LatMax 45, N45 (44 to 45)
    // stays and N46 (45 to 46) goes.
    if (!ParseTileName(List.GetVal(i), s, n, w, e) || s < LatMin || n > LatMax || w < LonMin || e > LonMax)
      (void)List.DelVal(i);  // i runs within the list
  }
}

bool CopyTilesForBox(int32_t LatMin, int32_t LatMax, int32_t LonMin, int32_t LonMax, const std::string& SrcDir,
                     const std::string& DestDir, int32_t& Count) {
  Count = 0;
  if (DestDir.empty() || SrcDir == DestDir || !sys::DirectoryExists(SrcDir)) return false;
  if (!sys::DirectoryExists(DestDir) && !sys::CreateDir(DestDir)) return false;
  SetProgressCaption("Поиск файлов");
  TStringCont list;
  if (!FindFilesInTree("*.taws", SrcDir, list)) return false;
  FilterTilesByBox(list, LatMin, LatMax, LonMin, LonMax);
  SetProgressCaption("Копирование файлов");
  const int32_t n = list.Count();
  int32_t copied = 0;
  for (int32_t i = 1; i <= n; ++i) {
    const std::string f = list.GetVal(i);
    // The tree is flattened into DestDir, so tiles of one name from different subfolders go to the
    // same file, and each successful copy counts.
    if (sys::CopyFile(f, Joined(DestDir, LastPathElement(f)), false)) ++copied;
    SetProgressPos(int32_t(std::lround(100.0 * i / n)));
    SetProgressStatus(std::to_string(i) + "/" + std::to_string(n));
  }
  // The count is of the files actually copied, so that a refused copy shows.
  Count = copied;
  // When the filter leaves no tile the loop, with its division by n, does not run, and the result
  // is true with a Count of 0.
  return copied == n;
}

namespace {

// The whole file into Buf (grown, never shrunk); its size in bytes, -1 when
// it cannot be read.
int64_t ReadRaw(const std::string& FileName, std::vector<int16_t>& Buf) {
  sys::File f;
  if (!f.Open(FileName, sys::File::kRead)) return -1;
  const int64_t size = f.Size();
  if (size < 0) return -1;
  // An odd size is rounded up to a whole element: 141 bytes need 71 elements. After a larger tile
  // Buf keeps that tile's tail, so the file's length must be taken from the returned size, not
  // from Buf.
  if (Buf.size() < size_t(size + 1) / 2) Buf.resize(size_t(size + 1) / 2);
  const int64_t got = f.ReadAt(0, Buf.data(), size_t(size));
  return got == size ? size : -1;
}

}  // namespace

bool TTileData::Read(const std::string& FileName, bool& Bad) {
  Bad = false;
  // Cleared first, so that a failed read does not leave the grid of the tile before. False with
  // Bad unset means the file could not be read at all.
  Cols = Rows = 0;
  Bytes = ReadRaw(FileName, Buf);
  if (Bytes < 0) return false;
  if (Bytes < kTawsHeadSize) {
    Bad = true;
    return false;
  }
  int32_t c32 = 0, r32 = 0;
  // Buf counts in 16-bit elements, so 62 and 64 are bytes 124 and 128.
  std::memcpy(&c32, Buf.data() + 62, 4);
  std::memcpy(&r32, Buf.data() + 64, 4);
  const int64_t c = c32, r = r32;
  // The head's sizes are trusted only as far as the file holds them.
  if (c <= 0 || r <= 0 || c * r * 2 > Bytes - kTawsHeadSize) {
    Bad = true;
    return false;
  }
  Cols = int32_t(c);
  Rows = int32_t(r);
  return true;
}

namespace {

// Whether all heights of rows 0..Rows-2 and columns 0..Cols-2 equal V.
bool AllEqual(const TTileData& T, int16_t V) {
  const int16_t* h = T.Heights();
  // Needs at least one column, which a successful Read guarantees; with 0 the unsigned count would
  // wrap round.
  const size_t n = size_t(T.Cols) - 1;
  for (int32_t r = 0; r + 1 < T.Rows; ++r) {
    const int16_t* row = h + size_t(r) * size_t(T.Cols);
    int differ = 0;
    for (size_t c = 0; c < n; ++c) differ |= row[c] != V;
    if (differ) return false;
  }
  return true;
}

// Sample is laid out by W's columns and rows, its own head unread, so the caller must have checked
// that both files have the same length.
bool SameHeights(const TTileData& W, const int16_t* Sample, bool OceanAsZero) {
  const int16_t* a = W.Heights();
  const size_t n = size_t(W.Cols) - 1;
  for (int32_t r = 0; r + 1 < W.Rows; ++r) {
    const int16_t* ra = a + size_t(r) * size_t(W.Cols);
    const int16_t* rb = Sample + size_t(r) * size_t(W.Cols);
    // Rows equal byte for byte are settled here; only a differing row goes through the slower
    // ocean reading, where 9998 against 0 is equal and 9998 against 5 is not.
    if (std::memcmp(ra, rb, n * 2) == 0) continue;
    if (!OceanAsZero) return false;
    int differ = 0;
    for (size_t c = 0; c < n; ++c) {
      const int16_t x = ra[c] == 9998 ? int16_t(0) : ra[c];
      const int16_t y = rb[c] == 9998 ? int16_t(0) : rb[c];
      differ |= x != y;
    }
    if (differ) return false;
  }
  return true;
}

}  // namespace

bool DeleteEmptyTiles(const std::string& Folder, int16_t Empty, int32_t& Count, TStringCont* Bad) {
  Count = 0;
  TStringCont list;
  if (!FindFilesInDir("*.taws", Folder, list)) return false;
  TTileData t;
  for (int32_t i = 1; i <= list.Count(); ++i) {
    const std::string f = list.GetVal(i);
    bool bad = false;
    if (!t.Read(f, bad)) {
      if (bad && Bad != nullptr) Bad->AddVal(f);
      continue;
    }
    // A tile whose deletion is refused is not counted, and the result is still true: it tells only
    // that the folder could be listed.
    if (AllEqual(t, Empty) && sys::DeleteFile(f)) ++Count;
  }
  return true;
}

void CompareTilesWithSamples(bool SelectMatching, bool OceanAsZero, const std::string& SampleDir,
                             const std::string& WorkDir, TStringCont& Result, int32_t& Viewed, TStringCont* Bad) {
  Result.Clear();
  Viewed = 0;
  if (!sys::DirectoryExists(SampleDir) || !sys::DirectoryExists(WorkDir)) return;
  TStringCont list;
  (void)FindFilesInDir("*.taws", WorkDir, list);  // WorkDir was found a folder just above
  Viewed = list.Count();
  TTileData w;
  std::vector<int16_t> sample;
  for (int32_t i = 1; i <= list.Count(); ++i) {
    const std::string f = list.GetVal(i);
    const std::string s = Joined(SampleDir, LastPathElement(f));
    if (!sys::FileExists(s)) {
      if (!SelectMatching) Result.AddVal(f);
      continue;
    }
    if (sys::FileSize(s) != sys::FileSize(f)) continue;
    bool bad = false;
    // The sample's length is checked again on the bytes really read, since SameHeights walks it by
    // the work tile's grid. A failure that leaves bad unset drops the tile from both lists.
    if (!w.Read(f, bad) || ReadRaw(s, sample) != w.Bytes) {
      if (bad && Bad != nullptr) Bad->AddVal(f);
      continue;
    }
    const bool same = SameHeights(w, sample.data() + kTawsHeadSize / 2, OceanAsZero);
    if (same == SelectMatching) Result.AddVal(f);
  }
}

bool TileNameToBox(const std::string& FileName, TGeoBox& Box) {
  int32_t s = 0, n = 0, w = 0, e = 0;
  if (!ParseTileName(FileName, s, n, w, e)) return false;
  Box = TGeoBox{double(w), double(s), double(e), double(n)};
  return true;
}

bool TilesExtent(const TStringCont& List, TGeoBox& Box) {
  // The first tile seeds the box; starting from zeros would stretch every extent to the point 0,
  // 0. E030N45 with E032N44 gives west 30, east 33, south 43, north 45.
  if (List.Count() < 1 || !TileNameToBox(List.GetVal(1), Box)) return false;
  for (int32_t i = 2; i <= List.Count(); ++i) {
    TGeoBox b;
    if (!TileNameToBox(List.GetVal(i), b)) continue;
    Box.West = std::min(Box.West, b.West);
    Box.South = std::min(Box.South, b.South);
    Box.East = std::max(Box.East, b.East);
    Box.North = std::max(Box.North, b.North);
  }
  return true;
}

namespace {

// Stops at the first refused step and may leave the object half made, so each caller must be able
// to discard the result.
bool AppendFrame(ISFFile* SF, const std::string& Code, const TPointDouble (&P)[5]) {
  const int32_t n = 5;
  return SF->AddNewObject(0) && SF->SetCharCode(Code.c_str()) && SF->SetLoc(2) && SF->SetMetric(P, &n, 1);
}

void RankLastOfMap1() {
  TElProject& e = Project.ElProject[1];
  if (e.RankOut != nullptr && e.SFFile != nullptr) e.RankOut->Rank(e.SFFile, false);
}

// The frame appended to open map 1 whole or not at all: an object written
// in part (its code or its points refused) goes with the map put back as
// it was, unsaved edits included, and the map is named to the person.
bool AppendFrameToMap1(const std::string& Code, const TPointDouble (&P)[5]) {
  TElProject& el = Project.ElProject[1];
  TMapGuard guard;
  if (!guard.Keep(el)) return false;  // told
  if (!AppendFrame(el.SFFile, Code, P)) guard.Failed(el.FileName);
  // Asked after the append, so a refused frame returns before the map is ranked.
  if (guard.Told()) return false;
  RankLastOfMap1();
  return true;
}

}  // namespace

bool MakeTileSetFrame(const std::string& Folder, bool NewFile, const std::string& Code) {
  if (!sys::DirectoryExists(Folder)) return false;
  const std::string sfName = ReplaceExtension(Joined(Folder, LastPathElement(Folder)), ".sf");
  if (NewFile && sys::FileExists(sfName)) {
    ui::MessageBox(kFileExistsText + sfName, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
    return false;
  }
  if (!NewFile && (Project.Count < 1 || !Project.ElProject[1].SFFileOpen)) {
    ui::MessageBox(kNoOpenFiles, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
    return false;
  }
  TStringCont list;
  TGeoBox b;
  if (!FindFilesInDir("*.taws", Folder, list) || list.Count() == 0 || !TilesExtent(list, b)) return false;
  // Map points carry latitude first, then longitude, and the ring closes on its first point.
  // E030N45 gives (44, 30), (45, 30), (45, 31), (44, 31), (44, 30).
  const TPointDouble p[5] = {{b.South, b.West}, {b.North, b.West}, {b.North, b.East}, {b.South, b.East},
                             {b.South, b.West}};
  bool ok = false;
  if (!NewFile) {
    ok = AppendFrameToMap1(Code, p);
    RedrawMap();
  } else if (WorkMap != nullptr) {
    // Built beside its name: a failed write leaves no file that would
    // refuse the next try as existing.
    TNewMapBuild build(WorkMap, sfName);
    ok = build.Start() && AppendFrame(WorkMap, Code, p) && RecalcMapFrame(WorkMap) && build.Commit();
    // Drop and Close run whichever step ended the chain above, so that WorkMap is not left holding
    // this frame.
    build.Drop();
    WorkMap->Close();
    if (!ok && !build.NameInUse())
      ui::MessageBox("Не могу записать файл " + sfName, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
  }
  return ok;
}

bool RasterFrameToMap(const std::string& Code) {
  if (RastrProject.CountRastrs < 1 || Project.Count < 1 || !Project.ElProject[1].SFFileOpen) return false;
  const TElRastrs& r = RastrProject.ElRastrs[1];
  // Without a georeference the corners would be unset: no frame.
  if (r.FRaster == nullptr || !r.FRaster->IsReady()) return false;
  // Whole pixel coordinates are cell centres, so the outer edges lie half a cell out: 100 columns
  // span -0.5 to 99.5.
  base::VERTEX v[2] = {{-0.5, -0.5}, {double(r.FRaster->GetImageWidth()) - 0.5,
                                       double(r.FRaster->GetImageHeight()) - 0.5}};
  if (!r.FRaster->ColRow2XY(v, v, 2)) return false;
  const double x1 = v[0].x, y1 = v[0].y, x2 = v[1].x, y2 = v[1].y;
  // Only two opposite corners are converted; the other two combine their coordinates, so the sides
  // run along the map's axes.
  const TPointDouble p[5] = {{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}, {x1, y1}};
  return AppendFrameToMap1(Code, p);
}
