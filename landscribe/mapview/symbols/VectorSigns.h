// TZCV: the library of vector point signs (".vgm"): each sign is a list of
// drawing objects around a centre, scaled and turned when drawn.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "landscribe/mapview/symbols/SymbolRecords.h"

namespace gdi {
class Canvas;
}

// One sign as a stream holds it.
struct TVectorSign {
  int32_t XC = 0, YC = 0;   // centre, sign units
  int32_t SizeValue = 0;    // nominal size, ten-thousandths of a millimetre
  TDrawObjs Objs;
};

class TZCV {
 public:
  static constexpr int32_t kMaxObjects = 1001;  // objects a sign may hold

  TZCV();
  ~TZCV();
  TZCV(const TZCV&) = delete;
  TZCV& operator=(const TZCV&) = delete;

  // True when the file is a valid library; a damaged file (a sign of more
  // than 1001 objects among them) gives false and an empty library.
  [[nodiscard]] bool OpenVFile(const std::string& FileName);
  // Sign Nom with its centre at (X, Y), scaled by Kx, Ky and turned by
  // `angle` degrees; `fill` lets filled objects fill, `inv` inverts the
  // target instead of drawing in colour.
  void DrawVZn(void* dc, uint16_t Nom, int32_t X, int32_t Y, float Kx, float Ky, int32_t angle, bool fill, bool inv);
  // Width and height of the sign's extent in sign units; unchanged without a
  // valid library or for a number out of range.
  void GetSizeVZn(uint16_t Nom, int32_t& X, int32_t& Y) const;
  // Nominal size in millimetres; 0 when not given.
  double GetSizeVZnMM(int32_t Nom) const;
  int32_t Count() const { return FileV ? FileV->Count() : 0; }

 private:
  void ReadSigns();
  const TVectorSign* Sign(int32_t Nom) const;

  std::unique_ptr<TStreams> FileV;
  std::vector<TVectorSign> VObj;
  int32_t XC = 0, YC = 0;
  bool testfile = false;
};

// Reads and writes one sign stream.
void ReadVectorSign(const std::string& data, TVectorSign& out);
void WriteVectorSign(std::string& out, const TVectorSign& s);
