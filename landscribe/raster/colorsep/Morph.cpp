#include "landscribe/raster/colorsep/Morph.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "landscribe/kernel/ProgressUnit.h"
#include "platform/gdi/canvas.h"
#include "platform/ui/application.h"

TMorph* MorphObj = nullptr;

namespace {

constexpr uint8_t kLine = 0, kBack = 255, kIgnore = 255;

int32_t SizeX(const TMatrByteCont& M) {
  int sx = 0, sy = 0;
  M.GetMatrSize(sx, sy);
  return sx;
}
int32_t SizeY(const TMatrByteCont& M) {
  int sx = 0, sy = 0;
  M.GetMatrSize(sx, sy);
  return sy;
}

// Members From .. From + 3 of a set: the base at From, then its three
// quarter turns.
void Rot(TMatrByteCont* Set, int From) {
  // A turn refused (memory, told by the list) leaves its member empty, a
  // mask that matches nothing; the others still serve.
  for (int k = 1; k <= 3; ++k) (void)TMorph::Turn90(&Set[From + k - 1], &Set[From + k]);
}
// Member At := the mirror of Base, followed by its three turns.
void Mirror(TMatrByteCont* Set, const TMatrByteCont& Base, int At) {
  (void)TMorph::FlipVert(&Base, &Set[At]);  // refused: an empty member, as for a turn above
  Rot(Set, At);
}

// The shared progress bar shown once per row, only when the percentage
// moves; window messages are let through every row.
class TRowProgress {
 public:
  explicit TRowProgress(int32_t Height) : fHeight(std::max(Height, 1)) {}
  void Row(int32_t i) {
    ui::ProcessMessages();
    const int32_t pct = int32_t(int64_t(i) * 100 / fHeight);
    if (pct != fLast) {
      fLast = pct;
      SetProgressPos(pct);
    }
  }

 private:
  int32_t fHeight;
  int32_t fLast = -1;
};

// One set of masks of one size as a pass tries them.
struct TMaskSet {
  const TMatrByteCont* Masks;
  int32_t Count;
  const bool* Use;    // null: every member
  int32_t* Stat;      // null: no counting
  uint8_t Write;      // written at the centre on a hit
};

// The window placement of a SX x SY mask and how positions worth testing
// are found: a set whose members all ask for a line pixel at the centre is
// tried only at line pixels (found with memchr); one whose members ask for
// some line pixel is tried only where the window holds one, found in a row
// of the column-wise minimum over the window's rows ("band"), kept in step
// with the zeros the pass writes. Other sets are tried everywhere.
class TPlacement {
 public:
  TPlacement(const TMaskSet& S, int32_t Height, int32_t Width) : fW(Width), fH(Height) {
    fSX = SizeX(S.Masks[0]);
    fSY = SizeY(S.Masks[0]);
    fBX = (fSX + 1) / 2;
    fCY = (fSY + 1) / 2;
    bool centre = true, someLine = true;
    for (int32_t m = 0; m < S.Count; ++m) {
      if (S.Use != nullptr && !S.Use[m]) continue;
      const TMatrByteCont& M = S.Masks[m];
      if (SizeX(M) != fSX || SizeY(M) != fSY) fSX = 0;  // mixed sizes: refuse
      if (M.GetVal(fBX, fCY) != 1) centre = false;
      const uint8_t* p = M.GetPointerToData();
      if (p == nullptr || std::find(p, p + int64_t(fSX) * fSY, uint8_t(1)) == p + int64_t(fSX) * fSY) someLine = false;
    }
    fCentre = centre;
    fBand = !centre && someLine;
  }
  bool Valid() const { return fSX > 0 && fSY > 0 && fW >= fSX && fH >= fSY; }

  // Calls Try(pCentre, pWindow) at every position worth testing of row
  // i, in raster order; Try returns whether it wrote a line pixel.
  template <class TryFn>
  void Row(uint8_t* Buf, int32_t i, std::vector<uint8_t>& Band, TryFn&& Try) {
    const int64_t w = fW;
    uint8_t* rowTop = Buf + (int64_t(i) - fCY) * w;  // window's first row, 0-based column 0
    uint8_t* centreRow = Buf + (int64_t(i) - 1) * w;
    const int32_t j0 = fBX, j1 = fW - fSX + fBX;
    if (fBand) {
      Band.resize(size_t(fW));
      std::memcpy(Band.data(), rowTop, size_t(fW));
      for (int32_t r = 1; r < fSY; ++r) {
        const uint8_t* src = rowTop + int64_t(r) * w;
        uint8_t* b = Band.data();
        for (int32_t x = 0; x < fW; ++x) b[x] = std::min(b[x], src[x]);
      }
    }
    for (int32_t j = j0; j <= j1; ++j) {
      if (fCentre) {
        const void* z = std::memchr(centreRow + j - 1, kLine, size_t(j1 - j + 1));
        if (z == nullptr) return;
        j = int32_t(static_cast<const uint8_t*>(z) - centreRow) + 1;
      } else if (fBand) {
        const int32_t from = j - fBX;  // 0-based first column of the window
        const void* z = std::memchr(Band.data() + from, kLine, size_t(fW - from));
        if (z == nullptr) return;
        const int32_t zc = int32_t(static_cast<const uint8_t*>(z) - Band.data()) + 1;  // 1-based
        j = std::max(j, zc + fBX - fSX);
        if (j > j1) return;
      }
      if (Try(centreRow + j - 1, rowTop + (j - fBX))) {
        if (fBand) Band[size_t(j - 1)] = kLine;
      }
    }
  }
  int32_t SX() const { return fSX; }
  int32_t SY() const { return fSY; }
  int32_t FirstRow() const { return fCY; }
  int32_t LastRow() const { return fH - fSY + fCY; }

 private:
  int32_t fW, fH, fSX = 0, fSY = 0, fBX = 1, fCY = 1;
  bool fCentre = false, fBand = false;
};

// An in-place pass: at each position the first used member that hits
// writes the set's value at the centre.
void InPlacePass(const TMaskSet& S, uint8_t* Buf, int32_t Height, int32_t Width, int64_t& Count) {
  Count = 0;
  if (Buf == nullptr || S.Count < 1) return;
  TPlacement place(S, Height, Width);
  if (!place.Valid()) return;
  std::vector<uint8_t> band;
  TRowProgress progress(Height);
  const int32_t sx = place.SX(), sy = place.SY();
  for (int32_t i = place.FirstRow(); i <= place.LastRow(); ++i) {
    progress.Row(i);
    place.Row(Buf, i, band, [&](uint8_t* centre, const uint8_t* window) {
      for (int32_t m = 0; m < S.Count; ++m) {
        if (S.Use != nullptr && !S.Use[m]) continue;
        if (!TMorph::HitOrMiss(S.Masks[m].GetPointerToData(), window, sx, sy, Width)) continue;
        *centre = S.Write;
        ++Count;
        if (S.Stat != nullptr) ++S.Stat[m];
        return S.Write == kLine;
      }
      return false;
    });
  }
}

}  // namespace

// ---------------------------------------------------------------------------

void SetMaskRows(TMatrByteCont& Mask, std::initializer_list<const char*> Rows) {
  const int32_t sy = int32_t(Rows.size());
  const int32_t sx = sy > 0 ? int32_t(std::strlen(*Rows.begin())) : 0;
  if (!Mask.SetMatrSize(sx, sy)) return;  // memory refused (told): the mask stays empty and matches nothing
  int32_t y = 1;
  for (const char* r : Rows) {
    for (int32_t x = 1; x <= sx && r[x - 1] != 0; ++x)
      Mask.SetVal(x, y, r[x - 1] == '1' ? 1 : r[x - 1] == '0' ? 0 : kIgnore);
    ++y;
  }
}

TMorph::TMorph() { BuildMasks(); }

TMorph::~TMorph() { Clear(); }

namespace {

// One base pattern of a set and the members made from it: How 'r' adds
// its three quarter turns, 'm' then its mirror with the mirror's three
// turns, 't' one quarter turn only.
struct TBase {
  std::initializer_list<const char*> Rows;
  const char* How;
};

void BuildSet(TMatrByteCont* Set, int Count, std::initializer_list<TBase> Bases) {
  int at = 0;
  for (const TBase& b : Bases) {
    if (at >= Count) return;
    const int base = at;
    SetMaskRows(Set[at++], b.Rows);
    const std::string how = b.How;
    // Refused, the member stays empty, as in Rot.
    if (how.find('t') != std::string::npos && at < Count) (void)TMorph::Turn90(&Set[base], &Set[at++]);
    if (how.find('r') != std::string::npos && at + 3 <= Count) {
      Rot(Set, base);
      at += 3;
    }
    if (how.find('m') != std::string::npos && at + 4 <= Count) {
      Mirror(Set, Set[base], at);
      at += 4;
    }
  }
}

}  // namespace

void TMorph::BuildMasks() {
  SetMaskRows(Mask1Vert, {"1", "1"});
  SetMaskRows(Mask1Hor, {"11"});
  SetMaskRows(Mask2Angle, {"1.", "11"});
  SetMaskRows(Mask2Full, {"11", "11"});
  SetMaskRows(Mask3Full, {"111", "111", "111"});
  SetMaskRows(Mask3Cross, {".1.", "111", ".1."});
  SetMaskRows(Mask3Center, {"000", "010", "000"});
  BuildSet(MaskSkel, kSkel, {{{"000", ".1.", "111"}, "r"}, {{".00", "110", ".1."}, "r"}});
  BuildSet(MaskF1, kF1, {{{"010", "110", "111"}, "rm"}, {{".0.", "111", "111"}, "r"}});
  BuildSet(MaskXv1, kXv1,
           {{{".1...", "1100.", ".010.", ".000.", "....."}, "r"},
            {{"..1..", ".011.", ".010.", ".000.", "....."}, "rm"},
            {{".1...", ".011.", ".010.", ".000.", "....."}, "rm"},
            {{".....", ".000.", ".010.", ".0011", "..1.."}, "rm"}});
  BuildSet(MaskXv2, kXv2,
           {{{".....", ".111.", ".010.", ".010.", ".000."}, "r"},
            {{"..1..", ".011.", ".010.", ".010.", ".000."}, "rm"},
            {{".1...", ".011.", ".010.", ".010.", ".000."}, "rm"}});
  BuildSet(MaskFill, kFill, {{{"111", "101", "111"}, ""}, {{"110", "101", "111"}, "r"}, {{"101", "101", "111"}, "r"}});
  BuildSet(MaskDel2, kDel2,
           {{{".000.", ".010.", ".010.", ".000.", "....."}, "t"}, {{"..000", ".0010", ".0100", ".000.", "....."}, "t"}});
  BuildSet(MaskDelA, kDelA, {{{".10", "011", "00."}, "r"}});
  BuildSet(MaskFindCross, kFindCross,
           {{{"000", "111", "010"}, "r"}, {{"010", "011", "100"}, "r"}, {{"101", "010", "..."}, "r"}});
}

void TMorph::Clear() {
  for (TMatrByteCont* m : {&Mask1Vert, &Mask1Hor, &Mask2Angle, &Mask2Full, &Mask3Cross, &Mask3Full, &Mask3Center})
    m->ClearAll();
  for (TMatrByteCont& m : MaskSkel) m.ClearAll();
  for (TMatrByteCont& m : MaskF1) m.ClearAll();
  for (TMatrByteCont& m : MaskXv1) m.ClearAll();
  for (TMatrByteCont& m : MaskXv2) m.ClearAll();
  for (TMatrByteCont& m : MaskFill) m.ClearAll();
  for (TMatrByteCont& m : MaskDel2) m.ClearAll();
  for (TMatrByteCont& m : MaskDelA) m.ClearAll();
  for (TMatrByteCont& m : MaskFindCross) m.ClearAll();
  ClearStat();
  SetFlagsUse(true);
}

void TMorph::ClearStat() {
  std::fill(std::begin(StatMaskSkel), std::end(StatMaskSkel), 0);
  std::fill(std::begin(StatMaskF1), std::end(StatMaskF1), 0);
  std::fill(std::begin(StatMaskFill), std::end(StatMaskFill), 0);
}

void TMorph::SetFlagsUse(bool Flag) {
  std::fill(std::begin(FlagUseSkel), std::end(FlagUseSkel), Flag);
  std::fill(std::begin(FlagUseF1), std::end(FlagUseF1), Flag);
  std::fill(std::begin(FlagUseFill), std::end(FlagUseFill), Flag);
}

void TMorph::SetFlagsSkelFromStat() {
  for (int m = 0; m < kSkel; ++m) FlagUseSkel[m] = StatMaskSkel[m] >= 1;
}
void TMorph::SetFlagsF1FromStat() {
  for (int m = 0; m < kF1; ++m) FlagUseF1[m] = StatMaskF1[m] >= 1;
}
void TMorph::SetFlagsFillFromStat() {
  for (int m = 0; m < kFill; ++m) FlagUseFill[m] = StatMaskFill[m] >= 1;
}

bool TMorph::Turn90(const TMatrByteCont* Src, TMatrByteCont* Dest) {
  if (Src == nullptr || Dest == nullptr) return false;
  const int32_t sx = SizeX(*Src), sy = SizeY(*Src);
  if (!Dest->SetMatrSize(sy, sx)) return false;
  for (int32_t r = 1; r <= sx; ++r)
    for (int32_t c = 1; c <= sy; ++c) Dest->SetVal(c, r, Src->GetVal(r, sy - c + 1));
  return true;
}

bool TMorph::FlipVert(const TMatrByteCont* Src, TMatrByteCont* Dest) {
  if (Src == nullptr || Dest == nullptr) return false;
  const int32_t sx = SizeX(*Src), sy = SizeY(*Src);
  if (!Dest->SetMatrSize(sx, sy)) return false;
  for (int32_t y = 1; y <= sy; ++y)
    for (int32_t x = 1; x <= sx; ++x) Dest->SetVal(x, y, Src->GetVal(sx - x + 1, y));
  return true;
}

bool TMorph::HitOrMiss(const uint8_t* pBufMask, const uint8_t* pBufIm, int32_t SizeMaskX, int32_t SizeMaskY,
                       int64_t WidthIm) {
  for (int32_t y = 0; y < SizeMaskY; ++y, pBufIm += WidthIm) {
    for (int32_t x = 0; x < SizeMaskX; ++x) {
      const uint8_t m = *pBufMask++;
      if (m == 1) {
        if (pBufIm[x] != kLine) return false;
      } else if (m == 0) {
        if (pBufIm[x] == kLine) return false;
      }
    }
  }
  return true;
}

bool TMorph::Dilation(const TMatrByteCont& Mask, const uint8_t* pBuf, int64_t WidthBuf) {
  const int32_t sx = SizeX(Mask), sy = SizeY(Mask);
  const uint8_t* m = Mask.GetPointerToData();
  for (int32_t y = 0; y < sy; ++y, pBuf += WidthBuf)
    for (int32_t x = 0; x < sx; ++x)
      if (*m++ == 1 && pBuf[x] == kLine) return true;
  return false;
}

bool TMorph::Erosion(const TMatrByteCont& Mask, const uint8_t* pBuf, int64_t WidthBuf) {
  const int32_t sx = SizeX(Mask), sy = SizeY(Mask);
  const uint8_t* m = Mask.GetPointerToData();
  for (int32_t y = 0; y < sy; ++y, pBuf += WidthBuf)
    for (int32_t x = 0; x < sx; ++x)
      if (*m++ == 1 && pBuf[x] != kLine) return false;
  return true;
}

void TMorph::DrawMatr(const TMatrByteCont* Matr, gdi::Canvas* Canvas, int32_t Xscr, int32_t Yscr, int32_t SizeEl) {
  if (Matr == nullptr || Canvas == nullptr) return;
  const int32_t sx = SizeX(*Matr), sy = SizeY(*Matr);
  const gdi::Brush keep = Canvas->brush;
  for (int32_t y = 1; y <= sy; ++y) {
    for (int32_t x = 1; x <= sx; ++x) {
      const uint8_t v = Matr->GetVal(x, y);
      Canvas->brush = gdi::Brush{v == 1 ? gdi::clBlack : v == 0 ? gdi::clWhite : gdi::RGB(128, 128, 128)};
      const int32_t l = Xscr + SizeEl * (x - 1), t = Yscr + SizeEl * (y - 1);
      Canvas->FillRect(gdi::Rect{l, t, l + SizeEl, t + SizeEl});
    }
  }
  Canvas->brush = keep;
}

// ---------------------------------------------------------------------------

void FillHolesPass(uint8_t* Buf, int32_t Height, int32_t Width, int64_t& Count) {
  Count = 0;
  if (MorphObj == nullptr) return;
  MorphObj->ClearStat();
  InPlacePass({MorphObj->MaskFill, TMorph::kFill, MorphObj->FlagUseFill, MorphObj->StatMaskFill, kLine}, Buf, Height,
              Width, Count);
}

void ThinPass(uint8_t* Buf, int32_t Height, int32_t Width, int64_t& Count) {
  Count = 0;
  if (MorphObj == nullptr || Buf == nullptr) return;
  MorphObj->ClearStat();
  std::vector<int64_t>& hits = MorphObj->WorkList;
  std::vector<uint8_t> band;
  for (int32_t m = 0; m < TMorph::kSkel; ++m) {
    const TMaskSet one{&MorphObj->MaskSkel[m], 1, nullptr, nullptr, kBack};
    TPlacement place(one, Height, Width);
    if (!place.Valid()) return;
    const uint8_t* mask = MorphObj->MaskSkel[m].GetPointerToData();
    const int32_t sx = place.SX(), sy = place.SY();
    hits.clear();
    for (int32_t i = place.FirstRow(); i <= place.LastRow(); ++i) {
      ui::ProcessMessages();
      place.Row(Buf, i, band, [&](uint8_t* centre, const uint8_t* window) {
        if (TMorph::HitOrMiss(mask, window, sx, sy, Width)) hits.push_back(centre - Buf);
        return false;
      });
    }
    for (int64_t p : hits) Buf[p] = kBack;
    Count += int64_t(hits.size());
    SetProgressPos((m + 1) * 100 / TMorph::kSkel);
  }
}

void FilterClumpsPass(uint8_t* Buf, int32_t Height, int32_t Width, int64_t& Count) {
  Count = 0;
  if (MorphObj == nullptr) return;
  MorphObj->ClearStat();
  InPlacePass({MorphObj->MaskF1, TMorph::kF1, MorphObj->FlagUseF1, MorphObj->StatMaskF1, kBack}, Buf, Height, Width,
              Count);
}

void RemoveTailsPass(uint8_t* Buf, int32_t Height, int32_t Width, int64_t& Count) {
  Count = 0;
  if (MorphObj != nullptr)
    InPlacePass({MorphObj->MaskXv1, TMorph::kXv1, nullptr, nullptr, kBack}, Buf, Height, Width, Count);
}

void RemoveShortTailsPass(uint8_t* Buf, int32_t Height, int32_t Width, int64_t& Count) {
  Count = 0;
  if (MorphObj != nullptr)
    InPlacePass({MorphObj->MaskXv2, TMorph::kXv2, nullptr, nullptr, kBack}, Buf, Height, Width, Count);
}

void RemoveIsolatedPass(uint8_t* Buf, int32_t Height, int32_t Width, int64_t& Count) {
  Count = 0;
  if (MorphObj != nullptr)
    InPlacePass({&MorphObj->Mask3Center, 1, nullptr, nullptr, kBack}, Buf, Height, Width, Count);
}

void RemoveDoublePass(uint8_t* Buf, int32_t Height, int32_t Width, int64_t& Count) {
  Count = 0;
  if (MorphObj != nullptr)
    InPlacePass({MorphObj->MaskDel2, TMorph::kDel2, nullptr, nullptr, kBack}, Buf, Height, Width, Count);
}

void RemoveCornersPass(uint8_t* Buf, int32_t Height, int32_t Width, int64_t& Count) {
  Count = 0;
  if (MorphObj != nullptr)
    InPlacePass({MorphObj->MaskDelA, TMorph::kDelA, nullptr, nullptr, kBack}, Buf, Height, Width, Count);
}

namespace {

// Dst := 255, then 0 at each anchor whose window (from the anchor shifted
// by Shift pixels left and up) the test accepts.
template <class Test>
void MorphBuffer(const uint8_t* Src, uint8_t* Dst, int32_t Height, const TMatrByteCont& Mask, int32_t Width,
                 int32_t ShiftX, int32_t ShiftY, const char* Caption, Test&& Accept) {
  if (Src == nullptr || Dst == nullptr || Height < 1 || Width < 1) return;
  ClearProgressBar();
  SetProgressCaption(Caption);
  std::memset(Dst, kBack, size_t(int64_t(Height) * Width));
  const int32_t sx = SizeX(Mask), sy = SizeY(Mask);
  if (sx < 1 || sy < 1 || sx > Width || sy > Height) return;
  const int32_t bx = (sx + 1) / 2 + ShiftX, cy = (sy + 1) / 2 + ShiftY;
  TRowProgress progress(Height);
  for (int32_t i = cy; i <= Height - sy + cy; ++i) {
    progress.Row(i);
    const uint8_t* top = Src + (int64_t(i) - cy) * Width;
    uint8_t* out = Dst + (int64_t(i) - 1) * Width;
    for (int32_t j = bx; j <= Width - sx + bx; ++j)
      if (Accept(Mask, top + (j - bx), int64_t(Width))) out[j - 1] = kLine;
  }
}

}  // namespace

void DilateBuffer(const uint8_t* Src, uint8_t* Dst, int32_t Height, const TMatrByteCont& Mask, int32_t Width) {
  MorphBuffer(Src, Dst, Height, Mask, Width, 0, 0, "Дилатация", TMorph::Dilation);
}

void ErodeBuffer(const uint8_t* Src, uint8_t* Dst, int32_t Height, const TMatrByteCont& Mask, int32_t Width) {
  MorphBuffer(Src, Dst, Height, Mask, Width, SizeX(Mask) % 2 == 0 ? 1 : 0, SizeY(Mask) % 2 == 0 ? 1 : 0, "Эрозия",
              TMorph::Erosion);
}
