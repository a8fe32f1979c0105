// "Параметры пересчета": the modal parameters of the coordinate
// recalculation. Only the first page is read (the Lambert and cylindrical
// Mercator kinds are not recalculated); the values stay for the whole run.
#pragma once
#include "platform/ui/controls.h"

class TParamProjForm : public ui::Form {
 public:
  TParamProjForm();
  // Enables the zone number exactly while the zone is not automatic.
  void CheckBox1Click();

  ui::PageControl* PageControl1;
  ui::TabSheet *TabGauss, *TabLambert1, *TabLambert2, *TabMercator;
  // "Гаусс-Крюгер (UTM)"
  ui::RadioGroup* RadioGroup1;  // "Гаусс-Крюгер", "UTM"
  ui::Edit* Edit1;              // false easting [м]
  ui::Edit* Edit2;              // addition per zone number [м]
  ui::LabeledEdit* LabeledEdit6;  // "Ложное смещение [град]"
  ui::LabeledEdit* LabeledEdit1;  // zone number
  ui::CheckBox* CheckBox1;        // "Определять автоматически"
  // "Ламберт 1сп"
  ui::Edit *Edit3, *Edit4;  // Bo, Lo
  ui::LabeledEdit *LabeledEdit2, *LabeledEdit3;  // northing and easting offsets
  // "Ламберт 2 сп"
  ui::Edit *Edit5, *Edit6, *Edit7, *Edit8;       // Bf, Lf, B1, B2
  ui::LabeledEdit *LabeledEdit4, *LabeledEdit5;  // northing and easting offsets
  ui::Button* Button1;  // "OK"
};
extern TParamProjForm* ParamProjForm;
