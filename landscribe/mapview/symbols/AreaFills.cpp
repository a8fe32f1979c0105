/*
 * Reads, writes and draws area fills, each made up of a border, an inside and a background.
 * OpenPFile loads a symbol library into PObj, and DrawPoly then draws a set of contours with the
 * fill chosen by number. Prepare keeps the brushes, pen and tile size of the fill used last, so
 * DrawPattern and DrawPoly depend on it having run for the current fill. Painting goes from the
 * background through the inside to the border, so that later parts lie on top. Kind 1 stands for
 * plain brush or pen work, while kind 2 stands for a bitmap pattern inside or a line style on the
 * border.
 */
#include "landscribe/mapview/symbols/AreaFills.h"

#include <algorithm>
#include <climits>

#include "landscribe/mapview/symbols/RasterSigns.h"
#include "landscribe/mapview/symbols/Strokes.h"
#include "platform/gdi/canvas.h"
#include "platform/ui/application.h"

namespace {

constexpr int32_t kPatternHeadSize = 40;
constexpr int32_t kPatternSizeOffset = 16;  // the bitmap's byte count in the pattern head

struct TScreenBuf {
  int32_t w = 0, h = 0;
};

// Worked out on the first call and kept from then on. Width and height are maximised separately,
// so monitors of 1920 x 1080 and 1200 x 1920 give 3840 x 3840 after doubling.
const TScreenBuf& ScreenBuf() {
  static const TScreenBuf buf = [] {
    TScreenBuf b;
    for (const gdi::Rect& m : ui::Monitors()) {
      b.w = std::max(b.w, m.Width());
      b.h = std::max(b.h, m.Height());
    }
    b.w *= 2;
    b.h *= 2;
    return b;
  }();
  return buf;
}

// The part of the plane where patterns are tiled and borders count as
// visible: the screen buffer, but never less than the target itself (a
// bitmap copy larger than the screens would otherwise lose them).
gdi::Rect VisibleLimit(const gdi::Canvas& c) {
  return {0, 0, std::max(ScreenBufWidth(), c.Width()), std::max(ScreenBufHeight(), c.Height())};
}

// The colour is cut to its low 24 bits. A code without a case, 1 among them, gives a clear brush
// that paints nothing.
gdi::Brush InsideBrush(const TFillInsideBlock& in) {
  const gdi::Color col = gdi::Color(in.BrushColor) & 0xFFFFFF;
  switch (in.BrushCode) {
    case 0: return {col, gdi::BrushStyle::Solid};
    case 2: return {col, gdi::BrushStyle::Horizontal};
    case 3: return {col, gdi::BrushStyle::Vertical};
    case 4: return {col, gdi::BrushStyle::BDiagonal};
    case 5: return {col, gdi::BrushStyle::FDiagonal};
    case 6: return {col, gdi::BrushStyle::Cross};
    case 7: return {col, gdi::BrushStyle::DiagCross};
    default: return {col, gdi::BrushStyle::Clear};
  }
}

const gdi::Brush kHollowBrush{gdi::clWhite, gdi::BrushStyle::Clear};

// Draws no outline but still carries the mix mode, which on this canvas belongs to the pen and
// would be lost with a plain default one.
gdi::Pen NullPen(gdi::PenMode mix) {
  gdi::Pen p;
  p.style = gdi::PenStyle::Clear;
  p.mode = mix;
  return p;
}

}  // namespace

int32_t ScreenBufWidth() { return ScreenBuf().w; }
int32_t ScreenBufHeight() { return ScreenBuf().h; }

// The order of reading must match WriteAreaFill: three fixed records, then a line style only for
// border kind 2, then a pattern head and bitmap only for inside kind 2. Bad pattern data ends in
// EStreamError.
void ReadAreaFill(const std::string& data, TAreaFill& out) {
  TStreamReader r(data);
  r.Read(&out.Border, sizeof out.Border);
  r.Read(&out.Inside, sizeof out.Inside);
  r.Read(&out.Back, sizeof out.Back);
  if (out.Border.Kind == 2) ReadLineStyle(r, out.Style);
  if (out.Inside.Kind == 2) {
    char head[kPatternHeadSize];
    r.Read(head, sizeof head);
    int32_t B;
    std::memcpy(&B, head + kPatternSizeOffset, 4);
    // The count comes from the data, so it is checked against what is left in the stream before
    // the bitmap is read from there.
    if (B <= 0 || size_t(B) > r.Remaining()) throw EStreamError("Area fill: bad pattern size");
    if (!out.Pattern.LoadFromMemory(r.Here(), size_t(B)) || out.Pattern.Empty())
      throw EStreamError("Bitmap: invalid image");
    r.Skip(size_t(B));
    // Mask and colour bitmaps are derived once on loading, so drawing only has to copy them.
    MakeMaskAndColour(out.Pattern, gdi::Color(out.Inside.TranspColor) & 0xFFFFFF, out.Mask, out.Colour);
  }
}

void WriteAreaFill(std::string& out, const TAreaFill& f) {
  AppendBytes(out, &f.Border, sizeof f.Border);
  AppendBytes(out, &f.Inside, sizeof f.Inside);
  AppendBytes(out, &f.Back, sizeof f.Back);
  if (f.Border.Kind == 2) WriteLineStyle(out, f.Style);
  if (f.Inside.Kind == 2) {
    const std::string bmp = f.Pattern.SaveToMemory();
    // Only the byte count is filled in; the other 36 bytes of the head are written as zeros, and
    // ReadAreaFill does not use them.
    char head[kPatternHeadSize] = {};
    const int32_t B = int32_t(bmp.size());
    std::memcpy(head + kPatternSizeOffset, &B, 4);
    AppendBytes(out, head, sizeof head);
    out += bmp;
  }
}

TZCP::TZCP() = default;
TZCP::~TZCP() { DropPoly(); }

bool TZCP::OpenPFile(const std::string& FileName) {
  testfile = false;
  PObj.clear();
  // No fill is prepared any more. Without this reset a number used before would pass as current
  // and be drawn with the brushes of the former library.
  NP = -1;
  if (!FileP) FileP = std::make_unique<TStreams>();
  testfile = OpenSymbolLibrary(*FileP, FileName, 'P', [this] { ReadFills(); });
  // ReadFills may have added some fills before the opening failed; they are dropped.
  if (!testfile) PObj.clear();
  return testfile;
}

// Keeps the order of the library: stream i becomes PObj[i], which DrawPoly reaches as number i +
// 1.
void TZCP::ReadFills() {
  for (int32_t i = 0; i < FileP->Count(); ++i) {
    auto f = std::make_unique<TAreaFill>();
    ReadAreaFill(*FileP->GetStream(i), *f);
    PObj.push_back(std::move(f));
  }
}

// Releases the bitmaps and styles but keeps the entries, so the size of PObj does not change.
void TZCP::DropPoly() {
  NP = -1;
  for (auto& f : PObj) {
    f->Pattern = gdi::Bitmap();
    f->Mask = gdi::Bitmap();
    f->Colour = gdi::Bitmap();
    f->Style = TLineStyle();
  }
}

void TZCP::Prepare(int32_t idx) {
  const TAreaFill& f = *PObj[size_t(idx)];
  Brush = InsideBrush(f.Inside);
  // Sizes stay 0 for fills without a pattern, and DrawPattern draws no tiles then.
  W = f.Inside.Kind == 2 ? f.Pattern.Width() : 0;
  H = f.Inside.Kind == 2 ? f.Pattern.Height() : 0;
  TranspCol = gdi::Color(f.Inside.TranspColor) & 0xFFFFFF;
  Pen = gdi::Pen{gdi::Color(f.Border.Color) & 0xFFFFFF, f.Border.Width,
                 f.Border.Dotted == 1 ? gdi::PenStyle::Dot : gdi::PenStyle::Solid};
  hFonBrush = gdi::Brush{gdi::Color(f.Back.Color) & 0xFFFFFF, gdi::BrushStyle::Solid};
  NP = idx;
}

// Points holds the contours one after another and cPoints their lengths. Numbers count from 1, and
// 0 is taken as 1, so Nom 0 and Nom 1 both draw PObj[0] and Nom 5 draws PObj[4].
void TZCP::DrawPoly(void* dc, uint16_t Nom, const gdi::Point* Points, const int32_t* cPoints, int32_t cCont,
                    bool inv) {
  gdi::Canvas* c = gdi::Canvas::FromHandle(dc);
  const int32_t idx = Nom == 0 ? 0 : int32_t(Nom) - 1;
  if (!testfile || !c || idx >= int32_t(PObj.size()) || !Points || !cPoints || cCont <= 0) return;
  // Summed in 64 bits so that many large contours cannot overflow before the limit is checked. A
  // negative length rejects the whole call, as it would move the point pointer backwards.
  int64_t total = 0;
  for (int32_t i = 0; i < cCont; ++i) {
    if (cPoints[i] < 0) return;
    total += cPoints[i];
  }
  if (total <= 0 || total > INT32_MAX) return;
  if (idx != NP) Prepare(idx);
  const TAreaFill& f = *PObj[size_t(idx)];

  const gdi::Pen oldPen = c->pen;
  const gdi::Brush oldBrush = c->brush;
  // Each pen assigned below brings its own mode, so this one is set again after every change of
  // pen.
  const gdi::PenMode mix = inv ? gdi::PenMode::Not : oldPen.mode;
  c->pen.mode = mix;

  // For inside kind 1 the background is left to the opaque mode further down, which fills the gaps
  // of a hatch in the same call that draws it.
  if (f.Back.On != 0 && f.Inside.Kind != 1) {
    c->pen = NullPen(mix);
    c->brush = hFonBrush;
    c->PolyPolygon(Points, cPoints, cCont);
    c->pen = oldPen;
    c->pen.mode = mix;
    c->brush = oldBrush;
  }
  if (f.Inside.Kind == 2) DrawPattern(*c, f, Points, cPoints, cCont, int32_t(total));
  // One call draws a plain inside and a plain border together. If only one of them is plain, a
  // hollow brush or a null pen keeps the other from being drawn.
  if (f.Inside.Kind == 1 || f.Border.Kind == 1) {
    const gdi::Color oldBk = c->bkColor;
    if (f.Back.On != 0) {
      c->bkMode = gdi::BkMode::Opaque;
      c->bkColor = gdi::Color(f.Back.Color) & 0xFFFFFF;
    }
    c->brush = f.Inside.Kind == 1 ? Brush : kHollowBrush;
    if (f.Border.Kind == 1) {
      c->pen = Pen;
      c->pen.mode = mix;
    } else {
      c->pen = NullPen(mix);
    }
    c->PolyPolygon(Points, cPoints, cCont);
    c->brush = oldBrush;
    c->pen = oldPen;
    c->pen.mode = mix;
    c->bkMode = gdi::BkMode::Transparent;
    c->bkColor = oldBk;
  }
  if (f.Border.Kind == 2) DrawStyleBorder(*c, f, Points, cPoints, cCont);
  c->pen = oldPen;
  c->brush = oldBrush;
}

void TZCP::DrawPattern(gdi::Canvas& c, const TAreaFill& f, const gdi::Point* Points, const int32_t* cPoints,
                       int32_t cCont, int32_t total) {
  gdi::Region rgn;
  const gdi::Point* p = Points;
  for (int32_t i = 0; i < cCont; ++i) {
    // Combining by exclusive or leaves holes out: a point inside both an outer contour and a hole
    // is switched on and then off again.
    gdi::Region r = gdi::Region::FromPolygon(p, cPoints[i], gdi::FillMode::Alternate);
    if (i == 0)
      rgn = std::move(r);
    else
      rgn.Combine(rgn, r, gdi::RegionOp::Xor);
    p += cPoints[i];
  }
  int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
  for (int32_t i = 0; i < total; ++i) {
    left = std::min(left, Points[i].x);
    right = std::max(right, Points[i].x);
    top = std::min(top, Points[i].y);
    bottom = std::max(bottom, Points[i].y);
  }
  const gdi::Rect lim = VisibleLimit(c);
  // The box of the area is cut to the visible part, so an area reaching far beyond the screen does
  // not cost tiles nobody sees.
  const int64_t minX = std::max(left, 0), minY = std::max(top, 0);
  const int64_t maxX = std::min(right, lim.right), maxY = std::min(bottom, lim.bottom);
  c.SelectClipRegion(&rgn);
  // In 64 bits, so that adding a large step to a coordinate cannot overflow.
  const int64_t stepX = f.Inside.StepX, stepY = f.Inside.StepY;
  // Steps of 0 or less would never leave the loops: such a pattern draws
  // no tiles.
  if (W != 0 && H != 0 && stepX > 0 && stepY > 0) {
    // The AND with the mask has to come before the OR with the colours, which can only add bits to
    // what the mask left standing.
    gdi::Canvas& mask = const_cast<gdi::Bitmap&>(f.Mask).canvas();
    gdi::Canvas& colour = const_cast<gdi::Bitmap&>(f.Colour).canvas();
    // With a step of 10 and a row shift of -3 the rows are moved by 0, 7, 4, 1 and 8. Starting one
    // tile width before the box is enough, because a shift below one step leaves no gap on the
    // left.
    int64_t shift = 0;
    for (int64_t y = minY - H; y < maxY; y += stepY) {
      for (int64_t x = minX - W; x < maxX; x += stepX) {
        // False only for an empty tile, which W, H != 0 rule out.
        (void)c.BitBlt(int(x + shift), int(y), W, H, mask, 0, 0, gdi::SRCAND);
        (void)c.BitBlt(int(x + shift), int(y), W, H, colour, 0, 0, gdi::SRCPAINT);
      }
      // The shift stays within one step, whatever its sign or size.
      shift = ((shift + f.Inside.RowShift) % stepX + stepX) % stepX;
    }
  }
  c.SelectClipRegion(nullptr);
}

void TZCP::DrawStyleBorder(gdi::Canvas& c, const TAreaFill& f, const gdi::Point* Points, const int32_t* cPoints,
                           int32_t cCont) {
  const gdi::Rect lim = VisibleLimit(c);
  auto outside = [&](const gdi::Point& q) { return q.x < 0 || q.y < 0 || q.x >= lim.right || q.y >= lim.bottom; };
  const gdi::Point* p = Points;
  for (int32_t i = 0; i < cCont; ++i) {
    const int32_t n = cPoints[i];
    const gdi::Point* cont = p;
    // Moved on before the length check, so that the next contour is found even when this one is
    // empty and skipped.
    p += n;
    if (n <= 0) continue;
    ContLPointP.assign(cont, cont + n);
    // The first point is repeated at the end so that the closing side is drawn as well.
    ContLPointP.push_back(cont[0]);
    const auto first = std::find_if(ContLPointP.begin(), ContLPointP.end(), outside);
    bool closed = first == ContLPointP.end();
    if (!closed) {
      // Start and end at the first point off the buffer, so that the ends of
      // dash patterns and sign rows lie where nobody sees them.
      const size_t k = size_t(first - ContLPointP.begin());
      // For the points A B C D A with C the first one outside, this gives C D A A B C. The doubled
      // A is why the turned contour still has to go through CleanRepeats.
      std::vector<gdi::Point> turned(ContLPointP.begin() + std::ptrdiff_t(k), ContLPointP.end());
      turned.insert(turned.end(), ContLPointP.begin(), ContLPointP.begin() + std::ptrdiff_t(k) + 1);
      ContLPointP.swap(turned);
    }
    // Contours that lie wholly inside the limit are passed on as closed; a turned one goes as an
    // open line that ends where it began.
    CleanRepeats(ContLPointP.data(), int(ContLPointP.size()), ContDPoint);
    DrawStyleElements(c, f.Style, nullptr, ContDPoint.data(), int(ContDPoint.size()), closed);
  }
}
