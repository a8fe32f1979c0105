// Symbol-library containers: the first byte picks the library (point signs
// as pictures, point signs as drawings, line styles, area fills) that the
// rest is opened as; every entry found is drawn into a small bitmap, as the
// map window draws with them.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "landscribe/mapwindow/symbol_test_util.h"
#include "landscribe/mapwindow/symbols/AreaFills.h"
#include "landscribe/mapwindow/symbols/LineStyles.h"
#include "landscribe/mapwindow/symbols/RasterSigns.h"
#include "landscribe/mapwindow/symbols/SignDraw.h"
#include "landscribe/mapwindow/symbols/Strokes.h"
#include "landscribe/mapwindow/symbols/VectorSigns.h"
#include "platform/ui/interaction.h"

namespace {

using symtest::Obj;

const char* const kExt[] = {".pgm", ".vgm", ".lin", ".plg"};
const char kLetter[] = {'Z', 'V', 'L', 'P'};

std::string I32(int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
std::string Rec(const std::string& name, const std::string& data) {
  return I32(int32_t(name.size() + 1)) + name + std::string(1, '\0') + I32(int32_t(data.size())) + data;
}

gdi::Bitmap SignBitmap() {
  gdi::Bitmap b = symtest::WhiteBitmap(6, 5);
  for (int y = 1; y < 4; ++y)
    for (int x = 1; x < 5; ++x) b.SetPixel(x, y, gdi::clRed);
  return b;
}

TLineStyle StyleWithSigns() {
  TLineStyle st;
  st.Rec.NSimple = 1;
  st.Rec.Simple[0] = {int32_t(gdi::clRed), 2, 0, 0, 0, 0};
  st.Rec.NDash = 1;
  st.Rec.Dash[0] = {0, 2, 4, 3, 7, 3, 1, {0, 0}};
  st.Rec.NSign = 1;
  st.Rec.Sign[0].Width = 1;
  st.Rec.Sign[0].Spacing = 10;
  st.Rec.Sign[0].Order = 1;
  st.Signs[0].push_back(Obj(1, gdi::clBlue, {{0, -2}, {0, 2}}));
  st.Rec.NEnd = 1;
  st.Rec.End[0].Order = 2;
  st.StartSigns[0].push_back(Obj(1, gdi::clBlue, {{0, -2}, {0, 2}}));
  st.EndSigns[0].push_back(Obj(1, gdi::clBlue, {{0, -2}, {0, 2}}));
  return st;
}

std::string Stream(int kind) {
  std::string s;
  switch (kind) {
    case 0: WriteRasterSign(s, 2, 3, SignBitmap()); break;
    case 1: {
      TVectorSign v;
      v.XC = 5;
      v.YC = 5;
      v.SizeValue = 20000;
      v.Objs.push_back(Obj(9, gdi::clBlue, {{0, 0}, {10, 10}}));
      v.Objs.push_back(Obj(2, gdi::clRed, {{0, 0}, {10, 0}, {10, 10}}, 1, gdi::clRed, 3));
      WriteVectorSign(s, v);
      break;
    }
    case 2: WriteLineStyle(s, StyleWithSigns()); break;
    default: {
      TAreaFill f;
      f.Border.Kind = 2;
      f.Style = StyleWithSigns();
      f.Inside.Kind = 2;
      f.Inside.StepX = 8;
      f.Inside.StepY = 8;
      f.Inside.TranspColor = int32_t(gdi::clWhite);
      f.Pattern = SignBitmap();
      f.Back.On = 1;
      f.Back.Color = int32_t(gdi::clYellow);
      WriteAreaFill(s, f);
    }
  }
  return s;
}

}  // namespace

std::vector<std::string> fuzz::Seeds() {
  const std::string magic(reinterpret_cast<const char*>(TStreams::kMagic), 16);
  std::vector<std::string> out;
  for (int k = 0; k < 4; ++k) {
    const std::string name(1, kLetter[k]);
    out.push_back(std::string(1, char(k)) + magic + Rec(name + "1", Stream(k)) + Rec(name + "2", Stream(k)));
  }
  return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int kind = data[0] % 4;
  static std::string path[4];
  if (path[kind].empty()) path[kind] = fuzz::Path(std::string("lib") + kExt[kind]);
  fuzz::Put(path[kind], data + 1, size - 1);
  gdi::Bitmap bmp = symtest::WhiteBitmap(40, 40);
  gdi::Canvas& c = bmp.canvas();
  const gdi::Point line[] = {{2, 20}, {38, 20}, {20, 38}};
  const gdi::Point area[] = {{2, 2}, {38, 2}, {38, 38}, {2, 38}};
  const int32_t counts[] = {4};
  switch (kind) {
    case 0: {
      TZCR r;
      r.OpenRFile(path[kind]);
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
