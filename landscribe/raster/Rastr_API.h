// The program's own writer of tiled raster files: the library's 264-byte
// head with Version 100, a block of up to 100 reference points from byte 264
// and the frames (tiles, stored uncompressed, row-major) from byte 4268. The
// library reads these files like its own. Importers create a file with
// NewRastr and write it line by line (or frame by frame); the reader side
// (Open, pixels, frames, lines, rectangles, map coordinates through the
// stored points) serves tools.
//
// Pixel, line and frame numbers count from 1. Offsets and sizes are 64-bit
// throughout, so rasters beyond 4 GiB keep every frame at its own place. A
// write that falls short is remembered (WriteFailed) until the file is
// closed; Close reports it, so importers can tell a broken file from a good
// one.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geokern/api/raster.h"
#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/MyTypes.h"

class TMappedStream64;

#pragma pack(push, 1)
// One reference point: pixel position and map coordinates with height.
struct TElPriv {
  double Xrastr, Yrastr;
  double Xkoord, Ykoord, Zkoord;
};
// The reference-point block stored at byte 264.
struct TOpoznPriv {
  uint32_t Numb;  // points in use
  TElPriv ArrPriv[100];
};
#pragma pack(pop)
static_assert(sizeof(TElPriv) == 40);
static_assert(sizeof(TOpoznPriv) == 4004);

constexpr int64_t kRastrPrivOffset = 264;   // the reference-point block
constexpr int64_t kRastrDataOffset = 4268;  // the first frame
constexpr int32_t kRastrFileVersion = 100;
// The largest frame a buffer is made for: 256 MB (a 8192 x 8192 frame of 4
// bytes); the stream moves at most 2 GiB at a time and buffers of one frame
// row are kept per frame column.
constexpr int64_t kMaxRastrFrameBytes = int64_t(256) << 20;
// The largest pixel line held (all frames of a row side by side).
constexpr int64_t kMaxRastrLineBytes = int64_t(1) << 30;

class TRastrFile {
 public:
  TRastrFile();
  ~TRastrFile();  // closes an open file
  TRastrFile(const TRastrFile&) = delete;
  TRastrFile& operator=(const TRastrFile&) = delete;

  // Creates (or replaces) FileName with the head written. With Init every
  // frame, padding included, is filled with InitVal (BytePerPixel bytes per
  // pixel; null gives zeros); without it nothing is written yet and the
  // line regime fills frames without reading them. False, with no file
  // made, for an empty name, BytePerPixel outside 1..4, a size of 0 or a
  // raster too large to hold; false when the head or a frame cannot be
  // written (the file then stays open as far as it was written).
  [[nodiscard]] bool NewRastr(const std::string& FileName, uint8_t BytePerPixel, bool Init, const void* InitVal,
                uint32_t ImageWidth, uint32_t ImageHeight, uint32_t FrameWidth, uint32_t FrameHeight);
  // Opens an existing file for reading and writing. False for a missing
  // file, a head without "_raster_", sizes of 0, BytePerPixel outside 1..4,
  // frames not lying inside the file or buffers too large to hold.
  [[nodiscard]] bool Open(const std::string& FileName);
  // Writes back what is cached, sets FileSize, rewrites the head and closes.
  // False when any write since the file was made or opened fell short (the
  // file is incomplete) or nothing was open; the object is closed either
  // way.
  [[nodiscard]] bool Close();
  [[nodiscard]] bool IsOpen() const { return MSStrRastr != nullptr; }
  // A write fell short since NewRastr or Open.
  [[nodiscard]] bool WriteFailed() const { return FlagWriteError; }

  // The held head (the caller may set its user part before WriteRastrHdr).
  [[nodiscard]] bool GetRastrHdr(THeadRastr*& HdrRastr);
  // Writes the held head at byte 0, HeadSize forced to 264.
  [[nodiscard]] bool WriteRastrHdr();
  [[nodiscard]] bool WriteRastrPriv(const TOpoznPriv& OpoznPriv);
  [[nodiscard]] bool ReadRastrPriv(TOpoznPriv& OpoznPriv);

  [[nodiscard]] bool WriteFrame(uint32_t FrX, uint32_t FrY, const uint8_t* Buf);
  // Loads the frame into the single-frame cache; Buf points into it.
  [[nodiscard]] bool GetFrame(uint32_t FrX, uint32_t FrY, uint8_t*& Buf);
  [[nodiscard]] bool GetPixel(uint32_t nX, uint32_t nY, uint8_t*& Buf);
  [[nodiscard]] bool SetPixel(uint32_t nX, uint32_t nY, const uint8_t* Buf);
  // Bilinear value of a 1-byte raster at a fractional position.
  [[nodiscard]] bool GetPixelInterp1(double nX, double nY, uint8_t& Buf);
  [[nodiscard]] bool SetFlagChangedCurrFrame();
  [[nodiscard]] bool WriteCurrFrameNoIf();

  // One pixel row through the line regime; GetLine's buffer holds the whole
  // frame row's width (FileWidth pixels).
  [[nodiscard]] bool GetLine(uint32_t NumbLinePix, uint8_t*& Buf);
  [[nodiscard]] bool SetLine(uint32_t NumbLinePix, const uint8_t* Buf);
  // Count whole pixel lines from line FirstLine, ImageWidth pixels each and
  // side by side in Buf, written straight into their frames: one gathered
  // write per frame and run of lines, the frames' padding (columns past the
  // image, rows past its last line) written as zeros. Lines held by the
  // line regime or the frame cache go to the file first.
  [[nodiscard]] bool WriteLines(uint32_t FirstLine, uint32_t Count, const uint8_t* Buf);
  [[nodiscard]] bool GetSizeRectangle(uint32_t CntX, uint32_t CntY, uint32_t& CntYout);
  [[nodiscard]] bool GetRectangle(uint32_t X, uint32_t Y, uint32_t CntX, uint32_t CntY, uint8_t*& Buf, uint32_t& CntXout,
                    uint32_t& CntYout);
  [[nodiscard]] bool SetRectangle(uint32_t X, uint32_t Y, const uint8_t* Buf, uint32_t CntBufX, uint32_t CntBufY);
  [[nodiscard]] bool WriteCurrBuffers();
  [[nodiscard]] bool CloseLineRectRegime();
  void CloseNewNoInitRegime() { LineWriteWithoutRead = false; }

  // Pixel position to map coordinates and back through the fitted points;
  // false (results 0) without a fit.
  [[nodiscard]] bool GetCoord(int32_t nX, int32_t nY, double& X, double& Y);
  [[nodiscard]] bool GetElem(double X, double Y, double& nX, double& nY);

  uint32_t NumbFrameWidth() const { return FNumbFrameWidth; }
  uint32_t NumbFrameHeight() const { return FNumbFrameHeight; }
  uint32_t FileWidth() const { return FFileWidth; }
  uint32_t FileHeight() const { return FFileHeight; }
  int64_t SizeBuf() const { return FSizeBuf; }
  [[nodiscard]] bool FlagCalcKoef() const { return FFlagCalcKoef; }

 private:
  struct TRecRastrBuffer {
    std::vector<uint8_t> pBuf;
    bool BufChanged = false;
    int64_t Position = 0;  // byte offset of the frame in the file
  };

  void Reset();
  [[nodiscard]] bool SetupSizes();  // frame counts and buffer sizes from HeadRastr
  int64_t FramePosition(uint64_t FrX, uint64_t FrY) const;
  [[nodiscard]] bool ReadAt(int64_t Pos, void* Buf, int64_t Count);
  [[nodiscard]] bool WriteAt(int64_t Pos, const void* Buf, int64_t Count);
  [[nodiscard]] bool LoadFrame(uint64_t Numb);  // single-frame cache
  [[nodiscard]] bool FlushFrame();
  [[nodiscard]] bool EnterLineRegime();
  [[nodiscard]] bool SwitchFrameRow(uint32_t Row);
  // Copies a block of Cx x Cy pixels at (X, Y), already clipped, between
  // Buf (rows RowBytes apart) and the frame rows; Write: into the frames.
  [[nodiscard]] bool CopyRectangle(uint32_t X, uint32_t Y, uint64_t Cx, uint64_t Cy, uint8_t* Buf, uint64_t RowBytes, bool Write);

  std::unique_ptr<TMappedStream64> MSStrRastr;
  THeadRastr HeadRastr{};
  std::vector<uint8_t> Buffer;
  std::vector<uint8_t> BufferLine;
  std::vector<TRecRastrBuffer> ArrBuffer;
  std::vector<uint8_t> BufferRect;
  std::vector<uint8_t> ZeroRow;  // one frame row of zeros, for WriteLines' padding
  int64_t FSizeBuf = 0;
  uint64_t CurrentNumbBuffer = 0;  // frame held in Buffer, 0 none
  uint32_t CurrentLineBuffer = 0;  // frame row held in ArrBuffer, 0 none
  bool FlagLinesRegime = false;
  bool FlagBufChanged = false;
  bool LineWriteWithoutRead = false;
  bool FlagWriteError = false;
  uint32_t FFileWidth = 0, FFileHeight = 0;
  uint32_t FNumbFrameWidth = 0, FNumbFrameHeight = 0;
  uint32_t FBpp = 0;
  bool FFlagCalcKoef = false;
  TOpoznPriv OpoznPriv{};
  TDoubleDoubleCont CoordRastr, CoordSuf;
  KoefAfType KoefAf{};
  int64_t PhysMemory = 0;  // as measured by Open
};

// The machine's physical memory in bytes (at least 1 MB).
int64_t PhysicalMemoryBytes();
