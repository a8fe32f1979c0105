// "Новая карта": the extent, coordinate system, projection and the frame
// choice of a new map. The window has no behaviour of its own; the main
// window's new-map command reads it.
#pragma once
#include "platform/ui/controls.h"

class TNewMapForm : public ui::Form {
 public:
  TNewMapForm();
  ui::Label* Label4;
  ui::LabeledEdit *Edit1, *Edit2, *Edit3, *Edit4;  // Xmin, Xmax, Ymin, Ymax
  ui::ComboBox *ComboBox1, *ComboBox3;             // coordinate system, projection
  ui::CheckBox* CheckBox1;                         // "Создать рамку по габаритам"
  ui::Button *BitBtn1, *BitBtn2;                   // Cancel, OK
};
extern TNewMapForm* NewMapForm;
