/*
 * Sets and reads bold through the native QLabel's font, refitting the label's size whenever the
 * flag is set.
 */
#include "platform/ui/label_font.h"

#include <QFont>
#include <QLabel>

#include "platform/ui/controls.h"

namespace ui {

void SetLabelBold(Label& L, bool Bold) {
  auto* l = static_cast<QLabel*>(L.Native());
  QFont f = l->font();
  f.setBold(Bold);
  l->setFont(f);
  l->adjustSize();
}

bool LabelBold(const Label& L) { return static_cast<const QLabel*>(L.Native())->font().bold(); }

}  // namespace ui
