/*
 * Drives one shared progress window whose bar is painted by hand, and offers it also as a
 * reference-counted progress object, beside a stopwatch that can wait while handling messages. The
 * procedures that show, label or paint fetch the window through ProgressForm and do nothing when
 * it gives null. Painting goes to PaintBox1 at the scale of Panel1, and later paint covers
 * earlier, so the order is clear, then position, then text.
 */
#include "landscribe/kernel/ProgressUnit.h"

#include <algorithm>
#include <cmath>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"
#include "platform/sys/clock.h"
#include "platform/ui/application.h"

const TGUID IID_IInterface = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const TGUID IID_IProgress = {0xF6FB9562, 0x4C00, 0x4B03, {0x8B, 0x29, 0xEB, 0x85, 0x37, 0x0A, 0xE7, 0x7D}};

namespace {

// Made by ProgressForm and deleted by FreeProgressForm, which resets it to null so that a later
// use can make a new window.
TProgressForm* gProgressForm = nullptr;

// The paint box's image follows the control's size, so that what is painted
// between repaints covers the bar.
void FitImage(ui::PaintBox& pb) {
  gdi::Bitmap& img = pb.ScreenImage();
  int w = std::max(1, pb.Width()), h = std::max(1, pb.Height());
  if (img.Width() != w || img.Height() != h) (void)img.SetSize(w, h);  // short of memory the bar stays blank
}

}  // namespace

TProgressForm::TProgressForm() {
  SetClientSize(341, 113);
  Panel1 = new ui::Panel(this);
  Panel1->SetBounds(17, 31, 305, 25);
  Panel1->SetBevelOuter(ui::Panel::Bevel::Lowered);
  PaintBox1 = new ui::PaintBox(Panel1);
  PaintBox1->SetAlign(ui::Align::Client);
  StatusBar1 = new ui::StatusBar(this);
  StatusBar1->SetAlign(ui::Align::Bottom);
  StatusBar1->SetHeight(19);
  StatusBar1->SetSimplePanel(true);
  // StatusBar1 is laid out by the form and PaintBox1 by Panel1, so both parents realign once the
  // bounds and alignments are set.
  Realign();
  Panel1->Realign();
  Center();
}

TProgressForm::~TProgressForm() = default;

TProgressForm* ProgressForm() {
  if (!gProgressForm && ui::ApplicationRunning()) gProgressForm = new TProgressForm();
  return gProgressForm;
}

void FreeProgressForm() {
  delete gProgressForm;
  gProgressForm = nullptr;
}

void ShowProgress() {
  if (TProgressForm* f = ProgressForm()) f->Show();
}

void HideProgress() {
  if (TProgressForm* f = ProgressForm()) f->Hide();
}

void SetProgressCaption(std::string_view Text) {
  if (TProgressForm* f = ProgressForm()) f->SetCaption(Text);
}

void SetProgressStatus(std::string_view Text) {
  if (TProgressForm* f = ProgressForm()) f->StatusBar1->SetSimpleText(Text);
}

void SetProgressPos(int32_t Pct) {
  ui::ProcessMessages();
  // The window is fetched only after the messages are handled: a handler may call
  // FreeProgressForm, and a pointer taken earlier would dangle.
  TProgressForm* f = ProgressForm();
  if (!f) return;
  FitImage(*f->PaintBox1);
  gdi::Canvas& c = f->PaintBox1->Canvas();
  c.brush.style = gdi::BrushStyle::Solid;
  c.brush.color = gdi::clLime;
  // In the default rounding mode halves go to the even number: 50 percent of 305 is 152.5 and
  // paints 152 pixels. Pct is not clamped, and zero or less paints nothing.
  int w = int(std::nearbyint(double(Pct) / 100.0 * f->Panel1->Width()));
  if (w > 0) c.FillRect(gdi::Rect{0, 0, w, f->Panel1->Height()});
}

void ClearProgressBar() {
  TProgressForm* f = ProgressForm();
  if (!f) return;
  FitImage(*f->PaintBox1);
  gdi::Canvas& c = f->PaintBox1->Canvas();
  c.brush.style = gdi::BrushStyle::Solid;
  c.brush.color = gdi::clWindow;
  c.FillRect(gdi::Rect{0, 0, f->Panel1->Width(), f->Panel1->Height()});
  f->StatusBar1->SetSimpleText("");
}

void SetProgressBarText(std::string_view Text) {
  TProgressForm* f = ProgressForm();
  if (!f) return;
  FitImage(*f->PaintBox1);
  gdi::Canvas& c = f->PaintBox1->Canvas();
  c.bkMode = gdi::BkMode::Transparent;
  c.font = gdi::Font{};
  c.font.name = "MS Sans Serif";
  c.font.color = gdi::clWindowText;
  c.pen.color = gdi::clBlack;
  c.textAlign = gdi::TA_CENTER | gdi::TA_BOTTOM;
  // For a panel of 305 by 25 the anchor is (152, 16), the bottom centre of the text.
  c.TextOut(f->Panel1->Width() / 2, f->Panel1->Height() / 2 + 4, Text);
}

void ResetProgress() {
  ClearProgressBar();
  SetProgressCaption("");
  SetProgressStatus("");
}

// ---------------------------------------------------------------------------

int32_t TProgress::QueryInterface(const TGUID& IID, void** Obj) {
  if (!Obj) return E_NOINTERFACE_INTF;
  if (IsEqualGUID(IID, IID_IProgress) || IsEqualGUID(IID, IID_IInterface)) {
    *Obj = static_cast<IProgress*>(this);
    AddRef();
    return S_OK_INTF;
  }
  *Obj = nullptr;
  return E_NOINTERFACE_INTF;
}

int32_t TProgress::AddRef() { return ++fRefCount; }

int32_t TProgress::Release() {
  // The count is copied first, because the member is gone once the object deletes itself.
  int32_t r = --fRefCount;
  if (r == 0) delete this;
  return r;
}

void TProgress::SetPosition(const int32_t Value) {
  // Stored before painting, since SetProgressPos handles messages and a handler that asks for the
  // position then reads the new one.
  fPos = Value;
  SetProgressPos(Value);
}

// ---------------------------------------------------------------------------

TPerfomanceTimer::TPerfomanceTimer() : TPerfomanceTimer(sys::PerformanceFrequency()) {}

TPerfomanceTimer::TPerfomanceTimer(int64_t TicksPerSecond) {
  FTicksPerSecond = TicksPerSecond;
  // A failed query (0 or less) also lands here, so the division by FTicksPerSecond is reached only
  // with 1000 or more.
  FUseTicks = TicksPerSecond < 1000;
}

double TPerfomanceTimer::GetMillisecondsFloat() const {
  if (FUseTicks) return double(sys::TickCount());
  int64_t c = 0;
  while (c == 0) c = sys::PerformanceCounter();
  return double(c) * 1000.0 / double(FTicksPerSecond);
}

double TPerfomanceTimer::Start() {
  FStartTime = GetMillisecondsFloat();
  return FStartTime;
}

// Before the first Start this is the raw clock reading, as FStartTime is still 0.
double TPerfomanceTimer::GetTimeFromStart() const { return GetMillisecondsFloat() - FStartTime; }

// Restarts the stopwatch, so a measurement already running on this object is lost. With Zad at 0
// it returns without handling messages.
void TPerfomanceTimer::Delay(double Zad) {
  Start();
  while (GetTimeFromStart() < Zad) ui::ProcessMessages();
}
