#include "landscribe/raster/colorsep/BinaryRasters.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "geokern/api/raster.h"
#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/ProgressUnit.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/raster/colorsep/CDivUnit.h"
#include "landscribe/raster/colorsep/Morph.h"
#include "landscribe/raster/process/DerivedRasters.h"
#include "landscribe/raster/process/RasterHandles.h"
#include "landscribe/mapstore/SF_Types.h"
#include "platform/sys/path.h"
#include "platform/ui/application.h"
#include "platform/ui/interaction.h"

ITransformedRaster* CDivInRaster = nullptr;
IRaster* CDivOutRaster = nullptr;
IPalette* CDivPalette = nullptr;
int64_t CDivImageLimit = std::numeric_limits<int64_t>::max();

namespace {

constexpr uint8_t kLine = 0, kBack = 255;

void ErrorBox(const std::string& Text) { ui::MessageBox(Text, "", ui::MsgKind::Error, ui::MsgButtons::Ok); }

// Holds the routine's handles and the progress window; everything is
// released and hidden however the routine ends. The routines let window
// messages through: a second raster command started meanwhile is refused
// (it would release these handles under the first).
class TCDivRun {
 public:
  explicit TCDivRun(const std::string& Caption) : fCaption(Caption) {}
  ~TCDivRun() {
    if (!fGuard.Taken()) return;
    ReleaseInterface(CDivInRaster);
    ReleaseInterface(CDivOutRaster);
    ReleaseInterface(CDivPalette);
    fOut.reset();  // an output never finished is removed; the name's raster stays as it was
    if (fProgress) {
      ResetProgress();
      HideProgress();
    }
  }
  TCDivRun(const TCDivRun&) = delete;
  TCDivRun& operator=(const TCDivRun&) = delete;
  bool Taken() const { return fGuard.Taken(); }

  // The input opened read-only (it is never written); a message when it
  // does not open or its cell size is not one of the allowed.
  bool OpenInput(const std::string& InName, bool AllowRgb) {
    ReleaseInterface(CDivInRaster);
    CDivInRaster = OpenTransformedRaster(InName.c_str(), true, false);
    if (CDivInRaster == nullptr) {
      ErrorBox(kCDivCantOpenRasterText + InName);
      return false;
    }
    CDivInRaster->AddRef();
    const int32_t cell = CDivInRaster->GetCellSize();
    if (cell != 1 && !(AllowRgb && cell == 3)) {
      ErrorBox(AllowRgb ? kCDivBytesText13 : kCDivBytesText1);
      return false;
    }
    return true;
  }
  // The input's palette; a message when it has none.
  bool LoadInputPalette(const std::string& InName) {
    const std::string name = ChangeFileExt(InName, ".palette");
    ReleaseInterface(CDivPalette);
    if (sys::FileExists(name)) CDivPalette = LoadPalette(name.c_str());
    if (CDivPalette == nullptr) {
      ErrorBox(kCDivNoPaletteText + InName);
      return false;
    }
    CDivPalette->AddRef();
    return true;
  }
  // The output of one byte per pixel, the input's size, built beside its
  // name (TRasterResultBuild): a raster of that name stays as it was until
  // Finish puts the whole output in its place. A message naming the output
  // when it cannot be made.
  bool MakeOutput(const std::string& OutName, int32_t TileW, int32_t TileH) {
    fOut = std::make_unique<TRasterResultBuild>(OutName);
    const int32_t w = CDivInRaster->GetImageWidth(), h = CDivInRaster->GetImageHeight();
    if (!CreateRaster(fOut->Work().c_str(), w, h, TileW, TileH, 1, 0)) {
      ErrorBox(kCDivCantCreateRasterText + OutName);
      return false;
    }
    ReleaseInterface(CDivOutRaster);
    CDivOutRaster = OpenRaster(fOut->Work().c_str(), 10, 0);
    if (CDivOutRaster == nullptr) {
      ErrorBox(kCDivCantOpenText);
      return false;
    }
    CDivOutRaster->AddRef();
    return true;
  }
  // A block of the input that cannot be read or of the output that cannot
  // be written: the message, and the half-made output removed.
  bool Fail(const std::string& Text) {
    ErrorBox(Text);
    ReleaseInterface(CDivOutRaster);
    fOut.reset();
    return false;
  }
  // The whole output with the input's corners takes its name; false, told,
  // when it cannot (the name's raster then stays as it was).
  bool Finish(const std::string& InName, const std::string& OutName) {
    ReleaseInterface(CDivOutRaster);
    if (!fOut->CopySides(true, false, false, InName)) {  // told, naming the side file
      fOut.reset();
      return false;
    }
    const bool placed = fOut->Place();
    fOut.reset();
    if (!placed) ErrorBox(kCDivCantWriteRasterText + OutName);
    return placed;
  }
  void StartProgress() {
    fProgress = true;
    ClearProgressBar();
    ShowProgress();
    SetProgressCaption(fCaption);
  }

 private:
  TRasterCommandGuard fGuard;
  std::string fCaption;
  bool fProgress = false;
  std::unique_ptr<TRasterResultBuild> fOut;
};

// Bytes for an image buffer, counted against CDivImageLimit; false (and
// the buffer empty) when they cannot be had.
bool Hold(std::vector<uint8_t>& Buf, int64_t Bytes, int64_t& Held) {
  if (Bytes < 0 || Bytes > CDivImageLimit - Held) return false;
  try {
    Buf.resize(size_t(Bytes));
  } catch (const std::bad_alloc&) {
    std::vector<uint8_t>().swap(Buf);
    return false;
  }
  Held += Bytes;
  return true;
}

// The colour of a pixel: a palette entry for one-byte pixels, the bytes
// R, G, B for three-byte ones. False when the entry cannot be read.
inline bool PixelColor(const uint8_t* p, int32_t Cell, TRGB& c) {
  if (Cell == 3) {
    c = TRGB{p[0], p[1], p[2]};
    return true;
  }
  PALETTERGB e;
  if (CDivPalette == nullptr || !CDivPalette->GetValue(&e, p[0])) return false;
  c = TRGB{e.r, e.g, e.b};
  return true;
}

// Membership of every palette index under the current classes: one
// lookup per index instead of one per pixel.
void PaletteClasses(bool In[256], bool Known[256]) {
  for (int32_t i = 0; i < 256; ++i) {
    const uint8_t b = uint8_t(i);
    TRGB c{};
    Known[i] = PixelColor(&b, 1, c);
    In[i] = Known[i] && CDivObj != nullptr && CDivObj->IsColorIn(c);
  }
}

}  // namespace

bool CreateBinaryRaster(const std::string& InName, const std::string& OutName) {
  TCDivRun run("Создание бинарного растра");
  if (!run.Taken() || !run.OpenInput(InName, true)) return false;
  const int32_t cell = CDivInRaster->GetCellSize();
  // A one-byte raster without its palette has no colours: every pixel
  // would stay 0, a raster of nothing but lines.
  if (cell == 1 && !run.LoadInputPalette(InName)) return false;
  const int32_t tw = CDivInRaster->GetTileWidth(), th = CDivInRaster->GetTileHeight();
  if (!run.MakeOutput(OutName, tw, th)) return false;
  run.StartProgress();
  const int32_t across = (CDivInRaster->GetImageWidth() + tw - 1) / tw;
  const int32_t down = (CDivInRaster->GetImageHeight() + th - 1) / th;
  const int64_t pixels = int64_t(tw) * th;
  bool palIn[256] = {}, palKnown[256] = {};
  if (cell == 1) PaletteClasses(palIn, palKnown);
  for (int32_t ty = 0; ty < down; ++ty) {
    for (int32_t tx = 0; tx < across; ++tx) {
      ui::ProcessMessages();
      auto* out = static_cast<uint8_t*>(CDivOutRaster->GetTile(tx, ty));
      const auto* in = static_cast<const uint8_t*>(CDivInRaster->GetTile(tx, ty));
      if (out == nullptr || in == nullptr) continue;
      if (cell == 1) {
        for (int64_t k = 0; k < pixels; ++k)
          if (palKnown[in[k]]) out[k] = palIn[in[k]] ? kLine : kBack;
      } else {
        for (int64_t k = 0; k < pixels; ++k, in += 3)
          out[k] = CDivObj != nullptr && CDivObj->IsColorIn(TRGB{in[0], in[1], in[2]}) ? kLine : kBack;
      }
    }
    SetProgressPos(int32_t(int64_t(ty + 1) * 100 / down));
  }
  return run.Finish(InName, OutName);
}

bool CreateAdaptiveBinaryRaster(const std::string& InName, const std::string& OutName, int32_t S, TIntCont& Codes,
                                double Threshold) {
  TCDivRun run("Создание бинарного растра");
  if (!run.Taken() || !run.OpenInput(InName, false)) return false;
  if (S < 1) return false;
  std::vector<uint8_t> inBuf, outBuf;
  int64_t held = 0;
  const int64_t window = int64_t(S) * S;
  if (!Hold(inBuf, window, held) || !Hold(outBuf, window, held)) {
    ErrorBox(inBuf.empty() ? kCDivNoReadMemoryText : kCDivNoWriteMemoryText);
    return false;
  }
  if (!run.LoadInputPalette(InName)) return false;
  if (!run.MakeOutput(OutName, 1024, 1024)) return false;
  run.StartProgress();
  for (int32_t i = Codes.Count(); i >= 1; --i)
    if (Codes.GetValue(i) < 0 || Codes.GetValue(i) > 255) (void)Codes.DelVal(i);  // i lies within the list
  const int32_t n = Codes.Count();
  std::vector<uint8_t> marks(size_t(n), 0);
  const int32_t w = CDivInRaster->GetImageWidth(), h = CDivInRaster->GetImageHeight();
  const int32_t across = int32_t((int64_t(w) + S - 1) / S), down = int32_t((int64_t(h) + S - 1) / S);
  for (int32_t wy = 1; wy <= down; ++wy) {
    for (int32_t wx = 1; wx <= across; ++wx) {
      ui::ProcessMessages();
      const int32_t left = (wx - 1) * S, top = (wy - 1) * S;
      // Only the part inside the image is read, written and counted: the
      // cells beyond hold nothing of this window.
      const int32_t cw = std::min(S, w - left), ch = std::min(S, h - top);
      if (!CDivInRaster->GetPixelBlock(left, top, S, S, inBuf.data()))
        return run.Fail(kCDivCantReadRasterText + InName);
      // The codes were kept to 0..255 above, the only range the marks refuse.
      for (int32_t k = 0; k < n; ++k) (void)CDivObj->GetFlagPal(Codes.GetValue(k + 1), marks[size_t(k)]);
      int32_t next = 0;
      for (;;) {
        bool palIn[256], palKnown[256];
        PaletteClasses(palIn, palKnown);
        int64_t accepted = 0;
        for (int32_t r = 0; r < ch; ++r) {
          const uint8_t* src = inBuf.data() + int64_t(r) * S;
          uint8_t* dst = outBuf.data() + int64_t(r) * S;
          for (int32_t c = 0; c < cw; ++c) {
            if (!palKnown[src[c]]) continue;
            dst[c] = palIn[src[c]] ? kLine : kBack;
            accepted += palIn[src[c]];
          }
        }
        if (double(accepted) * 100 / (double(cw) * ch) >= Threshold || next >= n) break;
        (void)CDivObj->SetFlagPal(Codes.GetValue(++next), 1);  // a code of 0..255, kept so above
      }
      // Every mark given back; the codes are all of 0..255.
      for (int32_t k = 0; k < n; ++k) (void)CDivObj->SetFlagPal(Codes.GetValue(k + 1), marks[size_t(k)]);
      if (!CDivOutRaster->SetPixelBlock(left, top, S, S, outBuf.data()))
        return run.Fail(kCDivCantWriteRasterText + OutName);
    }
    SetProgressPos(int32_t(int64_t(wy) * 100 / down));
  }
  return run.Finish(InName, OutName);
}

namespace {

void StageStatus(const char* Caption, int32_t Iteration, int64_t Previous) {
  ClearProgressBar();
  SetProgressCaption(Caption);
  SetProgressStatus(" Итерация " + std::to_string(Iteration) + " (" + std::to_string(Previous) + ")");
}

void OnceStatus(const char* Caption, int64_t Previous) {
  ClearProgressBar();
  SetProgressCaption(Caption);
  SetProgressStatus(" (" + std::to_string(Previous) + ")");
}

}  // namespace

void SkeletonizeBuffers(uint8_t* A, uint8_t* B, int32_t Height, int32_t Width) {
  if (MorphObj == nullptr || A == nullptr || B == nullptr) return;
  TMorph& m = *MorphObj;
  using Pass = void (*)(uint8_t*, int32_t, int32_t, int64_t&);
  // An iterated stage: at most Max iterations, stopping after one whose
  // count falls below StopBelow; a stage with use flags enables its whole
  // set first and keeps after each iteration only the members that hit.
  struct TStage {
    const char* Caption;
    Pass Run;
    uint8_t* Buf;
    int32_t Max;
    int64_t StopBelow;
    bool ResetCount;
    bool* Flags;
    int32_t FlagCount;
    void (TMorph::*FromStat)();
  };
  const TStage before[] = {
      {"Заливка дырок", FillHolesPass, A, 25, 1, true, m.FlagUseFill, TMorph::kFill, &TMorph::SetFlagsFillFromStat},
      {"Утоньшение", ThinPass, A, 25, 10, false, nullptr, 0, nullptr}};
  const TStage after[] = {
      {"Доп. утоньшение", ThinPass, B, 20, 1, true, nullptr, 0, nullptr},
      {"Фильтрация сгустков", FilterClumpsPass, B, 10, 1, false, m.FlagUseF1, TMorph::kF1, &TMorph::SetFlagsF1FromStat},
      {"Удаление 2-х пикс. хвостов", RemoveShortTailsPass, B, 2, 1, false, nullptr, 0, nullptr}};
  int64_t count = 0;
  auto iterate = [&](const TStage& s) {
    if (s.ResetCount) count = 0;
    if (s.Flags != nullptr) std::fill(s.Flags, s.Flags + s.FlagCount, true);
    for (int32_t it = 1; it <= s.Max; ++it) {
      StageStatus(s.Caption, it, count);
      s.Run(s.Buf, Height, Width, count);
      if (s.FromStat != nullptr) (m.*s.FromStat)();
      if (count < s.StopBelow) break;
    }
  };
  for (const TStage& s : before) iterate(s);
  // A closing that does not move the lines.
  DilateBuffer(A, B, Height, m.Mask2Full, Width);
  std::memcpy(A, B, size_t(int64_t(Height) * Width));
  ErodeBuffer(A, B, Height, m.Mask2Full, Width);
  for (const TStage& s : after) iterate(s);
  const struct {
    const char* Caption;
    Pass Run;
  } once[] = {{"Удаление хвостиков", RemoveTailsPass},
              {"Удаление двойных пикселей", RemoveDoublePass},
              {"Удаление одиночных пикселей", RemoveIsolatedPass},
              {"Удаление угловых пикселей", RemoveCornersPass}};
  for (const auto& s : once) {
    OnceStatus(s.Caption, count);
    s.Run(B, Height, Width, count);
  }
}

bool SkeletonizeRaster(const std::string& InName, const std::string& OutName) {
  TCDivRun run("");
  if (!run.Taken() || !run.OpenInput(InName, false)) return false;
  // The buffers first: a result that cannot be computed is not left behind
  // as a raster of zeros, all line.
  const int32_t w = CDivInRaster->GetImageWidth(), h = CDivInRaster->GetImageHeight();
  const int64_t bytes = int64_t(w) * h;
  std::vector<uint8_t> a, b;
  int64_t held = 0;
  if (!Hold(a, bytes, held)) {
    ErrorBox(kCDivNoReadMemoryText);
    return false;
  }
  if (!Hold(b, bytes, held)) {
    ErrorBox(kCDivNoWriteMemoryText);
    return false;
  }
  if (!run.MakeOutput(OutName, CDivInRaster->GetTileWidth(), CDivInRaster->GetTileHeight())) return false;
  run.StartProgress();
  if (!CDivInRaster->GetPixelBlock(0, 0, w, h, a.data())) return run.Fail(kCDivCantReadRasterText + InName);
  SkeletonizeBuffers(a.data(), b.data(), h, w);
  if (!CDivOutRaster->SetPixelBlock(0, 0, w, h, b.data())) return run.Fail(kCDivCantWriteRasterText + OutName);
  return run.Finish(InName, OutName);
}
