// Colour classes of the colour separation: which colours of a raster make
// up the lines to vectorise. A class is defined by main colours (the
// smallest RGB box around them), or else by expansion colours (a cube of
// half-size SizeExp around each) minus erosion colours (cubes of half-size
// SizeEros), or else by marked palette indices. The definition is saved to
// and loaded from a ".div" table together with a list of adaptive palette
// codes.
//
// Colours are 24-bit values, red in the lowest byte, blue in the highest.
#pragma once
#include <cstdint>
#include <string>

#include "landscribe/kernel/ContanierUnit.h"

class IPalette;

#pragma pack(push, 1)
struct TRGB {
  uint8_t R, G, B;
};
#pragma pack(pop)
static_assert(sizeof(TRGB) == 3);

struct TIntRGB {
  int32_t R, G, B;
};

// Splits a colour value into its channels.
TIntRGB ColorToIntRGB(int32_t Color);
inline int32_t RGBToColor(const TRGB& c) { return c.R | c.G << 8 | c.B << 16; }

class TCDiv {
 public:
  static constexpr int32_t kVersion = 102;

  TCDiv();
  ~TCDiv();
  TCDiv(const TCDiv&) = delete;
  TCDiv& operator=(const TCDiv&) = delete;

  // Empties the colour lists, sizes back to 10 and 5, box bounds -1, palette
  // marks and counters cleared; the palette index stays.
  void Clear();
  void ClearBorders();
  void ClearFlagsPal();
  void ClearStatPal();
  void ClearIndPal();

  void AddMainColor(int32_t Color);
  void MinusMainColor();
  void AddExpColor(int32_t Color) { fExpColors.AddVal(Color); }
  void AddErosColor(int32_t Color) { fErosColors.AddVal(Color); }
  void MinusExpColor();
  void MinusErosColor();
  // Mark, unmark or drop the last marked palette index; the result says
  // whether the marks changed (false: already so, out of 0..255 or nothing
  // marked), which a click that changes nothing does not need.
  bool AddPalColor(int32_t PalCode);
  bool DelPalColor(int32_t PalCode);
  bool MinusPalColor();
  void SetMainBorders(int32_t Rmin, int32_t Rmax, int32_t Gmin, int32_t Gmax, int32_t Bmin, int32_t Bmax);
  [[nodiscard]] bool GetFlagPal(int32_t Numb, uint8_t& Flag) const;
  // Sets the mark of an index without touching the marked list: the
  // adaptive binarisation widens the class for one window this way and
  // gives every mark back afterwards. False outside 0..255.
  [[nodiscard]] bool SetFlagPal(int32_t Numb, uint8_t Flag);
  [[nodiscard]] bool AddStatPal(int32_t Numb);
  [[nodiscard]] bool GetStatPal(int32_t Numb, int32_t& Stat) const;

  // Indexes a palette of exactly 256 entries by colour (lowest index wins);
  // false, the index empty, for any other palette.
  [[nodiscard]] bool LoadPal(IPalette* Pal);
  // Palette index of an exact colour; -1 and false when it is not there.
  [[nodiscard]] bool Color_Pal(const TRGB& Color, int32_t& indPal) const;
  [[nodiscard]] bool IsColorIn(const TRGB& ColRGB) const;
  [[nodiscard]] bool IsColorIn(int32_t Color) const;

  // Expansion colour Ind (1-based) lies wholly in the cubes of the others.
  [[nodiscard]] bool IsExpColorRedundant(int32_t Ind) const;
  // Deletes every redundant expansion colour (needs at least two); the
  // number deleted.
  int32_t PruneExpColors();

  // The ".div" table. SaveToFile: false for an empty name or a failed
  // write (".div" added to a name without extension). ReadFromFile: false,
  // with the four lists and AdaptiveCodes empty, for a missing file, a
  // version other than 102, counts the file cannot hold or a short file.
  [[nodiscard]] bool SaveToFile(const std::string& FileName, const TIntCont& AdaptiveCodes) const;
  [[nodiscard]] bool ReadFromFile(const std::string& FileName, TIntCont& AdaptiveCodes);

  int32_t SizeExp() const { return fExpAddSize; }
  void SetSizeExp(int32_t v) { fExpAddSize = v; }
  int32_t SizeEros() const { return fErosAddSize; }
  void SetSizeEros(int32_t v) { fErosAddSize = v; }
  int32_t MainColorsCount() const { return fMainColors.Count(); }
  int32_t ExpColorsCount() const { return fExpColors.Count(); }
  int32_t ErosColorsCount() const { return fErosColors.Count(); }
  int32_t PalColorsCount() const { return fPalColors.Count(); }
  const TIntCont& MainColors() const { return fMainColors; }
  const TIntCont& ExpColors() const { return fExpColors; }
  const TIntCont& ErosColors() const { return fErosColors; }
  const TIntCont& PalColors() const { return fPalColors; }
  TIntRGB MainMin() const { return fMainMin; }
  TIntRGB MainMax() const { return fMainMax; }

 private:
  void CalcMainBorders();
  [[nodiscard]] static bool InCube(const TIntRGB& c, int32_t Color, int32_t Size);

  int32_t fVer = kVersion;
  TIntCont fMainColors;
  TIntRGB fMainMin{-1, -1, -1};
  TIntRGB fMainMax{-1, -1, -1};
  TIntCont fExpColors;
  TIntCont fErosColors;
  int32_t fExpAddSize = 10;
  int32_t fErosAddSize = 5;
  uint8_t fFlagsPal[256]{};
  int32_t fStatPal[256]{};
  TIntCont fPalColors;
  void* fPalIndex64 = nullptr;  // CreateII64: colour value -> palette index
};

// The program's one set of colour classes, made at start-up.
extern TCDiv* CDivObj;
void CreateCDivObj();
void FreeCDivObj();
