// Helpers of the symbol-library tests: files in a scratch directory, white
// bitmaps, pixel counts and drawing objects made in code.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <initializer_list>
#include <string>

#include "landscribe/mapview/symbols/AreaFills.h"
#include "landscribe/mapview/symbols/LineStyles.h"
#include "landscribe/mapview/symbols/RasterSigns.h"
#include "landscribe/mapview/symbols/SymbolRecords.h"
#include "landscribe/mapview/symbols/VectorSigns.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"
#include "platform/sys/file.h"
#include "platform/sys/path.h"

namespace symtest {

// A directory of this test program's own, removed with its files when the
// program ends.
class ScratchDir {
 public:
  ScratchDir() : dir_(sys::TempDir() + "/ls_symbols_" + std::to_string(getpid())) {
    EXPECT_TRUE(sys::CreateDir(dir_) || sys::DirectoryExists(dir_)) << dir_;
  }
  ~ScratchDir() {
    // Clean-up at the end of the program: what will not go is left in the
    // temporary folder, which says nothing of the tests.
    for (const sys::DirEntry& e : sys::ListDirectory(dir_))
      if (!e.is_dir) (void)sys::DeleteFile(dir_ + "/" + e.name);
    (void)sys::RemoveDir(dir_);
  }
  const std::string& Path() const { return dir_; }

 private:
  std::string dir_;
};

inline std::string ScratchPath(const std::string& name) {
  static const ScratchDir dir;
  return dir.Path() + "/" + name;
}

inline std::string WriteFile(const std::string& name, const std::string& bytes) {
  const std::string p = ScratchPath(name);
  EXPECT_TRUE(sys::WriteWholeFile(p, bytes));
  return p;
}

inline gdi::Bitmap WhiteBitmap(int w, int h) {
  gdi::Bitmap b(w, h);
  b.Fill(gdi::clWhite);
  return b;
}

// Pixels of colour c inside [x0, x1) x [y0, y1).
inline int Count(const gdi::Bitmap& b, gdi::Color c, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (b.Pixel(x, y) == c) ++n;
  return n;
}
inline int Count(const gdi::Bitmap& b, gdi::Color c) { return Count(b, c, 0, 0, b.Width(), b.Height()); }
inline int NonWhite(const gdi::Bitmap& b) { return b.Width() * b.Height() - Count(b, gdi::clWhite); }

// Bounding box of the pixels of colour c; empty when none.
inline gdi::Rect BoxOf(const gdi::Bitmap& b, gdi::Color c) {
  gdi::Rect r{b.Width(), b.Height(), -1, -1};
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (b.Pixel(x, y) == c) {
        r.left = std::min(r.left, x);
        r.top = std::min(r.top, y);
        r.right = std::max(r.right, x + 1);
        r.bottom = std::max(r.bottom, y + 1);
      }
  if (r.right < 0) return {};
  return r;
}

inline TDrawObj Obj(int32_t kind, gdi::Color color, std::initializer_list<gdi::Point> pts, int32_t fill = 0,
                    gdi::Color fillColor = 0, int32_t weight = 1) {
  return MakeDrawObj(kind, int32_t(color), pts, fill, int32_t(fillColor), weight);
}

// A library file of the given letter made of `items`, each written by
// `write(stream, item)`.
template <class T, class Write>
std::string WriteLibrary(const std::string& name, char letter, const std::vector<T>& items, Write write) {
  std::vector<std::string> streams;
  for (const T& item : items) {
    streams.emplace_back();
    write(streams.back(), item);
  }
  const std::string path = ScratchPath(name);
  SaveSymbolLibrary(path, letter, streams);
  return path;
}

// One valid stream of each library: a picture sign, a drawn sign, a line
// style with signs along it and at its ends, an area fill with a border
// style, a pattern and a back colour.
inline gdi::Bitmap SignBitmap() {
  gdi::Bitmap b = symtest::WhiteBitmap(6, 5);
  for (int y = 1; y < 4; ++y)
    for (int x = 1; x < 5; ++x) b.SetPixel(x, y, gdi::clRed);
  return b;
}

inline std::string RasterStream() {
  std::string s;
  WriteRasterSign(s, 2, 3, SignBitmap());
  return s;
}

inline std::string VectorStream(int32_t nObjects = 2) {
  TVectorSign v;
  v.XC = 5;
  v.YC = 5;
  v.SizeValue = 20000;
  for (int32_t i = 0; i < nObjects; ++i) v.Objs.push_back(Obj(9, gdi::clBlue, {{0, 0}, {10, 10}}));
  std::string s;
  WriteVectorSign(s, v);
  return s;
}

inline TLineStyle StyleWithSigns() {
  TLineStyle st;
  st.Rec.NSimple = 1;
  st.Rec.Simple[0] = {int32_t(gdi::clRed), 2, 0, 0, 0, 0};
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

inline std::string LineStream() {
  std::string s;
  WriteLineStyle(s, StyleWithSigns());
  return s;
}

inline std::string FillStream() {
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
  std::string s;
  WriteAreaFill(s, f);
  return s;
}

}  // namespace symtest
