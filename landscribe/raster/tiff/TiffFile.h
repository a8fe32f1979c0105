// The program's TIFF file object. As a reader it takes the baseline and
// GeoTIFF description of a little-endian classic TIFF (sizes, samples,
// strips or tiles, colour map, resolution, pixel scale, tie points, geo
// keys) from the file's first directory and hands out decoded pixel rows;
// as a writer it makes an uncompressed single-strip little-endian TIFF with
// a fixed layout, so that rows can be written in any order before the
// directory is known:
//
//   0       "II", 42, first directory at 8
//   8       the entry count n (13 to 17), n entries, next directory 0, then
//           the two resolution RATIONALs
//   10000   ModelPixelScale (3 doubles)
//   10024   ModelTiepoint (6 doubles a point), then the GeoKeyDirectory
//   100000  the one strip, rows top-down at 64-bit positions
//
// Rows come from FreeImage's decoded image, except for uncompressed
// chunky 8- and 16-bit files whose strips lie inside the file: those are
// read straight from the file (the same bytes, without the whole image in
// memory). FreeImage keeps rows bottom-up; row 1 here is the top.
//
// Every offset and count the file gives is checked against its size before
// use; big-endian files and BigTIFF (version 43) are refused.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/sys/file.h"

struct FIBITMAP;

struct ScalesType {
  double ScaleX = 0, ScaleY = 0, ScaleZ = 0;
};
struct TiePointsType {
  uint32_t Count = 0;
  std::vector<double> pTiePoints;  // six a point: I, J, K, X, Y, Z
};
struct GeoKeyHdrType {
  uint16_t KeyDirVersion = 0, KeyRevision = 0, MinorRevision = 0, NumberOfKey = 0;
};
struct GeoKeyBlocksType {
  uint32_t CountBlocks = 0;
  GeoKeyHdrType GeoKeyHdr;
  std::vector<uint16_t> pGeoKeyBlocks;  // four a key: id, location, count, value
};
struct RGBType {
  uint8_t R, G, B;
};

struct THdrTIFF {
  uint16_t ByteOrder = 0x4949;
  uint16_t Version = 42;
  uint32_t SeekInfo = 8;
  uint16_t NumbDir = 0;
  uint16_t Compression = 0;
  uint16_t Thresholding = 0;
  uint16_t PlanarConfig = 0;
  uint16_t RGB_type = 0;
  uint32_t LengColorMap = 0;
  uint32_t SeekColorMap = 0;
  uint16_t SamplesPerPixel = 0;
  uint32_t LengthX = 0, LengthY = 0;
  uint16_t BitsPerSample = 0;
  uint32_t NumbStripOffset = 0;
  uint32_t RowsPerStrip = 0;
  // Reading: the count of tag 279; writing: the strip's byte count.
  uint32_t NumbStripByteCounts = 0;
  uint16_t ResolutionUnit = 0;
  uint32_t XResolution = 0, YResolution = 0;
  int32_t TileWidth = 0, TileHeight = 0;
  uint32_t NumbTileOffset = 0;
  // Tag 339: 2 marks signed integer samples. Written (one entry more) when
  // not 0; read as found (0 when absent).
  uint16_t SampleFormat = 0;
  ScalesType GeoScales;
  TiePointsType TiePoints;
  GeoKeyBlocksType GeoKeys;
};
using pHdrTiff = THdrTIFF*;
using pTiffBuffer = uint8_t*;

// Fixed places of the written layout.
constexpr uint32_t kTiffScaleOffset = 10000;
constexpr uint32_t kTiffTieOffset = 10024;
constexpr uint32_t kTiffStripOffset = 100000;

class TTIFF_File {
 public:
  TTIFF_File();
  ~TTIFF_File();
  TTIFF_File(const TTIFF_File&) = delete;
  TTIFF_File& operator=(const TTIFF_File&) = delete;

  // Opens FileName for reading: the header first (refused: not "II",
  // version other than 42, no entries, a directory cut short), then the
  // pixels (straight from the file or decoded by FreeImage); false on any
  // refusal or when FreeImage cannot load a file it has to decode.
  [[nodiscard]] bool Open(const std::string& FileName);
  // After Open and GetTiffHdr: whether the file has the layout this writer
  // gives every file (one strip of pixels at kTiffStripOffset), which a
  // TIFF from elsewhere does not have.
  [[nodiscard]] bool HasWritersLayout() const;
  // Frees every buffer and the bitmap, closes the file, zeroes the header.
  void Close();
  [[nodiscard]] bool GetTiffHdr(pHdrTiff& TiffHdr);
  // Decoded row NumbLine (1 = top), in FreeImage's layout (3-byte pixels
  // blue-green-red); Buf points into the object until the next call. False
  // outside 1..LengthY or when the row cannot be read.
  [[nodiscard]] bool GetTiffLine(uint32_t NumbLine, pTiffBuffer& Buf);
  // The same row with 3-byte pixels in the file's red-green-blue order.
  [[nodiscard]] bool GetTiffLineRgb(uint32_t NumbLine, pTiffBuffer& Buf);
  // Count rows from FirstLine on, red-green-blue, one after the other into
  // Out (SizeLineInByte each); one read where the file keeps them together.
  [[nodiscard]] bool GetTiffRowsRgb(uint32_t FirstLine, uint32_t Count, uint8_t* Out);
  // Tile NumbTile (1-based, left to right, top to bottom) as stored,
  // SizeTileInByte bytes; false outside 1..NumbTileOffset or when the tile
  // does not lie inside the file.
  [[nodiscard]] bool GetTiffTile(uint32_t NumbTile, pTiffBuffer& Buf);
  // Whether the tiles hold pixels as they are (uncompressed, chunky), so
  // that GetTiffTile gives pixels.
  [[nodiscard]] bool TilesArePixels() const;

  // Creates or truncates FileName for writing.
  [[nodiscard]] bool New(const std::string& FileName);
  [[nodiscard]] bool SetTiffHdr(pHdrTiff TiffHdr);
  // Writes header, directory and GeoTIFF data; false when the GeoTIFF data
  // would reach the strip at 100000 or a write falls short.
  [[nodiscard]] bool WriteTiffHdr();
  [[nodiscard]] bool WriteTiffLine(uint32_t NumbLine, uint32_t SizeLineInByte, const uint8_t* Buf);
  [[nodiscard]] bool WriteTiffBlock(uint32_t LineBeg, uint32_t LineCnt, uint32_t SizeLineInByte, const uint8_t* Buf);
  // Bytes the GeoTIFF data of Hdr takes from 10000 on (0 without any).
  static uint64_t GeoDataEnd(const THdrTIFF& Hdr);

  // The 8-bit palette made from the colour map (LengColorMap entries).
  const std::vector<RGBType>& Palette() const { return fPalette; }
  uint32_t SizeLineInByte() const { return fSizeLineInByte; }
  uint32_t SizeTileInByte() const { return fSizeTileInByte; }
  [[nodiscard]] bool IsOpen() const { return fFile.IsOpen(); }

 private:
  [[nodiscard]] bool ReadTiffHdr();
  [[nodiscard]] bool DirectRowsPossible() const;
  [[nodiscard]] bool DataInsideFile() const;
  [[nodiscard]] bool LoadBitmap(const std::string& FileName);
  // Reads Count bytes at At, all of them or false. Small reads are served
  // from one block read ahead (the directory, its values and the rows that
  // follow each other lie close together), so that a small file costs about
  // one read and a large one a read per block instead of one per row.
  [[nodiscard]] bool ReadBytes(uint64_t At, void* Out, uint64_t Count);

  THdrTIFF HdrTIFF;
  sys::File fFile;
  int64_t fFileSize = 0;
  bool fWriting = false;
  std::vector<uint32_t> StripOffsets, ByteCounts, TileOffsets, TileByteCounts;
  std::vector<uint16_t> ColorMapTiff;
  std::vector<RGBType> fPalette;
  std::vector<uint8_t> BufferLine, BufferTile;
  std::vector<uint8_t> fBlock;  // bytes of the file from fBlockAt
  uint64_t fBlockAt = 0;
  uint32_t fSizeLineInByte = 0, fSizeTileInByte = 0;
  bool fDirectRows = false;
  std::string fFileName;
  FIBITMAP* FBitMap = nullptr;
};
