/*
 * Reads image files through FreeImage and hands out their rows from the top, and builds the open
 * dialog's filter text from FreeImage's format tables. Load is the one way a bitmap gets in: it
 * clears the old one, settles the format, then fills in the sizes that the row and palette methods
 * check before touching memory. The filter functions stack up: FormatMasks feeds FormatFilterItem
 * and AllFormatMasks, and BuildImageFilter joins both.
 */
#include "landscribe/raster/import/FreeRead.h"

#include <FreeImage.h>

#include <cstring>
#include <mutex>

#include "platform/sys/path.h"

namespace {

// The free functions call this too, as they may run before a reader is constructed; the once_flag
// makes repeated and concurrent calls harmless.
void InitFreeImage() {
  static std::once_flag once;
  std::call_once(once, [] { FreeImage_Initialise(FALSE); });
}

std::string Trim(std::string s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  // A blank string has to leave here: npos as the start would make substr throw.
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

}  // namespace

TRastrFreeRead::TRastrFreeRead() { InitFreeImage(); }
TRastrFreeRead::~TRastrFreeRead() { Clear(); }

void TRastrFreeRead::Clear() {
  if (FBitMap != nullptr) FreeImage_Unload(FBitMap);
  FBitMap = nullptr;
  fImageWidth = fImageHeight = fBytesPerPixel = 0;
  fHasPixels = false;
}

bool TRastrFreeRead::Load(const std::string& FileName, int Flags, int Format) {
  // Clearing first means that a refused load leaves the reader empty, not holding the previous
  // image.
  Clear();
  const std::string path = sys::ToSystemPath(FileName);
  if (!sys::FileExists(FileName)) return false;
  FREE_IMAGE_FORMAT fif = Format >= 0 ? FREE_IMAGE_FORMAT(Format) : FreeImage_GetFileType(path.c_str(), 0);
  // Some formats carry no signature to recognise, so the extension decides when the content does
  // not.
  if (fif == FIF_UNKNOWN) fif = FreeImage_GetFIFFromFilename(path.c_str());
  if (fif == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(fif)) return false;
  // A format without header-only reading is loaded whole, so fHasPixels can be true even after
  // OpenNoPixels.
  if ((Flags & FIF_LOAD_NOPIXELS) != 0 && !FreeImage_FIFSupportsNoPixels(fif)) Flags &= ~FIF_LOAD_NOPIXELS;
  FBitMap = FreeImage_Load(fif, path.c_str(), Flags);
  if (FBitMap == nullptr) return false;
  fImageWidth = int32_t(FreeImage_GetWidth(FBitMap));
  fImageHeight = int32_t(FreeImage_GetHeight(FBitMap));
  fBytesPerPixel = int32_t(FreeImage_GetBPP(FBitMap) / 8);
  fHasPixels = FreeImage_HasPixels(FBitMap) != 0;
  return true;
}

bool TRastrFreeRead::Open(const std::string& FileName) { return Load(FileName, 0) && fHasPixels; }
bool TRastrFreeRead::OpenNoPixels(const std::string& FileName) { return Load(FileName, FIF_LOAD_NOPIXELS); }
bool TRastrFreeRead::OpenTiffNoPixels(const std::string& FileName) {
  return Load(FileName, FIF_LOAD_NOPIXELS, FIF_TIFF);
}

const uint8_t* TRastrFreeRead::ScanLine(int32_t NumbLine) const {
  if (FBitMap == nullptr || !fHasPixels || fBytesPerPixel == 0 || NumbLine < 1 || NumbLine > fImageHeight)
    return nullptr;
  // FreeImage keeps the bottom row first: of 100 rows, row 1 is its scanline 99 and row 100 its
  // scanline 0.
  return FreeImage_GetScanLine(FBitMap, fImageHeight - NumbLine);
}

bool TRastrFreeRead::GetScanLine(int32_t NumbLine, uint8_t* Buf) const {
  const uint8_t* p = ScanLine(NumbLine);
  if (p == nullptr || Buf == nullptr) return false;
  // Only the pixels are copied. FreeImage pads rows to 4 bytes, so 5 pixels of 3 bytes take 16
  // there and 15 in Buf.
  std::memcpy(Buf, p, size_t(fImageWidth) * size_t(fBytesPerPixel));
  return true;
}

bool TRastrFreeRead::IsPalette() const {
  return FBitMap != nullptr && FreeImage_GetColorType(FBitMap) == FIC_PALETTE;
}

std::string TRastrFreeRead::PaletteRgb() const {
  std::string out;
  if (!IsPalette()) return out;
  const RGBQUAD* pal = FreeImage_GetPalette(FBitMap);
  const unsigned n = FreeImage_GetColorsUsed(FBitMap);
  if (pal == nullptr) return out;
  for (unsigned i = 0; i < n; ++i) {
    out += char(pal[i].rgbRed);
    out += char(pal[i].rgbGreen);
    out += char(pal[i].rgbBlue);
  }
  return out;
}

bool IsJpegFile(const std::string& FileName) {
  InitFreeImage();
  // Only the JPEG check: asking for the file's type would try every format
  // on a file that is no JPEG, a camera raw decoder of its own large size
  // among them.
  return FreeImage_Validate(FIF_JPEG, sys::ToSystemPath(FileName).c_str()) != 0;
}

void SwapRgbLine(uint8_t* Buf, int32_t Count) {
  for (int32_t i = 0; i < Count; ++i, Buf += 3) {
    const uint8_t t = Buf[0];
    Buf[0] = Buf[2];
    Buf[2] = t;
  }
}

std::string FormatMasks(int Format) {
  InitFreeImage();
  const char* ext = FreeImage_GetFIFExtensionList(FREE_IMAGE_FORMAT(Format));
  std::string out = "*.";
  // Commas part the extensions: "jpg,jif" becomes "*.jpg;*.jif". With a null list only "*." is
  // left.
  for (const char* p = ext != nullptr ? ext : ""; *p != 0; ++p) {
    if (*p == ',')
      out += ";*.";
    else
      out += *p;
  }
  return out;
}

std::string FormatFilterItem(int Format) {
  InitFreeImage();
  const char* d = FreeImage_GetFIFDescription(FREE_IMAGE_FORMAT(Format));
  const std::string masks = FormatMasks(Format);
  return Trim(d != nullptr ? d : "") + "(" + masks + ")|" + masks;
}

std::string AllFormatMasks() {
  std::string out;
  for (int i = 0; i < kImageFilterFormats; ++i) (out += ';') += FormatMasks(i);
  return out;
}

std::string BuildImageFilter() {
  std::string out = "Все форматы|";
  out += AllFormatMasks();
  for (int i = 0; i < kImageFilterFormats; ++i) (out += '|') += FormatFilterItem(i);
  return out += "|все файлы|*.*";
}
