// The type style of a label's caption, for forms that mark a group in use
// by showing its caption in bold.
#pragma once

namespace ui {

class Label;

void SetLabelBold(Label& L, bool Bold);
[[nodiscard]] bool LabelBold(const Label& L);

}  // namespace ui
