// Terrain-tile housekeeping of the raster utilities window: tile names and
// their one-degree cells, the tiles of a geographic box, tiles that hold
// nothing, tiles compared by content with sample tiles, the naming of the
// rasters and lists made of tile folders, and the bounding frames of tile
// sets and rasters put into maps.
//
// A tile (".taws") is a 140-byte head followed by signed 16-bit heights row
// by row; the head's 32-bit integers at bytes 124 and 128 hold the grid's
// columns and rows. Paths are program paths ('\' or '/').
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "landscribe/kernel/ContanierUnit.h"

inline constexpr int32_t kTawsHeadSize = 140;
inline constexpr const char* kTawsListName = "_taws_list.tawses";
inline constexpr const char* kFrameCode = "13000000";
inline constexpr const char* kFrameMade = "Габаритная рамка создана";
inline constexpr const char* kFrameNotMade = "Габаритная рамка не создана";
inline constexpr const char* kFileExistsText = "Файл уже существует: ";
inline constexpr const char* kNoOpenFiles = "Нет открытых файлов";

// The cell of a tile name "E030N45" (folder and extension ignored, case
// ignored): west = longitude (negative for W), east = west + 1, north =
// latitude (negative for S), south = north - 1. False for any other name.
[[nodiscard]] bool ParseTileName(const std::string& FileName, int32_t& South, int32_t& North, int32_t& West, int32_t& East);

// The part of Path after its last separator.
std::string LastPathElement(const std::string& Path);
// The raster made of a tile folder: Folder\ALL.raster, or with ByFolderName
// Folder\<folder's own name>.raster (a dot in that name starts an extension
// ".raster" replaces).
std::string TilesRasterName(const std::string& Folder, bool ByFolderName);
// Name with its extension (after the last dot of the last path element)
// replaced by Ext, or Ext appended.
std::string ReplaceExtension(const std::string& Name, const std::string& Ext);

// Keeps the names whose cell lies within the box (names that do not parse
// are dropped).
void FilterTilesByBox(TStringCont& List, int32_t LatMin, int32_t LatMax, int32_t LonMin, int32_t LonMax);
// Copies the "*.taws" files of SrcDir's tree whose cells lie in the box into
// DestDir (made when missing), overwriting. Nothing happens unless the
// folders differ, SrcDir exists and DestDir is named. Count: files copied;
// false too when DestDir cannot be made or a file is not copied.
[[nodiscard]] bool CopyTilesForBox(int32_t LatMin, int32_t LatMax, int32_t LonMin, int32_t LonMax, const std::string& SrcDir,
                     const std::string& DestDir, int32_t& Count);

// The heights of one tile read whole into a buffer kept between tiles.
// Columns and rows come from the head; false (Bad set) when the file is
// shorter than its head, the sizes are not positive or the heights they
// name do not fit in the file.
struct TTileData {
  std::vector<int16_t> Buf;  // the whole file, head included
  int64_t Bytes = 0;
  int32_t Cols = 0, Rows = 0;
  [[nodiscard]] bool Read(const std::string& FileName, bool& Bad);
  const int16_t* Heights() const { return Buf.data() + kTawsHeadSize / 2; }
};

// Deletes the tiles of Folder (directly in it) whose heights, the last row
// and last column aside, all equal Empty. Count: tiles deleted; Bad: tiles
// whose head does not fit their file (neither deleted nor counted).
[[nodiscard]] bool DeleteEmptyTiles(const std::string& Folder, int16_t Empty, int32_t& Count, TStringCont* Bad = nullptr);

// Compares each tile of WorkDir with the tile of the same name in SampleDir
// (the last row and column aside, 9998 read as 0 on both sides with
// OceanAsZero) and lists the work tiles selected: matching ones with
// SelectMatching, the others without it. A tile without a sample counts
// only as not matching; tiles of different file sizes are never selected;
// tiles whose head does not fit their file are not selected and go to Bad.
// Viewed: the work tiles looked at.
void CompareTilesWithSamples(bool SelectMatching, bool OceanAsZero, const std::string& SampleDir,
                             const std::string& WorkDir, TStringCont& Result, int32_t& Viewed,
                             TStringCont* Bad = nullptr);

// A box in degrees.
struct TGeoBox {
  double West = 0, South = 0, East = 0, North = 0;
};
[[nodiscard]] bool TileNameToBox(const std::string& FileName, TGeoBox& Box);
// The box of the cells of List: false when it is empty or its first name
// does not parse; names that do not parse further on are skipped.
[[nodiscard]] bool TilesExtent(const TStringCont& List, TGeoBox& Box);
// The frame of Folder's tiles as a line object of Code: in a new map
// Folder\<folder name>.sf (NewFile) or appended to open map 1.
[[nodiscard]] bool MakeTileSetFrame(const std::string& Folder, bool NewFile, const std::string& Code);
// The frame of open raster 1 (outer corners of its first and last pixel)
// appended to open map 1; false when the raster has no georeference.
[[nodiscard]] bool RasterFrameToMap(const std::string& Code);
