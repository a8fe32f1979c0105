#include "platform/ui/fit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <vector>

#include "platform/ui/controls.h"

namespace ui {

std::string FromQ(const QString& s);  // application.cpp
QString ToQ(std::string_view cp1251);  // application.cpp

namespace {

QString CaptionOf(const QWidget* w) {
  if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
  if (auto* g = qobject_cast<const QGroupBox*>(w)) return g->title();
  return QString();
}

// What a group's grid of items needs: the widest item of each column and
// the tallest of each row, with the spacing, the grid's margins and the
// group's own (its frame and title). Counted from the items themselves,
// which a window not yet shown keeps out of its layout's sums.
QSize GridNeed(const QWidget* w) {
  auto* grid = qobject_cast<const QGridLayout*>(w->layout());
  if (grid == nullptr) return w->sizeHint();
  std::vector<int> cols(size_t(std::max(1, grid->columnCount())), 0), rows(size_t(std::max(1, grid->rowCount())), 0);
  for (int i = 0; i < grid->count(); ++i) {
    int r = 0, c = 0, rs = 0, cs = 0;
    grid->getItemPosition(i, &r, &c, &rs, &cs);
    const QWidget* item = grid->itemAt(i)->widget();
    if (item == nullptr) continue;
    cols[size_t(c)] = std::max(cols[size_t(c)], item->sizeHint().width());
    rows[size_t(r)] = std::max(rows[size_t(r)], item->sizeHint().height());
  }
  const int hs = std::max(0, grid->horizontalSpacing()), vs = std::max(0, grid->verticalSpacing());
  // Columns and rows left empty (a grid keeps its old size) take no room.
  const auto sum = [](const std::vector<int>& v, int spacing) {
    int total = 0, n = 0;
    for (int x : v)
      if (x > 0) total += x, ++n;
    return total + spacing * std::max(0, n - 1);
  };
  const int width = sum(cols, hs), height = sum(rows, vs);
  const QMargins lm = grid->contentsMargins(), gm = w->contentsMargins();
  return QSize(width + lm.left() + lm.right() + gm.left() + gm.right(),
               height + lm.top() + lm.bottom() + gm.top() + gm.bottom());
}

int NeededWidth(const QWidget* w) {
  // A group: its title, and its items side by side in their columns.
  if (qobject_cast<const QGroupBox*>(w)) return std::max(w->minimumSizeHint().width(), GridNeed(w).width());
  if (CaptionOf(w).isEmpty()) return 0;
  const QFontMetrics fm(w->font());
  QString text = CaptionOf(w);
  text.remove('&');
  if (qobject_cast<const QLabel*>(w)) return fm.horizontalAdvance(text);
  if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)) return w->sizeHint().width();
  // A push or tool button: the text and a little of the frame on each side.
  if (qobject_cast<const QAbstractButton*>(w)) return fm.horizontalAdvance(text) + 6;
  return 0;
}

std::string Name(const QWidget* w) {
  QString c = CaptionOf(w);
  return FromQ(c.isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : c);
}

void Walk(const QWidget* top, const QWidget* parent, std::vector<std::string>& out) {
  std::vector<const QWidget*> shown;
  for (const QObject* o : parent->children()) {
    auto* w = qobject_cast<const QWidget*>(o);
    if (w == nullptr || w->isWindow() || !w->isVisibleTo(top)) continue;
    shown.push_back(w);
  }
  const QRect room = parent->contentsRect().isValid() ? parent->rect() : QRect();
  for (const QWidget* w : shown) {
    const int need = NeededWidth(w);
    if (need > w->width())
      out.push_back("cut: " + Name(w) + " (width " + std::to_string(w->width()) + ", needs " +
                    std::to_string(need) + ")");
    if (qobject_cast<const QGroupBox*>(w) && GridNeed(w).height() > w->height())
      out.push_back("cut: " + Name(w) + " (height " + std::to_string(w->height()) + ", needs " +
                    std::to_string(GridNeed(w).height()) + ")");
    if (!room.contains(w->geometry())) out.push_back("outside: " + Name(w));
    Walk(top, w, out);
  }
  // Captions of one parent that cover each other (a group holds its own
  // controls as children, so it is not compared with them).
  for (size_t i = 0; i < shown.size(); ++i)
    for (size_t j = i + 1; j < shown.size(); ++j) {
      if (CaptionOf(shown[i]).isEmpty() || CaptionOf(shown[j]).isEmpty()) continue;
      if (shown[i]->geometry().intersects(shown[j]->geometry()))
        out.push_back("overlap: " + Name(shown[i]) + " / " + Name(shown[j]));
    }
}

}  // namespace

int CaptionWidthNeeded(const Control& C) {
  auto* w = static_cast<QWidget*>(C.Native());
  if (w == nullptr) return 0;
  if (QLayout* l = w->layout()) l->activate();
  return NeededWidth(w);
}

int CaptionHeightNeeded(const Control& C) {
  auto* w = static_cast<QWidget*>(C.Native());
  if (w == nullptr || (CaptionOf(w).isEmpty() && !qobject_cast<QGroupBox*>(w))) return 0;
  if (QLayout* l = w->layout()) l->activate();
  return qobject_cast<QGroupBox*>(w) ? GridNeed(w).height() : w->sizeHint().height();
}

int TextWidthNeeded(const Control& C, const std::string& Text) {
  auto* e = qobject_cast<QLineEdit*>(static_cast<QWidget*>(C.Native()));
  if (e == nullptr) return 0;
  e->ensurePolished();
  // As the edit sizes itself: the text, its margins inside the frame (two
  // pixels a side), then the frame the style draws around them.
  const QMargins tm = e->textMargins(), cm = e->contentsMargins();
  const int inner = e->fontMetrics().horizontalAdvance(ToQ(Text)) + 2 * 2 + tm.left() + tm.right() + cm.left() +
                    cm.right();
  QStyleOptionFrame opt;
  opt.initFrom(e);
  opt.lineWidth = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e);
  opt.midLineWidth = 0;
  opt.state |= QStyle::State_Sunken;
  return e->style()->sizeFromContents(QStyle::CT_LineEdit, &opt, QSize(inner, e->height()), e).width();
}

int ListWidthNeeded(const ListBox& L) {
  auto* l = static_cast<QListWidget*>(L.Native());
  l->ensurePolished();
  int widest = 0;
  for (int i = 0; i < l->count(); ++i) widest = std::max(widest, l->sizeHintForIndex(l->model()->index(i, 0)).width());
  return widest + 2 * l->frameWidth() + 2 * l->spacing();
}

int ListHeightNeeded(const ListBox& L) {
  auto* l = static_cast<QListWidget*>(L.Native());
  l->ensurePolished();
  int rows = 0;
  for (int i = 0; i < l->count(); ++i) rows += l->sizeHintForIndex(l->model()->index(i, 0)).height() + 2 * l->spacing();
  return rows + 2 * l->frameWidth();
}

int TitleWidthNeeded(const Form& F) {
  auto* top = static_cast<const QWidget*>(F.Native());
  if (top == nullptr) return 0;
  QFont bold = QApplication::font();
  bold.setBold(true);
  return QFontMetrics(bold).horizontalAdvance(top->windowTitle()) + 130;
}

std::vector<std::string> LayoutFaults(const Form& F) {
  std::vector<std::string> out;
  auto* top = static_cast<QWidget*>(F.Native());
  if (top == nullptr) return out;
  // A window not shown yet has its client area placed when it is told its
  // size, and its layouts (a radio group's items) when asked to be.
  const auto place = [](QWidget* w) {
    QResizeEvent resized(w->size(), w->size());
    QCoreApplication::sendEvent(w, &resized);
  };
  place(top);
  for (QWidget* w : top->findChildren<QWidget*>()) place(w);
  top->ensurePolished();
  for (QLayout* l : top->findChildren<QLayout*>()) {
    l->invalidate();
    l->activate();
  }
  // The page shown of a page control fills it, as on the screen.
  for (QStackedWidget* st : top->findChildren<QStackedWidget*>())
    if (QWidget* page = st->currentWidget()) page->setGeometry(st->rect());
  Walk(top, top, out);
  return out;
}

}  // namespace ui
