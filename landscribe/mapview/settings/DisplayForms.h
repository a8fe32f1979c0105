// Three of the display settings windows of the main window: the drawing
// settings "Вид отрисовки объектов" (the renderer's switches and factors),
// the layers "Список слоев " (which first digits of the codes are drawn)
// and the drawing order of the four area groups "Порядок вывода...". Each
// is made once and shown modally; the main window redraws after OK.
#pragma once
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"

inline constexpr int kRankOutResult = 6;  // "Порядок вывода..." pressed

class TVidForm : public ui::Form {
 public:
  TVidForm();
  ~TVidForm() override;
  void FormShow();     // the globals into the controls
  void BitBtnOKClick();  // the controls into the globals, result 1
  void BitBtn1Click();   // result 6, nothing taken over
  void SpeedButton1Click();  // the font dialog
  ui::CheckBox *CheckBoxZalStyle, *CheckBoxLineStyle;
  ui::LabeledEdit* Edit4;
  ui::RadioGroup* RadioGroupDiscrStyle;
  ui::CheckBox* CheckBoxMark;
  ui::LabeledEdit* Edit1;
  ui::CheckBox* CheckBoxFiltr;
  ui::LabeledEdit *LEditPodpAttr, *LabeledEditFont;
  ui::SpeedButton* SpeedButton1;
  ui::CheckBox *CheckBox1, *CheckBox2, *CheckBoxGroup;
  ui::Button *BitBtnOK, *BitBtn1, *BitBtnCancel;
  ui::FontDialog FontDialog1;
};
extern TVidForm* VidForm;

// A factor as typed, 1.0 when it is not a number.
double ReductionFactor(const std::string& Text);

class TForm_Sloi : public ui::Form {
 public:
  TForm_Sloi();
  ~TForm_Sloi() override;
  void FormActivate();  // the twenty states kept
  void BitBtn2Click();  // Cancel: the kept states back
  // Boxes 1..20.
  ui::CheckBox* Box(int N) const { return N >= 1 && N <= 20 ? Boxes[N] : nullptr; }
  ui::Button *BitBtn1, *BitBtn2;
  bool LayerStates[21] = {};

 private:
  // The renderer's layer switches follow boxes 1..9.
  void Publish();
  ui::CheckBox* Boxes[21] = {};
};
extern TForm_Sloi* Form_Sloi;

class TRankOutForm : public ui::Form {
 public:
  TRankOutForm();
  void FormCreate();        // RankOrder 1, 2, 3, 4
  void SpeedButton1Click();  // the selected group up
  void SpeedButton2Click();  // down
  void BitBtn1Click();       // RankOrder from the list, result 1
  ui::ListBox* ListBox1;
  ui::SpeedButton *SpeedButton1, *SpeedButton2;
  ui::Button* BitBtn1;
};
extern TRankOutForm* RankOutForm;

// The menu commands of the three windows: the layers (with a map open),
// the drawing settings and, from them, the drawing order.
void ShowLayersWindow();
void ShowDrawingSettings();
