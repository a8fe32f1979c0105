// Three windows of the start-up list that are made and never shown: no
// command opens them. TForm10 holds a copy of the palette's tool bars,
// "BrushStyleDialog" eight brush-style samples, "PenStyleDialog" seven pen
// styles.
#pragma once
#include "platform/ui/controls.h"

class TForm10 : public ui::Form {
 public:
  TForm10();
};
class TBrushStyleForm : public ui::Form {
 public:
  TBrushStyleForm();
};
class TPenStyleForm : public ui::Form {
 public:
  TPenStyleForm();
};
extern TForm10* Form10;
extern TBrushStyleForm* BrushStyleForm;
extern TPenStyleForm* PenStyleForm;
