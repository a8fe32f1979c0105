/*
 * Reads point signs from a library file, turns each bitmap into a mask and a colour image, and
 * paints them with two raster operations. Both images are stored as in-memory bitmap files and
 * decoded by Cache when a sign is drawn, so a run of the same sign decodes once. The cache is
 * keyed by index in NZ and is reset on each opening.
 */
#include "landscribe/mapview/symbols/RasterSigns.h"

#include "landscribe/mapview/symbols/SignDraw.h"
#include "landscribe/mapview/symbols/SymbolRecords.h"
#include "platform/gdi/canvas.h"

// With white transparent, a white pixel has a white mask and ends as black, while a red pixel has
// a black mask and stays red.
void MakeMaskAndColour(const gdi::Bitmap& src, gdi::Color transparent, gdi::Bitmap& mask, gdi::Bitmap& colour) {
  mask = src.MakeMask(transparent);
  colour = src;
  // colour AND NOT mask: transparent pixels become black.
  // False only for an empty sign, which has nothing to mask.
  (void)colour.canvas().BitBlt(0, 0, src.Width(), src.Height(), mask.canvas(), 0, 0, gdi::DSna);
  colour.canvas().Flush();
}

TZCR::TZCR() = default;
TZCR::~TZCR() = default;

bool TZCR::OpenRFile(const std::string& FileName) {
  testfile = false;
  TranspCol = gdi::clWhite;
  NZ = -1;
  RObj.clear();
  if (!FileR) FileR = std::make_unique<TStreams>();
  testfile = OpenSymbolLibrary(*FileR, FileName, 'Z', [this] { ReadSigns(); });
  if (!testfile) RObj.clear();
  return testfile;
}

void TZCR::ReadSigns() {
  RObj.resize(size_t(FileR->Count()));
  for (int32_t i = 0; i < FileR->Count(); ++i) {
    const std::string& data = *FileR->GetStream(i);
    TStreamReader r(data);
    TRSign& s = RObj[size_t(i)];
    // The fields read or skipped here add up to the 40-byte head: 4 + 4 + 8 + 4 + 20.
    s.AnchorX = r.ReadInt32();
    s.AnchorY = r.ReadInt32();
    r.Skip(8);
    // The count is only kept for callers; the decoder is given all the bytes that remain in the
    // stream.
    size = r.ReadInt32();
    r.Skip(20);
    gdi::Bitmap bmp, mask, colour;
    if (!bmp.LoadFromMemory(r.Here(), r.Remaining()) || bmp.Empty()) throw EStreamError("Bitmap: invalid image");
    s.W = bmp.Width();
    s.H = bmp.Height();
    MakeMaskAndColour(bmp, TranspCol, mask, colour);
    s.Mask = mask.SaveToMemory();
    s.Colour = colour.SaveToMemory();
  }
}

int32_t TZCR::Index(uint16_t Nom) const { return Nom == 0 ? 0 : int32_t(Nom) - 1; }

bool TZCR::Cache(int32_t idx) {
  if (!testfile || idx >= int32_t(RObj.size())) return false;
  if (NZ != idx) {
    const TRSign& s = RObj[size_t(idx)];
    if (!Bmp1.LoadFromMemory(s.Mask.data(), s.Mask.size()) || !Bmp2.LoadFromMemory(s.Colour.data(), s.Colour.size()))
      return false;
    NZ = idx;
  }
  return true;
}

void TZCR::DrawRZnVCL(gdi::Canvas& Canvas, uint16_t Nom, int32_t X, int32_t Y) {
  const int32_t idx = Index(Nom);
  if (!Cache(idx)) return;
  const TRSign& s = RObj[size_t(idx)];
  // The anchor comes from the file: the corner is clamped, not overflowed.
  const int32_t x = RoundPx(double(X) - s.AnchorX), y = RoundPx(double(Y) - s.AnchorY);
  // The AND comes first and blackens the sign's opaque pixels, so that the OR can put pure colours
  // there. Where the sign is transparent, AND with white and OR with black both keep the target.
  // The caller's copy mode is put back afterwards.
  const uint32_t oldMode = Canvas.copyMode;
  Canvas.copyMode = gdi::SRCAND;
  Canvas.Draw(x, y, Bmp1);
  Canvas.copyMode = gdi::SRCPAINT;
  Canvas.Draw(x, y, Bmp2);
  Canvas.copyMode = oldMode;
}

// In the inverting mode the black of transparent pixels leaves the target unchanged under XOR, so
// no mask is needed, and drawing the same sign there again restores the picture.
void TZCR::DrawRZn(void* Handle, uint16_t Nom, int32_t X, int32_t Y, bool Bool_Inv) {
  const int32_t idx = Index(Nom);
  gdi::Canvas* dc = gdi::Canvas::FromHandle(Handle);
  if (!dc || !Cache(idx)) return;
  const TRSign& s = RObj[size_t(idx)];
  const int32_t x = RoundPx(double(X) - s.AnchorX), y = RoundPx(double(Y) - s.AnchorY);
  // The copies are false only for a sign of no size: nothing to draw.
  if (Bool_Inv) {
    (void)dc->BitBlt(x, y, s.W, s.H, Bmp2.canvas(), 0, 0, gdi::SRCINVERT);  // as above
    return;
  }
  // As above.
  (void)dc->BitBlt(x, y, s.W, s.H, Bmp1.canvas(), 0, 0, gdi::SRCAND);
  (void)dc->BitBlt(x, y, s.W, s.H, Bmp2.canvas(), 0, 0, gdi::SRCPAINT);
}

void TZCR::GetSizeRZn(uint16_t Nom, int32_t& X, int32_t& Y) const {
  X = 0;
  Y = 0;
  const int32_t idx = Index(Nom);
  if (!testfile || idx >= int32_t(RObj.size())) return;
  X = RObj[size_t(idx)].W;
  Y = RObj[size_t(idx)].H;
}

void WriteRasterSign(std::string& out, int32_t anchorX, int32_t anchorY, const gdi::Bitmap& bmp) {
  const std::string file = bmp.SaveToMemory();
  // Five integers take 20 bytes and the padding fills the head up to kHeadSize; the two zeros are
  // the 8 bytes that ReadSigns skips.
  AppendInt32(out, anchorX);
  AppendInt32(out, anchorY);
  AppendInt32(out, 0);
  AppendInt32(out, 0);
  AppendInt32(out, int32_t(file.size()));
  out.append(size_t(TZCR::kHeadSize - 20), '\0');
  out += file;
}
