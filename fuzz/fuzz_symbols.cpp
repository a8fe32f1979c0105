// Symbol-library containers: the first byte picks the library (point signs
// as pictures, point signs as drawings, line styles, area fills) that the
// rest is opened as; every entry found is drawn into a small bitmap, as the
// map window draws with them.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "landscribe/mapview/symbol_test_util.h"
#include "landscribe/mapview/symbols/AreaFills.h"
#include "landscribe/mapview/symbols/LineStyles.h"
#include "landscribe/mapview/symbols/RasterSigns.h"
#include "landscribe/mapview/symbols/SignDraw.h"
#include "landscribe/mapview/symbols/Strokes.h"
#include "landscribe/mapview/symbols/VectorSigns.h"
#include "platform/ui/interaction.h"

namespace {

// The two tables and Stream are indexed by the same kind, 0 to 3, as is the switch that picks the
// library class. Seeds are a kind byte, the container's magic and two named records. An input goes
// to a file with the extension of its kind, is opened by the matching class, and its entries are
// drawn on a fresh white bitmap.
const char* const kExt[] = {".pgm", ".vgm", ".lin", ".plg"};
const char kLetter[] = {'Z', 'V', 'L', 'P'};

std::string I32(int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
// Packs a record as name length, name, zero byte, data length, data. The name length counts the
// zero byte: "Z1" is stored as 3, 'Z', '1', 0.
std::string Rec(const std::string& name, const std::string& data) {
  return I32(int32_t(name.size() + 1)) + name + std::string(1, '\0') + I32(int32_t(data.size())) + data;
}

std::string Stream(int kind) {
  switch (kind) {
    case 0: return symtest::RasterStream();
    case 1: return symtest::VectorStream();
    case 2: return symtest::LineStream();
    default: return symtest::FillStream();
  }
}

}  // namespace

std::vector<std::string> fuzz::Seeds() {
  // The length is given because a magic may hold zero bytes, at which a plain C string would stop.
  const std::string magic(reinterpret_cast<const char*>(TStreams::kMagic), 16);
  std::vector<std::string> out;
  for (int k = 0; k < 4; ++k) {
    const std::string name(1, kLetter[k]);
    // Both records hold the same stream under different names, such as "L1" and "L2".
    out.push_back(std::string(1, char(k)) + magic + Rec(name + "1", Stream(k)) + Rec(name + "2", Stream(k)));
  }
  return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int kind = data[0] % 4;
  static std::string path[4];
  // Made on first use and kept, so each kind has a file of its own.
  if (path[kind].empty()) path[kind] = fuzz::Path(std::string("lib") + kExt[kind]);
  fuzz::Put(path[kind], data + 1, size - 1);
  gdi::Bitmap bmp = symtest::WhiteBitmap(40, 40);
  gdi::Canvas& c = bmp.canvas();
  const gdi::Point line[] = {{2, 20}, {38, 20}, {20, 38}};
  const gdi::Point area[] = {{2, 2}, {38, 2}, {38, 38}, {2, 38}};
  // Must match the number of points in area, as DrawPoly gets no other length for it.
  const int32_t counts[] = {4};
  switch (kind) {
    case 0: {
      TZCR r;
      r.OpenRFile(path[kind]);
      // Entries are numbered from 1. At most 8 are drawn, to bound the time spent on a file with
      // many; an empty library skips the loop.
      for (int32_t i = 1; i <= std::min<int32_t>(r.Count(), 8); ++i) {
        r.DrawRZnVCL(c, i, 20, 20);
        r.DrawRZn(c.Handle(), i, 10, 10, false);
      }
      break;
    }
    case 1: {
      TZCV v;
      v.OpenVFile(path[kind]);
      for (int32_t i = 1; i <= std::min<int32_t>(v.Count(), 8); ++i) v.DrawVZn(c.Handle(), i, 20, 20, 1, 1, 0, true, false);
      break;
    }
    case 2: {
      TZCL l;
      l.OpenLFile(path[kind]);
      // The 3 is the number of points in line and must change with it.
      for (int32_t i = 1; i <= std::min<int32_t>(l.Count(), 8); ++i) l.DrawLine(c.Handle(), i, line, 3, false);
      break;
    }
    default: {
      TZCP p;
      p.OpenPFile(path[kind]);
      for (int32_t i = 1; i <= std::min<int32_t>(p.Count(), 8); ++i) p.DrawPoly(c.Handle(), i, area, counts, 1, false);
    }
  }
  ui::ClearRecordedQuestions();
  return 0;
}
