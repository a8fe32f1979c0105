/*
 * Keeps a raster file as a grid of equal frames behind a head and a block of reference points.
 * Single pixels and frames go through a one-frame cache (Buffer), lines and rectangles through
 * buffers for one whole row of frames (ArrBuffer); before either reads frames from the file, both
 * write their changes back. NewRastr or Open must succeed first, and changed pixels may stay in
 * memory until another frame or row is needed or Close runs. Pixel, frame and line numbers count
 * from 1, with 0 meaning nothing loaded. A failed write is remembered in FlagWriteError until
 * Close reports it.
 */
#include "landscribe/raster/Rastr_API.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "landscribe/kernel/MappedStream64.h"
#include "landscribe/kernel/TransformFit.h"
#include "platform/sys/path.h"
#include "platform/sys/stream.h"

namespace {

constexpr int32_t kNewViewMb = 2;  // view of a new file: it is written with plain sequential writes
// The stream moves an int32 count at a time; larger transfers go in pieces.
constexpr int64_t kMaxTransfer = int64_t(1) << 30;

}  // namespace

// sysconf gives -1 for a value it cannot tell, which counts as 0 here; the floor of 1 MiB then
// keeps the row limits worked out from this figure above zero.
int64_t PhysicalMemoryBytes() {
  long pages = ::sysconf(_SC_PHYS_PAGES);
  long page = ::sysconf(_SC_PAGESIZE);
  int64_t bytes = pages > 0 && page > 0 ? int64_t(pages) * int64_t(page) : 0;
  return std::max<int64_t>(bytes, int64_t(1) << 20);
}

TRastrFile::TRastrFile() { Reset(); }

TRastrFile::~TRastrFile() {
  // Nobody is left to tell: a caller whose writes matter closes the file
  // itself and acts on Close's result before the object goes.
  (void)Close();
}

// Drops everything without writing, so pending pixels must be flushed beforehand. Swapping with an
// empty vector gives the memory back, which clear() would not do. PhysMemory is kept, as it
// describes the machine and not the file.
void TRastrFile::Reset() {
  MSStrRastr.reset();
  std::memset(&HeadRastr, 0, sizeof(HeadRastr));
  std::vector<uint8_t>().swap(Buffer);
  std::vector<uint8_t>().swap(BufferLine);
  std::vector<TRecRastrBuffer>().swap(ArrBuffer);
  std::vector<uint8_t>().swap(BufferRect);
  std::vector<uint8_t>().swap(ZeroRow);
  FSizeBuf = 0;
  CurrentNumbBuffer = 0;
  CurrentLineBuffer = 0;
  FlagLinesRegime = false;
  FlagBufChanged = false;
  LineWriteWithoutRead = false;
  FlagWriteError = false;
  FFileWidth = FFileHeight = 0;
  FNumbFrameWidth = FNumbFrameHeight = 0;
  FBpp = 0;
  FFlagCalcKoef = false;
  std::memset(&OpoznPriv, 0, sizeof(OpoznPriv));
  CoordRastr.Clear();
  CoordSuf.Clear();
  KoefAf = KoefAfType{};
}

// Checks the head and derives the frame grid from it; the members are set only after every check
// has passed. An image of 1000 x 700 in frames of 256 x 256 gives 4 x 3 frames, thus a padded 1024
// x 768, and at one byte per pixel FSizeBuf is 65536.
bool TRastrFile::SetupSizes() {
  const THeadRastr& h = HeadRastr;
  if (h.BytePerPixel < 1 || h.BytePerPixel > 4) return false;
  if (h.ImageWidth < 1 || h.ImageHeight < 1 || h.FrameWidth < 1 || h.FrameHeight < 1) return false;
  if (h.ImageWidth > UINT32_MAX || h.ImageHeight > UINT32_MAX || h.FrameWidth > UINT32_MAX ||
      h.FrameHeight > UINT32_MAX)
    return false;
  // Rounds up without a sum that could overflow: width 1000 gives 999 / 256 + 1 = 4, and an exact
  // 512 gives 511 / 256 + 1 = 2.
  uint64_t nfw = uint64_t(h.ImageWidth - 1) / uint64_t(h.FrameWidth) + 1;
  uint64_t nfh = uint64_t(h.ImageHeight - 1) / uint64_t(h.FrameHeight) + 1;
  uint64_t fileW = nfw * uint64_t(h.FrameWidth);
  uint64_t fileH = nfh * uint64_t(h.FrameHeight);
  if (fileW > UINT32_MAX || fileH > UINT32_MAX) return false;
  // Frame bytes and the line buffers must be holdable; the whole data must
  // fit a 64-bit offset (fileW * fileH * bpp < 2^66 at most; checked in steps).
  uint64_t frameBytes = uint64_t(h.FrameWidth) * uint64_t(h.FrameHeight) * uint64_t(h.BytePerPixel);
  // Two 32-bit sides multiply within 64 bits, but the further factor of up to 4 can wrap round.
  // The pixel count is therefore tested on its own besides the byte count.
  if (uint64_t(h.FrameWidth) * uint64_t(h.FrameHeight) > uint64_t(kMaxRastrFrameBytes) ||
      frameBytes > uint64_t(kMaxRastrFrameBytes))
    return false;
  if (fileW * uint64_t(h.BytePerPixel) > uint64_t(kMaxRastrLineBytes)) return false;
  unsigned __int128 total = (unsigned __int128)(nfw * nfh) * frameBytes + kRastrDataOffset;
  if (total > (unsigned __int128)(INT64_MAX / 2)) return false;
  FNumbFrameWidth = uint32_t(nfw);
  FNumbFrameHeight = uint32_t(nfh);
  FFileWidth = uint32_t(fileW);
  FFileHeight = uint32_t(fileH);
  FBpp = uint32_t(h.BytePerPixel);
  FSizeBuf = int64_t(frameBytes);
  return true;
}

// Frames are stored row by row. With 4 frames across, frame (2, 3) is number 2 + 4 * 2 = 10 and
// starts 9 * FSizeBuf after the data offset.
int64_t TRastrFile::FramePosition(uint64_t FrX, uint64_t FrY) const {
  uint64_t n = FrX + uint64_t(FNumbFrameWidth) * (FrY - 1);  // 1-based frame number
  return kRastrDataOffset + int64_t(n - 1) * FSizeBuf;
}

// A short read counts as failure, and Buf may by then be partly overwritten, so callers must not
// go on using it.
bool TRastrFile::ReadAt(int64_t Pos, void* Buf, int64_t Count) {
  if (!MSStrRastr) return false;
  try {
    MSStrRastr->SetPosition(Pos);
    auto* p = static_cast<uint8_t*>(Buf);
    while (Count > 0) {
      int32_t n = int32_t(std::min(Count, kMaxTransfer));
      if (MSStrRastr->Read(p, n) != n) return false;
      p += n;
      Count -= n;
    }
    return true;
  } catch (const sys::EStreamError&) {
    return false;
  }
}

// The error flag is set here but not cleared by a later success: one lost write makes Close return
// false even if everything after it went well.
bool TRastrFile::WriteAt(int64_t Pos, const void* Buf, int64_t Count) {
  if (!MSStrRastr) return false;
  bool ok = true;
  try {
    MSStrRastr->SetPosition(Pos);
    auto* p = static_cast<const uint8_t*>(Buf);
    while (Count > 0 && ok) {
      int32_t n = int32_t(std::min(Count, kMaxTransfer));
      ok = MSStrRastr->Write(p, n) == n;
      p += n;
      Count -= n;
    }
  } catch (const sys::EStreamError&) {
    ok = false;
  }
  if (!ok) FlagWriteError = true;
  return ok;
}

// With Init every frame is written at once, filled with InitVal or zeros. Without it only the head
// is written, and the frames are expected to come through the line calls. InitVal must point to
// BytePerPixel bytes.
bool TRastrFile::NewRastr(const std::string& FileName, uint8_t BytePerPixel, bool Init, const void* InitVal,
                          uint32_t ImageWidth, uint32_t ImageHeight, uint32_t FrameWidth, uint32_t FrameHeight) {
  if (FileName.empty() || BytePerPixel == 0 || BytePerPixel > 4) return false;
  if (ImageWidth == 0 || ImageHeight == 0 || FrameWidth == 0 || FrameHeight == 0) return false;
  if (IsOpen() && !Close()) return false;  // the earlier file's writes failed: not hidden behind a new one
  THeadRastr h{};
  std::memcpy(h.Code, "_raster_", 8);
  h.HeadSize = 264;
  h.Version = kRastrFileVersion;
  h.ImageWidth = ImageWidth;
  h.ImageHeight = ImageHeight;
  h.FrameWidth = FrameWidth;
  h.FrameHeight = FrameHeight;
  h.BytePerPixel = BytePerPixel;
  h.TableOffset = 0;
  h.DataOffset = kRastrDataOffset;
  HeadRastr = h;
  if (!SetupSizes()) {  // refused before any file is touched
    Reset();
    return false;
  }
  try {
    if (sys::FileExists(FileName))
      (void)sys::DeleteFile(FileName);  // one that stays is emptied by the create below, or fails it
    MSStrRastr = std::make_unique<TMappedStream64>(FileName, sys::fmCreate, kNewViewMb);
  } catch (const sys::EStreamError&) {
    Reset();
    return false;
  }
  // From here on a failed write returns without Reset: the error flag stays set for Close to
  // report.
  if (!WriteAt(0, &HeadRastr, sizeof(HeadRastr))) return false;
  Buffer.assign(size_t(FSizeBuf), 0);
  if (InitVal != nullptr) {
    const auto* v = static_cast<const uint8_t*>(InitVal);
    for (int64_t i = 0; i < FSizeBuf; i += BytePerPixel) std::memcpy(&Buffer[size_t(i)], v, BytePerPixel);
  }
  // As wide as the padded file, not the image, because GetLine copies whole frame rows into it,
  // the last frame's padding included.
  BufferLine.assign(size_t(FFileWidth) * FBpp, 0);
  if (Init) {
    // The reference-point block stays zero: write it too, so the frames
    // follow without a gap that the file system would have to fill.
    TOpoznPriv zero{};
    if (!WriteAt(kRastrPrivOffset, &zero, sizeof(zero))) return false;
    uint64_t frames = uint64_t(FNumbFrameWidth) * FNumbFrameHeight;
    for (uint64_t n = 0; n < frames; ++n)
      if (!WriteAt(kRastrDataOffset + int64_t(n) * FSizeBuf, Buffer.data(), FSizeBuf)) return false;
  } else {
    // The frames do not exist in the file yet, so SwitchFrameRow must not try to read them.
    LineWriteWithoutRead = true;
  }
  return true;
}

// Refuses a file whose head, sizes or length do not fit together, and leaves the object reset in
// that case. Missing reference points do not prevent opening.
bool TRastrFile::Open(const std::string& FileName) {
  if (IsOpen() && !Close()) return false;  // the earlier file's writes failed: not hidden behind a new one
  PhysMemory = PhysicalMemoryBytes();
  // About a twentieth of the physical memory in millions of bytes: 16,000,000,000 bytes give a
  // view of 800. The clamp keeps small machines at 1 at least and large ones at 2047 at most.
  int32_t viewMb = int32_t(std::clamp<int64_t>(PhysMemory / 1000000 / 20, 1, 2047));
  try {
    MSStrRastr = std::make_unique<TMappedStream64>(FileName, sys::fmOpenReadWrite, viewMb);
  } catch (const sys::EStreamError&) {
    Reset();
    return false;
  }
  int64_t fileSize = MSStrRastr->Size();
  // The order matters: SetupSizes works on HeadRastr, so it runs last, after the head has been
  // read in full and its signature, table offset and compression accepted.
  if (!ReadAt(0, &HeadRastr, sizeof(HeadRastr)) || std::memcmp(HeadRastr.Code, "_raster_", 8) != 0 ||
      HeadRastr.TableOffset != 0 || HeadRastr.Compression != 0 || !SetupSizes()) {
    Reset();
    return false;
  }
  // Every frame must lie inside the file before a buffer is sized for it.
  uint64_t frames = uint64_t(FNumbFrameWidth) * FNumbFrameHeight;
  unsigned __int128 need = (unsigned __int128)frames * uint64_t(FSizeBuf) + kRastrDataOffset;
  if (need > (unsigned __int128)fileSize) {
    Reset();
    return false;
  }
  Buffer.assign(size_t(FSizeBuf), 0);
  BufferLine.assign(size_t(FFileWidth) * FBpp, 0);
  if (!ReadAt(kRastrPrivOffset, &OpoznPriv, sizeof(OpoznPriv))) {
    Reset();
    return false;
  }
  // An affine fit has six coefficients and each point gives two equations, so three points are the
  // least. With any other count FFlagCalcKoef stays false and GetCoord and GetElem fail.
  if (OpoznPriv.Numb >= 3 && OpoznPriv.Numb <= 100) {
    for (uint32_t i = 0; i < OpoznPriv.Numb; ++i) {
      const TElPriv& e = OpoznPriv.ArrPriv[i];
      CoordRastr.AddVal({e.Xrastr, e.Yrastr});
      CoordSuf.AddVal({e.Xkoord, e.Ykoord});
    }
    // Fitted from raster column and row to X, Y, the direction GetCoord uses; GetElem goes back
    // through the same coefficients.
    FFlagCalcKoef = CalcKoefAfCont(CoordSuf, CoordRastr, KoefAf);
  }
  return true;
}

// Pixel buffers go out before the head, because the head records the stream's size after them.
// Returns false for an object that is not open, so callers test IsOpen first when that is no error
// for them.
bool TRastrFile::Close() {
  if (!IsOpen()) {
    Reset();
    return false;
  }
  // A failed write is remembered in FlagWriteError, which the result below reports.
  (void)CloseLineRectRegime();
  (void)FlushFrame();
  try {
    HeadRastr.FileSize = MSStrRastr->Size();
  } catch (const sys::EStreamError&) {
    FlagWriteError = true;
  }
  (void)WriteRastrHdr();  // a failure sets FlagWriteError, reported just below
  // Taken before Reset, which clears the flag.
  bool ok = !FlagWriteError;
  try {
    MSStrRastr.reset();  // unmaps and sets the end of the file
  } catch (...) {
    ok = false;
  }
  Reset();
  return ok;
}

// Gives the live head, not a copy. Changes made through the pointer are written by WriteRastrHdr
// or Close, but the frame counts and sizes derived by SetupSizes do not follow them.
bool TRastrFile::GetRastrHdr(THeadRastr*& HdrRastr) {
  if (!IsOpen()) return false;
  HdrRastr = &HeadRastr;
  return true;
}

bool TRastrFile::WriteRastrHdr() {
  if (!IsOpen()) return false;
  HeadRastr.HeadSize = 264;
  // One system call: a process killed meanwhile leaves the old head or the
  // new one, never a mix, where a copy into the mapped view could be cut
  // between its stores.
  sys::File::Piece head{&HeadRastr, sizeof(HeadRastr)};
  bool ok = false;
  try {
    ok = MSStrRastr->WriteGathered(0, &head, 1);
  } catch (const sys::EStreamError&) {
    ok = false;
  }
  if (!ok) FlagWriteError = true;
  return ok;
}

// Changes the file only: OpoznPriv and the fitted coefficients keep what Open found, so GetCoord
// and GetElem use new points only after the file is opened again.
bool TRastrFile::WriteRastrPriv(const TOpoznPriv& Priv) {
  if (!IsOpen()) return false;
  return WriteAt(kRastrPrivOffset, &Priv, sizeof(Priv));
}

bool TRastrFile::ReadRastrPriv(TOpoznPriv& Priv) {
  if (!IsOpen()) return false;
  return ReadAt(kRastrPrivOffset, &Priv, sizeof(Priv));
}

// Buf must hold a whole frame of FSizeBuf bytes, padding included. It goes to the file at once
// instead of waiting in the cache.
bool TRastrFile::WriteFrame(uint32_t FrX, uint32_t FrY, const uint8_t* Buf) {
  if (!IsOpen() || Buf == nullptr || FrX < 1 || FrX > FNumbFrameWidth || FrY < 1 || FrY > FNumbFrameHeight)
    return false;
  uint64_t n = FrX + uint64_t(FNumbFrameWidth) * (FrY - 1);
  if (n == CurrentNumbBuffer) {  // the cache would otherwise write its old copy back over it
    std::memcpy(Buffer.data(), Buf, size_t(FSizeBuf));
    FlagBufChanged = false;
  }
  return WriteAt(FramePosition(FrX, FrY), Buf, FSizeBuf);
}

// Having nothing to write is a success. After a failed write the frame stays marked as changed, so
// the next flush tries it again.
bool TRastrFile::FlushFrame() {
  if (CurrentNumbBuffer == 0 || !FlagBufChanged) return true;
  if (!WriteAt(kRastrDataOffset + int64_t(CurrentNumbBuffer - 1) * FSizeBuf, Buffer.data(), FSizeBuf)) return false;
  FlagBufChanged = false;
  return true;
}

// The frame held now is written out before Buffer is reused, and when that fails the load is
// refused, so its changes are not overwritten.
bool TRastrFile::LoadFrame(uint64_t Numb) {
  if (Numb == CurrentNumbBuffer) return true;
  if (!FlushFrame()) return false;
  // A frame row held by the line regime may be newer than the file.
  if (!WriteCurrBuffers()) return false;
  if (!ReadAt(kRastrDataOffset + int64_t(Numb - 1) * FSizeBuf, Buffer.data(), FSizeBuf)) {
    // The failed read may have overwritten part of Buffer; 0 keeps it from being taken for any
    // frame.
    CurrentNumbBuffer = 0;
    return false;
  }
  CurrentNumbBuffer = Numb;
  return true;
}

// Buf points into the cache and shows another frame after the next load. A caller that changes
// pixels through it must call SetFlagChangedCurrFrame or WriteCurrFrameNoIf before that, or the
// changes are dropped.
bool TRastrFile::GetFrame(uint32_t FrX, uint32_t FrY, uint8_t*& Buf) {
  if (!IsOpen() || FrX < 1 || FrX > FNumbFrameWidth || FrY < 1 || FrY > FNumbFrameHeight) return false;
  if (!LoadFrame(FrX + uint64_t(FNumbFrameWidth) * (FrY - 1))) return false;
  Buf = Buffer.data();
  return true;
}

// With frames of 256 x 256, 4 across and one byte per pixel, pixel (300, 600) lies in frame (2,
// 3), number 10, at column 43 and row 87 counted from 0: offset 43 + 87 * 256 = 22315. Padding
// pixels are out of range here.
bool TRastrFile::GetPixel(uint32_t nX, uint32_t nY, uint8_t*& Buf) {
  if (!IsOpen() || nX < 1 || nY < 1 || nX > HeadRastr.ImageWidth || nY > HeadRastr.ImageHeight) return false;
  uint32_t fw = uint32_t(HeadRastr.FrameWidth), fh = uint32_t(HeadRastr.FrameHeight);
  uint64_t frX = (nX - 1) / fw + 1, frY = (nY - 1) / fh + 1;
  if (!LoadFrame(frX + uint64_t(FNumbFrameWidth) * (frY - 1))) return false;
  uint64_t off = ((nX - 1) % fw + uint64_t((nY - 1) % fh) * fw) * FBpp;
  Buf = Buffer.data() + off;
  return true;
}

// Only the cache changes; the file follows when another frame is loaded or the file is closed. The
// flag is set after GetPixel, since loading may first flush the previous frame and clear it.
bool TRastrFile::SetPixel(uint32_t nX, uint32_t nY, const uint8_t* Buf) {
  uint8_t* p = nullptr;
  if (Buf == nullptr || !GetPixel(nX, nY, p)) return false;
  std::memcpy(p, Buf, FBpp);
  FlagBufChanged = true;
  return true;
}

// Bilinear value between the four pixels around (nX, nY), for rasters of one byte per pixel only.
bool TRastrFile::GetPixelInterp1(double nX, double nY, uint8_t& Buf) {
  if (!IsOpen() || FBpp != 1) return false;
  // Written as a negated condition so that NaN, which fails every comparison, is refused before
  // the conversion to integers.
  if (!(nX >= 1 && nY >= 1 && nX <= double(HeadRastr.ImageWidth) && nY <= double(HeadRastr.ImageHeight)))
    return false;
  uint32_t i = uint32_t(nX), j = uint32_t(nY);
  uint8_t* p = nullptr;
  if (!GetPixel(i, j, p)) return false;
  // Each value is copied before the next GetPixel, which may load another frame into the same
  // Buffer and change what p points to.
  double p00 = *p;
  // The last column and the last row have no further neighbour, so the pixel's own value is
  // returned unblended.
  if (i + 1 > HeadRastr.ImageWidth || j + 1 > HeadRastr.ImageHeight) {
    Buf = *p;
    return true;
  }
  double p10, p01, p11;
  if (!GetPixel(i + 1, j, p)) return false;
  p10 = *p;
  if (!GetPixel(i, j + 1, p)) return false;
  p01 = *p;
  if (!GetPixel(i + 1, j + 1, p)) return false;
  p11 = *p;
  double fx = nX - i, fy = nY - j;
  // The four weights add up to 1. With fx 0.25, fy 0.5, left pixels of 100 and right ones of 200
  // they are 0.375, 0.125, 0.375 and 0.125, giving 125.
  double v = (1 - fx) * (1 - fy) * p00 + fx * (1 - fy) * p10 + (1 - fx) * fy * p01 + fx * fy * p11;
  Buf = uint8_t(std::nearbyint(std::clamp(v, 0.0, 255.0)));
  return true;
}

// For callers that wrote through a pointer from GetFrame or GetPixel, a change the cache cannot
// notice by itself.
bool TRastrFile::SetFlagChangedCurrFrame() {
  if (!IsOpen() || CurrentNumbBuffer == 0) return false;
  FlagBufChanged = true;
  return true;
}

// Setting the flag first makes FlushFrame write the frame even when nobody reported a change.
bool TRastrFile::WriteCurrFrameNoIf() {
  if (!IsOpen() || CurrentNumbBuffer == 0) return false;
  FlagBufChanged = true;
  return FlushFrame();
}

// Takes one frame buffer for each frame across the image, so 4 frames of 65536 bytes need 262144.
// No row is loaded yet: CurrentLineBuffer 0 makes SwitchFrameRow fill the buffers.
bool TRastrFile::EnterLineRegime() {
  if (FlagLinesRegime) return true;
  // Pixels changed through the single-frame cache go to the file first, and
  // the cache is dropped so that it cannot go stale against the rows.
  if (!FlushFrame()) return false;
  CurrentNumbBuffer = 0;
  ArrBuffer.resize(FNumbFrameWidth);
  for (auto& b : ArrBuffer) {
    b.pBuf.assign(size_t(FSizeBuf), 0);
    b.BufChanged = false;
    b.Position = 0;
  }
  FlagLinesRegime = true;
  CurrentLineBuffer = 0;
  return true;
}

// Goes on after a failure so that the other frames still reach the file. Those that failed stay
// marked for another try, and the row remains loaded.
bool TRastrFile::WriteCurrBuffers() {
  if (!FlagLinesRegime) return true;
  bool ok = true;
  for (auto& b : ArrBuffer) {
    if (!b.BufChanged) continue;
    if (WriteAt(b.Position, b.pBuf.data(), FSizeBuf))
      b.BufChanged = false;
    else
      ok = false;  // remembered in FlagWriteError; Close reports it
  }
  return ok;
}

// The buffers are freed even when writing them failed; the pixels are then gone, and the result
// and FlagWriteError are what tells of it.
bool TRastrFile::CloseLineRectRegime() {
  if (!FlagLinesRegime) return true;
  bool ok = WriteCurrBuffers();
  std::vector<TRecRastrBuffer>().swap(ArrBuffer);
  FlagLinesRegime = false;
  CurrentLineBuffer = 0;
  return ok;
}

// Makes Row the frame row in ArrBuffer, at no cost when it is there already, so neighbouring lines
// are cheap.
bool TRastrFile::SwitchFrameRow(uint32_t Row) {
  if (!EnterLineRegime()) return false;
  if (Row == CurrentLineBuffer) return true;
  // Stops here on failure, as loading the new row would overwrite pixels not yet saved.
  if (!WriteCurrBuffers()) return false;
  // The single-frame cache may hold a newer copy of one of these frames.
  if (!FlushFrame()) return false;
  CurrentNumbBuffer = 0;
  // Stays 0 until every frame is in, so a read that fails halfway leaves no mixture marked as a
  // loaded row.
  CurrentLineBuffer = 0;
  for (uint32_t i = 1; i <= FNumbFrameWidth; ++i) {
    TRecRastrBuffer& b = ArrBuffer[i - 1];
    b.Position = FramePosition(i, Row);
    b.BufChanged = false;
    // When reading is skipped the buffers still hold the previous row's pixels, so a caller
    // writing a new file must supply every line of a frame row.
    if (!LineWriteWithoutRead && !ReadAt(b.Position, b.pBuf.data(), FSizeBuf)) return false;
  }
  CurrentLineBuffer = Row;
  return true;
}

// Buf holds ImageWidth pixels without padding. The line stays in the row buffers until another
// frame row is needed or the regime is closed.
bool TRastrFile::SetLine(uint32_t NumbLinePix, const uint8_t* Buf) {
  if (!IsOpen() || Buf == nullptr || NumbLinePix < 1 || NumbLinePix > HeadRastr.ImageHeight) return false;
  uint32_t fh = uint32_t(HeadRastr.FrameHeight);
  if (!SwitchFrameRow((NumbLinePix - 1) / fh + 1)) return false;
  size_t k = (NumbLinePix - 1) % fh;
  size_t rowBytes = size_t(HeadRastr.FrameWidth) * FBpp;
  // With an image 1000 wide padded to 1024, the last frame takes 256 - 24 = 232 pixels; copying
  // all 256 would read past the end of Buf.
  size_t lastBytes = size_t(HeadRastr.FrameWidth - (FFileWidth - HeadRastr.ImageWidth)) * FBpp;
  for (uint32_t i = 0; i < FNumbFrameWidth; ++i) {
    size_t n = i + 1 == FNumbFrameWidth ? lastBytes : rowBytes;
    std::memcpy(ArrBuffer[i].pBuf.data() + k * rowBytes, Buf + i * rowBytes, n);
    ArrBuffer[i].BufChanged = true;
  }
  return true;
}

// Writes whole lines past both buffers. Within a frame column the lines of one frame row are
// contiguous in the file, so each frame needs a single gathered write. Buf holds Count unpadded
// lines one after another.
bool TRastrFile::WriteLines(uint32_t FirstLine, uint32_t Count, const uint8_t* Buf) {
  if (!IsOpen() || Buf == nullptr || Count == 0 || FirstLine < 1 ||
      uint64_t(FirstLine) + Count - 1 > uint64_t(HeadRastr.ImageHeight))
    return false;
  // What the frame buffers and the frame cache hold goes first, and neither
  // is kept: they could not know of these lines.
  if (!CloseLineRectRegime() || !FlushFrame()) return false;
  CurrentNumbBuffer = 0;
  const uint64_t fh = uint64_t(HeadRastr.FrameHeight), H = uint64_t(HeadRastr.ImageHeight);
  const size_t rowBytes = size_t(HeadRastr.FrameWidth) * FBpp, lineBytes = size_t(HeadRastr.ImageWidth) * FBpp;
  const size_t lastBytes = lineBytes - size_t(FNumbFrameWidth - 1) * rowBytes;
  std::vector<sys::File::Piece> pieces;
  try {
    if (ZeroRow.size() < rowBytes) ZeroRow.assign(rowBytes, 0);
    // Room for two pieces per line, pixels and right padding, plus fewer than fh padding rows. The
    // push_backs below therefore never allocate, and memory can be refused only inside this try.
    pieces.reserve(size_t(std::min<uint64_t>(Count, fh)) * 2 + size_t(fh));
  } catch (const std::bad_alloc&) {
    return false;
  }
  const auto piece = [](const uint8_t* p, size_t n) { return sys::File::Piece{const_cast<uint8_t*>(p), n}; };  // only read
  uint64_t line = FirstLine;
  const uint8_t* src = Buf;
  for (uint64_t left = Count; left > 0;) {
    // The lines of one frame row: from its row k0, n of them, and the
    // padding rows after the image's last line.
    const uint64_t fr = (line - 1) / fh, k0 = (line - 1) % fh, n = std::min(left, fh - k0);
    // Nonzero only when this part reaches the image's last line: height 700 in 256-row frames
    // leaves 768 - 700 = 68 rows to fill with zeros.
    const uint64_t pad = line + n - 1 == H ? (fr + 1) * fh - H : 0;
    for (uint32_t i = 0; i < FNumbFrameWidth; ++i) {
      const bool last = i + 1 == FNumbFrameWidth;
      pieces.clear();
      for (uint64_t r = 0; r < n; ++r) {
        pieces.push_back(piece(src + r * lineBytes + i * rowBytes, last ? lastBytes : rowBytes));
        if (last && lastBytes < rowBytes) pieces.push_back(piece(ZeroRow.data(), rowBytes - lastBytes));
      }
      for (uint64_t r = 0; r < pad; ++r) pieces.push_back(piece(ZeroRow.data(), rowBytes));
      bool ok = false;
      try {
        ok = MSStrRastr->WriteGathered(FramePosition(i + 1, fr + 1) + int64_t(k0 * rowBytes), pieces.data(),
                                       pieces.size());
      } catch (const sys::EStreamError&) {
        ok = false;
      }
      if (!ok) {
        FlagWriteError = true;
        return false;
      }
    }
    line += n, left -= n, src += n * lineBytes;
  }
  return true;
}

// Buf points to BufferLine, which the next GetLine overwrites, and changes made there do not reach
// the file. The padding follows after the ImageWidth pixels of the image.
bool TRastrFile::GetLine(uint32_t NumbLinePix, uint8_t*& Buf) {
  if (!IsOpen() || NumbLinePix < 1 || NumbLinePix > HeadRastr.ImageHeight) return false;
  uint32_t fh = uint32_t(HeadRastr.FrameHeight);
  if (!SwitchFrameRow((NumbLinePix - 1) / fh + 1)) return false;
  size_t k = (NumbLinePix - 1) % fh;
  size_t rowBytes = size_t(HeadRastr.FrameWidth) * FBpp;
  for (uint32_t i = 0; i < FNumbFrameWidth; ++i)
    std::memcpy(BufferLine.data() + i * rowBytes, ArrBuffer[i].pBuf.data() + k * rowBytes, rowBytes);
  Buf = BufferLine.data();
  return true;
}

// Tells how many rows of such a rectangle to ask for at once. If it exceeds physical memory, the
// rows are cut to half of it: 25000 x 100000 pixels of 4 bytes with 8,000,000,000 bytes of memory
// give 40000 rows, and never fewer than one.
bool TRastrFile::GetSizeRectangle(uint32_t CntX, uint32_t CntY, uint32_t& CntYout) {
  if (!IsOpen() || CntX == 0 || CntY == 0) return false;
  uint64_t cx = std::min<uint64_t>(CntX, HeadRastr.ImageWidth);
  uint64_t cy = std::min<uint64_t>(CntY, HeadRastr.ImageHeight);
  uint64_t rowBytes = cx * FBpp;
  int64_t mem = PhysMemory > 0 ? PhysMemory : PhysicalMemoryBytes();
  if (cx * cy * FBpp > uint64_t(mem)) cy = std::max<uint64_t>(uint64_t(mem / 2) / rowBytes, 1);
  CntYout = uint32_t(cy);
  return true;
}

// May return less than asked, clipped at the image's edge or shortened to fit memory, so the
// caller must go by CntXout and CntYout. Rows are packed CntXout pixels wide, and Buf holds until
// the next call.
bool TRastrFile::GetRectangle(uint32_t X, uint32_t Y, uint32_t CntX, uint32_t CntY, uint8_t*& Buf, uint32_t& CntXout,
                              uint32_t& CntYout) {
  if (!IsOpen() || X < 1 || Y < 1 || X > HeadRastr.ImageWidth || Y > HeadRastr.ImageHeight || CntX == 0 || CntY == 0)
    return false;
  uint64_t cx = std::min<uint64_t>(CntX, HeadRastr.ImageWidth - X + 1);
  uint64_t cy = std::min<uint64_t>(CntY, HeadRastr.ImageHeight - Y + 1);
  int64_t mem = PhysMemory > 0 ? PhysMemory : PhysicalMemoryBytes();
  if (cx * cy * FBpp > uint64_t(mem)) cy = std::max<uint64_t>(uint64_t(mem / 2) / (cx * FBpp), 1);
  try {
    BufferRect.resize(size_t(cx * cy * FBpp));
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!CopyRectangle(X, Y, cx, cy, BufferRect.data(), cx * FBpp, false)) return false;
  Buf = BufferRect.data();
  CntXout = uint32_t(cx);
  CntYout = uint32_t(cy);
  return true;
}

// Parts beyond the right or lower edge are ignored without an error. Buf is only read, despite the
// cast that the shared copy routine needs.
bool TRastrFile::SetRectangle(uint32_t X, uint32_t Y, const uint8_t* Buf, uint32_t CntBufX, uint32_t CntBufY) {
  if (!IsOpen() || Buf == nullptr || X < 1 || Y < 1 || X > HeadRastr.ImageWidth || Y > HeadRastr.ImageHeight ||
      CntBufX == 0 || CntBufY == 0)
    return false;
  uint64_t cx = std::min<uint64_t>(CntBufX, HeadRastr.ImageWidth - X + 1);
  uint64_t cy = std::min<uint64_t>(CntBufY, HeadRastr.ImageHeight - Y + 1);
  // The source rows are CntBufX pixels long whatever the clipping.
  return CopyRectangle(X, Y, cx, cy, const_cast<uint8_t*>(Buf), uint64_t(CntBufX) * FBpp, true);
}

// Goes line by line from the top, so each frame row is loaded once. Callers have clipped the
// rectangle already; nothing is checked against the image here.
bool TRastrFile::CopyRectangle(uint32_t X, uint32_t Y, uint64_t Cx, uint64_t Cy, uint8_t* Buf, uint64_t RowBytes,
                               bool Write) {
  const uint32_t fw = uint32_t(HeadRastr.FrameWidth), fh = uint32_t(HeadRastr.FrameHeight);
  const size_t frameRow = size_t(fw) * FBpp;
  for (uint64_t r = 0; r < Cy; ++r) {
    const uint32_t line = uint32_t(Y + r);
    if (!SwitchFrameRow((line - 1) / fh + 1)) return false;
    const size_t k = (line - 1) % fh;
    uint64_t col = X - 1;  // 0-based image column
    const uint64_t end = col + Cx;
    uint8_t* p = Buf + r * RowBytes;
    while (col < end) {
      const uint64_t fi = col / fw, inFrame = col % fw;
      // Cuts the run at the frame's edge: 100 pixels from X = 200 in 256-wide frames go as 57 from
      // the first frame and 43 from the second.
      const uint64_t n = std::min<uint64_t>(fw - inFrame, end - col);
      uint8_t* f = ArrBuffer[fi].pBuf.data() + k * frameRow + inFrame * FBpp;
      if (Write) {
        std::memcpy(f, p, size_t(n * FBpp));
        ArrBuffer[fi].BufChanged = true;
      } else {
        std::memcpy(p, f, size_t(n * FBpp));
      }
      p += n * FBpp;
      col += n;
    }
  }
  return true;
}

// X and Y are zero on failure, so the result must be tested. The pixel is not checked against the
// image size.
bool TRastrFile::GetCoord(int32_t nX, int32_t nY, double& X, double& Y) {
  X = Y = 0;
  if (!IsOpen() || !FFlagCalcKoef) return false;
  TransPointAf(KoefAf, nX, nY, X, Y);
  return true;
}

// The inverse of GetCoord. The column and row come back as fractions and may lie outside the
// image, so check them before use as pixel numbers.
bool TRastrFile::GetElem(double X, double Y, double& nX, double& nY) {
  nX = nY = 0;
  if (!IsOpen() || !FFlagCalcKoef) return false;
  return TransPointAfBack(KoefAf, X, Y, nX, nY);
}
