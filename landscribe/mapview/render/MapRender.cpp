/*
 * Draws the vector objects of the open maps into the back buffer and supplies helpers for single
 * objects, styles, vertex marks and screen lengths. A full pass walks the maps from last to first
 * and, in each, nine ranked lists of records; a record is made current in its file, tested against
 * the window, given its style and drawn as a point, line, area or caption. Its geometry goes
 * through the shared WorkMetric2 into file-wide screen point buffers, so one object must be
 * finished before the next begins. Window messages are processed between objects, so maps and
 * lists can change during a pass and are checked again. The symbol libraries belong to SfDrawForm,
 * which must exist before library signs, lines or fills can appear.
 */
#include "landscribe/mapview/render/MapRender.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "geokern/api/indices.h"
#include "landscribe/kernel/AngleProx.h"
#include "landscribe/kernel/ClipUnitRect.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/Projections.h"
#include "landscribe/kernel/PolyMetricVariants.h"
#include "landscribe/kernel/TransformFit.h"
#include "landscribe/kernel/ViewHelpers.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapstore/Workspace.h"
#include "landscribe/mapstore/ZClassification.h"
#include "landscribe/mapview/render/Captions.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/mapview/symbols/AreaFills.h"
#include "landscribe/mapview/symbols/LineStyles.h"
#include "landscribe/mapview/symbols/RasterSigns.h"
#include "landscribe/mapview/symbols/VectorSigns.h"
#include "landscribe/mapview/view/MapView.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"
#include "platform/ui/application.h"
#include "platform/ui/interaction.h"

int32_t DiscrStyle = 0;
bool FillOn = true;
bool LineStyleOn = true;
bool VertexMarking = false;
bool ShowSelection = true;
bool CaptionFilter = true;
bool DefaultFontOnly = false;
bool StretchCaption = false;
double PointSignReduction = 1.0;
double LabelReduction = 1.0;
std::string LabelAttr = "9";
std::string LabelFont = "Arial";
bool GeneralizationOn = false;
int32_t RankOrder[5] = {0, 1, 2, 3, 4};
bool LayerVisible[10] = {true, true, true, true, true, true, true, true, true, true};
gdi::Color OutsideClassColor = 0x800080;
int32_t OutsideClassWidth = 1;
int32_t DefaultLabelHeight = 12;
uint32_t LabelTextAlign = gdi::TA_BOTTOM;

// While this is null the drawing helpers find no symbol library and leave out whatever needs one.
TSfDrawForm* SfDrawForm = nullptr;

namespace {

// Largest sign extent on the screen taken from the map scale; beyond it
// (or for none) the sign keeps its own size.
constexpr double kMaxSignPixels = 200;
// Margins: objects whose box lies within this many pixels of the window
// are drawn (wide signs and pens reach in), geometry is clipped this far
// outside it.
constexpr int32_t kCullMargin = 40;
// Clipping an area adds edges along the clip frame; with the frame 5 pixels outside the window, a
// thin outline on those edges stays out of view.
constexpr int32_t kClipMargin = 5;

// Screen points of the object being drawn (borrowed for one object only).
std::vector<gdi::Point> ScrPts, WholePts;
// Parallel to the point buffers: entry k is the number of points in part k, the parts lying end to
// end. The Scr pair holds what is drawn, clipped where that was needed; the Whole pair holds an
// area's complete contours.
std::vector<int32_t> ScrCounts, WholeCounts;

// A null index counts as empty. The value stored under the key is not looked at, its presence is
// enough.
bool InIndex(void* Index, int32_t Map, int32_t Rec) {
  int32_t v = 0;
  return Index != nullptr && FindII64(Index, SelKey(Map, Rec), &v);
}

// Converting a double outside the int32_t range is undefined, so far points are pinned to plus or
// minus 1e9. The negated comparisons also catch NaN, which fails the first test and gives
// -1000000000.
int32_t ToPx(double v) {
  if (!(v > -1e9)) return -1000000000;
  if (!(v < 1e9)) return 1000000000;
  return int32_t(std::nearbyint(v));
}

// The metric's points into integer screen points, part by part.
void ToScreen(const TPolyMetric& M, std::vector<gdi::Point>& Pts, std::vector<int32_t>& Counts) {
  Pts.clear();
  Counts.clear();
  const int n = M.CountPoints();
  const int parts = M.CountPoly();
  const TPointDouble* p = const_cast<TPolyMetric&>(M).GetPointerToPoints();
  for (int i = 0; i < n; ++i) Pts.push_back(gdi::Point{ToPx(p[i].X), ToPx(p[i].Y)});
  int total = 0;
  for (int k = 1; k <= parts; ++k) {
    // Parts are numbered from 1. The loop stops at the first count that would run past the points,
    // so the counts never add up to more than Pts holds, which the drawing calls rely on. With 10
    // points and counts 4, 4, 5 the result is {4, 4}, and the last two points belong to no part.
    int c = M.GetArrCountVal(k);
    if (c < 0 || total + c > n) break;
    Counts.push_back(c);
    total += c;
  }
  // Without one usable count all points form a single part.
  if (Counts.empty() && n > 0) Counts.push_back(n);
}

void SetPen(gdi::Canvas& c, gdi::Color Color, int Width, gdi::PenStyle Style = gdi::PenStyle::Solid) {
  // Starting from a fresh pen keeps attributes set for an earlier object from carrying over.
  c.pen = gdi::Pen{};
  c.pen.color = Color;
  c.pen.width = Width;
  c.pen.style = Style;
}

// Style bytes come from the style record; a value beyond the last enumerator would be no valid
// pen, so 7 and above become Solid.
gdi::PenStyle PenStyleOf(uint8_t s) { return s <= 6 ? gdi::PenStyle(s) : gdi::PenStyle::Solid; }
gdi::BrushStyle BrushStyleOf(uint8_t s) { return s <= 7 ? gdi::BrushStyle(s) : gdi::BrushStyle::Solid; }

void DrawPolyPolyline(gdi::Canvas& c, const std::vector<gdi::Point>& P, const std::vector<int32_t>& Cnt) {
  if (!P.empty()) c.PolyPolyline(P.data(), Cnt.data(), int(Cnt.size()));
}

// Fills ScrPts and ScrCounts from WorkMetric2, which must already be in screen pixels; false means
// nothing is left to draw. Inside skips the clipper, whose result would be the same points. Only
// Right and Bottom of Window are read: its left and top are taken as 0.
bool ClipToRect(const TRect& Window, bool Area, bool Inside) {
  if (Inside) {
    ToScreen(*WorkMetric2, ScrPts, ScrCounts);
    return !ScrPts.empty();
  }
  if (!Clipper->SetOgrRect(TGabarit{double(-kClipMargin), double(-kClipMargin), double(Window.Right + kClipMargin),
                                    double(Window.Bottom + kClipMargin)}))
    return false;
  bool ok = Area ? Clipper->SetMetricPolygon(*WorkMetric2) && Clipper->ClippingPolygonRect()
                 : Clipper->SetMetricLine(*WorkMetric2) && Clipper->ClippingLine();
  if (!ok) return false;
  const TPolyMetric* out = Clipper->GetPointerToMetricOut();
  if (out->CountPoints() == 0) return false;
  ToScreen(*out, ScrPts, ScrCounts);
  return !ScrPts.empty();
}

void DrawRasterSign(gdi::Canvas& c, int32_t Numb, const gdi::Point& P) {
  TZCR* lib = SfDrawForm ? SfDrawForm->RasterSigns : nullptr;
  if (lib == nullptr || lib->Count() < 1) return;
  // A style may name a sign the library does not hold; sign 1 then stands in, so the object still
  // shows.
  if (Numb < 1 || Numb > lib->Count()) Numb = 1;
  lib->DrawRZnVCL(c, uint16_t(Numb), P.x, P.y);
}

void DrawVectorSign(gdi::Canvas& c, int32_t Numb, int32_t MapScale) {
  TZCV* lib = SfDrawForm ? SfDrawForm->VectorSigns : nullptr;
  if (lib == nullptr || lib->Count() < 1 || ScrPts.empty()) return;
  if (Numb < 1 || Numb > lib->Count()) Numb = 1;
  // A single point gives an upright 90. Two points give the direction from the first to the
  // second, turned from an azimuth into 450 - a and brought to at most 360: a = 30 gives 420, then
  // 60.
  double angle = 90;
  if (ScrPts.size() == 2) {
    double a;
    CalcAzimuth(ScrPts[0].x, ScrPts[0].y, ScrPts[1].x, ScrPts[1].y, a);
    angle = 360 - a + 90;
    if (angle > 360) angle -= 360;
  }
  double mm = lib->GetSizeVZnMM(Numb);
  if (!(mm > 0) || mm > 10) mm = 1;
  // Millimetres on the map sheet become metres on the ground: 2 mm at 1:100000 is 200 m. For
  // geodetic coordinates the metres become degrees at about 30 m to the arc second, so 200 m is
  // roughly 0.00185 degrees.
  double d = MapScale * mm / 1000;
  if (!MetricCoords) d = d / 30 / 60 / 60;
  double p = GroundToScreenLength(d);
  int32_t w = 0, h = 0;
  lib->GetSizeVZn(uint16_t(Numb), w, h);
  // A sign without an extent height has no size to scale from: it is drawn
  // at its own size.
  double K = 1;
  if (h > 0) {
    // A MapScale of 0, which UsableMapScale gives for an unusable header scale, makes p zero and
    // ends here with K = 1. Otherwise a sign 40 high that should cover 20 pixels gets K = 0.5.
    if (!(p > 0) || p > kMaxSignPixels) p = h;
    K = p / h;
  }
  // The setting is a divisor, so 2 halves the sign; the test keeps a value at or near 0 from
  // blowing the scale up.
  if (PointSignReduction > 0.0001) K /= PointSignReduction;
  lib->DrawVZn(c.Handle(), uint16_t(Numb), ScrPts[0].x, ScrPts[0].y, float(K), float(K),
               int32_t(std::nearbyint(angle)), true, false);
}

void DrawPointMarks(gdi::Canvas& c) {
  if (ScrPts.size() >= 2) {
    SetPen(c, gdi::clYellow, 1);
    c.Polyline(ScrPts.data(), int(ScrPts.size()));
  }
  // The first point is red, so the direction of a two-point object can be read from its marks.
  for (size_t i = 0; i < ScrPts.size(); ++i)
    DrawVertexMark(c, ScrPts[i].x, ScrPts[i].y, 2, i == 0 ? gdi::clRed : gdi::clYellow);
}

void DrawPointObject(gdi::Canvas& c, bool HasStyle, const TStrokeGraph& S, int32_t MapScale, bool Marks,
                     bool AsPoint) {
  if (ScrPts.empty()) return;
  if (!AsPoint) {
    // An unstyled point is a small cross. A GDI line leaves out its end pixel, so ending at +3 and
    // -3 makes both strokes five pixels long and centred on the point. It gets no marks, even when
    // Marks is set.
    if (!HasStyle) {
      SetPen(c, OutsideClassColor, OutsideClassWidth);
      const int x = ScrPts[0].x, y = ScrPts[0].y;
      c.MoveTo(x - 2, y - 2);
      c.LineTo(x + 3, y + 3);
      c.MoveTo(x - 2, y + 2);
      c.LineTo(x + 3, y - 3);
      return;
    }
    // Key chooses the library: nonzero takes a vector sign, which can turn and scale, zero a
    // raster sign placed at the first point.
    if (S.DiscrGraph.Key != 0)
      DrawVectorSign(c, S.DiscrGraph.Numb, MapScale);
    else
      DrawRasterSign(c, S.DiscrGraph.Numb, ScrPts[0]);
    if (!Marks) return;
  }
  DrawPointMarks(c);
}

void DrawLineObject(gdi::Canvas& c, bool HasStyle, const TStrokeGraph& S, bool Selected, bool Marks) {
  // The caller has already put the selection colour and width into S, so this branch works without
  // a style and also overrides a library line style.
  if (Selected) {
    SetPen(c, S.LineGraph.Color, S.LineGraph.Width);
  } else if (!LineStyleOn) {
    SetPen(c, gdi::clBlack, 1);
  } else if (HasStyle) {
    if (S.LineGraph.Key == 1) {
      TZCL* lib = SfDrawForm ? SfDrawForm->LineStyles : nullptr;
      if (lib != nullptr && lib->Count() > 0) {
        int32_t numb = S.LineGraph.Numb;
        if (numb < 1 || numb > lib->Count()) numb = 1;
        size_t at = 0;
        // The library draws one part per call, so the offset has to move past each part's points.
        for (int32_t cnt : ScrCounts) {
          lib->DrawLine(c.Handle(), uint16_t(numb), ScrPts.data() + at, cnt, false);
          at += size_t(cnt);
        }
      }
      if (Marks) DrawLineVertexMarks(c, ScrPts.data(), ScrCounts.data(), int32_t(ScrCounts.size()));
      return;
    }
    int32_t width = S.LineGraph.Width;
    if (width > 6) width = 1;
    // The border is a black line two pixels wider drawn first; the coloured line then covers its
    // middle. Width 3 lies on a black 5, leaving one pixel of black on each side. The order must
    // stay, or the black would hide the colour.
    if (S.LineGraph.Border != 0) {
      SetPen(c, gdi::clBlack, width + 2);
      DrawPolyPolyline(c, ScrPts, ScrCounts);
    } else if (PenStyleOf(S.LineGraph.Style) != gdi::PenStyle::Solid) {
      // GDI draws dashes and dots with a plain pen at width 1 only; a wider pen would come out
      // solid.
      width = 1;
    }
    SetPen(c, S.LineGraph.Color, width, PenStyleOf(S.LineGraph.Style));
    c.brush.style = gdi::BrushStyle::Clear;
  } else {
    SetPen(c, OutsideClassColor, OutsideClassWidth);
  }
  DrawPolyPolyline(c, ScrPts, ScrCounts);
  if (Marks) DrawLineVertexMarks(c, ScrPts.data(), ScrCounts.data(), int32_t(ScrCounts.size()));
}

void PolyPolygon(gdi::Canvas& c, const std::vector<gdi::Point>& P, const std::vector<int32_t>& Cnt) {
  if (!P.empty()) c.PolyPolygon(P.data(), Cnt.data(), int(Cnt.size()));
}

void DrawAreaObject(gdi::Canvas& c, int32_t N, int32_t Rec, bool HasStyle, const TStrokeGraph& S, bool Selected,
                    bool HasSelHoles, bool Marks) {
  // Alternate filling leaves points covered by an even number of contours empty, which turns the
  // inner contours into holes when all parts go out in one call.
  c.fillMode = gdi::FillMode::Alternate;
  if (Selected) {
    SetPen(c, SelObjectColor, SelLineWidth);
    c.brush = gdi::Brush{SelObjectColor, gdi::BrushStyle::DiagCross, nullptr};
    c.bkMode = gdi::BkMode::Transparent;
    PolyPolygon(c, ScrPts, ScrCounts);
  } else if (!FillOn) {
    SetPen(c, gdi::clBlack, 1);
    c.brush.style = gdi::BrushStyle::Clear;
    PolyPolygon(c, ScrPts, ScrCounts);
  } else if (HasStyle) {
    if (S.PolygonGraph.Key == 1) {
      TZCP* lib = SfDrawForm ? SfDrawForm->AreaFills : nullptr;
      if (lib != nullptr && lib->Count() > 0) {
        int32_t numb = S.PolygonGraph.Numb;
        if (numb < 1 || numb > lib->Count()) numb = 1;
        lib->DrawPoly(c.Handle(), uint16_t(numb), ScrPts.data(), ScrCounts.data(), int32_t(ScrCounts.size()),
                      false);
        c.brush.style = gdi::BrushStyle::Clear;
      }
    } else {
      SetPen(c, S.PolygonGraph.ColorPen, S.PolygonGraph.WidthPen, PenStyleOf(S.PolygonGraph.StylePen));
      c.brush = gdi::Brush{S.PolygonGraph.ColorBrush, BrushStyleOf(S.PolygonGraph.StyleBrush), nullptr};
      c.bkMode = gdi::BkMode::Transparent;
      PolyPolygon(c, ScrPts, ScrCounts);
    }
  } else {
    SetPen(c, OutsideClassColor, OutsideClassWidth);
    c.brush.style = gdi::BrushStyle::Clear;
    PolyPolygon(c, ScrPts, ScrCounts);
  }
  if (HasSelHoles) {
    SetPen(c, SelHoleColor, SelLineWidth);
    c.brush = gdi::Brush{SelHoleColor, gdi::BrushStyle::DiagCross, nullptr};
    c.bkMode = gdi::BkMode::Transparent;
    // Selected holes are hatched over the finished area from the whole contours, because the
    // selection names holes by part number and clipping may drop or reorder parts. Part 1 is the
    // outer contour, so holes start at 2; the part is packed into the map number of the key, hole
    // 2 of map 3 being 20003.
    size_t at = 0;
    for (size_t k = 0; k < WholeCounts.size(); ++k) {
      const int32_t part = int32_t(k) + 1;
      if (part >= 2 && InIndex(SelHolesIndex, N + 10000 * part, Rec))
        c.Polygon(WholePts.data() + at, WholeCounts[k]);
      // Parts that are not selected must be stepped over too, or later holes would be drawn from
      // the wrong points.
      at += size_t(WholeCounts[k]);
    }
  }
  if (Marks) DrawLineVertexMarks(c, ScrPts.data(), ScrCounts.data(), int32_t(ScrCounts.size()));
}

}  // namespace

TSfDrawForm::TSfDrawForm() { FormCreate(); }

TSfDrawForm::~TSfDrawForm() { FormDestroy(); }

void TSfDrawForm::FormCreate() {
  DefaultLabelHeight = 12;
  LabelTextAlign = gdi::TA_BOTTOM;
  FontCache = CreateSI();
  RasterSigns = new TZCR;
  VectorSigns = new TZCV;
  LineStyles = new TZCL;
  AreaFills = new TZCP;
  // The four library files share the program's directory and name and differ by extension, so
  // ExeDir and ExeName must be set before the form is created. A file that does not open is
  // reported and the others are still tried.
  const std::string base = ExeDir + ExeName;
  auto report = [&](bool ok, const char* ext) {
    if (!ok)
      ui::MessageBox(std::string(kLibraryMissingText) + base + ext, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
  };
  report(RasterSigns->OpenRFile(base + ".pgm"), ".pgm");
  report(VectorSigns->OpenVFile(base + ".vgm"), ".vgm");
  report(LineStyles->OpenLFile(base + ".lin"), ".lin");
  report(AreaFills->OpenPFile(base + ".plg"), ".plg");
}

void TSfDrawForm::FormDestroy() {
  if (FontCache != nullptr) FreeSI(FontCache);
  FontCache = nullptr;
  delete RasterSigns;
  delete VectorSigns;
  delete LineStyles;
  delete AreaFills;
  // The drawing helpers test these pointers, so they must not be left pointing at deleted
  // libraries.
  RasterSigns = nullptr;
  VectorSigns = nullptr;
  LineStyles = nullptr;
  AreaFills = nullptr;
}

// Layers outside 1..9 have no check box and count as visible; element 0 of the array is never read
// here.
bool IsLayerVisible(int32_t Layer) { return Layer < 1 || Layer > 9 || LayerVisible[Layer]; }

int32_t UsableMapScale(int32_t Scale) { return Scale >= 500 && Scale <= 16000000 ? Scale : 0; }

// Both ends of the length go through the view transform and are subtracted, so its offset cancels
// and its scale is left. The length is laid along the second plane coordinate. D has to be in the
// units that transform takes.
double GroundToScreenLength(double D) {
  double x0, y0, x1, y1;
  TransPointAf(Project.KoefGaussScr, 0, 0, x0, y0);
  TransPointAf(Project.KoefGaussScr, 0, D, x1, y1);
  return std::hypot(x1 - x0, y1 - y0);
}

// Changes the canvas pen and brush style without restoring them, so whatever is drawn next must
// set its own.
void DrawVertexMark(gdi::Canvas& Canvas, int32_t X, int32_t Y, int32_t A, gdi::Color Color) {
  SetPen(Canvas, Color, 1);
  Canvas.brush.style = gdi::BrushStyle::Clear;
  Canvas.Rectangle(X - A, Y - A, X + A, Y + A);
}

void DrawLineVertexMarks(gdi::Canvas& Canvas, const gdi::Point* P, const int32_t* Counts, int32_t Parts) {
  int32_t at = 0;
  for (int32_t k = 0; k < Parts; ++k) {
    const int32_t n = Counts[k];
    for (int32_t i = 0; i < n; ++i) {
      const gdi::Point& q = P[at + i];
      // The first and last point of every part get three nested squares with a red one, inner
      // points two smaller ones, so the ends of adjoining parts stand out. A part of one point
      // counts as an end.
      if (i == 0 || i == n - 1) {
        DrawVertexMark(Canvas, q.x, q.y, 3, gdi::clBlack);
        DrawVertexMark(Canvas, q.x, q.y, 2, gdi::clRed);
        DrawVertexMark(Canvas, q.x, q.y, 1, gdi::clYellow);
      } else {
        DrawVertexMark(Canvas, q.x, q.y, 2, gdi::clBlack);
        DrawVertexMark(Canvas, q.x, q.y, 1, gdi::clYellow);
      }
    }
    at += n;
  }
}

namespace {

// The style of the current object of SF.
bool StyleOfCurrent(ISFFile* sf, TZClassification* Classification, TStrokeGraph& Style) {
  // The caller must have made the record current with GetNumbObject. Style is emptied here because
  // DrawMap reuses one variable for all objects, and the previous object's style would otherwise
  // stay in it.
  if (Classification == nullptr || GraphStyles == nullptr) {
    Style = TStrokeGraph{};
    return false;
  }
  return GraphStyles->FindObjectStyle(*Classification, sf->GetCharCode(), sf->GetLoc(), Style);
}

// Whether the extent of the current object of SF, through Koef and the
// shift, meets Window widened by the culling margin.
// A geodetic point (degrees) in plane metres of the Gauss-Kruger zone Zone
// on the Krasovsky ellipsoid, with the zone in the easting's millions.
void GeodeticToPlane(int Zone, double& B, double& L) {
  constexpr double kRad = M_PI / 180;
  double x = 0, y = 0;
  TransBL_XY_TMZone(Zone, ParEllKrasovsky, true, B * kRad, L * kRad, x, y);
  B = x;
  // The added 500 km keeps points west of the zone's central meridian positive: zone 7 with y =
  // -20000 gives 7480000.
  L = y + 500000.0 + Zone * 1000000.0;
}

// Inside: the box lies within the clip frame, so clipping would change
// nothing. ToPlane: geodetic extents are first taken to plane metres.
bool InWindow(ISFFile* sf, const KoefAfType& Koef, const TRect& Window, int32_t ShiftX, int32_t ShiftY,
              bool* Inside = nullptr, bool ToPlane = false) {
  TRectDouble g{};
  sf->GetGabarit(g);
  if (ToPlane && !MetricCoords) {
    // Both corners use the zone of the first one's longitude. Converting each in its own zone
    // would put the corners of a box across a zone boundary in different millions and tear it
    // apart.
    const int zone = CalcNZoneByL(g.Top);
    GeodeticToPlane(zone, g.Left, g.Top);
    GeodeticToPlane(zone, g.Right, g.Bottom);
  }
  double x1, y1, x2, y2;
  TransPointAf(Koef, g.Left, g.Top, x1, y1);
  TransPointAf(Koef, g.Right, g.Bottom, x2, y2);
  // The transform may reverse an axis, so the corners are put in order again before they are
  // compared.
  const double l = std::min(x1, x2) + ShiftX, r = std::max(x1, x2) + ShiftX;
  const double t = std::min(y1, y2) + ShiftY, b = std::max(y1, y2) + ShiftY;
  // One pixel stricter than the clip frame, so rounding to whole pixels cannot carry a point
  // across it: in a window 800 wide, x must lie within -4..804.
  if (Inside != nullptr)
    *Inside = l >= -kClipMargin + 1 && t >= -kClipMargin + 1 && r <= Window.Right + kClipMargin - 1 &&
              b <= Window.Bottom + kClipMargin - 1;
  return r >= Window.Left - kCullMargin && l <= Window.Right + kCullMargin && b >= Window.Top - kCullMargin &&
         t <= Window.Bottom + kCullMargin;
}

// DrawMapObject for the current object of map N.
void DrawCurrentObject(int32_t N, int32_t Rec, const KoefAfType& Koef, int32_t MapScale, TStrokeGraph& Style,
                       bool ToPlane, bool ShowSel, bool ForceMarks, const TRect& Window, int32_t ShiftY,
                       int32_t ShiftX, gdi::Canvas& Canvas);

}  // namespace

bool GetObjectStyle(int32_t N, int32_t Rec, TZClassification* Classification, TStrokeGraph& Style) {
  // Emptied first so that the early returns also leave no old style. On success Rec stays the
  // current object of the map's file, which matters to callers that were reading another one.
  Style = TStrokeGraph{};
  if (N < 1 || N > Project.Count) return false;
  ISFFile* sf = Project.ElProject[N].SFFile;
  if (sf == nullptr || !sf->GetNumbObject(Rec)) return false;
  return StyleOfCurrent(sf, Classification, Style);
}

// Style is taken by value because drawing a selected line writes the selection colour and width
// into it.
void DrawMapObject(int32_t N, int32_t Rec, const KoefAfType& Koef, int32_t MapScale, TStrokeGraph Style,
                   bool ToPlane, bool ShowSel, bool ForceMarks, const TRect& Window, int32_t ShiftY,
                   int32_t ShiftX, gdi::Canvas& Canvas) {
  if (N < 1 || N > Project.Count) return;
  TElProject& el = Project.ElProject[N];
  if (!el.SFFileVisible || el.SFFile == nullptr || !el.SFFile->GetNumbObject(Rec)) return;
  DrawCurrentObject(N, Rec, Koef, MapScale, Style, ToPlane, ShowSel, ForceMarks, Window, ShiftY, ShiftX, Canvas);
}

namespace {

// Expects Rec to be the current object of map N already. Cheap rejections come first, by layer,
// generalisation and extent, and the geometry is read only after them.
void DrawCurrentObject(int32_t N, int32_t Rec, const KoefAfType& Koef, int32_t MapScale, TStrokeGraph& Style,
                       bool ToPlane, bool ShowSel, bool ForceMarks, const TRect& Window, int32_t ShiftY,
                       int32_t ShiftX, gdi::Canvas& Canvas) {
  ISFFile* sf = Project.ElProject[N].SFFile;
  const char* code = sf->GetCharCode();
  int64_t codeNum = 0;
  if (code != nullptr) {
    const char* b = code;
    while (*b == ' ') ++b;
    const char* e = b + std::char_traits<char>::length(b);
    while (e > b && e[-1] == ' ') --e;
    // The layer is the code without its last seven digits: 31410000 is in layer 3. A code that is
    // empty, not wholly numeric or too large for the integer is not filtered by layer.
    auto r = std::from_chars(b, e, codeNum);
    if (b != e && r.ec == std::errc() && r.ptr == e && !IsLayerVisible(int32_t(codeNum / 10000000))) return;
  }
  int32_t loc = sf->GetLoc();
  ConvertLocToBase(loc);
  const bool hasStyle = !Style.CodeLoc.Empty();
  // Vid is the smallest ZoomFactor at which the object appears, 0 meaning no limit: with 2.5 it is
  // hidden at 2 and drawn at 3. An object without a style has no limit.
  const double v = hasStyle && GeneralizationOn ? Style.Vid : 0;
  if (!(v == 0 || v <= ZoomFactor)) return;

  bool inside = false;
  // DrawMap has made this test already, but DrawMapObject comes here without it, and the inside
  // flag is needed for clipping in either case.
  if (!InWindow(sf, Koef, Window, ShiftX, ShiftY, &inside, ToPlane)) return;

  const bool selected = ShowSel && InIndex(SelObjectsIndex, N, Rec);
  const bool hasSelHoles = ShowSel && InIndex(SelHoleObjectsIndex, N, Rec);
  if (!GetObjMetric2D3D(sf, *WorkMetric2, *WorkMetric3D)) return;
  if (ToPlane && !MetricCoords && !WorkMetric2->Trans_BL_XY(-1)) return;
  // The shift goes into the constant terms of a copy of the transform, so the points land where
  // InWindow placed the shifted box.
  KoefAfType k = Koef;
  k.c += ShiftX;
  k.f += ShiftY;
  if (!WorkMetric2->TransAfForw(k)) return;

  switch (loc) {
    case 1:
      if (DiscrStyle == 2) return;
      ToScreen(*WorkMetric2, ScrPts, ScrCounts);
      // A point object whose style is a line style is drawn as a line, which takes exactly two
      // points; with another number it is not drawn.
      if (!hasStyle || Style.Loc != 2) {
        DrawPointObject(Canvas, hasStyle, Style, MapScale, ForceMarks || selected || VertexMarking,
                        DiscrStyle == 1);
        return;
      }
      if (WorkMetric2->CountPoints() != 2) return;
      [[fallthrough]];
    case 2:
      if (selected) {
        // Changes the caller's Style, which DrawLineObject reads for a selected line. DrawMap
        // looks the style up afresh for every object, so this does not reach the next one.
        Style.LineGraph.Width = SelLineWidth;
        Style.LineGraph.Color = SelObjectColor;
      }
      if (!ClipToRect(Window, false, inside)) return;
      DrawLineObject(Canvas, hasStyle, Style, selected, VertexMarking);
      return;
    case 3:
      // Must come before clipping: DrawAreaObject finds selected holes by their place in the whole
      // contour.
      ToScreen(*WorkMetric2, WholePts, WholeCounts);
      if (!ClipToRect(Window, true, inside)) return;
      DrawAreaObject(Canvas, N, Rec, hasStyle, Style, selected, hasSelHoles, ForceMarks || VertexMarking);
      return;
    case 4:
      DrawCaptionObject(N, hasStyle, Style, MapScale, Koef, ShiftX, ShiftY, ForceMarks, selected, Canvas);
      return;
    default:
      return;
  }
}

}  // namespace

bool DrawMap(int32_t N, gdi::Bitmap& Bitmap, TZClassification* Classification) {
  // A map that is missing, hidden or without lists counts as finished, since false is kept for an
  // aborted pass.
  if (N < 1 || N > Project.Count) return true;
  TElProject& el = Project.ElProject[N];
  if (!el.SFFileVisible || el.RankOut == nullptr) return true;
  const int32_t Wb = Bitmap.Width(), Hb = Bitmap.Height();
  const TGabarit& gl = el.BaseSF.GabaritList;
  // All four corners are transformed because a turned map can have its screen extremes at any of
  // them.
  const double cx[4] = {gl.Xmin, gl.Xmax, gl.Xmax, gl.Xmin}, cy[4] = {gl.Ymin, gl.Ymin, gl.Ymax, gl.Ymax};
  double l = 1e300, r = -1e300, t = 1e300, b = -1e300;
  for (int k = 0; k < 4; ++k) {
    double x, y;
    TransPointAf(el.KoefLocScr, cx[k], cy[k], x, y);
    l = std::min(l, x);
    r = std::max(r, x);
    t = std::min(t, y);
    b = std::max(b, y);
  }
  // The whole map is skipped when its box is more than one window size away: for a bitmap 1000
  // wide, when it starts beyond 2000 or ends before -1000.
  if (l > 2.0 * Wb || r < -double(Wb) || t > 2.0 * Hb || b < -double(Hb)) return true;
  const int32_t scale = UsableMapScale(el.BaseSF.Scale);
  // Lists 5 to 9 keep their places; the first four follow RankOrder, and a value outside 1..4
  // leaves that place unchanged. Later lists cover earlier ones, so {0, 2, 1, 3, 4} puts list 1
  // over list 2.
  int32_t order[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  for (int k = 1; k <= 4; ++k)
    if (RankOrder[k] >= 1 && RankOrder[k] <= 4) order[k] = RankOrder[k];
  gdi::Canvas& canvas = Bitmap.canvas();
  const TRect window{0, 0, Wb, Hb};
  TStrokeGraph style;
  for (int li = 1; li <= 9; ++li) {
    const TIntCont& list = el.RankOut->SpisCont[order[li]];
    const int32_t n = list.Count();
    for (int32_t i = 1; i <= n; ++i) {
      ProcessPassMessages();
      // The flag is left set here; DrawAllMaps clears it.
      if (AbortRequested) return false;
      // Messages may have closed the map or changed the lists beneath.
      if (N > Project.Count || !el.SFFileVisible || i > list.Count()) return true;
      // The record is read once; an object outside the window is left
      // before its style is looked up.
      const int32_t rec = list.GetValue(i);
      ISFFile* sf = el.SFFile;
      if (sf == nullptr || !sf->GetNumbObject(rec)) continue;
      if (!InWindow(sf, el.KoefLocScr, window, BufOffsetX, BufOffsetY)) continue;
      StyleOfCurrent(sf, Classification, style);
      // This call takes the vertical offset before the horizontal one, the reverse of InWindow.
      // ToPlane is false because KoefLocScr works on the map's own coordinates.
      DrawCurrentObject(N, rec, el.KoefLocScr, scale, style, false, ShowSelection, false, window, BufOffsetY,
                        BufOffsetX, canvas);
    }
  }
  return true;
}

void DrawAllMaps(TZClassification* Classification) {
  if (Project.Count < 1 || BackBuffer == nullptr) return;
  // Going down to 1 leaves map 1 on top. Messages can close maps meanwhile, so the index is
  // compared with the count again before use.
  for (int32_t i = Project.Count; i >= 1; --i) {
    ProcessPassMessages();
    if (AbortRequested) {
      // Cleared so that the next pass does not stop at its first check.
      AbortRequested = false;
      break;
    }
    if (i > Project.Count) continue;
    // An aborted map (false) is caught by the check below.
    const bool drawn = !Project.ElProject[i].SFFileVisible || DrawMap(i, *BackBuffer, Classification);
    if (!drawn || AbortRequested) {
      AbortRequested = false;
      break;
    }
  }
  // Reached after an abort as well, so the part already drawn is shown and the busy state ends.
  CopyBackBuffer();
  LastCopyTime = MainClock;
  ClearDrawBusy();
  PushViewHistory();
}
