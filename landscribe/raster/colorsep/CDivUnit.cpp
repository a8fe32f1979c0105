/*
 * Decides whether a colour belongs to the class being separated. TCDiv keeps three descriptions of
 * that class: a box around the main colours, cubes around expansion colours less the cubes around
 * erosion colours, and marked palette codes; IsColorIn goes by the first of them that is not
 * empty. Palette codes can match only after LoadPal has filled the index from colour to code. The
 * map preview reaches the one shared CDivObj through a small adapter, which CreateCDivObj
 * connects. The class is saved and loaded as one binary table whose field order both sides share.
 */
#include "landscribe/raster/colorsep/CDivUnit.h"

#include "landscribe/mapview/render/RasterLayer.h"

#include <algorithm>
#include <cstring>
#include <cstdlib>

#include "geokern/api/indices.h"
#include "geokern/api/raster.h"
#include "platform/sys/file.h"

TCDiv* CDivObj = nullptr;

namespace {

// The map window's separation preview asks the program's colour classes
// through this (colours red in the lowest byte on both sides).
class TCDivPreview final : public ICDivClasses {
 public:
  // Without a CDivObj every colour is refused, so the preview may ask before the classes exist.
  // The mask drops the top byte, which carries no colour channel.
  bool IsColorIn(uint32_t Color) override { return CDivObj != nullptr && CDivObj->IsColorIn(int32_t(Color & 0xFFFFFF)); }
  bool Color_Pal(int32_t& Index, uint32_t Color) override {
    Index = -1;
    const TRGB c{uint8_t(Color), uint8_t(Color >> 8), uint8_t(Color >> 16)};
    return CDivObj != nullptr && CDivObj->Color_Pal(c, Index);
  }
  bool AddStatPal(int32_t Index) override { return CDivObj != nullptr && CDivObj->AddStatPal(Index); }
  void ClearStatPal() override {
    if (CDivObj != nullptr) CDivObj->ClearStatPal();
  }
};
TCDivPreview CDivPreview;

}  // namespace

// Can be called again at any time: an existing object keeps its colours, and only the link to the
// preview is set anew.
void CreateCDivObj() {
  if (CDivObj == nullptr) CDivObj = new TCDiv;
  CDivClasses = &CDivPreview;
}

// Cuts the preview link before the object goes. The null pointer afterwards lets CreateCDivObj
// make a new one.
void FreeCDivObj() {
  CDivClasses = nullptr;
  delete CDivObj;
  CDivObj = nullptr;
}

// Red lies in the lowest byte: 0x204060 gives R 96, G 64, B 32. The channels are widened to int so
// that InCube can subtract them without wrapping.
TIntRGB ColorToIntRGB(int32_t Color) {
  return {Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF};
}

TCDiv::TCDiv() : fPalIndex64(CreateII64()) { Clear(); }

TCDiv::~TCDiv() {
  Clear();
  if (fPalIndex64 != nullptr) FreeII64(fPalIndex64);
}

// Returns to the starting state, cube sizes 10 and 5 included. The colour index of the palette
// stays, since it describes the raster and not the operator's choice, so LoadPal need not run
// again.
void TCDiv::Clear() {
  fMainColors.Clear();
  fExpColors.Clear();
  fErosColors.Clear();
  fExpAddSize = 10;
  fErosAddSize = 5;
  ClearBorders();
  ClearFlagsPal();
  ClearStatPal();
}

// No channel value from 0 to 255 lies between -1 and -1, so an unset box contains no colour.
void TCDiv::ClearBorders() {
  fMainMin = {-1, -1, -1};
  fMainMax = {-1, -1, -1};
}

// Flags and list hold the same marks in two forms: the flags answer IsColorIn quickly, the list
// keeps the order that MinusPalColor needs. They have to be cleared together.
void TCDiv::ClearFlagsPal() {
  std::memset(fFlagsPal, 0, sizeof(fFlagsPal));
  fPalColors.Clear();
}

void TCDiv::ClearStatPal() { std::memset(fStatPal, 0, sizeof(fStatPal)); }

void TCDiv::ClearIndPal() {
  if (fPalIndex64 != nullptr) ClearII64(fPalIndex64);
}

// Works from the whole list, because the box alone does not tell how far it shrinks when a colour
// is removed. Colours (10,200,30) and (40,100,60) give the minimum (10,100,30) and the maximum
// (40,200,60).
void TCDiv::CalcMainBorders() {
  if (fMainColors.Count() == 0) {
    ClearBorders();
    return;
  }
  fMainMin = fMainMax = ColorToIntRGB(fMainColors.GetValue(1));
  for (int32_t i = 2; i <= fMainColors.Count(); ++i) {
    TIntRGB c = ColorToIntRGB(fMainColors.GetValue(i));
    fMainMin = {std::min(fMainMin.R, c.R), std::min(fMainMin.G, c.G), std::min(fMainMin.B, c.B)};
    fMainMax = {std::max(fMainMax.R, c.R), std::max(fMainMax.G, c.G), std::max(fMainMax.B, c.B)};
  }
}

void TCDiv::AddMainColor(int32_t Color) {
  TIntRGB c = ColorToIntRGB(Color);
  // A colour inside the box would not change it, so it is not stored; otherwise MinusMainColor
  // would later remove a pick without any effect on the box.
  if (fMainColors.Count() > 0 && c.R >= fMainMin.R && c.R <= fMainMax.R && c.G >= fMainMin.G &&
      c.G <= fMainMax.G && c.B >= fMainMin.B && c.B <= fMainMax.B)
    return;
  fMainColors.AddVal(Color);
  CalcMainBorders();
}

void TCDiv::MinusMainColor() {
  if (fMainColors.Count() == 0) return;
  (void)fMainColors.DelVal(fMainColors.Count());  // the last of a list checked not empty
  CalcMainBorders();
}

void TCDiv::MinusExpColor() {
  if (fExpColors.Count() > 0) (void)fExpColors.DelVal(fExpColors.Count());  // the last of a list not empty
}

void TCDiv::MinusErosColor() {
  if (fErosColors.Count() > 0) (void)fErosColors.DelVal(fErosColors.Count());  // the last of a list not empty
}

bool TCDiv::AddPalColor(int32_t PalCode) {
  // False covers both a code out of range and one already marked. Refusing the second keeps picks
  // from listing a code twice, so DelPalColor can stop at its first match.
  if (PalCode < 0 || PalCode > 255 || fFlagsPal[PalCode] == 1) return false;
  fFlagsPal[PalCode] = 1;
  fPalColors.AddVal(PalCode);
  return true;
}

bool TCDiv::DelPalColor(int32_t PalCode) {
  if (fPalColors.Count() == 0 || PalCode < 0 || PalCode > 255 || fFlagsPal[PalCode] != 1) return false;
  fFlagsPal[PalCode] = 0;
  for (int32_t i = 1; i <= fPalColors.Count(); ++i)
    if (fPalColors.GetValue(i) == PalCode) {
      (void)fPalColors.DelVal(i);  // i was just read from the list
      break;
    }
  return true;
}

bool TCDiv::MinusPalColor() {
  if (fPalColors.Count() == 0) return false;
  int32_t code = fPalColors.GetValue(fPalColors.Count());
  // ReadFromFile keeps codes outside 0..255 in the list, so the code is checked before it is used
  // as an index.
  if (code >= 0 && code <= 255) fFlagsPal[code] = 0;
  (void)fPalColors.DelVal(fPalColors.Count());  // the last of a list checked not empty
  return true;
}

// Sets the box without touching the colour list. IsColorIn uses it only while there are main
// colours, and the next CalcMainBorders replaces it.
void TCDiv::SetMainBorders(int32_t Rmin, int32_t Rmax, int32_t Gmin, int32_t Gmax, int32_t Bmin, int32_t Bmax) {
  fMainMin = {Rmin, Gmin, Bmin};
  fMainMax = {Rmax, Gmax, Bmax};
}

bool TCDiv::GetFlagPal(int32_t Numb, uint8_t& Flag) const {
  if (Numb < 0 || Numb > 255) return false;
  Flag = fFlagsPal[Numb];
  return true;
}

// Changes the flag but not fPalColors, so a caller that marks a code for a while has to put the
// flag back for the two to agree. The flag counts in IsColorIn only while the list is not empty.
bool TCDiv::SetFlagPal(int32_t Numb, uint8_t Flag) {
  if (Numb < 0 || Numb > 255) return false;
  fFlagsPal[Numb] = Flag;
  return true;
}

bool TCDiv::AddStatPal(int32_t Numb) {
  if (Numb < 0 || Numb > 255) return false;
  ++fStatPal[Numb];
  return true;
}

bool TCDiv::GetStatPal(int32_t Numb, int32_t& Stat) const {
  Stat = 0;
  if (Numb < 0 || Numb > 255) return false;
  Stat = fStatPal[Numb];
  return true;
}

bool TCDiv::LoadPal(IPalette* Pal) {
  // Emptied first: a refused palette leaves no index of an earlier raster's.
  ClearIndPal();
  if (Pal == nullptr || Pal->Size() != 256 || fPalIndex64 == nullptr) return false;
  for (int32_t i = 0; i < 256; ++i) {
    PALETTERGB c{};
    if (!Pal->GetValue(&c, i)) continue;
    // Red goes into the lowest byte; the key has to match the one Color_Pal builds with
    // RGBToColor, or lookups would miss.
    int64_t key = int64_t(c.r) | int64_t(c.g) << 8 | int64_t(c.b) << 16;
    int32_t existing = 0;
    // For equal colours the lowest index wins: if entries 3 and 7 are the same, Color_Pal returns
    // 3 for both.
    if (!FindII64(fPalIndex64, key, &existing)) (void)InsertII64(fPalIndex64, key, i);  // not there: FindII64 said so
  }
  return true;
}

bool TCDiv::Color_Pal(const TRGB& Color, int32_t& indPal) const {
  indPal = -1;
  int32_t v = 0;
  if (fPalIndex64 == nullptr || !FindII64(fPalIndex64, RGBToColor(Color), &v)) return false;
  indPal = v;
  return true;
}

// The faces of the cube belong to it: with Size 10, a centre of R 100 accepts R from 90 to 110,
// and G and B must fit as well.
bool TCDiv::InCube(const TIntRGB& c, int32_t Color, int32_t Size) {
  TIntRGB e = ColorToIntRGB(Color);
  return std::abs(c.R - e.R) <= Size && std::abs(c.G - e.G) <= Size && std::abs(c.B - e.B) <= Size;
}

bool TCDiv::IsColorIn(int32_t Color) const {
  TRGB c{uint8_t(Color), uint8_t(Color >> 8), uint8_t(Color >> 16)};
  return IsColorIn(c);
}

// Main colours decide alone when there are any, even if the other sets are filled. Erosion colours
// only take away from the expansion cubes and have no effect by themselves.
bool TCDiv::IsColorIn(const TRGB& ColRGB) const {
  TIntRGB c{ColRGB.R, ColRGB.G, ColRGB.B};
  if (fMainColors.Count() > 0)
    return c.R >= fMainMin.R && c.R <= fMainMax.R && c.G >= fMainMin.G && c.G <= fMainMax.G &&
           c.B >= fMainMin.B && c.B <= fMainMax.B;
  if (fExpColors.Count() > 0) {
    // With an expansion colour (100,100,100) of size 10 and an erosion colour (108,100,100) of
    // size 5, the colour (105,100,100) lies in both cubes and is refused, while (98,100,100) lies
    // only in the first and is accepted.
    bool in = false;
    for (int32_t i = 1; i <= fExpColors.Count() && !in; ++i) in = InCube(c, fExpColors.GetValue(i), fExpAddSize);
    if (!in) return false;
    for (int32_t i = 1; i <= fErosColors.Count(); ++i)
      if (InCube(c, fErosColors.GetValue(i), fErosAddSize)) return false;
    return true;
  }
  if (fPalColors.Count() > 0) {
    int32_t ind = -1;
    return Color_Pal(ColRGB, ind) && ind >= 0 && ind <= 255 && fFlagsPal[ind] == 1;
  }
  return false;
}

// Tests each colour of the cube against the other cubes, which may cover it jointly. Size 10 means
// up to 21 * 21 * 21 = 9261 colours, each compared with the list, so the time grows steeply with
// the size; the first uncovered colour ends the search.
bool TCDiv::IsExpColorRedundant(int32_t Ind) const {
  if (Ind < 1 || Ind > fExpColors.Count()) return false;
  const int32_t s = fExpAddSize;
  TIntRGB base = ColorToIntRGB(fExpColors.GetValue(Ind));
  for (int32_t dR = -s; dR <= s; ++dR)
    for (int32_t dG = -s; dG <= s; ++dG)
      for (int32_t dB = -s; dB <= s; ++dB) {
        // Byte arithmetic: the cube wraps round at 0 and 255.
        TIntRGB c{uint8_t(base.R + dR), uint8_t(base.G + dG), uint8_t(base.B + dB)};
        bool covered = false;
        for (int32_t j = 1; j <= fExpColors.Count() && !covered; ++j)
          if (j != Ind) covered = InCube(c, fExpColors.GetValue(j), s);
        if (!covered) return false;
      }
  return true;
}

int32_t TCDiv::PruneExpColors() {
  if (fExpColors.Count() < 2) return 0;
  int32_t deleted = 0;
  int32_t i = 1;
  while (i <= fExpColors.Count()) {
    // After a deletion i stays, because the next colour has moved into its place. Each test sees
    // the shortened list, so of two equal colours the first goes and the second stays.
    if (IsExpColorRedundant(i)) {
      (void)fExpColors.DelVal(i);  // i lies within the list (the loop's condition)
      ++deleted;
    } else {
      ++i;
    }
  }
  return deleted;
}

namespace {

// Writes the four bytes as they lie in memory; TDivReader::Int reads them back the same way.
void PutInt(std::string& s, int32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }
void PutList(std::string& s, const TIntCont& l) {
  PutInt(s, l.Count());
  for (int32_t i = 1; i <= l.Count(); ++i) PutInt(s, l.GetValue(i));
}

// Reads 32-bit integers from a byte string; every count is checked against
// the bytes left before anything is read.
class TDivReader {
 public:
  explicit TDivReader(const std::string& b) : b_(b) {}
  bool Int(int32_t& v) {
    // pos_ never passes the size, so this unsigned subtraction cannot wrap.
    if (b_.size() - pos_ < 4) return false;
    std::memcpy(&v, b_.data() + pos_, 4);
    pos_ += 4;
    return true;
  }
  bool List(TIntCont& l) {
    int32_t n = 0;
    // The product is formed in 64 bits: a count of 1073741824 times 4 would be 0 in 32 bits and
    // pass the test.
    if (!Int(n) || n < 0 || uint64_t(n) * 4 > b_.size() - pos_) return false;
    for (int32_t i = 0; i < n; ++i) {
      int32_t v = 0;
      Int(v);
      l.AddVal(v);
    }
    return true;
  }

 private:
  const std::string& b_;
  size_t pos_ = 0;
};

}  // namespace

bool TCDiv::SaveToFile(const std::string& FileName, const TIntCont& AdaptiveCodes) const {
  if (FileName.empty()) return false;
  std::string name = FileName;
  size_t slash = name.find_last_of("/\\");
  size_t dot = name.rfind('.');
  // A dot before the last slash belongs to a folder: "maps.v2/town" gets ".div" added, "town.div"
  // stays as it is.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) name += ".div";
  std::string s;
  // ReadFromFile reads the fields in exactly this order and without names, so a change here needs
  // the same change there.
  PutInt(s, fVer);
  PutInt(s, fMainMin.R), PutInt(s, fMainMin.G), PutInt(s, fMainMin.B);
  PutInt(s, fMainMax.R), PutInt(s, fMainMax.G), PutInt(s, fMainMax.B);
  PutList(s, fMainColors);
  PutInt(s, fExpAddSize);
  PutList(s, fExpColors);
  PutInt(s, fErosAddSize);
  PutList(s, fErosColors);
  PutList(s, fPalColors);
  PutList(s, AdaptiveCodes);
  return sys::WriteWholeFile(name, s);
}

bool TCDiv::ReadFromFile(const std::string& FileName, TIntCont& AdaptiveCodes) {
  // The lists are emptied before the file is read, so after a failed load they are empty and do
  // not hold their earlier colours.
  fMainColors.Clear();
  fExpColors.Clear();
  fErosColors.Clear();
  fPalColors.Clear();
  AdaptiveCodes.Clear();
  std::string bytes;
  if (!sys::ReadWholeFile(FileName, bytes)) return false;
  TDivReader r(bytes);
  int32_t ver = 0;
  TIntRGB mn{}, mx{};
  int32_t sizeExp = 0, sizeEros = 0;
  TIntCont main, exp, eros, pal, adaptive;
  // The && chain reads the fields in file order and stops at the first that fails. All go into
  // local variables, so a table cut short cannot leave half of its values in the class.
  bool ok = r.Int(ver) && ver == kVersion && r.Int(mn.R) && r.Int(mn.G) && r.Int(mn.B) && r.Int(mx.R) &&
            r.Int(mx.G) && r.Int(mx.B) && r.List(main) && r.Int(sizeExp) && r.List(exp) && r.Int(sizeEros) &&
            r.List(eros) && r.List(pal) && r.List(adaptive);
  if (!ok) return false;  // nothing of a broken table is taken
  // The box is taken from the file and not worked out from the colours, so borders given through
  // SetMainBorders survive saving and loading.
  fMainMin = mn;
  fMainMax = mx;
  fMainColors.CopyFrom(main);
  fExpAddSize = sizeExp;
  fExpColors.CopyFrom(exp);
  fErosAddSize = sizeEros;
  fErosColors.CopyFrom(eros);
  fPalColors.CopyFrom(pal);
  AdaptiveCodes.CopyFrom(adaptive);
  // The table stores only the list of codes; the flags are rebuilt from it, after the old marks
  // are wiped.
  std::memset(fFlagsPal, 0, sizeof(fFlagsPal));
  for (int32_t i = 1; i <= fPalColors.Count(); ++i) {
    int32_t code = fPalColors.GetValue(i);
    if (code >= 0 && code <= 255) fFlagsPal[code] = 1;  // an index outside the palette marks nothing
  }
  return true;
}
