/*
 * Draws one link at a time in a modal window so that its vertices, banks, joints and sea junctions
 * can be looked at. The constructor makes both the controls and the shared ViewLink, so a viewer
 * must exist before a caller can fill the link. ShowLink then paints and waits for a button, while
 * DrawLink turns map points into pixels and layers the markers over the filled outline. The
 * destructor frees the link, so nothing may use ViewLink afterwards.
 */
#include "landscribe/hydro/ViewForm.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "landscribe/hydro/HydroGroups.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"
#include "platform/ui/interaction.h"

TViewForm* ViewForm = nullptr;
TLinkExt* ViewLink = nullptr;

namespace {

// Colours of the drawing (0x00BBGGRR).
constexpr gdi::Color kLinkFill = 0xFFFF00;   // the link
constexpr gdi::Color kEqCoast = 0xFF0000;    // bank correspondences
constexpr gdi::Color kIstUst = 255;          // sources and mouths on a bank
constexpr gdi::Color kJoint = 0x000000;      // joints
constexpr gdi::Color kOnSea = 0xFFFF;        // sea junctions
constexpr gdi::Color kPoint = 0x8000;        // every point
// Margin of the picture in pixels, and the share of the box it fills.
constexpr int kMargin = 5;
// With the margin, a 640 pixel wide box is filled up to 0.95 * 640 + 5 = 613, which leaves room
// for the marker squares at the edges.
constexpr double kFill = 0.95;

// Leaves the canvas pen and brush changed, so whatever is drawn next must set its own colours.
void Square(gdi::Canvas& c, const gdi::Point& p, int Before, int After, gdi::Color Colour) {
  c.pen.color = Colour;
  c.pen.style = gdi::PenStyle::Solid;
  c.brush.color = Colour;
  c.brush.style = gdi::BrushStyle::Solid;
  c.Rectangle(p.x - Before, p.y - Before, p.x + After, p.y + After);
}

}  // namespace

TViewForm::TViewForm() {
  SetCaption("ViewForm");
  SetClientSize(640, 520);
  PaintBox1 = new ui::PaintBox(this);
  PaintBox1->SetBounds(0, 0, 640, 450);
  PaintBox1->OnPaint = [this] { DrawLink(); };
  Button1 = new ui::Button(this, "Следующий");
  Button1->SetBounds(180, 458, 110, 25);
  Button1->ModalResult = ui::mrOk;
  Button2 = new ui::Button(this, "Закончить");
  Button2->SetBounds(350, 458, 110, 25);
  Button2->ModalResult = ui::mrCancel;
  StatusBar1 = new ui::StatusBar(this);
  StatusBar1->SetAlign(ui::Align::Bottom);
  StatusBar1->SetSimplePanel(true);
  OnShow = [this] { PaintBox1->PaintNow(); };
  ViewLink = new TLinkExt;
}

TViewForm::~TViewForm() {
  delete ViewLink;
  ViewLink = nullptr;
  // The global is cleared only when it points to this form; another viewer stored there stays.
  if (ViewForm == this) ViewForm = nullptr;
}

// An early return leaves the status bar text as it was, since the counts are written last.
void TViewForm::DrawLink() {
  const TLinkExt* L = ViewLink;
  if (L == nullptr || L->CountXY() == 0) return;
  TGabarit g;
  if (!L->LinkData.SpisXY.CalcGabarit(g)) return;
  const double dx = g.Xmax - g.Xmin, dy = g.Ymax - g.Ymin;
  // Either extent is a divisor of the scale below, so a link without width or height is not drawn.
  if (!(dx != 0 && dy != 0)) return;
  gdi::Bitmap& screen = PaintBox1->ScreenImage();
  if (screen.Width() != PaintBox1->Width() || screen.Height() != PaintBox1->Height())
    (void)screen.SetSize(std::max(1, PaintBox1->Width()), std::max(1, PaintBox1->Height()));  // short of memory: blank
  // One scale serves both axes and keeps the shape: a link of 1000 by 100 in a 640 by 450 box gets
  // min(0.608, 4.275) = 0.608.
  const double scale = std::min(kFill * PaintBox1->Width() / dx, kFill * PaintBox1->Height() / dy);
  const int32_t n = L->CountXY();
  fScreen.resize(size_t(n));
  for (int32_t i = 1; i <= n; ++i) {
    const TPointDouble p = L->GetXY(i);
    fScreen[size_t(i) - 1] = gdi::Point{int(std::nearbyint((p.X - g.Xmin) * scale)) + kMargin,
                                        int(std::nearbyint((p.Y - g.Ymin) * scale)) + kMargin};
  }
  // Vertex numbers run from 1, the buffer from 0. The clamp only keeps the index inside the
  // buffer; numbers that name no vertex are filtered by valid first.
  auto at = [&](int32_t ind) { return fScreen[size_t(std::clamp(ind, 1, n)) - 1]; };
  auto valid = [&](int32_t ind) { return ind >= 1 && ind <= n; };

  gdi::Canvas& c = PaintBox1->Canvas();
  c.pen = gdi::Pen{};
  c.brush.color = gdi::clWhite;
  c.brush.style = gdi::BrushStyle::Solid;
  c.FillRect(gdi::Rect{0, 0, screen.Width(), screen.Height()});
  c.brush.color = kLinkFill;
  c.Polygon(fScreen.data(), n);
  c.pen.color = kEqCoast;
  for (int32_t i = 1; i <= L->CountEqCoast(); ++i) {
    const T3Int e = L->GetEqCoast(i);
    if (!valid(e.Int1) || !valid(e.Int3)) continue;
    c.MoveTo(at(e.Int1).x, at(e.Int1).y);
    c.LineTo(at(e.Int3).x, at(e.Int3).y);
  }
  for (int32_t i = 1; i <= L->CountIstUst(); ++i)
    if (valid(L->GetIstUst(i))) Square(c, at(L->GetIstUst(i)), 3, 4, kIstUst);
  for (int32_t i = 1; i <= L->CountLinks(); ++i)
    if (valid(L->GetPointSelf(i))) Square(c, at(L->GetPointSelf(i)), 2, 3, kJoint);
  for (int32_t i = 1; i <= L->CountOnSea(); ++i)
    if (valid(L->GetOnSea(i))) Square(c, at(L->GetOnSea(i)), 2, 3, kOnSea);
  // Drawn last and smallest, so the larger coloured squares beneath still show as a rim around the
  // point.
  for (int32_t i = 1; i <= n; ++i) Square(c, at(i), 1, 2, kPoint);
  PaintBox1->Invalidate();

  StatusBar1->SetSimpleText("Nzap = " + std::to_string(L->LinkData.NumbZap) + "   Примыканий к морям = " +
                            std::to_string(L->CountOnSea()) + "   Выходов на рамку = " +
                            std::to_string(L->CountOnFrame()) + "   Исток-устье = " +
                            std::to_string(L->CountIstUst()) + "   Примыканий = " + std::to_string(L->CountLinks()));
}

// Closing the window in a way that does not give mrOk counts as a wish to stop.
bool TViewForm::ShowLink() {
  PaintBox1->PaintNow();
  return ShowModal() == ui::mrOk;
}
