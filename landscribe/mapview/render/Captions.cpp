/*
 * Draws the caption of a map object along its metric. DrawCaptionObject takes height, colour and
 * font from the style, lets the object's attributes override height and colour, works out the
 * scale, reduces and orients the points, and takes them to the screen. DrawLabel then sets the
 * font and draws the text whole at a point, whole and turned on a line, or character by character
 * along it. The shared WorkMetric2 is changed on the way, so its contents do not survive a call.
 */
#include "landscribe/mapview/render/Captions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "geokern/api/indices.h"
#include "landscribe/kernel/AngleProx.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/TransformFit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/mapview/render/MapRender.h"
#include "landscribe/mapview/view/MapView.h"
#include "platform/gdi/canvas.h"
#include "platform/sys/numtext.h"

namespace {

// Heights beyond this (tenths of a millimetre, a metre on paper) are not
// caption heights: they are clamped so that no font gets absurd.
constexpr int32_t kMaxLabelHeight = 10000;

int32_t RoundI(double v) {
  // Tested before the clamp, because NaN would pass through it and has no integer value.
  if (!std::isfinite(v)) return 0;
  return int32_t(std::nearbyint(std::clamp(v, -2e9, 2e9)));
}

bool ParseNumber(std::string_view s, double& v) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  std::string t(s);
  std::replace(t.begin(), t.end(), ',', '.');
  // The whole text must be used up, so "2,5" gives 2.5 while "2.5mm" fails. A failed parse may
  // still have written v, so it counts only when the result is true.
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  return !t.empty() && r.ec == std::errc() && r.ptr == t.data() + t.size() && std::isfinite(v);
}

bool ParseInt(std::string_view s, int64_t& v) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  // Digits only: "12.5" stops at the dot and fails, and so does a number too large for 64 bits.
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Size and colour are left alone, so they must be set before. Escapement is in tenths of a degree.
void SetLabelFont(gdi::Canvas& c, const std::string& Face, int Escapement) {
  c.font.name = Face;
  c.font.weight = 400;
  c.font.italic = c.font.underline = c.font.strikeout = false;
  c.font.escapement = c.font.orientation = Escapement;
}

}  // namespace

// Tries attribute 171, then 195, then 214; a value that cannot be read passes the turn to the next
// one. Height is untouched when the result is false, so the caller's default stands.
bool GetLabelHeightByAttr(ISFFile* SF, int32_t& Height) {
  std::string v;
  if (GetAttrValueByName(SF, "171", v)) {
    // The height follows the first colon: a value ending in ":2.5" gives 25 tenths of a
    // millimetre.
    size_t p = v.find(':');
    double d;
    if (p != std::string::npos && ParseNumber(std::string_view(v).substr(p + 1), d)) {
      Height = RoundI(d * 10);
      return true;
    }
  }
  for (const char* name : {"195", "214"}) {
    if (!GetAttrValueByName(SF, name, v)) continue;
    // The dot decides how the value is read: "2.5" is multiplied by 10 and gives 25, while the
    // whole number "16" has 9 added and also gives 25.
    if (v.find('.') != std::string::npos) {
      double d;
      if (ParseNumber(v, d)) {
        Height = RoundI(d * 10);
        return true;
      }
    } else {
      int64_t n;
      // The limits keep n + 9 well inside 32 bits before the cast.
      if (ParseInt(v, n) && n > -1000000 && n < 1000000) {
        Height = int32_t(n + 9);
        return true;
      }
    }
  }
  return false;
}

bool GetLabelColorByAttr(ISFFile* SF, gdi::Color& Color) {
  struct TEntry {
    const char* Value;
    gdi::Color Color;
  };
  static const TEntry k172[] = {{"0", 0}, {"1", 0}, {"2", 0xFF0000}, {"3", 0xFF0000}, {"4", 0x000080},
                                {"5", 0x008000}, {"6", 0x0000FF}, {"7", 0xFF0000}, {"8", 0x0000FF},
                                {"9", 0x008000}, {"10", 0x000080}, {"11", 0x00FFFF}};
  static const TEntry k94[] = {{"0", 0}, {"101", 0}, {"151", 0xFFFFFF}, {"201", 0x008000}, {"301", 0xFF0000},
                               {"401", 0x808080}, {"501", 0x000080}, {"601", 0x0000FF}, {"701", 0x0000FF},
                               {"801", 0xFF0000}};
  static const TEntry k294[] = {{"0", 0},         {"101", 0},        {"111", 0x808080}, {"151", 0xFFFFFF},
                                {"201", 0x008000}, {"301", 0xFF0000}, {"401", 0x808080}, {"501", 0x000080},
                                {"601", 0x0000FF}, {"611", 0x00FFFF}, {"701", 0x0000FF}, {"711", 0x0000FF},
                                {"801", 0xFF0000}, {"901", 0x008000}, {"951", 0x008000}, {"952", 0x008000}};
  struct TTable {
    const char* Name;
    const TEntry* Begin;
    const TEntry* End;
  };
  const TTable tables[] = {{"172", std::begin(k172), std::end(k172)},
                           {"94", std::begin(k94), std::end(k94)},
                           {"294", std::begin(k294), std::end(k294)}};
  std::string v;
  // The tables are tried in this order. Values are compared as text, so "02" does not match "2",
  // and a value missing from its table leads on to the next attribute. Color is written only on a
  // match.
  for (const TTable& t : tables) {
    if (!GetAttrValueByName(SF, t.Name, v)) continue;
    for (const TEntry* e = t.Begin; e != t.End; ++e)
      if (v == e->Value) {
        Color = e->Color;
        return true;
      }
  }
  return false;
}

std::string ResolveFontName(const std::string& Name) {
  // An empty name or one longer than 31 characters is replaced by LabelFont and does not reach the
  // cache.
  if (Name.empty() || Name.size() > 31) return LabelFont;
  void* cache = SfDrawForm ? SfDrawForm->FontCache : nullptr;
  int32_t known = 0;
  // A cached 1 means the face can be used; any other stored number sends the caption to LabelFont.
  if (cache != nullptr && FindSI(cache, Name.c_str(), &known)) return known == 1 ? Name : LabelFont;
  // Every face the program names maps to an installed one (the platform
  // substitutes metric-compatible fonts), so a name is taken as installed.
  if (cache != nullptr) (void)InsertSI(cache, Name.c_str(), 1);  // FindSI above did not find it
  return Name;
}

bool DrawRotatedLabel(gdi::Canvas& Canvas, const std::string& Text, const std::vector<gdi::Point>& Pts) {
  if (Pts.size() < 2 || Text.empty()) return false;
  double a;
  // Only the first two points count. The angle is multiplied by 10 for the font, so 30 degrees
  // become 300.
  CalcAzimuth(Pts[0].x, Pts[0].y, Pts[1].x, Pts[1].y, a);
  Canvas.textAlign = LabelTextAlign;
  Canvas.bkMode = gdi::BkMode::Transparent;
  // The font is put back at the end, but the text alignment and the transparent background stay
  // set on the canvas.
  gdi::Font old = Canvas.font;
  SetLabelFont(Canvas, old.name, RoundI(10 * a));
  Canvas.TextOut(Pts[0].x, Pts[0].y, Text);
  Canvas.font = old;
  return true;
}

bool DrawLabelAlongLine(gdi::Canvas& Canvas, const std::string& Text, const std::vector<gdi::Point>& Pts) {
  if (Pts.empty() || Text.empty()) return false;
  Canvas.textAlign = LabelTextAlign;
  Canvas.bkMode = gdi::BkMode::Transparent;
  gdi::Font old = Canvas.font;
  SetLabelFont(Canvas, old.name, 0);
  // cum[i] is the length of the line from its start to point i, so the last entry is the whole
  // length.
  std::vector<double> cum(Pts.size(), 0);
  for (size_t i = 1; i < Pts.size(); ++i)
    cum[i] = cum[i - 1] + std::hypot(double(Pts[i].x - Pts[i - 1].x), double(Pts[i].y - Pts[i - 1].y));
  const double L = cum.back();
  // A line shorter than a pixel has no direction to follow, so the text goes whole to the first
  // point. This also covers a single point, and the loop below can therefore count on at least one
  // segment.
  if (L < 1) {
    Canvas.TextOut(Pts[0].x, Pts[0].y, Text);
  } else {
    const double step = L / double(Text.size());
    size_t seg = 0;
    for (size_t i = 0; i < Text.size(); ++i) {
      // Each character is placed at the middle of its equal share: 4 characters on 100 pixels
      // stand at 12.5, 37.5, 62.5 and 87.5. The positions only grow, so seg moves forward and
      // stops at the last segment.
      const double at = double(i) * step + step / 2;
      while (seg + 2 < Pts.size() && cum[seg + 1] < at) ++seg;
      const gdi::Point& p = Pts[seg];
      const gdi::Point& q = Pts[seg + 1];
      const double len = cum[seg + 1] - cum[seg];
      // Repeated points give a segment of zero length, which must not be divided by.
      const double f = len > 0 ? (at - cum[seg]) / len : 0;
      const double x = p.x + (q.x - p.x) * f, y = p.y + (q.y - p.y) * f;
      double a;
      CalcAzimuth(p.x, p.y, q.x, q.y, a);
      Canvas.font.escapement = Canvas.font.orientation = RoundI(10 * a);
      // One byte of Text is drawn as one character.
      Canvas.TextOut(RoundI(x), RoundI(y), std::string(1, Text[i]));
    }
  }
  Canvas.font = old;
  return true;
}

void DrawLabel(const std::vector<gdi::Point>& Pts, const std::string& Text, gdi::Canvas& Canvas, double Scale,
               int32_t Height, gdi::Color Color, const std::string& FontName, bool Stretch, bool Marks) {
  if (Text.empty() || Pts.empty()) return;
  Canvas.font.name = FontName;
  Canvas.font.color = Color;
  // In GDI a negative height sets the character size without the leading, and 0 would select a
  // default size, so at least 1 is kept.
  Canvas.font.height = -std::max(1, RoundI(Height * Scale));
  Canvas.font.weight = 400;
  Canvas.font.italic = Canvas.font.underline = Canvas.font.strikeout = false;
  Canvas.font.escapement = Canvas.font.orientation = 0;
  if (Pts.size() == 1) {
    Canvas.textAlign = LabelTextAlign;
    Canvas.bkMode = gdi::BkMode::Transparent;
    Canvas.TextOut(Pts[0].x, Pts[0].y, Text);
  } else {
    double num;
    // On a two-point line a number stays in one piece even when Stretch is set; other text is then
    // spread out. A line of more points always takes the character by character way.
    if ((ParseNumber(Text, num) || !Stretch) && Pts.size() == 2)
      (void)DrawRotatedLabel(Canvas, Text, Pts);  // false only for an empty text: nothing to draw
    else
      (void)DrawLabelAlongLine(Canvas, Text, Pts);  // as above
  }
  if (Marks) {
    Canvas.pen = gdi::Pen{};
    Canvas.pen.color = gdi::clYellow;
    if (Pts.size() >= 2) Canvas.Polyline(Pts.data(), int(Pts.size()));
    // The smaller yellow mark goes on after the red one, which would otherwise cover it.
    for (const gdi::Point& p : Pts) {
      DrawVertexMark(Canvas, p.x, p.y, 2, gdi::clRed);
      DrawVertexMark(Canvas, p.x, p.y, 1, gdi::clYellow);
    }
  }
}

void DrawCaptionObject(int32_t N, bool HasStyle, const TStrokeGraph& Style, int32_t MapScale,
                       const KoefAfType& Koef, int32_t ShiftX, int32_t ShiftY, bool ForceMarks, bool Selected,
                       gdi::Canvas& Canvas) {
  // The object must already be the current record of map N; it is not selected here.
  ISFFile* sf = Project.ElProject[N].SFFile;
  gdi::Color color = HasStyle ? Style.TextGraph.Color : OutsideClassColor;
  std::string face = HasStyle ? std::string(Style.TextGraph.Name.View()) : LabelFont;
  int32_t height = HasStyle ? Style.TextGraph.Height : DefaultLabelHeight;
  // A style height of 0 means the default, while a negative one is kept and, unless an attribute
  // replaces it, ends the drawing below.
  if (height == 0) height = DefaultLabelHeight;
  GetLabelHeightByAttr(sf, height);
  // A height of 0 or less has no size to draw; an absurd one is clamped.
  if (height <= 0) return;
  height = std::min(height, kMaxLabelHeight);

  TPolyMetric& m = *WorkMetric2;
  if (!GetObjMetric2D3D(sf, m, *WorkMetric3D) || m.CountPoints() < 1) return;
  double s;
  if (MapScale > 0) {
    TPointDouble p = m.GetMetricVal(1);
    // Tenths of a millimetre on paper become metres on the ground: height 25 at scale 10000 gives
    // 25 metres. For coordinates that are not metric this is divided on, to about 0.00023.
    double d = double(height) / 10 / 1000 * MapScale;
    if (!MetricCoords) d = d / 30 / 60 / 60;
    double x0, y0, x1, y1;
    TransPointAf(Koef, p.X, p.Y, x0, y0);
    TransPointAf(Koef, p.X + d, p.Y, x1, y1);
    // Pixels per unit of height, measured by taking a step of length d through Koef. If a height
    // of 25 covers 50 pixels, s is 2, and DrawLabel multiplies it back to 50.
    s = std::hypot(x1 - x0, y1 - y0) / height;
  } else {
    s = ZoomFactor / 5 / 1.2;
  }
  if (LabelReduction > 0) s /= LabelReduction;
  // A degenerate transform or metric can give infinity or NaN, which the comparisons below would
  // not reliably stop.
  if (!std::isfinite(s)) return;
  if (s > kMaxLabelScale) s = kMaxLabelScale;
  // Text under 2 pixels high is not drawn.
  if (height * s < 2) return;
  // The colour attributes count only for an object with a style; others keep OutsideClassColor.
  if (HasStyle) GetLabelColorByAttr(sf, color);
  face = DefaultFontOnly ? LabelFont : ResolveFontName(face);
  const bool marks = ForceMarks || VertexMarking || Selected;
  std::string text;
  if (!GetAttrValueByName(sf, LabelAttr.c_str(), text)) text = kNoCaptionText;

  if (CaptionFilter && m.CountPoly() > 1) {
    // False when the parts do not differ from the text by one or two
    // characters: the caption is then drawn as stored.
    (void)FitCaptionToText(m, text);
    const int parts = m.CountPoly();
    std::vector<int32_t> counts;
    // The part sizes are collected before PolyToSimple, which joins the parts and loses their
    // borders.
    for (int k = 1; k <= parts; ++k) counts.push_back(m.GetArrCountVal(k));
    m.PolyToSimple();
    if (m.CountPoints() == 2 * int(text.size()) && parts > 1) {
      // One two-point part per character: keep the first part's two points
      // and the last point of every later part.
      int at = counts.empty() ? 0 : counts[0];
      std::vector<TPointDouble> keep;
      for (int i = 1; i <= std::min(2, m.CountPoints()); ++i) keep.push_back(m.GetMetricVal(i));
      // at runs to the last point of each part in the joined metric. Three parts of two points
      // leave points 1, 2, 4 and 6.
      for (size_t k = 1; k < counts.size(); ++k) {
        at += counts[k];
        keep.push_back(m.GetMetricVal(at));
      }
      m.Clear();
      if (!m.AddSubObj(keep.data(), int(keep.size()))) return;
    } else if (m.CountPoints() > 2 && !m.DelPoints(3, m.CountPoints())) {
      return;
    }
  }
  // Text with a vertical bar is reduced to two points whether or not the filter ran.
  if (text.find('|') != std::string::npos && m.CountPoints() > 2 && !m.DelPoints(3, m.CountPoints())) return;
  if (m.CountPoints() == 2) {
    TPointDouble a = m.GetMetricVal(1), b = m.GetMetricVal(2);
    double az;
    CalcAzimuth(a.X, a.Y, b.X, b.Y, az);
    // A line within 5 degrees of azimuth 0 is levelled by giving both ends the same Y.
    if (az < 5 || az > 355) {
      b.Y = a.Y;
      m.SetMetricVal(2, b);
    }
    // The first point must not have the greater Y, so that the direction of the caption does not
    // depend on the order in which its points were stored. A line levelled above has equal Y and
    // is not swapped.
    if (b.Y < a.Y && !m.SwapTwoPoints(1, 2)) return;
  }
  KoefAfType k = Koef;
  // The shift goes into the constant terms of a copy, so it is applied in screen units after the
  // transform and Koef stays as the caller gave it.
  k.c += ShiftX;
  k.f += ShiftY;
  if (!m.TransAfForw(k)) return;
  std::vector<gdi::Point> pts;
  for (int i = 1; i <= m.CountPoints(); ++i) {
    TPointDouble p = m.GetMetricVal(i);
    pts.push_back(gdi::Point{RoundI(p.X), RoundI(p.Y)});
  }
  DrawLabel(pts, text, Canvas, s, height, color, face, StretchCaption, marks);
}
