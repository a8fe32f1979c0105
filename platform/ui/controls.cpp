// Controls over Qt Widgets. Every control owns one widget; a WinControl's
// children live in its container widget, which lays out the aligned ones
// when it is resized.
#include "platform/ui/controls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QAbstractTableModel>
#include <QItemSelectionModel>
#include <QTreeView>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <stdexcept>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"
#include "platform/ui/interaction.h"

namespace ui {

QString ToQ(std::string_view cp1251);
std::string FromQ(const QString& s);
Shift ShiftOf(Qt::KeyboardModifiers m, Qt::MouseButtons b);
uint16_t VirtualKeyOf(int qtKey, Qt::KeyboardModifiers m, uint32_t nativeScanCode);
QCursor QtCursor(int id);

namespace {

// The casts go through void*, so the address stored by Attach has to be that of the QWidget
// itself. That holds for the Qt classes used here, as QWidget is their first base; a widget class
// that lists another base before QWidget would break this cast and the ones back to the concrete
// type.
QWidget* W(void* w) { return static_cast<QWidget*>(w); }
QWidget* W(const Control& c) { return static_cast<QWidget*>(c.Native()); }

QColor QC(gdi::Color c) { return QColor(gdi::GetRValue(c), gdi::GetGValue(c), gdi::GetBValue(c)); }

// Copies pixel by pixel, so the result owns its memory and stays valid when the bitmap changes or
// goes. The alpha of Format_RGB32 is ignored, which is why a caller who wants transparency
// converts the image afterwards.
QImage ToImage(const gdi::Bitmap& b) {
  QImage img(b.Width(), b.Height(), QImage::Format_RGB32);
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      gdi::Color c = b.Pixel(x, y);
      img.setPixel(x, y, qRgb(gdi::GetRValue(c), gdi::GetGValue(c), gdi::GetBValue(c)));
    }
  return img;
}

// A plain widget that tells its owner when it is resized (to lay out the
// aligned children).
class Host : public QWidget {
 public:
  explicit Host(QWidget* parent, std::function<void()> onResize = {}) : QWidget(parent), onResize_(std::move(onResize)) {}
  // The callback is assigned by the control that owns the widget and may stay empty. It runs after
  // QWidget has handled the event, so the layout code already reads the new size.
  std::function<void()> onResize_;
  std::function<void()> onClick_, onDblClick_;

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    if (onResize_) onResize_();
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    QWidget::mouseReleaseEvent(e);
    // A press that is dragged off the widget and let go outside is no click, as with an ordinary
    // button.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onClick_) onClick_();
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    QWidget::mouseDoubleClickEvent(e);
    if (onDblClick_) onDblClick_();
  }
};

// The same callbacks as Host, on a QFrame that can draw a bevel. The caption is kept here because
// a QFrame has no text of its own; Panel stores the string and asks for a repaint.
class PanelFrame : public QFrame {
 public:
  explicit PanelFrame(QWidget* parent) : QFrame(parent) {}
  std::function<void()> onResize_, onClick_, onDblClick_;
  QString caption_;

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QFrame::resizeEvent(e);
    if (onResize_) onResize_();
  }
  void paintEvent(QPaintEvent* e) override {
    // The frame is drawn first and the caption over it, centred in the whole widget. The painter
    // is opened after the base class has finished, since one widget cannot have two active
    // painters.
    QFrame::paintEvent(e);
    if (!caption_.isEmpty()) {
      QPainter p(this);
      p.drawText(rect(), Qt::AlignCenter, caption_);
    }
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    QFrame::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onClick_) onClick_();
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    QFrame::mouseDoubleClickEvent(e);
    if (onDblClick_) onDblClick_();
  }
};

}  // namespace

// --- Control -------------------------------------------------------------------

Control::Control(WinControl* parent) : parent_(parent) {
  // The order of creation becomes the order of children_, and that order matters later: Realign
  // places controls of one alignment in it, ToolBar lays its buttons out by it, and DeleteChildren
  // walks it from the back.
  if (parent_) parent_->children_.push_back(this);
}

// Leaving the parent's list first is what lets DeleteChildren end, and it keeps the parent from
// laying out a control that is going. The widget is deleted here, after the destructors of the
// derived classes have run, so a widget with callbacks into its owner must be cut off by those
// destructors if it can call back while it dies.
Control::~Control() {
  if (parent_) {
    auto& v = parent_->children_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  delete W(widget_);
  widget_ = nullptr;
}

// Called by each control's constructor with its finished widget, which the control owns from then
// on. A widget that has no Qt parent yet goes into the container of the parent control, not into
// the parent's outer widget.
void Control::Attach(void* widget) {
  widget_ = widget;
  QWidget* w = W(widget);
  if (parent_ && w && !w->parent()) w->setParent(W(parent_->Container()));
  // Qt leaves a child hidden when it is added to a window that is already on screen, so it is
  // shown explicitly. A form has no parent control and therefore stays hidden until SetVisible,
  // RunModal or BringToFront.
  if (w && parent_) w->show();  // shown with its parent, as controls are
}

// The search starts with the control itself, so a form returns itself. A control whose chain of
// parents ends without a form gives null.
Form* Control::ParentForm() const {
  const Control* c = this;
  while (c) {
    if (auto* f = dynamic_cast<const Form*>(c)) return const_cast<Form*>(f);
    c = c->parent_;
  }
  return nullptr;
}

// Negative sizes become zero. For an aligned control the given rectangle is a request: Realign
// runs next and may move it, keeping for instance just the height of a Top control. BoundsChanged
// comes last so that an override reads the final geometry.
void Control::SetBounds(int left, int top, int width, int height) {
  if (QWidget* w = W(widget_)) w->setGeometry(left, top, std::max(0, width), std::max(0, height));
  if (parent_ && align_ != Align::None) parent_->Realign();
  BoundsChanged();
}
int Control::Left() const { return W(widget_) ? W(widget_)->x() : 0; }
int Control::Top() const { return W(widget_) ? W(widget_)->y() : 0; }
int Control::Width() const { return W(widget_) ? W(widget_)->width() : 0; }
int Control::Height() const { return W(widget_) ? W(widget_)->height() : 0; }

void Control::SetAlign(Align a) {
  align_ = a;
  // The parent is laid out again even when the new alignment is None, because the space this
  // control held at an edge has to go back to its siblings.
  if (parent_) parent_->Realign();
}

// Asks for the control's own hidden flag and not whether it can be seen on screen. Realign and
// Relayout depend on this: a control in a form that has not been shown yet counts as visible and
// gets its place.
bool Control::Visible() const { return W(widget_) && !W(widget_)->isHidden(); }
void Control::SetVisible(bool v) {
  if (W(widget_)) W(widget_)->setVisible(v);
  // A hidden aligned control gives up its strip and a shown one claims it again, so the siblings
  // must move. An unaligned control affects nobody and skips the layout.
  if (parent_ && align_ != Align::None) parent_->Realign();
}
bool Control::Enabled() const { return W(widget_) && W(widget_)->isEnabled(); }
void Control::SetEnabled(bool e) {
  if (W(widget_)) W(widget_)->setEnabled(e);
}
std::string Control::Caption() const { return W(widget_) ? FromQ(W(widget_)->windowTitle()) : std::string(); }
void Control::SetCaption(std::string_view text) {
  if (W(widget_)) W(widget_)->setWindowTitle(ToQ(text));
}
void Control::SetHint(std::string_view hint) {
  if (W(widget_)) W(widget_)->setToolTip(ToQ(hint));
}
std::string Control::Hint() const { return W(widget_) ? FromQ(W(widget_)->toolTip()) : std::string(); }

namespace {
// The commands whose clicks are being handled, the innermost last.
std::vector<std::string>& Commands() {
  // Handlers can nest, for example when a click handler opens a dialog whose button is clicked, so
  // the names form a stack. Each scope pushes exactly one entry and pops it on leaving, also when
  // the handler throws.
  static std::vector<std::string> running;
  return running;
}
// Names the command of a click while its handler runs.
class TCommandScope {
 public:
  explicit TCommandScope(std::string Caption, std::string_view Hint) {
    // The accelerator's marks are no part of the name a person reads.
    std::string name;
    for (size_t i = 0; i < Caption.size(); ++i) {
      // Skips the mark and takes the character after it as it is: "&Save" becomes "Save" and
      // "A&&B" becomes "A&B". A lone "&" at the very end has nothing to mark and stays in the
      // name.
      if (Caption[i] == '&' && i + 1 < Caption.size()) ++i;
      name += Caption[i];
    }
    // A button that shows just a glyph has an empty caption, so its hint names the command
    // instead. With neither, an empty name is still pushed, because the destructor pops without
    // asking.
    Commands().push_back(name.empty() ? std::string(Hint) : name);
  }
  ~TCommandScope() { Commands().pop_back(); }
  // A copy would pop a second entry for one push and take away the name of an outer command.
  TCommandScope(const TCommandScope&) = delete;
  TCommandScope& operator=(const TCommandScope&) = delete;
};
}  // namespace

std::string RunningCommand() { return Commands().empty() ? std::string() : Commands().back(); }
void Control::SetCursor(int cursor) {
  // The number is remembered even while there is no widget. crDefault removes the widget's own
  // cursor, after which Qt shows the one of the parent widget, rather than forcing an arrow.
  cursor_ = cursor;
  if (!W(widget_)) return;
  if (cursor == crDefault)
    W(widget_)->unsetCursor();
  else
    W(widget_)->setCursor(QtCursor(cursor));
}
void Control::SetColor(gdi::Color c) {
  color_ = c;
  if (QWidget* w = W(widget_)) {
    QPalette pal = w->palette();
    // Both roles are set because widgets differ in which one they fill with: plain ones use
    // Window, button-like ones Button. Without autoFillBackground a child widget would let its
    // parent's background show through.
    pal.setColor(QPalette::Window, QC(c));
    pal.setColor(QPalette::Button, QC(c));
    w->setPalette(pal);
    w->setAutoFillBackground(true);
    w->update();
  }
}
void Control::SetFocus() {
  if (W(widget_)) W(widget_)->setFocus();
}
// X and Y are both input and result. Without a widget they are left as they came, so the caller
// gets its client coordinates back.
void Control::ClientToScreen(int& X, int& Y) const {
  QWidget* w = W(widget_);
  if (w == nullptr) return;
  const QPoint p = w->mapToGlobal(QPoint(X, Y));
  X = p.x();
  Y = p.y();
}

// Asking a control to repaint itself lets a paint box run its OnPaint again
// (drawing on its canvas at other times only shows what was drawn).
void Control::Repaint() {
  if (!W(widget_)) return;
  // PaintWidget reads this property in its paintEvent to decide whether OnPaint has to run; on
  // widgets of other classes it has no effect. repaint() paints before it returns, while
  // Invalidate uses update(), which lets the event loop merge several requests into one painting.
  W(widget_)->setProperty("lsNeedPaint", true);
  W(widget_)->repaint();
}
void Control::Invalidate() {
  if (!W(widget_)) return;
  W(widget_)->setProperty("lsNeedPaint", true);
  W(widget_)->update();
}

// --- WinControl ------------------------------------------------------------------

WinControl::~WinControl() { DeleteChildren(); }

// The loop ends because the destructor of each child removes it from children_. Taking the back
// one each time also copes with a child whose destructor deletes a sibling, as LabeledEdit does
// with its label, since no iterator is held.
void WinControl::DeleteChildren() {
  while (!children_.empty()) delete children_.back();
}

// Each pass takes a strip from the free rectangle l, t, r, b and shrinks it; children of one
// alignment stack in the order of children_. In a container of 200 by 100, a Top control of height
// 20 leaves t = 20, a Left one of width 50 leaves l = 50, and a Client control then gets 150 by 80
// at (50, 20).
void WinControl::Realign() {
  QWidget* c = W(Container());
  if (!c) return;
  int l = 0, t = 0, r = c->width(), b = c->height();
  auto place = [](Control* k, int x, int y, int w, int h) {
    // The geometry is set on the widget directly. Going through SetBounds would call Realign again
    // for every aligned child and never end.
    if (QWidget* kw = W(*k)) kw->setGeometry(x, y, std::max(0, w), std::max(0, h));
  };
  for (Align pass : {Align::Top, Align::Bottom, Align::Left, Align::Right, Align::Client})
    for (Control* k : children_) {
      // Hidden children take no room, and those with Align::None match no pass and keep the place
      // they were given.
      if (k->align_ != pass || !k->Visible()) continue;
      int h = k->Height(), w = k->Width();
      switch (pass) {
        case Align::Top: place(k, l, t, r - l, h); t += h; break;
        case Align::Bottom: place(k, l, b - h, r - l, h); b -= h; break;
        case Align::Left: place(k, l, t, w, b - t); l += w; break;
        case Align::Right: place(k, r - w, t, w, b - t); r -= w; break;
        case Align::Client: place(k, l, t, r - l, b - t); break;
        default: break;
      }
    }
}

// --- Form --------------------------------------------------------------------------

namespace {

// The key events whose form has heard them through the preview: an event
// object travels unchanged from widget to parent, its time stamp and key
// tell it from a later event made at the same address. A handler that lets
// the toolkit run (a redraw) can take the next key in the middle of the
// delivery, so the last few are kept, not one.
struct PreviewedKey {
  // One record of an event already handed to a form. The type is part of the match so that the
  // press and the release of one key count as two events, and the form is part of it so that one
  // form's record never answers for another.
  const QEvent* ev = nullptr;
  QEvent::Type type = QEvent::None;
  quint64 time = 0;
  int key = 0;
  const Form* form = nullptr;
};
PreviewedKey g_previewed[8];
int g_previewedNext = 0;

// All five fields have to agree. The event pointer is compared as an address and never followed,
// so it does not matter that the event it came from may be long gone.
PreviewedKey* FindPreviewed(const QKeyEvent* e, const Form* f) {
  for (PreviewedKey& p : g_previewed)
    if (p.ev == e && p.type == e->type() && p.time == e->timestamp() && p.key == e->key() && p.form == f) return &p;
  return nullptr;
}

[[nodiscard]] bool Previewed(const QKeyEvent* e, const Form* f) { return FindPreviewed(e, f) != nullptr; }

void RememberPreviewed(const QKeyEvent* e, const Form* f) {
  g_previewed[g_previewedNext] = {e, e->type(), e->timestamp(), e->key(), f};
  // The table is a ring: the ninth record overwrites the first. An entry that TakePreviewed never
  // collects, because some widget took the key before it reached the form, is thus pushed out in
  // time.
  g_previewedNext = (g_previewedNext + 1) % 8;
}

// True once for a previewed event when it reaches its form, which forgets it.
[[nodiscard]] bool TakePreviewed(const QKeyEvent* e, const Form* f) {
  PreviewedKey* p = FindPreviewed(e, f);
  // Clearing the slot keeps the record from matching a second time. Empty slots have a null event
  // pointer and cannot match a real event.
  if (p != nullptr) *p = {};
  return p != nullptr;
}

class FormWidget : public QWidget {
 public:
  explicit FormWidget(Form* owner) : QWidget(nullptr, Qt::Window), owner_(owner) {}
  // Set to null by the form's destructor, since the widget lives a little longer than the form's
  // own part. The event handlers therefore test it before each use.
  Form* owner_;
  QMenuBar* menu_ = nullptr;
  Host* client_ = nullptr;

  // The menu bar takes its preferred height at the top and the client area gets the rest: in a
  // window 300 high with a bar of 24, the client starts at 24 and is 276 high. Resizing the client
  // is what makes its Host call Realign, so the aligned children follow. To be called whenever the
  // bar comes, goes or the window changes size.
  void LayoutClient() {
    int top = 0;
    if (menu_) {
      int h = menu_->sizeHint().height();
      menu_->setGeometry(0, 0, width(), h);
      top = h;
    }
    if (client_) client_->setGeometry(0, top, width(), std::max(0, height() - top));
  }

 protected:
  void closeEvent(QCloseEvent* e) override {
    // The form decides, through its handlers, whether the window may close. An accepted event
    // makes Qt hide the window; the Form object and its widget stay in existence and can be shown
    // again.
    if (owner_ && !owner_->HandleCloseRequest())
      e->ignore();
    else
      e->accept();
  }
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    // The client area is laid out before the form is told, so an OnResize handler finds its
    // aligned controls already in their new places.
    LayoutClient();
    if (owner_) owner_->HandleResize();
  }
  void keyPressEvent(QKeyEvent* e) override { Key(true, e); }
  void keyReleaseEvent(QKeyEvent* e) override { Key(false, e); }
  void showEvent(QShowEvent* e) override {
    QWidget::showEvent(e);
    if (owner_ && owner_->OnShow) owner_->OnShow();
  }
  void hideEvent(QHideEvent* e) override {
    QWidget::hideEvent(e);
    if (owner_ && owner_->OnHide) owner_->OnHide();
  }

 private:
  void Key(bool down, QKeyEvent* e) {
    uint16_t vk = VirtualKeyOf(e->key(), e->modifiers(), e->nativeScanCode());
    QString t = e->text();
    char ch = 0;
    // A character is passed on when the key's text is one character that also converts to a single
    // byte. Function keys, composed text and characters without a one-byte form give 0, and then
    // OnKeyPress is not called.
    if (t.size() == 1) {
      std::string s = FromQ(t);
      if (s.size() == 1) ch = s[0];
    }
    // The record is collected whether or not the key is used further, so it cannot linger. When it
    // says the form has heard this key from the filter, HandleKey leaves out OnKeyDown and
    // OnKeyUp.
    const bool heard = TakePreviewed(e, owner_);
    if (!owner_ || !owner_->HandleKey(down, vk, ShiftOf(e->modifiers(), QApplication::mouseButtons()), ch, heard))
      e->ignore();
  }
};

// Sees the keys of every widget of a form first when the form previews keys.
// A key no widget takes is offered to each parent in turn up to the form, and
// every offer passes the application's filters again: the form hears each
// key once, from the first offer (the focused widget), and not again when it
// reaches the form itself.
class KeyPreviewFilter : public QObject {
 public:
  explicit KeyPreviewFilter(Form* f) : form_(f) {}
  [[nodiscard, gnu::warn_unused_result]] bool eventFilter(QObject* obj, QEvent* ev) override {
    // The filter is installed on the application and sees the events of all its objects, so the
    // cheap tests come first. KeyPreview is read at every key and can be switched while the form
    // is open.
    if ((ev->type() == QEvent::KeyPress || ev->type() == QEvent::KeyRelease) && form_->KeyPreview) {
      auto* w = qobject_cast<QWidget*>(obj);
      // Keys sent to the form's own widget are left to FormWidget, and those in other windows to
      // their own forms. The last test stops the repeated offers that Qt makes to each parent when
      // a widget ignores the key.
      if (w && w != form_->Native() && w->window() == form_->Native() &&
          !Previewed(static_cast<QKeyEvent*>(ev), form_)) {
        auto* e = static_cast<QKeyEvent*>(ev);
        // Recorded before the handler runs: the handler may let the toolkit process events, and
        // the key must already be known as heard if it is offered again.
        RememberPreviewed(e, form_);
        uint16_t vk = VirtualKeyOf(e->key(), e->modifiers(), e->nativeScanCode());
        Shift sh = ShiftOf(e->modifiers(), QApplication::mouseButtons());
        KeyEvent& handler = ev->type() == QEvent::KeyPress ? form_->OnKeyDown : form_->OnKeyUp;
        if (handler && vk) {
          handler(vk, sh);
          // The handler gets the key by reference and sets it to 0 to swallow it; returning true
          // then keeps the event from the focused widget. A key left as it was goes on its normal
          // way.
          if (vk == 0) return true;  // the form took the key
        }
      }
    }
    return false;
  }

 private:
  Form* form_;
};

}  // namespace

struct Form::Impl {
  FormWidget* w = nullptr;
  std::unique_ptr<KeyPreviewFilter> filter;
  // Points at the event loop on the stack of RunModal while the form runs modally and is null at
  // other times, so SetModalResult uses it to tell whether there is a loop to end.
  QEventLoop* loop = nullptr;
};

Form::Form() : WinControl(nullptr), impl_(std::make_unique<Impl>()) {
  // Without an Application (tests, tools) the toolkit's object is made on
  // demand; nothing then runs an event loop and questions are recorded.
  gdi::EnsureGuiApplication();
  // A QCoreApplication or QGuiApplication is not enough, as Qt aborts when a widget is made
  // without a QApplication. The exception turns that into an error that can be caught and read.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
    throw std::logic_error("windows need the Application object, made before anything draws text");
  impl_->w = new FormWidget(this);
  impl_->w->client_ = new Host(impl_->w, [this] { Realign(); });
  // The client Host, not the window itself, is the container, so the coordinates of the children
  // start below the menu bar and do not shift when a menu is added. It is set before any child can
  // be attached.
  container_ = impl_->w->client_;
  Attach(impl_->w);
  impl_->w->resize(400, 300);
  if (qApp) {
    impl_->filter = std::make_unique<KeyPreviewFilter>(this);
    qApp->installEventFilter(impl_->filter.get());
  }
}

Form::~Form() {
  // The handler runs first, while the controls, the window and the main form's registration are
  // all still there for it to use.
  if (OnDestroy) OnDestroy();
  // Forgetting the main form here also disarms the owner pointers other forms hold to it, because
  // Owner() returns such a pointer just while it equals the application's main form.
  if (Application* a = Application::Instance(); a && a->MainForm() == this) a->SetMainForm(nullptr);
  if (impl_->loop) impl_->loop->quit();
  if (impl_->filter && qApp) qApp->removeEventFilter(impl_->filter.get());
  // From here on, events the widget still receives, such as the hide when it is deleted, no longer
  // reach this half-destroyed form. The children go next, while the form's members still exist;
  // the base destructor then finds an empty list.
  impl_->w->owner_ = nullptr;
  DeleteChildren();
}

std::string Form::Caption() const { return FromQ(impl_->w->windowTitle()); }
void Form::SetCaption(std::string_view text) { impl_->w->setWindowTitle(ToQ(text)); }

void Form::SetStayOnTop(bool on) { impl_->w->setWindowFlag(Qt::WindowStaysOnTopHint, on); }
bool Form::StayOnTop() const { return impl_->w->windowFlags().testFlag(Qt::WindowStaysOnTopHint); }
// Unlike the version for plain controls, this asks whether the window is really shown, since a
// form has no parent that could hide it.
bool Form::Visible() const { return impl_->w->isVisible(); }

void Form::SetVisible(bool v) {
  if (v) {
    // The order counts. OnCreate runs before anything is seen; the first form shown becomes the
    // main form; after that TakeOwner can recognise the main form as itself and leave it without
    // an owner. The owner has to be set before show().
    Create();
    if (Application* a = Application::Instance(); a && !a->MainForm()) a->SetMainForm(this);
    TakeOwner();
    impl_->w->show();
  } else {
    impl_->w->hide();
  }
}

// The stored pointer is compared with the present main form and not dereferenced, so a form whose
// owner has been destroyed or replaced reports none.
Form* Form::Owner() const {
  Application* a = Application::Instance();
  return a != nullptr && owner_ != nullptr && a->MainForm() == owner_ ? owner_ : nullptr;
}

// Switching on cuts an existing link to the main form at once, and TakeOwner makes no new one
// while the flag is set. Switching off restores nothing by itself; the next showing does, through
// TakeOwner.
void Form::SetStandalone(bool on) {
  standalone_ = on;
  if (!on || owner_ == nullptr) return;
  if (QWindow* mine = impl_->w->windowHandle()) mine->setTransientParent(nullptr);
  owner_ = nullptr;
}

// Once the window manager has reported a frame, its measured width is used. Before that the frame
// equals the client and the width is estimated from the style: a client of 400 with a border of 4
// gives 408. The border counts as at least one pixel on each side.
int Form::FrameWidth() const {
  const QWidget* w = impl_->w;
  if (w->frameGeometry().width() > w->width()) return w->frameGeometry().width();
  const int border = w->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, w);
  return w->width() + 2 * std::max(border, 1);
}

int Form::FrameHeight() const {
  const QWidget* w = impl_->w;
  if (w->frameGeometry().height() > w->height()) return w->frameGeometry().height();
  const int border = w->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, w);
  // The estimate for the height adds one title bar to the two borders: a client of 300, a title of
  // 24 and a border of 4 give 332.
  const int title = w->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, w);
  return w->height() + title + 2 * std::max(border, 1);
}

// A window's position is that of its frame (the toolkit asks the window
// manager to keep the frame's corner where it is put).
void Form::MoveFrame(int Left, int Top) { impl_->w->move(Left, Top); }

// Makes the main form the owner of this window, so the window manager keeps this one above it.
// Does nothing for the main form itself, for a standalone form, or when the link already exists,
// and can therefore be called before every showing.
void Form::TakeOwner() {
  Application* a = Application::Instance();
  Form* main = a ? a->MainForm() : nullptr;
  if (main == nullptr || main == this || owner_ == main || standalone_) return;
  // X keeps a window above the one it is transient for, and marks only
  // dialog and tool types so: the owned form becomes a dialog with every
  // button of a plain window, before its native window is made.
  if ((impl_->w->windowFlags() & Qt::WindowType_Mask) == Qt::Window)
    impl_->w->setWindowFlags(Qt::Dialog | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint |
                             (impl_->w->windowFlags() & Qt::WindowStaysOnTopHint));
  // Asking for the id forces Qt to create the native window; before that windowHandle() is null
  // and there is nothing to link. The owner's window is created in the same way.
  impl_->w->winId();
  main->impl_->w->winId();
  QWindow* mine = impl_->w->windowHandle();
  QWindow* parent = main->impl_->w->windowHandle();
  if (mine == nullptr || parent == nullptr) return;
  mine->setTransientParent(parent);
  owner_ = main;
}

void Form::SetClientSize(int width, int height) {
  // The wanted size is that of the area below the menu, so the height of the bar is added: 400 by
  // 300 with a bar of 24 makes a window of 400 by 324.
  int menu = impl_->w->menu_ ? impl_->w->menu_->sizeHint().height() : 0;
  impl_->w->resize(width, height + menu);
}

void Form::Center() {
  QScreen* s = QGuiApplication::primaryScreen();
  if (!s) return;
  QRect g = s->geometry();
  // The screen's origin is added because the primary screen need not start at (0, 0) on a desktop
  // of several. On a screen 1920 wide starting at 0, a form 400 wide goes to x = 760.
  impl_->w->move(g.x() + (g.width() - impl_->w->width()) / 2, g.y() + (g.height() - impl_->w->height()) / 2);
}

WindowState Form::State() const {
  if (impl_->w->isMaximized()) return WindowState::Maximized;
  if (impl_->w->isMinimized()) return WindowState::Minimized;
  return WindowState::Normal;
}

void Form::SetState(WindowState s) {
  Qt::WindowStates st = s == WindowState::Maximized ? Qt::WindowMaximized
                        : s == WindowState::Minimized ? Qt::WindowMinimized
                                                      : Qt::WindowNoState;
  impl_->w->setWindowState(st);
}

void Form::Create() {
  if (created_) return;
  // Set before the handler is called, so an OnCreate that shows the form, and so comes back here,
  // does not run twice.
  created_ = true;
  if (OnCreate) OnCreate();
}

// Decides a request to close and reports whether the window may go. OnCloseQuery can refuse
// outright; OnClose can then choose another action, with Hide as the default. None and Minimize
// both keep the window, so they return false before the modal result or the application is
// touched.
bool Form::HandleCloseRequest() {
  bool can = true;
  if (OnCloseQuery) OnCloseQuery(can);
  if (!can) return false;
  CloseAction action = CloseAction::Hide;
  if (OnClose) OnClose(action);
  if (action == CloseAction::None) return false;
  if (action == CloseAction::Minimize) {
    impl_->w->showMinimized();
    return false;
  }
  // Closing a modal form by its frame has to end its loop, so it counts as Cancel. A result that a
  // button or handler has already set is kept.
  if (inModal_ && modalResult_ == 0) SetModalResult(mrCancel);
  // Closing the main form ends the application, whatever other windows are open.
  if (Application* a = Application::Instance(); a && a->MainForm() == this) a->Terminate();
  return true;
}

void Form::Close() {
  // The widget is hidden rather than closed: QWidget::close would send a closeEvent, and the form
  // would be asked the same questions a second time.
  if (HandleCloseRequest()) impl_->w->hide();
}

void Form::HandleResize() {
  if (OnResize) OnResize();
}

// Gets the keys that no widget of the form took. The result tells whether the form made use of the
// key; on false FormWidget ignores the event. The key is a reference, so a handler can change it.
bool Form::HandleKey(bool down, uint16_t& key, Shift shift, char ch, bool previewed) {
  // Enter and Esc click the default and cancel buttons of a dialog.
  if (down && (key == VK_RETURN || key == VK_ESCAPE)) {
    // Searches the whole tree of children depth first, in their order of creation, and returns the
    // first enabled button that fits. Buttons inside panels and tab sheets are found as well.
    std::function<Button*(WinControl*)> find = [&](WinControl* wc) -> Button* {
      for (int i = 0; i < wc->ControlCount(); ++i) {
        Control* c = wc->Controls(i);
        if (auto* b = dynamic_cast<Button*>(c); b && b->Enabled() && ((key == VK_RETURN && b->Default) || (key == VK_ESCAPE && b->Cancel)))
          return b;
        if (auto* sub = dynamic_cast<WinControl*>(c))
          if (Button* b = find(sub)) return b;
      }
      return nullptr;
    };
    if (Button* b = find(this)) {
      // The key is used up by the button: neither OnKeyDown nor OnKeyPress hears it here.
      b->Click();
      return true;
    }
  }
  KeyEvent& h = down ? OnKeyDown : OnKeyUp;
  // A previewed key counts as handled even though no handler runs now, because its handler already
  // ran from the filter.
  bool handled = previewed;
  if (h && key && !previewed) {
    h(key, shift);
    handled = true;
  }
  // The character is reported separately from the key, on presses alone, and also for a previewed
  // key: the filter calls just OnKeyDown and OnKeyUp.
  if (down && ch && OnKeyPress) {
    OnKeyPress(ch);
    handled = true;
  }
  return handled;
}

int Form::ShowModal() {
  Create();
  // How a modal form is run is left to the current interaction object, so it can be replaced.
  // Create has already been called by then, so the interaction meets a form whose OnCreate has
  // run.
  return CurrentInteraction().ShowModal(*this);
}

void Form::SetModalResult(int r) {
  modalResult_ = r;
  // Zero means "no answer yet" and leaves the loop running. Any other value ends it, and RunModal
  // returns that value.
  if (r != 0 && impl_->loop) impl_->loop->quit();
}

// Shows the form and blocks in an event loop of its own until SetModalResult gets a value other
// than zero. The result is cleared first, so an answer from an earlier run cannot end this one.
int Form::RunModal() {
  Create();
  modalResult_ = 0;
  inModal_ = true;
  // Qt takes the modality into account when a window is shown, so it is set before show() and
  // taken back after hide().
  impl_->w->setWindowModality(Qt::ApplicationModal);
  TakeOwner();
  impl_->w->show();
  QEventLoop loop;
  impl_->loop = &loop;
  // show() runs OnShow, and a handler there may already have set a result. The loop did not exist
  // then and could not be told to quit, so entering it would leave the form waiting for an answer
  // it already has.
  if (modalResult_ == 0) loop.exec();
  impl_->loop = nullptr;
  inModal_ = false;
  impl_->w->hide();
  impl_->w->setWindowModality(Qt::NonModal);
  return modalResult_;
}

void Form::BringToFront() {
  TakeOwner();
  // Clears the minimised bit alone, so a window that was maximised before it was minimised comes
  // back maximised.
  if (impl_->w->isMinimized()) impl_->w->setWindowState(impl_->w->windowState() & ~Qt::WindowMinimized);
  impl_->w->show();
  impl_->w->raise();
  impl_->w->activateWindow();
}

// Draws the form into a bitmap without needing it on screen. The bitmap takes the size of the
// whole window, menu bar included; false means it could not be given that size.
bool Form::RenderTo(gdi::Bitmap& bmp) {
  QWidget* w = impl_->w;
  // A window that was never shown has not had its style applied or its resize events delivered, so
  // polishing and both layouts are done by hand. Without them the controls would be drawn at stale
  // places.
  w->ensurePolished();
  impl_->w->LayoutClient();
  Realign();
  QImage img(w->size(), QImage::Format_RGB32);
  img.fill(w->palette().color(QPalette::Window));
  w->render(&img, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
  if (!bmp.SetSize(img.width(), img.height())) return false;
  for (int y = 0; y < img.height(); ++y) {
    // A scan line of a Format_RGB32 image is an array of QRgb values, so the row is read directly
    // instead of calling pixel() for every point.
    const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x) bmp.SetPixel(x, y, gdi::RGB(qRed(row[x]), qGreen(row[x]), qBlue(row[x])));
  }
  return true;
}

// --- Panel, Label ------------------------------------------------------------------

Panel::Panel(WinControl* parent) : WinControl(parent) {
  // The callbacks look up OnClick and OnDblClick when they fire, not now, so handlers can be
  // assigned or replaced at any time after construction.
  auto* f = new PanelFrame(nullptr);
  f->onResize_ = [this] { Realign(); };
  f->onClick_ = [this] {
    if (OnClick) OnClick();
  };
  f->onDblClick_ = [this] {
    if (OnDblClick) OnDblClick();
  };
  f->setFrameStyle(QFrame::Panel | QFrame::Raised);
  f->resize(185, 41);
  Attach(f);
}
std::string Panel::Caption() const { return caption_; }
void Panel::SetCaption(std::string_view text) {
  // The text is kept in its own encoding for Caption(), and the converted copy goes to the frame.
  // The frame knows nothing of the change, hence the explicit update.
  caption_ = std::string(text);
  static_cast<PanelFrame*>(W(widget_))->caption_ = ToQ(text);
  W(widget_)->update();
}
void Panel::SetBevelOuter(Bevel b) {
  auto* f = static_cast<PanelFrame*>(W(widget_));
  f->setFrameStyle(b == Bevel::None ? QFrame::NoFrame : (QFrame::Panel | (b == Bevel::Raised ? QFrame::Raised : QFrame::Sunken)));
}

Label::Label(WinControl* parent, std::string_view caption) : Control(parent) {
  Attach(new QLabel(ToQ(caption)));
  // The label takes the size of its text, here and after every SetCaption, so a new caption
  // overrides a size set earlier.
  W(widget_)->adjustSize();
}
std::string Label::Caption() const { return FromQ(static_cast<QLabel*>(W(widget_))->text()); }
void Label::SetCaption(std::string_view text) {
  auto* l = static_cast<QLabel*>(W(widget_));
  l->setText(ToQ(text));
  l->adjustSize();
}
void Label::SetFontColor(gdi::Color c) {
  QPalette p = W(widget_)->palette();
  p.setColor(QPalette::WindowText, QC(c));
  W(widget_)->setPalette(p);
}

// --- SpeedButton -------------------------------------------------------------------

namespace {
// A tool button that reports every mouse release (the toolkit's buttons tell
// only left clicks): the owner sees right and middle releases as well.
// A caption wider than its button is drawn in a smaller type (down to 6
// points) rather than cut at both ends: buttons have the fixed widths their
// bars were laid out for, and this system's fonts run wider.
class SpeedWidget : public QToolButton {
 public:
  std::function<void(QMouseEvent*)> onRelease_;

  void FitCaption() {
    // Starts from the application's font for this class and not from the current one. A button
    // that was shrunk thus grows back to the normal size when it is widened or gets a shorter
    // text.
    QFont f = QApplication::font(this);
    const QString t = text();
    if (!t.isEmpty() && icon().isNull()) {
      // Leaves three pixels on each side: a button 23 wide has room for 17. The type shrinks in
      // steps of half a point until the text fits or 6 points are reached. A font sized in pixels
      // reports a point size of -1 and is left alone.
      const int room = width() - 6;
      while (f.pointSizeF() > 6 && QFontMetrics(f).horizontalAdvance(t) > room) f.setPointSizeF(f.pointSizeF() - 0.5);
    }
    // Setting an equal font would still make the widget recompute its layout, so that is skipped.
    if (f != font()) setFont(f);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    // The toolkit handles the release first, and that is where a left click is reported. OnClick
    // therefore comes before OnMouseUp.
    QToolButton::mouseReleaseEvent(e);
    if (onRelease_) onRelease_(e);
  }
  void resizeEvent(QResizeEvent* e) override {
    QToolButton::resizeEvent(e);
    FitCaption();
  }
};
}  // namespace

SpeedButton::SpeedButton(WinControl* parent) : Control(parent) {
  auto* b = new SpeedWidget;
  b->onRelease_ = [this](QMouseEvent* e) {
    if (!OnMouseUp) return;
    const QPoint p = e->position().toPoint();
    const MouseButton btn = e->button() == Qt::RightButton    ? MouseButton::Right
                            : e->button() == Qt::MiddleButton ? MouseButton::Middle
                                                              : MouseButton::Left;
    OnMouseUp(btn, ShiftOf(e->modifiers(), e->buttons()), p.x(), p.y());
  };
  // Checkable so that the widget can be drawn pressed. Qt then flips the state by itself at each
  // click, but down_ is the truth, and Sync puts the widget back in line with it.
  b->setCheckable(true);
  b->setAutoRaise(false);
  b->resize(23, 22);
  QObject::connect(b, &QToolButton::clicked, [this] { Click(); });
  Attach(b);
}

std::string SpeedButton::Caption() const { return caption_; }
void SpeedButton::SetCaption(std::string_view text) {
  caption_ = std::string(text);
  auto* b = static_cast<SpeedWidget*>(W(widget_));
  b->setText(ToQ(text));
  b->FitCaption();
}
void SpeedButton::SetGlyph(const gdi::Bitmap& glyph) {
  auto* b = static_cast<QToolButton*>(W(widget_));
  // The bottom-left pixel is the transparent colour of a glyph.
  QImage img = ToImage(glyph).convertToFormat(QImage::Format_ARGB32);
  if (!glyph.Empty()) {
    // The colour is copied before the loops start, so clearing the corner pixel does not change
    // what the others are compared with. An empty glyph has no such pixel and skips this, which
    // leaves the button without an icon.
    QRgb t = img.pixel(0, img.height() - 1);
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (img.pixel(x, y) == t) img.setPixel(x, y, 0);
  }
  b->setIcon(QIcon(QPixmap::fromImage(img)));
  b->setIconSize(img.size());
}
void SpeedButton::SetFlat(bool flat) { static_cast<QToolButton*>(W(widget_))->setAutoRaise(flat); }

// Gives the other buttons of this one's group: siblings under the same parent with the same index,
// without the button itself. Index 0 means "no group" and gives an empty list.
std::vector<SpeedButton*> SpeedButton::Group() const {
  std::vector<SpeedButton*> g;
  if (!parent_ || groupIndex_ == 0) return g;
  for (int i = 0; i < parent_->ControlCount(); ++i)
    if (auto* s = dynamic_cast<SpeedButton*>(parent_->Controls(i)); s && s != this && s->groupIndex_ == groupIndex_)
      g.push_back(s);
  return g;
}

void SpeedButton::Sync() {
  auto* b = static_cast<QToolButton*>(W(widget_));
  // Writes down_ to the widget. The blocker keeps this from looking like a change made by the
  // person.
  QSignalBlocker block(b);
  b->setChecked(down_);
}

// Leaving all groups releases the button, as just a grouped one can stay down. On joining a group
// it takes over allowAllUp_ from a member, and if it is down the others come up, so at most one
// button of a group is down.
void SpeedButton::SetGroupIndex(int g) {
  groupIndex_ = g;
  if (g == 0) {
    down_ = false;
  } else {
    std::vector<SpeedButton*> grp = Group();
    if (!grp.empty()) allowAllUp_ = grp.front()->allowAllUp_;
    if (down_)
      for (SpeedButton* s : grp) {
        s->down_ = false;
        s->Sync();
      }
  }
  Sync();
}

void SpeedButton::SetAllowAllUp(bool a) {
  allowAllUp_ = a;
  // The flag belongs to the group as a whole, so it is copied to every member; Click and SetDown
  // can then read their own.
  for (SpeedButton* s : Group()) s->allowAllUp_ = a;
}

// Sets the state from the program without calling OnClick. An ungrouped button cannot be held
// down, so a request for true becomes false there.
void SpeedButton::SetDown(bool d) {
  if (groupIndex_ == 0) d = false;
  if (d == down_) return;
  if (!d && !allowAllUp_) {
    // The last button down of a group that does not allow all up stays.
    bool other = false;
    for (SpeedButton* s : Group()) other |= s->down_;
    if (!other) return;
  }
  down_ = d;
  if (d)
    for (SpeedButton* s : Group()) {
      s->down_ = false;
      s->Sync();
    }
  Sync();
}

// A grouped button that is up goes down and raises the others. One that is down comes up if the
// group allows that, and otherwise stays down. OnClick runs in each of these cases, also when the
// state did not change.
void SpeedButton::Click() {
  if (!Enabled()) return;
  if (groupIndex_ != 0) {
    if (!down_) {
      down_ = true;
      for (SpeedButton* s : Group()) {
        s->down_ = false;
        s->Sync();
      }
    } else if (allowAllUp_) {
      down_ = false;
    }
  }
  // Undoes the flip Qt made on its own at the click. An ungrouped button, for example, was just
  // checked by Qt and is released here. It comes before OnClick, so the handler sees the final
  // state.
  Sync();
  TCommandScope command(Caption(), Hint());
  if (OnClick) OnClick();
}

// --- ToolBar -------------------------------------------------------------------------

ToolButton::ToolButton(ToolBar* bar) : SpeedButton(bar) {
  SetFlat(true);
  // The base constructor has already added the button to the bar and attached its widget, so the
  // bar can place it straight away.
  if (bar) bar->Relayout();
}

ToolBar::ToolBar(WinControl* parent) : WinControl(parent) {
  auto* h = new Host(nullptr);
  h->onResize_ = [this] { Relayout(); };
  h->resize(150, 29);
  Attach(h);
}
int ToolBar::ButtonCount() const {
  int n = 0;
  for (Control* c : children_) n += dynamic_cast<ToolButton*>(c) != nullptr;
  return n;
}
ToolButton* ToolBar::Buttons(int i) const {
  // The index counts tool buttons alone; other controls on the bar are passed over without using
  // up a number. An index out of range gives null.
  for (Control* c : children_)
    if (auto* t = dynamic_cast<ToolButton*>(c); t && i-- == 0) return t;
  return nullptr;
}
// Moves the button within children_, which also sets its place on the bar. The index is counted
// after the button has been taken out: with A, B, C, moving A to 1 gives B, A, C. An index past
// the end puts it last. A button of another bar is ignored.
void ToolBar::SetButtonIndex(ToolButton* b, int i) {
  auto it = std::find(children_.begin(), children_.end(), static_cast<Control*>(b));
  if (it == children_.end()) return;
  children_.erase(it);
  // The place of the i-th button among all children.
  auto at = children_.begin();
  for (int n = 0; at != children_.end(); ++at)
    if (dynamic_cast<ToolButton*>(*at) != nullptr && n++ == i) break;
  children_.insert(at, b);
  Relayout();
}
// Places the visible children from left to right, starting at 2 with a gap of one pixel: buttons
// 23 wide stand at 2, 26 and 50. The height follows the bar, so one 29 high gives buttons of 25. A
// child without a width gets 23.
void ToolBar::Relayout() {
  int x = 2;
  for (Control* c : children_) {
    if (!c->Visible()) continue;
    int w = c->Width() > 0 ? c->Width() : 23;
    if (QWidget* cw = W(*c)) cw->setGeometry(x, 2, w, std::max(0, Height() - 4));
    x += w + 1;
  }
}

// --- Button, CheckBox, RadioGroup ---------------------------------------------------

Button::Button(WinControl* parent, std::string_view caption) : Control(parent) {
  auto* b = new QPushButton(ToQ(caption));
  b->resize(75, 25);
  QObject::connect(b, &QPushButton::clicked, [this] { Click(); });
  Attach(b);
}
std::string Button::Caption() const { return FromQ(static_cast<QPushButton*>(W(widget_))->text()); }
void Button::SetCaption(std::string_view text) { static_cast<QPushButton*>(W(widget_))->setText(ToQ(text)); }
void Button::Click() {
  // Click is also called by the program and by Enter and Esc in a form, not just by the toolkit,
  // so the button checks for itself that it is enabled.
  if (!Enabled()) return;
  TCommandScope command(Caption(), Hint());
  if (OnClick) OnClick();
  // Read after the handler has run, so OnClick can set ModalResult to 0 to keep the dialog open,
  // or choose another answer. A value other than zero ends the modal loop of the form around the
  // button.
  if (ModalResult != 0)
    if (Form* f = ParentForm()) f->SetModalResult(ModalResult);
}
// The image is used as it is, without the transparent corner colour that SpeedButton applies to
// its glyphs.
void BitBtn::SetGlyph(const gdi::Bitmap& glyph) {
  auto* b = static_cast<QPushButton*>(W(widget_));
  QImage img = ToImage(glyph);
  b->setIcon(QIcon(QPixmap::fromImage(img)));
  b->setIconSize(img.size());
}

CheckBox::CheckBox(WinControl* parent, std::string_view caption) : Control(parent) {
  auto* b = new QCheckBox(ToQ(caption));
  b->resize(97, 17);
  // toggled tells of every change of state, so SetChecked from the program runs OnClick too when
  // it changes the value. Setting the same value again does not.
  QObject::connect(b, &QCheckBox::toggled, [this](bool) {
    if (OnClick) OnClick();
  });
  Attach(b);
}
std::string CheckBox::Caption() const { return FromQ(static_cast<QCheckBox*>(W(widget_))->text()); }
void CheckBox::SetCaption(std::string_view text) { static_cast<QCheckBox*>(W(widget_))->setText(ToQ(text)); }
bool CheckBox::Checked() const { return static_cast<QCheckBox*>(W(widget_))->isChecked(); }
void CheckBox::SetChecked(bool c) { static_cast<QCheckBox*>(W(widget_))->setChecked(c); }

namespace {
// The box with the group that ties its radio buttons together. Each button's id in the group is
// its item's index, which is how a click turns into an item.
struct RadioBox : QGroupBox {
  QButtonGroup group;
  QGridLayout* grid;
  RadioBox() : grid(new QGridLayout(this)) {}
};
}  // namespace

RadioGroup::RadioGroup(WinControl* parent, std::string_view caption) : Control(parent) {
  auto* g = new RadioBox;
  g->setTitle(ToQ(caption));
  g->resize(185, 105);
  QObject::connect(&g->group, &QButtonGroup::idClicked, [this](int id) {
    index_ = id;
    if (OnClick) OnClick();
  });
  Attach(g);
}
std::string RadioGroup::Caption() const { return FromQ(static_cast<RadioBox*>(W(widget_))->title()); }
void RadioGroup::SetCaption(std::string_view text) { static_cast<RadioBox*>(W(widget_))->setTitle(ToQ(text)); }
void RadioGroup::SetItems(const std::vector<std::string>& items) {
  items_ = items;
  // A selection beyond the end of the shorter list is dropped without an OnClick. An index that
  // still fits is kept, though it may now stand for another text.
  if (index_ >= Count()) index_ = -1;
  Rebuild();
}
void RadioGroup::AddItem(std::string_view item) {
  items_.emplace_back(item);
  Rebuild();
}
void RadioGroup::ClearItems() {
  items_.clear();
  index_ = -1;
  Rebuild();
}
std::string RadioGroup::Item(int i) const { return i >= 0 && i < Count() ? items_[size_t(i)] : std::string(); }
// Accepts -1 for "nothing chosen" and ignores other values outside the list. Setting the index it
// already has is no change and calls no handler.
void RadioGroup::SetItemIndex(int i) {
  if (i < -1 || i >= Count()) return;
  if (i == index_) return;
  index_ = i;
  auto* g = static_cast<RadioBox*>(W(widget_));
  if (i >= 0) {
    if (QAbstractButton* b = g->group.button(i)) {
      QSignalBlocker block(&g->group);
      b->setChecked(true);
    }
  } else {
    // An exclusive group does not let its checked button be unchecked, so exclusiveness is lifted
    // while all are cleared and then put back.
    g->group.setExclusive(false);
    for (QAbstractButton* b : g->group.buttons()) b->setChecked(false);
    g->group.setExclusive(true);
  }
  if (OnClick) OnClick();  // as the toolkit does when ItemIndex changes
}
void RadioGroup::SetColumns(int c) {
  columns_ = std::max(1, c);
  Rebuild();
}
// Throws away all radio buttons and makes them anew from items_, index_ and columns_. Any direct
// pointer to one of the old buttons is invalid afterwards.
void RadioGroup::Rebuild() {
  auto* g = static_cast<RadioBox*>(W(widget_));
  for (QAbstractButton* b : g->group.buttons()) {
    g->group.removeButton(b);
    delete b;
  }
  // Rounds up, so that all items fit, and fills column by column. Five items in two columns make
  // three rows: items 0 to 2 go into the first column, and item 4 lands in row 1 of the second.
  // SetColumns keeps columns_ at 1 or more, so the division is defined.
  int rows = (Count() + columns_ - 1) / columns_;
  for (int i = 0; i < Count(); ++i) {
    auto* rb = new QRadioButton(ToQ(items_[size_t(i)]), g);
    g->group.addButton(rb, i);
    g->grid->addWidget(rb, rows ? i % rows : 0, rows ? i / rows : 0);
    if (i == index_) rb->setChecked(true);
  }
}

// --- Edit, LabeledEdit, Memo -----------------------------------------------------------

Edit::Edit(WinControl* parent) : Control(parent) {
  auto* e = new QLineEdit;
  e->resize(121, 21);
  // textChanged fires for typing and for SetText alike, so OnChange must be ready to be called by
  // the program's own assignment.
  QObject::connect(e, &QLineEdit::textChanged, [this](const QString&) {
    if (OnChange) OnChange();
  });
  Attach(e);
}
std::string Edit::Text() const { return FromQ(static_cast<QLineEdit*>(W(widget_))->text()); }
void Edit::SetText(std::string_view text) { static_cast<QLineEdit*>(W(widget_))->setText(ToQ(text)); }
void Edit::SetReadOnly(bool r) { static_cast<QLineEdit*>(W(widget_))->setReadOnly(r); }
// Zero or less means "no limit of its own" and sets 32767, the default of QLineEdit.
void Edit::SetMaxLength(int n) { static_cast<QLineEdit*>(W(widget_))->setMaxLength(n > 0 ? n : 32767); }

// The label is a sibling and not a child of the edit: it lies outside the edit's rectangle and
// must live in the same container. Without a parent there is no label, and the other methods test
// for that.
LabeledEdit::LabeledEdit(WinControl* parent, std::string_view label) : Edit(parent), label_(nullptr) {
  if (parent) {
    label_ = new Label(parent, label);
    BoundsChanged();
  }
}
void LabeledEdit::BoundsChanged() {
  // A label longer than the edit keeps its whole text.
  if (label_) label_->SetBounds(Left(), Top() - 16, std::max(Width(), W(*label_)->sizeHint().width()), 13);
}
LabeledEdit::~LabeledEdit() {
  // The label belongs to the same parent; it goes with the edit.
  if (label_ && parent_)
    for (int i = 0; i < parent_->ControlCount(); ++i)
      if (parent_->Controls(i) == label_) {
        delete label_;
        break;
      }
}
std::string LabeledEdit::LabelCaption() const { return label_ ? label_->Caption() : std::string(); }
void LabeledEdit::SetVisible(bool v) {
  Edit::SetVisible(v);
  if (label_) label_->SetVisible(v);
}
void LabeledEdit::SetLabelCaption(std::string_view text) {
  if (label_) label_->SetCaption(text);
}

Memo::Memo(WinControl* parent) : Control(parent) {
  auto* m = new QPlainTextEdit;
  m->resize(185, 89);
  QObject::connect(m, &QPlainTextEdit::textChanged, [this] {
    if (OnChange) OnChange();
  });
  Attach(m);
}
std::string Memo::Text() const { return FromQ(static_cast<QPlainTextEdit*>(W(widget_))->toPlainText()); }
void Memo::SetText(std::string_view text) { static_cast<QPlainTextEdit*>(W(widget_))->setPlainText(ToQ(text)); }
// Splits the text at line feeds and drops a carriage return before each. An empty memo has no
// lines, but a final line feed counts as starting one more: "a" followed by a line feed gives "a"
// and an empty string.
std::vector<std::string> Memo::Lines() const {
  std::vector<std::string> out;
  std::string t = Text();
  if (t.empty()) return out;
  size_t s = 0;
  for (;;) {
    size_t e = t.find('\n', s);
    std::string line = t.substr(s, e == std::string::npos ? std::string::npos : e - s);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
    if (e == std::string::npos) break;
    s = e + 1;
  }
  return out;
}
void Memo::AddLine(std::string_view line) { static_cast<QPlainTextEdit*>(W(widget_))->appendPlainText(ToQ(line)); }
void Memo::Clear() { static_cast<QPlainTextEdit*>(W(widget_))->clear(); }
void Memo::SetReadOnly(bool r) { static_cast<QPlainTextEdit*>(W(widget_))->setReadOnly(r); }

// --- ComboBox, ListBox, CheckListBox ------------------------------------------------------

ComboBox::ComboBox(WinControl* parent, bool editable) : Control(parent) {
  auto* c = new QComboBox;
  c->setEditable(editable);
  // Text typed into the box and confirmed with Enter is not added to the list; without this Qt
  // would append it.
  c->setInsertPolicy(QComboBox::NoInsert);
  c->resize(145, 21);
  // As in the Windows toolkit, only the person's typing and choosing fire
  // the events, not changes made by the program; a choice fires OnSelect,
  // or OnChange when there is no OnSelect.
  QObject::connect(c, QOverload<int>::of(&QComboBox::activated), [this](int) {
    if (OnSelect)
      OnSelect();
    else if (OnChange)
      OnChange();
  });
  Attach(c);
  if (editable) ConnectTyping();
}
static QComboBox* CB(void* w) { return static_cast<QComboBox*>(w); }
void ComboBox::ConnectTyping() {
  // textEdited reports the person's typing and stays silent on setEditText, which keeps the
  // program's own changes from calling OnChange. It belongs to the line edit and not to the combo
  // box, so it has to be connected anew for each line edit.
  QObject::connect(CB(widget_)->lineEdit(), &QLineEdit::textEdited, [this](const QString&) {
    if (OnChange) OnChange();
  });
}
bool ComboBox::Editable() const { return CB(widget_)->isEditable(); }
void ComboBox::SetEditable(bool editable) {
  QComboBox* c = CB(widget_);
  if (c->isEditable() == editable) return;
  QSignalBlocker b(c);
  c->setEditable(editable);  // a new line edit each time it becomes editable
  c->setInsertPolicy(QComboBox::NoInsert);
  if (editable) ConnectTyping();
}
// Replaces the list but not what the person has typed: an editable box gets its text back after
// clear() has wiped it. No item is chosen afterwards, as Qt would otherwise pick the first one
// added.
void ComboBox::SetItems(const std::vector<std::string>& items) {
  QSignalBlocker b(CB(widget_));
  QString keep = CB(widget_)->currentText();
  CB(widget_)->clear();
  for (const auto& s : items) CB(widget_)->addItem(ToQ(s));
  CB(widget_)->setCurrentIndex(-1);
  if (CB(widget_)->isEditable()) CB(widget_)->setEditText(keep);
}
void ComboBox::AddItem(std::string_view item) {
  QSignalBlocker b(CB(widget_));
  QString keep = CB(widget_)->currentText();
  int idx = CB(widget_)->currentIndex();
  CB(widget_)->addItem(ToQ(item));
  // Adding to an empty combo box makes Qt choose the new item, so the earlier index is put back.
  // When that was -1, an editable box also needs its typed text again.
  CB(widget_)->setCurrentIndex(idx);
  if (CB(widget_)->isEditable() && idx < 0) CB(widget_)->setEditText(keep);
}
void ComboBox::Clear() {
  QSignalBlocker b(CB(widget_));
  CB(widget_)->clear();
}
int ComboBox::Count() const { return CB(widget_)->count(); }
std::string ComboBox::Item(int i) const { return i >= 0 && i < Count() ? FromQ(CB(widget_)->itemText(i)) : std::string(); }
int ComboBox::ItemIndex() const {
  // An editable box whose text was typed over has no chosen item.
  QComboBox* c = CB(widget_);
  int i = c->currentIndex();
  // The index in Qt stays on the last chosen item while the person types, so the text is compared
  // with that item. With "Red" chosen and "Redd" typed, the answer is -1.
  if (i >= 0 && c->isEditable() && c->currentText() != c->itemText(i)) return -1;
  return i;
}
void ComboBox::SetItemIndex(int i) {
  if (i < -1 || i >= Count()) return;
  CB(widget_)->setCurrentIndex(i);
  // Choosing nothing in an editable box also empties its text, so Text() and ItemIndex() agree.
  if (i < 0 && CB(widget_)->isEditable()) CB(widget_)->setEditText(QString());
}
std::string ComboBox::Text() const { return FromQ(CB(widget_)->currentText()); }
void ComboBox::SetText(std::string_view text) {
  QComboBox* c = CB(widget_);
  if (c->isEditable()) {
    c->setEditText(ToQ(text));
  } else {
    // A fixed list can show just one of its items. For a text that is not among them findText
    // gives -1, and the box then shows no choice.
    c->setCurrentIndex(c->findText(ToQ(text)));
  }
}

static QListWidget* LW(void* w) { return static_cast<QListWidget*>(w); }
ListBox::ListBox(WinControl* parent) : Control(parent) {
  auto* l = new QListWidget;
  l->resize(121, 97);
  QObject::connect(l, &QListWidget::itemClicked, [this](QListWidgetItem*) {
    if (OnClick) OnClick();
  });
  QObject::connect(l, &QListWidget::itemDoubleClicked, [this](QListWidgetItem*) {
    if (OnDblClick) OnDblClick();
  });
  Attach(l);
}
void ListBox::SetItems(const std::vector<std::string>& items) {
  Clear();
  for (const auto& s : items) AddItem(s);
}
void ListBox::AddItem(std::string_view item) {
  auto* it = new QListWidgetItem(ToQ(item));
  // The check mark is set up before the item joins the list. An item outside a list reports no
  // changes, so OnClickCheck is not called for it.
  if (dynamic_cast<CheckListBox*>(this)) {
    it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    it->setCheckState(Qt::Unchecked);
  }
  LW(widget_)->addItem(it);
}
void ListBox::Delete(int i) {
  // takeItem detaches the item and hands it to the caller, so it must be deleted here.
  if (i >= 0 && i < Count()) delete LW(widget_)->takeItem(i);
}
void ListBox::Clear() { LW(widget_)->clear(); }
int ListBox::Count() const { return LW(widget_)->count(); }
std::string ListBox::Item(int i) const { return i >= 0 && i < Count() ? FromQ(LW(widget_)->item(i)->text()) : std::string(); }
void ListBox::SetItem(int i, std::string_view text) {
  if (i >= 0 && i < Count()) LW(widget_)->item(i)->setText(ToQ(text));
}
int ListBox::ItemIndex() const { return LW(widget_)->currentRow(); }
void ListBox::SetItemIndex(int i) { LW(widget_)->setCurrentRow(i >= 0 && i < Count() ? i : -1); }
void ListBox::SetMultiSelect(bool m) {
  LW(widget_)->setSelectionMode(m ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}
bool ListBox::Selected(int i) const { return i >= 0 && i < Count() && LW(widget_)->item(i)->isSelected(); }
void ListBox::SetSelected(int i, bool s) {
  if (i >= 0 && i < Count()) LW(widget_)->item(i)->setSelected(s);
}
void ListBox::SetFont(std::string_view name, int pointSize) {
  QFont f = LW(widget_)->font();
  f.setFamily(ToQ(gdi::MapFontFace(name)));
  f.setPointSize(std::max(1, pointSize));
  LW(widget_)->setFont(f);
}

CheckListBox::CheckListBox(WinControl* parent) : ListBox(parent) {
  QObject::connect(LW(widget_), &QListWidget::itemChanged, [this](QListWidgetItem* it) {
    if (OnClickCheck) OnClickCheck(LW(widget_)->row(it));
  });
}
bool CheckListBox::Checked(int i) const {
  return i >= 0 && i < Count() && LW(widget_)->item(i)->checkState() == Qt::Checked;
}
void CheckListBox::SetChecked(int i, bool c) {
  if (i < 0 || i >= Count()) return;
  // Keeps OnClickCheck for the person's clicks. The blocker silences the list widget but not its
  // model, so the view still hears of the new state and redraws the mark.
  QSignalBlocker b(LW(widget_));
  LW(widget_)->item(i)->setCheckState(c ? Qt::Checked : Qt::Unchecked);
}

// --- ListView ----------------------------------------------------------------------------
//
// The rows live in the ListView (its items, or the owner's rows asked for
// through CellText); the toolkit's view asks a model for what it shows, so
// a list of a million rows holds no widget per row and shows only what is
// on screen.

class ListViewModel : public QAbstractTableModel {
 public:
  explicit ListViewModel(ListView* owner) : owner_(owner) {}
  // Cuts the model off from a list that is being destroyed. The reset makes the view drop its
  // rows, and from then on every query answers as for an empty list instead of calling into the
  // dead owner.
  void Detach() {
    beginResetModel();
    owner_ = nullptr;
    endResetModel();
  }
  int rowCount(const QModelIndex& parent) const override {
    // Items have no children, so a valid parent gives 0; that is what makes the tree view show a
    // flat list.
    return parent.isValid() || owner_ == nullptr ? 0 : owner_->Count();
  }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(headers.size()); }
  QVariant data(const QModelIndex& index, int role) const override {
    if (owner_ == nullptr || !index.isValid() || index.row() >= owner_->Count()) return QVariant();
    if (role == Qt::DisplayRole) return ToQ(owner_->CellText(index.row(), index.column()));
    if (role == Qt::CheckStateRole && checks && index.column() == 0) {
      const ListItem* it = owner_->Item(index.row());
      // Check marks come from the ListItem, so a row for which the list has no item is shown
      // unchecked.
      return it != nullptr && it->Checked() ? Qt::Checked : Qt::Unchecked;
    }
    return QVariant();
  }
  // Called by the view when the person clicks a check box. The change goes through RowChecked,
  // which stores it and calls OnItemChecked. Any other role is refused, so texts cannot be edited
  // in place.
  [[nodiscard, gnu::warn_unused_result]] bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (owner_ == nullptr || role != Qt::CheckStateRole || !index.isValid()) return false;
    owner_->RowChecked(index.row(), value.toInt() == Qt::Checked);
    emit dataChanged(index, index);
    return true;
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (checks && index.column() == 0) f |= Qt::ItemIsUserCheckable;
    return f;
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < int(headers.size()))
      return ToQ(headers[size_t(section)]);
    return QVariant();
  }
  // The protected notifications, for the ListView.
  void BeginInsert(int r) { beginInsertRows(QModelIndex(), r, r); }
  void EndInsert() { endInsertRows(); }
  void BeginRemove(int r) { beginRemoveRows(QModelIndex(), r, r); }
  void EndRemove() { endRemoveRows(); }
  void BeginReset() { beginResetModel(); }
  void EndReset() { endResetModel(); }
  void AddHeader(std::string_view caption) {
    const int n = int(headers.size());
    beginInsertColumns(QModelIndex(), n, n);
    headers.emplace_back(caption);
    endInsertColumns();
  }
  void RowChanged(int r) {
    // Covers all columns of the row. Without any column there is no valid index to report, and
    // nothing is shown anyway.
    if (!headers.empty()) emit dataChanged(index(r, 0), index(r, int(headers.size()) - 1));
  }
  void AllChanged() {
    if (owner_ != nullptr && owner_->Count() > 0 && !headers.empty())
      emit dataChanged(index(0, 0), index(owner_->Count() - 1, int(headers.size()) - 1));
  }
  std::vector<std::string> headers;
  bool checks = false;

 private:
  ListView* owner_;
};

namespace {
QTreeView* TV(void* w) { return static_cast<QTreeView*>(w); }

// Hands the keys pressed in a list to its OnKeyDown.
class ListKeyFilter : public QObject {
 public:
  explicit ListKeyFilter(ListView* owner) : owner_(owner) {}
  // OnKeyDown gets the key by reference and can set it to 0 to swallow it; the view then never
  // sees it. An application filter runs before a widget's own, so a form that previews keys hears
  // the key before the list does.
  [[nodiscard, gnu::warn_unused_result]] bool eventFilter(QObject*, QEvent* ev) override {
    if (ev->type() != QEvent::KeyPress || !owner_->OnKeyDown) return false;
    auto* e = static_cast<QKeyEvent*>(ev);
    uint16_t vk = VirtualKeyOf(e->key(), e->modifiers(), e->nativeScanCode());
    if (vk == 0) return false;
    owner_->OnKeyDown(vk, ShiftOf(e->modifiers(), QApplication::mouseButtons()));
    return vk == 0;
  }

 private:
  ListView* owner_;
};
}  // namespace

ListView::ListView(WinControl* parent) : Control(parent) {
  auto* t = new QTreeView;
  model_ = new ListViewModel(this);
  // The tree view owns the model, and further down the key filter as well, so both go when the
  // control deletes its widget.
  model_->setParent(t);
  t->setModel(model_);
  t->setRootIsDecorated(false);
  t->setItemsExpandable(false);
  // Lets the view compute row positions from one height instead of asking every row, which is what
  // keeps very long lists quick. All rows must then be equally high.
  t->setUniformRowHeights(true);
  t->setSelectionMode(QAbstractItemView::SingleSelection);
  t->setSelectionBehavior(QAbstractItemView::SelectRows);
  t->header()->setSectionsClickable(true);
  t->header()->setStretchLastSection(false);
  t->resize(250, 150);
  QObject::connect(t->header(), &QHeaderView::sectionClicked, [this](int col) {
    if (OnColumnClick) OnColumnClick(col);
  });
  QObject::connect(t, &QTreeView::doubleClicked, [this](const QModelIndex&) {
    if (OnDblClick) OnDblClick();
  });
  QObject::connect(t, &QTreeView::clicked, [this](const QModelIndex&) {
    if (OnClick) OnClick();
  });
  QObject::connect(t->selectionModel(), &QItemSelectionModel::selectionChanged,
                   [this](const QItemSelection& selected, const QItemSelection& deselected) {
                     // updating_ is above zero while the list changes its own rows or the caller
                     // has called BeginUpdate. Selection changes in that time are side effects and
                     // are not reported.
                     if (updating_) return;
                     // Deselected rows first, then the selected ones, as the
                     // Windows list reports a change of the chosen row.
                     for (const QItemSelection* sel : {&deselected, &selected}) {
                       const bool now = sel == &selected;
                       std::vector<int> rows;
                       // A selection is a set of ranges in no set order. The rows are gathered,
                       // sorted and made unique, so each is reported once and from the top down:
                       // ranges 4 to 5 and 1 to 2 give 1, 2, 4, 5.
                       for (const QItemSelectionRange& r : *sel)
                         for (int i = r.top(); i <= r.bottom(); ++i) rows.push_back(i);
                       std::sort(rows.begin(), rows.end());
                       rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
                       for (int i : rows) RowSelectionChanged(i, now);
                     }
                   });
  auto* keys = new ListKeyFilter(this);
  keys->setParent(t);
  t->installEventFilter(keys);
  Attach(t);
}

ListView::~ListView() {
  // Silences selection events and then detaches the model, because the view is deleted later, in
  // the base destructor, when the items and handlers of this class are already gone.
  updating_ = 1;
  model_->Detach();
}

std::string ListView::CellText(int row, int column) const {
  // A row source wins over stored items. Otherwise column 0 is the caption and column n is
  // sub-item n - 1, so column 2 shows sub-item 1.
  if (rowSource_) return rowSource_(row, column);
  const ListItem* it = Item(row);
  if (it == nullptr) return std::string();
  return column == 0 ? it->caption_ : it->SubItem(column - 1);
}

void ListView::AddColumn(std::string_view caption, int width) {
  model_->AddHeader(caption);
  TV(widget_)->setColumnWidth(int(model_->headers.size()) - 1, width);
}
int ListView::ColumnCount() const { return int(model_->headers.size()); }
void ListView::SetCheckBoxes(bool on) {
  model_->checks = on;
  model_->AllChanged();
}
void ListView::SetMultiSelect(bool on) {
  TV(widget_)->setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

// Switches between stored items and rows fetched on demand. The items are discarded, which makes
// pointers to them invalid. An empty function switches back to stored items and starts with none.
void ListView::SetRowSource(std::function<std::string(int row, int column)> cellText, int count) {
  ++updating_;
  model_->BeginReset();
  items_.clear();
  rowSource_ = std::move(cellText);
  rowCount_ = rowSource_ ? std::max(count, 0) : 0;
  model_->EndReset();
  --updating_;
}

// Tells the list that the rows behind its source have changed, in number or in content. The reset
// makes the view ask again for what it shows and drops the selection, with no selection events.
void ListView::RowsChanged(int count) {
  if (!rowSource_) return;
  ++updating_;
  model_->BeginReset();
  rowCount_ = std::max(count, 0);
  model_->EndReset();
  --updating_;
}

ListItem* ListView::Add() {
  if (rowSource_) return nullptr;
  auto it = std::make_unique<ListItem>();
  it->owner_ = this;
  // Count() is read before the item is stored, so it is the index the new item will have. The same
  // number is announced to the model as the row being inserted.
  it->index_ = Count();
  ++updating_;
  model_->BeginInsert(Count());
  items_.push_back(std::move(it));
  model_->EndInsert();
  --updating_;
  // The list keeps ownership; the pointer stays good until the item is deleted or the list
  // cleared, also through CustomSort, which moves the owning pointers and not the items.
  return items_.back().get();
}

void ListView::Delete(int i) {
  if (rowSource_ || i < 0 || i >= Count()) return;
  ++updating_;
  model_->BeginRemove(i);
  items_.erase(items_.begin() + i);
  // The items after the gap move up and must learn their new index, since they use it to refresh
  // and select their row. Deleting 1 of four turns items 2 and 3 into 1 and 2.
  for (int k = i; k < Count(); ++k) items_[size_t(k)]->index_ = k;
  model_->EndRemove();
  --updating_;
}

void ListView::Clear() {
  ++updating_;
  model_->BeginReset();
  items_.clear();
  // A row source stays in place with no rows, and RowsChanged can give it some again.
  rowCount_ = 0;
  model_->EndReset();
  --updating_;
}

// The lowest selected row, or -1 without a selection. The ranges need not be sorted, so all are
// looked at. This is the selection and not the view's current cell, which can differ.
int ListView::ItemIndex() const {
  int first = -1;
  for (const QItemSelectionRange& r : TV(widget_)->selectionModel()->selection())
    if (first < 0 || r.top() < first) first = r.top();
  return first;
}
void ListView::SetItemIndex(int i) {
  if (i >= 0 && i < Count()) {
    SelectRow(i, true);
  } else {
    TV(widget_)->selectionModel()->clearSelection();
  }
}
ListItem* ListView::Selected() const { return Item(ItemIndex()); }
int ListView::SelCount() const {
  int n = 0;
  for (const QItemSelectionRange& r : TV(widget_)->selectionModel()->selection()) n += r.bottom() - r.top() + 1;
  return n;
}
void ListView::MakeVisible(int i) {
  if (i >= 0 && i < Count()) TV(widget_)->scrollTo(model_->index(i, 0));
}

// Calls may nest, and the methods that change rows use the same counter, so drawing resumes when
// the outermost EndUpdate brings it to zero. Selection events are held back during that time and
// not made up for later.
void ListView::BeginUpdate() {
  ++updating_;
  TV(widget_)->setUpdatesEnabled(false);
}
void ListView::EndUpdate() {
  if (updating_ > 0) --updating_;
  if (updating_ == 0) TV(widget_)->setUpdatesEnabled(true);
}

void ListView::CustomSort(int data) {
  if (rowSource_) return;
  // The reset below clears the selection, so the selected items are remembered by pointer, which
  // sorting does not disturb, and selected again at their new indices. All of it happens under
  // updating_, so no selection events are sent.
  std::vector<ListItem*> sel;
  for (int i = 0; i < Count(); ++i)
    if (RowSelected(i)) sel.push_back(items_[size_t(i)].get());
  ++updating_;
  model_->BeginReset();
  std::stable_sort(items_.begin(), items_.end(), [&](const auto& a, const auto& b) {
    // Starts at 0, so a handler that leaves it alone means "equal". The sort is stable, so equal
    // items keep their order, and sorting by one column and then another gives a combined order.
    int c = 0;
    if (OnCompare)
      OnCompare(a.get(), b.get(), data, c);
    else
      c = a->caption_ < b->caption_ ? -1 : a->caption_ > b->caption_ ? 1 : 0;
    return c < 0;
  });
  // Must come before the rows are selected again, because that loop asks each item for its new
  // index.
  for (int k = 0; k < Count(); ++k) items_[size_t(k)]->index_ = k;
  model_->EndReset();
  for (ListItem* it : sel) SelectRow(it->Index(), true);
  --updating_;
}

void ListView::RefreshRow(int i) {
  if (i >= 0 && i < Count()) model_->RowChanged(i);
}

bool ListView::RowSelected(int i) const {
  return i >= 0 && i < Count() && TV(widget_)->selectionModel()->isRowSelected(i, QModelIndex());
}
void ListView::SelectRow(int i, bool s) {
  if (i < 0 || i >= Count()) return;
  QTreeView* t = TV(widget_);
  const QModelIndex idx = model_->index(i, 0);
  if (s) {
    const bool single = t->selectionMode() == QAbstractItemView::SingleSelection;
    // In single mode the old row is cleared in the same step, so the change arrives as one signal
    // with both rows. In multiple mode the row is added to the selection.
    t->selectionModel()->select(idx, (single ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select) |
                                         QItemSelectionModel::Rows);
    // Moves the keyboard position along with the selection, so the arrow keys go on from this row.
    // NoUpdate keeps this call from changing the selection itself.
    t->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
  } else {
    t->selectionModel()->select(idx, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
  }
}
void ListView::RowChecked(int row, bool c) {
  ListItem* it = Item(row);
  if (it == nullptr) return;
  it->checked_ = c;
  if (OnItemChecked) OnItemChecked(it);
}
void ListView::RowSelectionChanged(int row, bool selected) {
  // Checked again for each row, because a handler called for an earlier row of the same change may
  // have deleted some.
  if (row < 0 || row >= Count()) return;
  if (OnSelectItem) OnSelectItem(Item(row), selected);
  if (OnSelectRow) OnSelectRow(row, selected);
}

void ListItem::SetCaption(std::string_view c) {
  caption_ = std::string(c);
  if (owner_) owner_->RefreshRow(index_);
}
void ListItem::SetSubItem(int i, std::string_view text) {
  if (i < 0) return;
  // Grows the list to reach the index and fills the gap with empty strings: setting sub-item 2 of
  // a new item makes three, the first two empty.
  if (size_t(i) >= sub_.size()) sub_.resize(size_t(i) + 1);
  sub_[size_t(i)] = std::string(text);
  if (owner_) owner_->RefreshRow(index_);
}
void ListItem::SetChecked(bool c) {
  // A change by the program is shown but not announced: OnItemChecked comes from RowChecked, which
  // the model calls for the person's click.
  checked_ = c;
  if (owner_) owner_->RefreshRow(index_);
}
bool ListItem::Selected() const { return owner_ && owner_->RowSelected(index_); }
void ListItem::SetSelected(bool s) {
  if (owner_) owner_->SelectRow(index_, s);
}
int ListItem::Index() const { return owner_ ? index_ : -1; }

// --- PageControl ------------------------------------------------------------------------

PageControl::PageControl(WinControl* parent) : WinControl(parent) {
  auto* t = new QTabWidget;
  t->resize(289, 193);
  QObject::connect(t, &QTabWidget::currentChanged, [this](int) {
    if (OnChange) OnChange();
  });
  Attach(t);
}

PageControl::~PageControl() {
  // The sheets go with the control, and the tab widget moves its current
  // page as each is taken away: that is nobody's choice, and the window
  // whose handler OnChange calls may be half destroyed already.
  if (QObject* t = W(widget_)) t->blockSignals(true);
  // The sheets are children of the control: they go with it.
  for (TabSheet* p : pages_) p->owner_ = nullptr;
  pages_.clear();
}

int PageControl::ActivePageIndex() const { return static_cast<QTabWidget*>(W(widget_))->currentIndex(); }
// OnChange tells of the person's choice of a page, not of the program's.
void PageControl::SetActivePageIndex(int i) {
  if (i < 0 || i >= PageCount()) return;
  auto* t = static_cast<QTabWidget*>(W(widget_));
  QSignalBlocker b(t);
  t->setCurrentIndex(i);
}
void PageControl::AddPage(TabSheet* p) {
  // pages_ and the tabs grow together at the end, so a page has the same index in both. PageIndex
  // and RemovePage rely on that.
  pages_.push_back(p);
  auto* t = static_cast<QTabWidget*>(W(widget_));
  QSignalBlocker b(t);
  t->addTab(W(*p), ToQ(p->caption_));
}
void PageControl::RemovePage(TabSheet* p) {
  auto it = std::find(pages_.begin(), pages_.end(), p);
  if (it == pages_.end()) return;
  auto* t = static_cast<QTabWidget*>(W(widget_));
  int idx = int(it - pages_.begin());
  t->removeTab(idx);
  pages_.erase(it);
  // Removing a tab does not delete its page and leaves it inside the tab widget. It is taken out
  // so that it does not go with the old control, and hidden because a widget without a parent
  // would be a window.
  W(*p)->setParent(nullptr);
  W(*p)->hide();
}

TabSheet::TabSheet(PageControl* owner, std::string_view caption) : WinControl(owner), owner_(nullptr), caption_(caption) {
  auto* h = new Host(nullptr);
  h->onResize_ = [this] { Realign(); };
  // Attach would put the widget into the parent's container and show it at once, over the tabs.
  // Setting the field alone leaves the parenting and the showing to addTab.
  widget_ = h;  // placed by the tab widget, not by Attach
  // owner_ is still null here, so this call sees a change and adds the page. With a null owner
  // nothing happens and the sheet belongs to no control.
  SetPageControl(owner);
}
TabSheet::~TabSheet() {
  if (owner_) owner_->RemovePage(this);
}
std::string TabSheet::Caption() const { return caption_; }
void TabSheet::SetCaption(std::string_view text) {
  caption_ = std::string(text);
  if (owner_) static_cast<QTabWidget*>(W(*owner_))->setTabText(PageIndex(), ToQ(text));
}
int TabSheet::PageIndex() const {
  if (!owner_) return -1;
  for (int i = 0; i < owner_->PageCount(); ++i)
    if (owner_->Pages(i) == this) return i;
  return -1;
}
// Takes the sheet out of its present control before adding it at the end of the new one. Passing
// the control it is already in does nothing, so its position among the tabs is kept.
void TabSheet::SetPageControl(PageControl* pc) {
  if (pc == owner_) return;
  if (owner_) owner_->RemovePage(this);
  owner_ = pc;
  if (pc) pc->AddPage(this);
}

// --- StatusBar ---------------------------------------------------------------------------

StatusBar::StatusBar(WinControl* parent) : Control(parent) {
  auto* s = new QStatusBar;
  s->setSizeGripEnabled(false);
  s->resize(400, 19);
  Attach(s);
  // Set directly, after Attach, because the layout needs the widget; the parent is then laid out
  // once and the bar takes the bottom edge.
  align_ = Align::Bottom;
  if (parent_) parent_->Realign();
}
void StatusBar::AddPanel(std::string_view text, int width) {
  panels_.push_back({std::string(text), width});
  Rebuild();
}
std::string StatusBar::PanelText(int i) const { return i >= 0 && i < PanelCount() ? panels_[size_t(i)].text : std::string(); }
void StatusBar::SetPanelText(int i, std::string_view text) {
  if (i < 0 || i >= PanelCount()) return;
  // The stored text is the one that lasts: it changes even in simple mode, where there are no
  // labels, and Rebuild uses it later. When labels exist, the one carrying this index is updated
  // in place, without rebuilding the bar.
  panels_[size_t(i)].text = std::string(text);
  auto* s = static_cast<QStatusBar*>(W(widget_));
  QList<QLabel*> labels = s->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
  for (QLabel* l : labels)
    if (l->property("lsPanel").toInt() == i) l->setText(ToQ(text));
}
void StatusBar::SetSimplePanel(bool on) {
  simple_ = on;
  Rebuild();
}
void StatusBar::SetSimpleText(std::string_view text) {
  simpleText_ = std::string(text);
  // In panel mode the text is just remembered, because showing a message would cover the panels.
  if (simple_) static_cast<QStatusBar*>(W(widget_))->showMessage(ToQ(text));
}
void StatusBar::SetFont(std::string_view name, int pointSize) {
  auto* s = static_cast<QStatusBar*>(W(widget_));
  const QString family = ToQ(gdi::MapFontFace(name));
  const int size = std::max(1, pointSize);
  // Keeps the name as asked for, which may differ from the mapped family the widget really uses.
  fontName_ = std::string(name);
  // Setting the font makes the bar lay itself out again, so the call ends here when nothing would
  // change.
  if (s->font().family() == family && s->font().pointSize() == size) return;
  QFont f = s->font();
  f.setFamily(family);
  f.setPointSize(size);
  // The panels take the bar's type (they set none of their own).
  s->setFont(f);
}
int StatusBar::FontSize() const { return static_cast<QStatusBar*>(W(widget_))->font().pointSize(); }
void StatusBar::Rebuild() {
  auto* s = static_cast<QStatusBar*>(W(widget_));
  for (QLabel* l : s->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
    s->removeWidget(l);
    delete l;
  }
  // Simple mode is one text over the whole bar, shown as the status bar's message, with no labels.
  // On return to panels that message must be cleared, since Qt hides the ordinary widgets while
  // one is shown.
  if (simple_) {
    s->showMessage(ToQ(simpleText_));
    return;
  }
  s->clearMessage();
  for (int i = 0; i < PanelCount(); ++i) {
    auto* l = new QLabel(ToQ(panels_[size_t(i)].text));
    l->setProperty("lsPanel", i);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The last panel takes all the remaining width and treats its own as a minimum; the others are
    // fixed. With widths 100, 80 and 50 in a wide bar, the third panel fills everything after the
    // second.
    const bool last = i + 1 == PanelCount();
    if (last) {
      l->setMinimumWidth(panels_[size_t(i)].width);
    } else {
      l->setFixedWidth(panels_[size_t(i)].width);
    }
    s->addWidget(l, last ? 1 : 0);
  }
}

// --- ScrollBar ---------------------------------------------------------------------------

namespace {
// Reports the end of every scroll action of the mouse (SB_ENDSCROLL), after
// the final thumb position when the thumb was dragged.
class ScrollWidget : public QScrollBar {
 public:
  ScrollWidget(Qt::Orientation o, ScrollBar* owner) : QScrollBar(o), owner_(owner) {}
  ScrollBar* owner_;
  // Remember what happened between press and release: acted for arrow and page steps, dragged for
  // the thumb. A release with neither set reports nothing.
  bool acted = false, dragged = false;

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    QScrollBar::mouseReleaseEvent(e);
    if (!owner_) return;
    if (dragged) owner_->Scroll(ScrollCode::Position, sliderPosition());
    if (acted || dragged) owner_->Scroll(ScrollCode::EndScroll);
    acted = dragged = false;
  }
};
}  // namespace

ScrollBar::ScrollBar(WinControl* parent, bool vertical) : Control(parent), vertical_(vertical) {
  auto* s = new ScrollWidget(vertical ? Qt::Vertical : Qt::Horizontal, this);
  s->resize(vertical ? 17 : 121, vertical ? 121 : 17);
  // Qt sends this signal after it has moved the slider position but before it takes that over as
  // the value. The slot can therefore still correct the position, which the call of
  // setSliderPosition below does.
  QObject::connect(s, &QScrollBar::actionTriggered, [this, s](int action) {
    ScrollCode code = ScrollCode::Position;
    switch (action) {
      case QAbstractSlider::SliderSingleStepAdd: code = ScrollCode::LineDown; break;
      case QAbstractSlider::SliderSingleStepSub: code = ScrollCode::LineUp; break;
      case QAbstractSlider::SliderPageStepAdd: code = ScrollCode::PageDown; break;
      case QAbstractSlider::SliderPageStepSub: code = ScrollCode::PageUp; break;
      case QAbstractSlider::SliderToMinimum: code = ScrollCode::Top; break;
      case QAbstractSlider::SliderToMaximum: code = ScrollCode::Bottom; break;
      case QAbstractSlider::SliderMove: code = ScrollCode::Track; break;
      // Actions that move nothing are not reported as scrolling.
      default: return;
    }
    (code == ScrollCode::Track ? s->dragged : s->acted) = true;
    // Our own arithmetic decides the position; the slider only reports.
    int track = s->sliderPosition();
    Scroll(code, track);
    s->setSliderPosition(pos_);
    // With the left button down the action is still going on, as an arrow held down repeats; the
    // release then reports one EndScroll for all the steps.
    if (!(QApplication::mouseButtons() & Qt::LeftButton) && code != ScrollCode::Track) {
      s->acted = false;
      Scroll(ScrollCode::EndScroll);  // keys: the action is over at once
    }
  });
  Attach(s);
  Sync();
}

void ScrollBar::Scroll(ScrollCode code, int trackPos) {
  // The highest position the thumb can reach, where the last page ends at max_. With a range of 0
  // to 99 and a page of 10 it is 90; a page of 0 or 1 leaves the full range.
  int top = max_ - std::max(page_ - 1, 0);
  int p = pos_;
  switch (code) {
    case ScrollCode::LineUp: p -= SmallChange; break;
    case ScrollCode::LineDown: p += SmallChange; break;
    case ScrollCode::PageUp: p -= LargeChange; break;
    case ScrollCode::PageDown: p += LargeChange; break;
    case ScrollCode::Position: case ScrollCode::Track: p = trackPos; break;
    case ScrollCode::Top: p = min_; break;
    case ScrollCode::Bottom: p = top; break;
    case ScrollCode::EndScroll: break;
  }
  // A page larger than the range would put top below min_, and std::clamp needs its bounds in
  // order, so the upper one is raised to min_.
  p = std::clamp(p, min_, std::max(min_, top));
  // OnScroll hears of the action before the position changes, so a handler can still read the old
  // position from the control. SetPosition then calls OnChange if the value is a new one.
  if (OnScroll) OnScroll(code, p);
  if (code != ScrollCode::EndScroll || p != pos_) SetPosition(p);
}

void ScrollBar::SetParams(int position, int min, int max) {
  min_ = min;
  max_ = std::max(min, max);
  SetPosition(position);
  // Needed although SetPosition syncs too: that one returns early when the position stays the
  // same, and the new range would then not reach the widget.
  Sync();
}
// The one place where pos_ changes after construction. An equal value returns early, which also
// ends the recursion when an OnChange handler sets the position again. The widget is synced before
// OnChange, so the handler finds both in agreement.
void ScrollBar::SetPosition(int p) {
  p = std::clamp(p, min_, max_);
  if (p == pos_) return;
  pos_ = p;
  Sync();
  if (OnChange) OnChange();
}
void ScrollBar::SetPageSize(int p) {
  page_ = std::max(0, p);
  Sync();
}
void ScrollBar::Sync() {
  auto* s = static_cast<QScrollBar*>(W(widget_));
  QSignalBlocker block(s);
  // The range is set before the value, because the slider clamps a value to the range it has at
  // that moment. Its end is the same one Scroll uses: a maximum of 99 with a page of 10 gives 90.
  s->setRange(min_, std::max(min_, max_ - std::max(page_ - 1, 0)));
  s->setPageStep(std::max(1, page_));
  s->setSingleStep(std::max(1, SmallChange));
  s->setValue(pos_);
}

// --- PaintBox ----------------------------------------------------------------------------

namespace {

class PaintWidget : public QWidget {
 public:
  explicit PaintWidget(PaintBox* owner) : owner_(owner) {
    setMouseTracking(true);
    // Tells Qt that the widget fills itself, so it does not erase the background first, which
    // would flicker at each repaint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The first painting must run OnPaint, as the image holds nothing yet.
    setProperty("lsNeedPaint", true);
  }
  PaintBox* owner_;
  bool inPaint = false;

 protected:
  // Painting has two stages. OnPaint draws into the off-screen image, and just when the flag asks
  // for it; the image is then copied to the window every time. Uncovering the window or drawing on
  // the canvas from outside thus shows what is there without running the handler again.
  void paintEvent(QPaintEvent*) override {
    if (!owner_) return;
    if (property("lsNeedPaint").toBool()) {
      // Cleared before the handler runs, so an Invalidate called inside OnPaint is not lost but
      // leads to another painting.
      setProperty("lsNeedPaint", false);
      // Drawing on the canvas asks for an update through onChange. While this flag is set the
      // request is dropped; otherwise each painting would cause the next one without end.
      inPaint = true;
      owner_->PaintNow();
      inPaint = false;
    }
    gdi::Bitmap& b = owner_->ScreenImage();
    // Pending drawing has to reach the pixels before they are read directly from memory below.
    b.canvas().Flush();
    if (b.Empty()) return;
    // The image wraps the bitmap's own memory without copying it, so it must not outlive this
    // call. The stride and format have to match the bitmap: 24-bit pixels lie as blue, green, red,
    // the others as 32 bits.
    QImage view(b.ScanLine(0), b.Width(), b.Height(), b.BytesPerLine(),
                b.Format() == gdi::PixelFormat::pf24bit ? QImage::Format_BGR888 : QImage::Format_RGB32);
    QPainter p(this);
    p.drawImage(0, 0, view);
  }
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    // Short of memory the image stays empty and the box blank.
    if (owner_) (void)owner_->ScreenImage().SetSize(std::max(1, width()), std::max(1, height()));
    setProperty("lsNeedPaint", true);
  }
  static MouseButton Btn(Qt::MouseButton b) {
    // Any button other than right and middle counts as left.
    return b == Qt::RightButton ? MouseButton::Right : b == Qt::MiddleButton ? MouseButton::Middle : MouseButton::Left;
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (owner_ && owner_->OnMouseDown) {
      QPoint p = e->position().toPoint();
      owner_->OnMouseDown(Btn(e->button()), ShiftOf(e->modifiers(), e->buttons()), p.x(), p.y());
    }
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (owner_ && owner_->OnMouseUp) {
      QPoint p = e->position().toPoint();
      owner_->OnMouseUp(Btn(e->button()), ShiftOf(e->modifiers(), e->buttons()), p.x(), p.y());
    }
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (owner_ && owner_->OnMouseMove) {
      QPoint p = e->position().toPoint();
      owner_->OnMouseMove(ShiftOf(e->modifiers(), e->buttons()), p.x(), p.y());
    }
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    // The toolkit reports down, up, double click, then up again.
    if (owner_ && owner_->OnMouseDown) {
      QPoint p = e->position().toPoint();
      owner_->OnMouseDown(Btn(e->button()), ShiftOf(e->modifiers(), e->buttons()) | ssDouble, p.x(), p.y());
    }
    if (owner_ && owner_->OnDblClick) owner_->OnDblClick();
  }
  void leaveEvent(QEvent*) override {
    if (owner_ && owner_->OnMouseLeave) owner_->OnMouseLeave();
  }
  void enterEvent(QEnterEvent*) override {
    if (owner_ && owner_->OnMouseEnter) owner_->OnMouseEnter();
  }
  void wheelEvent(QWheelEvent* e) override {
    if (!owner_ || !owner_->OnMouseWheel) {
      // Without a handler, or when it leaves handled false, the event is ignored and Qt offers it
      // to the parent, so a box inside a scrolling area does not stop the wheel.
      e->ignore();
      return;
    }
    bool handled = false;
    QPoint p = e->position().toPoint();
    owner_->OnMouseWheel(ShiftOf(e->modifiers(), e->buttons()), e->angleDelta().y(), p.x(), p.y(), handled);
    if (!handled) e->ignore();
  }
};

}  // namespace

struct PaintBox::Impl {
  // The picture of the box. It starts with a real size of one pixel, so its canvas exists before
  // the constructor sizes it.
  gdi::Bitmap screen{1, 1, gdi::PixelFormat::pf32bit};
};

PaintBox::PaintBox(WinControl* parent) : Control(parent), impl_(std::make_unique<Impl>()) {
  auto* w = new PaintWidget(this);
  w->resize(105, 105);
  (void)impl_->screen.SetSize(105, 105);  // short of memory the box stays blank
  impl_->screen.canvas().onChange = [w] {
    if (!w->inPaint) w->update();
  };
  Attach(w);
}
PaintBox::~PaintBox() {
  // The widget is deleted later, by the base destructor, when the image is already gone, so it has
  // to stop using this object now. The canvas callback holds the widget and is dropped for the
  // same kind of reason.
  if (auto* w = static_cast<PaintWidget*>(W(widget_))) w->owner_ = nullptr;
  impl_->screen.canvas().onChange = nullptr;
}
gdi::Canvas& PaintBox::Canvas() { return impl_->screen.canvas(); }
gdi::Bitmap& PaintBox::ScreenImage() { return impl_->screen; }
// Makes sure the image has the size of the box before the handler draws, in case a resize has not
// been delivered yet.
void PaintBox::PaintNow() {
  if (impl_->screen.Width() != Width() || impl_->screen.Height() != Height())
    (void)impl_->screen.SetSize(std::max(1, Width()), std::max(1, Height()));  // short of memory: blank
  if (OnPaint) OnPaint();
}

// --- Menus -----------------------------------------------------------------------------

struct MenuItem::Impl {
  // Weak pointers, because Qt also deletes actions and menus together with the menu or bar that
  // owns them. They then turn null by themselves, and deleting them again does no harm.
  QPointer<QAction> action;
  QPointer<QMenu> menu;      // when it has items
  QPointer<QMenuBar> bar;    // the root of a main menu
};

MenuItem::MenuItem(std::string_view caption, Notify onClick)
    : OnClick(std::move(onClick)), caption_(caption), impl_(std::make_unique<Impl>()) {}

MenuItem::~MenuItem() {
  // The sub-items go first, since their actions live in this item's menu; then the menu, then the
  // action that opens it.
  items_.clear();
  delete impl_->menu.data();
  delete impl_->action.data();
}

namespace {
// Windows menus mark the accelerator with "&" as Qt does; "-" is a separator.
void Materialise(MenuItem* parent, MenuItem* item);
}  // namespace

void MenuItem::SetCaption(std::string_view c) {
  caption_ = std::string(c);
  // An item can be set up before it is added to a menu. Until then there is no action, and the
  // fields keep the values for Materialise to apply.
  if (impl_->action) impl_->action->setText(ToQ(c));
  if (impl_->menu) impl_->menu->setTitle(ToQ(c));
}
void MenuItem::SetEnabled(bool e) {
  enabled_ = e;
  if (impl_->action) impl_->action->setEnabled(e);
}
void MenuItem::SetVisible(bool v) {
  visible_ = v;
  if (impl_->action) impl_->action->setVisible(v);
}
void MenuItem::SetChecked(bool c) {
  checked_ = c;
  if (impl_->action) {
    // Becomes checkable at the first use and stays so, as Qt ignores setChecked on an action that
    // is not checkable.
    impl_->action->setCheckable(true);
    impl_->action->setChecked(c);
  }
}
MenuItem* MenuItem::Add(MenuItem* item) {
  if (!item) return nullptr;
  item->parent_ = this;
  // The list takes ownership of the item, so the caller must not delete it and must have made it
  // with new.
  items_.emplace_back(item);
  Materialise(this, item);
  return item;
}
void MenuItem::Delete(int i) {
  if (i < 0 || i >= Count()) return;
  items_.erase(items_.begin() + i);
}
// Searches depth first, each item before its own sub-items, and returns the first exact match. The
// accelerator mark is part of the caption here: "&Open" is not found as "Open".
MenuItem* MenuItem::Find(std::string_view caption) {
  for (auto& it : items_) {
    if (it->caption_ == caption) return it.get();
    if (MenuItem* f = it->Find(caption)) return f;
  }
  return nullptr;
}
void MenuItem::Click() {
  if (!enabled_ || !OnClick) return;
  TCommandScope command(caption_, std::string_view());
  OnClick();
}

namespace {
// Creates the Qt objects for an item under its parent. Menus can be built in either order: an item
// may get its sub-items before or after it is itself added, and both ways end with the same tree.
void Materialise(MenuItem* parent, MenuItem* item) {
  MenuItem::Impl* p = parent->impl();
  MenuItem::Impl* m = item->impl();
  // The parent needs a menu of its own to hold the item (the root of a main
  // menu holds its items in the bar).
  if (!p->bar && !p->menu) {
    p->menu = new QMenu(ToQ(parent->Caption()));
    // The item was placed earlier as a plain command; with its first sub-item it turns into one
    // that opens a menu.
    if (p->action) p->action->setMenu(p->menu);
  }
  if (m->action) return;  // already placed with its parent
  if (item->Caption() == "-") {
    m->action = p->bar ? p->bar->addSeparator() : p->menu->addSeparator();
    return;
  }
  m->action = new QAction(ToQ(item->Caption()), p->bar ? static_cast<QObject*>(p->bar.data()) : p->menu.data());
  m->action->setEnabled(item->Enabled());
  m->action->setVisible(item->Visible());
  if (item->Checked()) {
    m->action->setCheckable(true);
    m->action->setChecked(true);
  }
  // The other order: the item collected sub-items before it was placed, so its menu exists already
  // and is hung on the new action.
  if (m->menu) m->action->setMenu(m->menu);
  QObject::connect(m->action.data(), &QAction::triggered, [item] { item->Click(); });
  if (p->bar)
    p->bar->addAction(m->action);
  else
    p->menu->addAction(m->action);
  // Visits the sub-items in case some are not placed yet. Those that have an action return early,
  // so nothing is added twice.
  for (int i = 0; i < item->Count(); ++i) Materialise(item, item->Items(i));
}
}  // namespace

MainMenu::MainMenu(Form* form) : form_(form) {
  auto* fw = static_cast<FormWidget*>(form->Native());
  fw->menu_ = new QMenuBar(fw);
  // Must be set before the first item is added: Materialise would otherwise take the root for an
  // ordinary item and make a popup menu for it, and nothing would appear in the bar.
  root_.impl()->bar = fw->menu_;
  // The bar is shown explicitly because the form may already be on screen. Laying out the client
  // then moves the form's controls below the bar.
  fw->menu_->show();
  fw->LayoutClient();
}
MainMenu::~MainMenu() {
  // Items first (their actions belong to the bar).
  while (root_.Count()) root_.Delete(root_.Count() - 1);
  if (form_) {
    auto* fw = static_cast<FormWidget*>(form_->Native());
    delete fw->menu_;
    fw->menu_ = nullptr;
    fw->LayoutClient();
  }
}

}  // namespace ui
