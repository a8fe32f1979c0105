/*
 * Makes four small symbol libraries in code and writes them to disk. The group functions compose
 * bitmaps, sign objects, line style records and fills, and pass them to one TBuilder, which turns
 * each into a stream and adds a captioned entry. The order of the calls therefore fixes both the
 * numbers of the symbols and the order of the legend. Nothing touches the disk until
 * WriteSampleSymbolLibraries saves the finished streams.
 */
#include "landscribe/mapview/symbols/SampleSymbols.h"

#include <cmath>
#include <numbers>

#include "landscribe/mapview/symbols/AreaFills.h"
#include "landscribe/mapview/symbols/RasterSigns.h"
#include "landscribe/mapview/symbols/VectorSigns.h"
#include "platform/gdi/canvas.h"

namespace {

using gdi::Point;

// The low byte is red and the third is blue: kOrange 0x0080FF is red 255, green 128, blue 0.
constexpr int32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kRed = 0x0000FF, kGreen = 0x008000, kBlue = 0xFF0000,
                  kBrown = 0x004080, kGray = 0x808080, kYellow = 0x00FFFF, kLightYellow = 0xC0FFFF,
                  kLightGreen = 0xC0FFC0, kNavy = 0x800000, kMagenta = 0xFF00FF, kOrange = 0x0080FF,
                  kCyan = 0xFFFF00;

// Without the last three arguments the object is an unfilled outline of weight 1.
TDrawObj Obj(int32_t kind, int32_t color, std::vector<Point> pts, int32_t fill = 0, int32_t fillColor = 0,
             int32_t weight = 1) {
  return MakeDrawObj(kind, color, std::move(pts), fill, fillColor, weight);
}

// Each method appends an empty stream, writes the symbol into it and then records the entry. The
// number is taken from the list's size after the append, so the first symbol of a library gets 1,
// and each library counts on its own.
class TBuilder {
 public:
  TSampleSymbolLibraries L;

  void Raster(int32_t ax, int32_t ay, const gdi::Bitmap& bmp, const char* what) {
    L.Raster.emplace_back();
    WriteRasterSign(L.Raster.back(), ax, ay, bmp);
    L.Entries.push_back({".pgm", int32_t(L.Raster.size()), what});
  }
  void Vector(const TVectorSign& s, const char* what, bool inLegend = true) {
    L.Vector.emplace_back();
    WriteVectorSign(L.Vector.back(), s);
    L.Entries.push_back({".vgm", int32_t(L.Vector.size()), what, inLegend});
  }
  void Line(const TLineStyle& s, const char* what) {
    L.Lines.emplace_back();
    WriteLineStyle(L.Lines.back(), s);
    L.Entries.push_back({".lin", int32_t(L.Lines.size()), what});
  }
  void Fill(const TAreaFill& f, const char* what) {
    L.Fills.emplace_back();
    WriteAreaFill(L.Fills.back(), f);
    L.Entries.push_back({".plg", int32_t(L.Fills.size()), what});
  }
};

// The sheet starts white because the raster library treats white as transparent: whatever is not
// painted over lets the map show through.
gdi::Bitmap Canvas(int w, int h, gdi::PixelFormat pf = gdi::PixelFormat::pf24bit) {
  gdi::Bitmap b(w, h, pf);
  b.Fill(gdi::clWhite);
  return b;
}

// Callers pass the same colour twice, so that the outline does not differ from the inside.
void Solid(gdi::Canvas& c, gdi::Color pen, gdi::Color brush) {
  c.pen = gdi::Pen{pen, 1};
  c.brush = gdi::Brush{brush, gdi::BrushStyle::Solid};
}

void RasterSigns(TBuilder& b) {
  {
    gdi::Bitmap bmp = Canvas(15, 13);
    gdi::Canvas& c = bmp.canvas();
    Solid(c, gdi::clRed, gdi::clRed);
    // The apex (7, 12) is also the anchor passed to Raster below, so the tip of the triangle lands
    // on the map point.
    const Point tri[] = {{0, 0}, {14, 0}, {7, 12}};
    c.Polygon(tri, 3);
    // Painting in white cuts a window into the red shape, since white pixels become transparent on
    // loading.
    Solid(c, gdi::clWhite, gdi::clWhite);
    const Point hole[] = {{5, 2}, {9, 2}, {7, 6}};
    c.Polygon(hole, 3);
    b.Raster(7, 12, bmp, "Красный треугольник остриём вниз, привязка в острие, белое окно прозрачно");
  }
  {
    gdi::Bitmap bmp = Canvas(13, 13);
    gdi::Canvas& c = bmp.canvas();
    Solid(c, gdi::clBlue, gdi::clBlue);
    // The box is 13 pixels wide and high, an odd size, so pixel (6, 6) is the exact centre and
    // serves as the anchor.
    c.Ellipse(0, 0, 13, 13);
    Solid(c, gdi::clWhite, gdi::clWhite);
    c.Ellipse(4, 4, 9, 9);
    b.Raster(6, 6, bmp, "Синее кольцо, привязка в центре, белая середина прозрачна");
  }
  {
    gdi::Bitmap bmp = Canvas(12, 16);
    gdi::Canvas& c = bmp.canvas();
    Solid(c, gdi::clBlack, gdi::clBlack);
    // The staff takes columns 0 and 1 down to the last row, 15, where the anchor (0, 15) sits; the
    // flag starts at column 2.
    c.Rectangle(0, 0, 2, 16);
    Solid(c, gdi::clGreen, gdi::clGreen);
    c.Rectangle(2, 0, 12, 7);
    b.Raster(0, 15, bmp, "Зелёный флажок на древке, привязка у основания древка");
  }
  {
    // The one raster sample with 32 bits per pixel, so that loading and masking meet that format
    // too. Both bars cover pixels 4 to 6, which centres the cross on the anchor (5, 5).
    gdi::Bitmap bmp = Canvas(11, 11, gdi::PixelFormat::pf32bit);
    gdi::Canvas& c = bmp.canvas();
    Solid(c, gdi::clBlack, gdi::clBlack);
    c.Rectangle(4, 0, 7, 11);
    c.Rectangle(0, 4, 11, 7);
    b.Raster(5, 5, bmp, "Чёрный крест из 32-битного рисунка, привязка в центре");
  }
}

// The centre (xc, yc) is in the same units as the objects' points. The size is in ten-thousandths
// of a millimetre: the 0.8 mm dot below passes 8000, and the 20000 of most signs is 2 mm.
TVectorSign Sign(int32_t xc, int32_t yc, int32_t sizeMM10000, std::vector<TDrawObj> objs) {
  TVectorSign s;
  s.XC = xc;
  s.YC = yc;
  s.SizeValue = sizeMM10000;
  s.Objs = std::move(objs);
  return s;
}

void VectorSigns(TBuilder& b) {
  b.Vector(Sign(10, 10, 20000, {Obj(1, kBlack, {{0, 10}, {20, 10}}, 0, 0, 2), Obj(1, kBlack, {{10, 0}, {10, 20}}, 0, 0, 2)}),
           "Крест из двух отрезков (вид 1)");
  b.Vector(Sign(10, 10, 20000, {Obj(2, kRed, {{10, 0}, {20, 18}, {0, 18}}, 1, kYellow)}),
           "Треугольник с заливкой (вид 2)");
  b.Vector(Sign(10, 10, 20000, {Obj(5, kBlue, {{0, 0}, {20, 0}, {20, 20}, {0, 20}}, 0, 0, 2)}),
           "Квадрат без заливки (вид 5)");
  {
    std::vector<Point> pent;
    for (int i = 0; i < 5; ++i) {
      // The first corner is at the top, a quarter turn before the X axis, and the others follow in
      // steps of 72 degrees. Rounded to whole units, i = 0 gives (10, 0) and i = 1 gives (20, 7).
      const double a = -std::numbers::pi / 2 + i * 2 * std::numbers::pi / 5;
      pent.push_back({int32_t(std::lround(10 + 10 * std::cos(a))), int32_t(std::lround(10 + 10 * std::sin(a)))});
    }
    b.Vector(Sign(10, 10, 20000, {Obj(6, kGreen, pent, 1, kLightGreen)}), "Пятиугольник с заливкой (вид 6)");
  }
  b.Vector(Sign(10, 10, 20000, {Obj(8, kNavy, {{10, 0}, {20, 10}, {10, 20}, {0, 10}}, 1, kCyan)}),
           "Ромб с заливкой (вид 8)");
  b.Vector(Sign(10, 10, 20000, {Obj(9, kBrown, {{0, 15}, {5, 5}, {10, 15}, {15, 5}, {20, 15}}, 0, 0, 2)}),
           "Зигзаг, ломаная (вид 9)");
  // The first point is the centre, the second sets the radius (10 here) and the start of the arc,
  // the third its end. The arc runs counterclockwise from the right to the top, which makes a
  // quarter.
  b.Vector(Sign(10, 10, 20000, {Obj(7, kBlack, {{10, 10}, {20, 10}, {10, 0}}, 1, kOrange)}),
           "Сектор в четверть круга с заливкой (вид 7)");
  b.Vector(Sign(10, 10, 20000, {Obj(10, kBlue, {{10, 0}, {20, 10}}, 1, kLightYellow, 2)}),
           "Круг с заливкой (вид 10)");
  // A circle's centre is the X of its first point with the Y of its second, and the radius is the
  // difference of their X. Both circles are centred on (10, 10), with radii 10 and 4.
  b.Vector(Sign(10, 10, 20000, {Obj(10, kRed, {{10, 0}, {20, 10}}), Obj(10, kRed, {{10, 0}, {14, 10}})}),
           "Два концентрических круга без заливки (вид 10)");
  // An ellipse needs its points in the order top, right, bottom, left, because the drawing code
  // takes each side of the box from a fixed index.
  b.Vector(Sign(15, 8, 30000, {Obj(4, kBlack, {{15, 0}, {30, 8}, {15, 16}, {0, 8}}, 1, kLightGreen)}),
           "Эллипс с заливкой (вид 4), при повороте на 0, 45 и 90 градусов");
  b.Vector(Sign(15, 8, 30000, {Obj(4, kMagenta, {{15, 0}, {30, 8}, {15, 16}, {0, 8}}, 0, 0, 2)}),
           "Эллипс без заливки (вид 4)");
  // The objects are painted in list order, so the segment goes over the blue disc it starts in.
  // The centre (10, 20) puts the foot of the sign on the map point.
  b.Vector(Sign(10, 20, 25000,
                {Obj(10, kBlack, {{10, 0}, {18, 8}}, 1, kBlue), Obj(1, kBlack, {{10, 8}, {10, 20}}, 0, 0, 2),
                 Obj(2, kBlack, {{4, 20}, {16, 20}, {10, 14}}, 1, kBlack)}),
           "Составной знак: круг, отрезок и треугольник, центр у основания");
  // The signs of the sample sheet's heights: a black dot of 0.8 mm for a
  // spot height, a blue one of 0.6 mm for a water-edge mark (the legend's
  // grid keeps its cells without them).
  b.Vector(Sign(4, 4, 8000, {Obj(10, kBlack, {{4, 0}, {8, 4}}, 1, kBlack)}), "Отметка высоты: чёрная точка", false);
  b.Vector(Sign(4, 4, 6000, {Obj(10, kBlue, {{4, 0}, {8, 4}}, 1, kBlue)}), "Урез воды: синяя точка", false);
}

// The record's fields come in another order than the parameters: offset and order stand before the
// pen style.
TLineStyle Simple(int32_t color, int32_t width, int32_t penStyle, int32_t offset = 0, int32_t order = 0) {
  TLineStyle s;
  s.Rec.NSimple = 1;
  s.Rec.Simple[0] = {color, width, offset, order, penStyle, 0};
  return s;
}

// The count doubles as the index of the free slot, so the first dash goes to Dash[0]. A library
// with more than 5 elements of a kind is rejected on opening, so a style must stay within that.
void AddDash(TLineStyle& s, int32_t color, int32_t width, int32_t offset, int32_t phase, int32_t dash, int32_t gap,
             int32_t order) {
  s.Rec.Dash[s.Rec.NDash++] = {color, width, offset, phase, dash, gap, order, {0, 0}};
}

// The sign's shape is kept outside the fixed-size record, in s.Signs, and is tied to its element
// by the shared index k.
void AddSigns(TLineStyle& s, int32_t color, int32_t width, int32_t offset, int32_t phase, int32_t spacing, bool orient,
              int32_t order, Point anchor, TDrawObjs objs) {
  const int k = s.Rec.NSign++;
  TSignLineEl& e = s.Rec.Sign[k];
  e = {};
  e.Color = color;
  e.Width = width;
  e.Offset = offset;
  e.Phase = phase;
  e.Spacing = spacing;
  e.Orient = orient ? 1 : 0;
  e.Order = order;
  e.Signs.AnchorX = anchor.x;
  e.Signs.AnchorY = anchor.y;
  s.Signs[k] = std::move(objs);
}

// A dash of 8 and a gap of 4 repeat every 12 pixels, the same as the spacing of the ticks, so both
// patterns keep step along the border. Order 1 puts the ticks over the dashes.
TLineStyle BorderStyle() {
  TLineStyle s;
  AddDash(s, kBrown, 2, 0, 0, 8, 4, 0);
  AddSigns(s, kBrown, 0, 0, 0, 12, true, 1, {0, 0}, {Obj(1, kBrown, {{0, 0}, {0, 5}})});
  return s;
}

void LineStyles(TBuilder& b) {
  b.Line(Simple(kBlack, 1, 0), "Сплошная тонкая линия");
  b.Line(Simple(kRed, 1, 1), "Штриховое перо (стиль 1)");
  b.Line(Simple(kBlue, 1, 2), "Пунктирное перо (стиль 2)");
  b.Line(Simple(kGreen, 1, 3), "Штрихпунктирное перо (стиль 3)");
  b.Line(Simple(kBrown, 1, 4), "Штрих с двумя точками (стиль 4)");
  b.Line(Simple(kNavy, 3, 6, 4), "Широкая сплошная линия со сдвигом влево на 4");
  {
    TLineStyle s;
    AddDash(s, kBlue, 2, 0, 0, 12, 6, 0);
    b.Line(s, "Штрихи 12 через 6");
  }
  {
    TLineStyle s;
    AddDash(s, kBlack, 2, 4, 0, 10, 10, 0);
    // The period is 10 + 10 = 20, so a phase of 10 is half of it and sets these dashes against the
    // gaps of the first row.
    AddDash(s, kBlack, 2, -4, 10, 10, 10, 1);
    b.Line(s, "Два ряда штрихов со сдвигами 4 и -4, второй с фазой 10");
  }
  {
    TLineStyle s;
    s.Rec.NDouble = 1;
    // The orange line of 4 leaves (6 - 4) / 2 = 1 pixel of black on each side, the edges of the
    // road.
    s.Rec.Double[0] = {kBlack, 6, kOrange, 4, 0, 0, {0, 0}};
    b.Line(s, "Двойная линия: чёрная 6 под оранжевой 4 (дорога)");
  }
  {
    TLineStyle s;
    s.Rec.NDashOver = 1;
    s.Rec.DashOver[0] = {kBlack, 4, kWhite, 2, 0, 0, 0, 10, 10, 0, {0, 0}};
    b.Line(s, "Штрихи поверх линии: белые штрихи на чёрной (железная дорога)");
  }
  {
    TLineStyle s;
    s.Rec.NDashOver = 1;
    s.Rec.DashOver[0] = {kGreen, 1, kGreen, 3, 3, 3, 5, 6, 6, 0, {0, 0}};
    b.Line(s, "Штрихи поверх линии со сдвигом 3 и добавочным сдвигом 3, фаза 5");
  }
  {
    TLineStyle s;
    // The tick lies along the sign's own Y axis. The sign is turned with the line, whose direction
    // is the sign's X axis, so the tick stays across it.
    AddSigns(s, kBlack, 1, 0, 0, 12, true, 0, {0, 0}, {Obj(1, kBlack, {{0, -4}, {0, 4}})});
    b.Line(s, "Линия с поворачиваемыми поперечными чёрточками через 12 (забор)");
  }
  {
    TLineStyle s;
    // The points (0, 0) and (3, 0) give a circle of radius 3 centred on the anchor.
    AddSigns(s, kBlue, 1, 0, 5, 20, false, 0, {0, 0}, {Obj(10, kBlue, {{0, 0}, {3, 0}}, 1, kWhite)});
    b.Line(s, "Линия с неповорачиваемыми кружками через 20, фаза 5");
  }
  {
    TLineStyle s;
    s.Rec.NEnd = 1;
    TEndSignLineEl& e = s.Rec.End[0];
    e.Color = kRed;
    e.Width = 2;
    e.MiddleOrient = 1;
    e.Start.AnchorX = 0;
    e.End.AnchorX = 0;
    e.Middle.AnchorX = 0;
    s.StartSigns[0] = {Obj(10, kRed, {{0, 0}, {3, 0}}, 1, kRed)};
    // The head points along +X, the direction of the line, with the middle of its base at the
    // anchor and its tip 8 pixels further on.
    s.EndSigns[0] = {Obj(2, kRed, {{0, -4}, {8, 0}, {0, 4}}, 1, kRed)};
    s.MiddleSigns[0] = {Obj(2, kRed, {{-4, -4}, {4, 0}, {-4, 4}})};
    b.Line(s, "Стрелка: точка в начале, остриё в конце, поворачиваемая метка в середине");
  }
  {
    TLineStyle s;
    s.Rec.NSimple = 1;
    s.Rec.Simple[0] = {kBrown, 2, 0, 0, 0, 0};
    // Order 1 places the ticks between the line (0) and the end signs (2), so the end dots are
    // drawn last and cover what lies beneath them.
    AddSigns(s, kBrown, 0, 3, 0, 8, true, 1, {0, 0}, {Obj(1, kBrown, {{0, 0}, {0, -5}})});
    s.Rec.NEnd = 1;
    s.Rec.End[0] = {};
    s.Rec.End[0].Order = 2;
    s.Rec.End[0].Start.AnchorX = 0;
    s.StartSigns[0] = {Obj(10, kBrown, {{0, 0}, {2, 0}}, 1, kBrown)};
    s.EndSigns[0] = {Obj(10, kBrown, {{0, 0}, {2, 0}}, 1, kBrown)};
    b.Line(s, "Обрыв: линия, бергштрихи со сдвигом 3 и точки на концах, по порядку");
  }
}

// The background is set apart from the brush, so one hatch can be shown with or without a colour
// behind it.
TAreaFill BrushFill(int32_t code, int32_t color, bool back, int32_t backColor) {
  TAreaFill f;
  f.Inside.Kind = 1;
  f.Inside.BrushCode = code;
  f.Inside.BrushColor = color;
  f.Back.On = back ? 1 : 0;
  f.Back.Color = backColor;
  return f;
}

// The colour passed here must equal the fill's Inside.TranspColor; otherwise the field around the
// tree is painted as part of the pattern.
gdi::Bitmap TreePattern(gdi::Color transparent) {
  gdi::Bitmap bmp(9, 9);
  bmp.Fill(transparent);
  gdi::Canvas& c = bmp.canvas();
  Solid(c, gdi::clGreen, gdi::clGreen);
  c.Ellipse(1, 0, 8, 6);
  Solid(c, gdi::Color(kBrown), gdi::Color(kBrown));
  c.Rectangle(4, 6, 5, 9);
  return bmp;
}

void AreaFills(TBuilder& b) {
  {
    TAreaFill f = BrushFill(0, kLightGreen, false, 0);
    f.Border = {1, 0, kGreen, 2};
    b.Fill(f, "Сплошная заливка (код 0) с границей сплошным пером 2");
  }
  {
    // The background is on although the brush is hollow: this sample is for the combination, whose
    // caption expects an empty inside.
    TAreaFill f = BrushFill(1, kBlack, true, kYellow);
    f.Border = {1, 1, kBlack, 1};
    b.Fill(f, "Пустая кисть (код 1) при включённом фоне: внутри ничего, граница точечным пером");
  }
  const char* hatches[] = {"Горизонтальная штриховка (код 2) на жёлтом фоне", "Вертикальная штриховка (код 3) без фона",
                           "Диагональная штриховка (код 4) на голубом фоне", "Диагональная штриховка (код 5) без фона",
                           "Штриховка клеткой (код 6) на светло-зелёном фоне",
                           "Косая клетка (код 7) без фона"};
  // Both tables are indexed by code - 2, and 0 here means no background. Code 4, for instance,
  // takes entry 2: a black hatch on cyan.
  const int32_t backs[] = {kYellow, 0, kCyan, 0, kLightGreen, 0};
  for (int code = 2; code <= 7; ++code) {
    TAreaFill f = BrushFill(code, code % 2 ? kBlue : kBlack, backs[code - 2] != 0, backs[code - 2]);
    b.Fill(f, hatches[code - 2]);
  }
  {
    TAreaFill f;
    f.Inside.Kind = 2;
    f.Inside.StepX = 12;
    f.Inside.StepY = 12;
    f.Inside.TranspColor = kWhite;
    f.Pattern = TreePattern(gdi::clWhite);
    b.Fill(f, "Узор из деревьев рядами через 12, белый прозрачен, без фона");
  }
  {
    TAreaFill f;
    f.Inside.Kind = 2;
    f.Inside.StepX = 12;
    f.Inside.StepY = 10;
    // A row shift of 6 is half the column step of 12, which puts the trees of one row between
    // those of the row before.
    f.Inside.RowShift = 6;
    f.Inside.TranspColor = kMagenta;
    // With magenta as the transparent colour this sample shows that patterns, unlike raster signs,
    // are not tied to white.
    f.Pattern = TreePattern(gdi::Color(kMagenta));
    f.Back = {1, kLightYellow, {0, 0, 0, 0}};
    b.Fill(f, "Узор в шахматном порядке (сдвиг ряда 6), прозрачен пурпурный, на светло-жёлтом фоне");
  }
  {
    // This fill uses all three parts at once: a background, a staggered pattern and a line style
    // as the border.
    TAreaFill f;
    f.Border.Kind = 2;
    f.Style = BorderStyle();
    f.Inside.Kind = 2;
    f.Inside.StepX = 14;
    f.Inside.StepY = 14;
    f.Inside.RowShift = 7;
    f.Inside.TranspColor = kWhite;
    f.Pattern = TreePattern(gdi::clWhite);
    f.Back = {1, kLightGreen, {0, 0, 0, 0}};
    b.Fill(f, "Лес: узор с фоном и границей типом линии (штрихи и чёрточки)");
  }
  {
    TAreaFill f = BrushFill(5, kBlue, true, kWhite);
    f.Border.Kind = 2;
    f.Style.Rec.NDouble = 1;
    f.Style.Rec.Double[0] = {kBlue, 4, kCyan, 2, 0, 0, {0, 0}};
    b.Fill(f, "Штриховка на белом фоне с двойной линией границы");
  }
  {
    // The border and inside kinds keep their initial 0, so only the background is painted.
    TAreaFill f;
    f.Back = {1, kGray, {0, 0, 0, 0}};
    b.Fill(f, "Только фон, серый, без границы");
  }
}

}  // namespace

TSampleSymbolLibraries MakeSampleSymbolLibraries() {
  TBuilder b;
  RasterSigns(b);
  VectorSigns(b);
  LineStyles(b);
  AreaFills(b);
  // A member of a local object is not moved implicitly on return; without std::move all the
  // streams would be copied.
  return std::move(b.L);
}

// The files are saved one after another, so a failure can leave the earlier ones on disk. The
// caller's entries are filled only after all four are saved and stay as they were when the result
// is false.
bool WriteSampleSymbolLibraries(const std::string& BaseName, std::vector<TSampleSymbol>* entries) {
  const TSampleSymbolLibraries libs = MakeSampleSymbolLibraries();
  try {
    SaveSymbolLibrary(BaseName + ".pgm", 'Z', libs.Raster);
    SaveSymbolLibrary(BaseName + ".vgm", 'V', libs.Vector);
    SaveSymbolLibrary(BaseName + ".lin", 'L', libs.Lines);
    SaveSymbolLibrary(BaseName + ".plg", 'P', libs.Fills);
  } catch (const EStreamError&) {
    return false;
  }
  if (entries) *entries = libs.Entries;
  return true;
}
