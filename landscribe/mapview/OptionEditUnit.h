// The program's options and the window "Опции" that shows them.
//
// Every option is a global with a built-in initial value; nothing is stored,
// so each run starts from these values. The window copies the options into
// its controls when shown and takes them back when hidden. A few options
// were defined with the code that first read them (the redraw, the view, the
// map list, the renderer, the raster window's open); they are declared here
// again, so that this header names every option.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/ui/controls.h"

// "Просмотр"
extern bool WorkOnCopy;              // maps opened on work copies (on from the start)
extern bool ShowMapAnchors;          // mark the sheet-frame corners of each map
extern double KeyShiftDivX;          // arrow keys move the view by width / this ...
extern double KeyShiftDivY;
extern int32_t KeyShiftMinusX;       // ... minus this many pixels
extern int32_t KeyShiftMinusY;
extern int32_t BLFormat;             // 0 decimal degrees, 1 degrees, minutes, seconds
extern std::string StatusFontName;
extern int32_t StatusFontSize;
// "Создание"
extern bool NoCodeDialog;
extern bool AutoShiftOn;
extern double AutoShiftZone;
extern bool SmoothOnFinish;
extern int32_t SmoothInsertCount;
extern double SmoothThinAngle;
extern int32_t CreateLineKind;
extern gdi::Color CreateLineColor;
extern int32_t CreateLineWidth;
// "Редактирование"
extern int32_t AutoSaveMode;    // 0 off, 1 with a question, 2 silent
extern int32_t AutoSavePeriod;  // minutes
extern int32_t EditLineKind;
extern gdi::Color EditLineColor;
extern int32_t EditLineWidth;
// "Инстр. ред.1"
extern int32_t CopyShiftX;  // screen pixels
extern int32_t CopyShiftY;
extern std::string SpotHeightCode;
extern std::string SpotHeightAttr;
extern std::string IsolineCode;
extern std::string IsolineAttr;
extern std::string AuxLineCode;
extern std::string WaterEdgeCode;
extern std::string WaterEdgeAttr;
extern double CircleStepDeg;
// "Трассировка"
extern int32_t TraceSearchZone;
extern bool TraceCloseLoop;
extern std::string TraceSuffix;
extern int32_t TraceDropOnStop;
extern double TraceThinning;
extern bool TraceBezier;
extern int32_t TraceDeadEndLen;
extern bool TraceIgnoreDeadEnds;
extern int32_t TraceForcePass;
extern int32_t TraceDelay;
extern bool TraceShow;
extern double TraceGapAngle;
extern bool TraceCrossGaps;
extern int32_t TraceGapDist;
// "Специальные"
extern bool FlowFollowMouse;
extern int32_t FlowOffsetX;
extern int32_t FlowOffsetY;
extern std::string FlowCodeMask;
extern std::string FlowAttrMask;
extern int32_t FlowCaptureZone;  // screen pixels
extern bool FlowHighlightNodes;
extern double FlowSensitivity;   // metres
// "Гидро-связи"
extern std::string HydroMask;
extern double HydroEps;
extern bool HydroBreakAtWaterEdges;
extern bool HydroBreakAtHeightAreas;
extern double HydroFormFactor;
extern std::string HydroHeightAttr;
extern std::string HydroWaterEdgeAttr;
extern std::string HydroNameAttr;
// " Растр "
extern bool RastrScalePow2;
extern bool DemHistoOnShift;
extern bool ShowBLGrid;
extern double BLGridStepV;  // degrees
extern double BLGridStepH;
extern int32_t RastrEraserMode;  // 0 one value, 1 a range, 2 any
extern int32_t RastrEraserValue;
extern int32_t RastrEraserMin;
extern int32_t RastrEraserMax;
extern int32_t RastrEraserNewValue;
extern int32_t RastrFillValue;
// "Классификатор"
extern gdi::Color OutsideClassColor;
extern int32_t OutsideClassWidth;

// "Опции": nine pages; no OK or Cancel, hiding takes the controls over.
class TOptionEditForm : public ui::Form {
 public:
  TOptionEditForm();
  ~TOptionEditForm() override;
  ui::PageControl* PageControl1;
  // "Просмотр"
  ui::CheckBox *CheckBox5, *CheckBox8;
  ui::LabeledEdit *LabeledEdit1, *LabeledEdit2;
  ui::Edit *Edit3, *Edit4;
  ui::RadioGroup* RadioGroup1;
  ui::LabeledEdit *LabeledEdit6, *LabeledEdit7;
  ui::Button* SpeedButton2;  // "Выбрать": font dialog
  // "Создание"
  ui::CheckBox *CheckBox1, *CheckBox4, *CheckBox14;
  ui::LabeledEdit *LEdit11, *LabeledEdit34, *LabeledEdit35, *LabeledEdit36;
  ui::RadioGroup* RadioGroup4;
  ui::Panel* Panel2;
  ui::Button* SpeedButton3;
  // "Редактирование"
  ui::RadioGroup *RadioGroup2, *RadioGroup3;
  ui::ComboBox* ComboBox1;
  ui::Panel* Panel1;
  ui::Button* SpeedButton14;
  ui::LabeledEdit* LabeledEdit33;
  // "Инстр. ред.1"
  ui::LabeledEdit *LabeledEdit8, *LabeledEdit9, *LabeledEdit13, *LabeledEdit14, *LabeledEdit10, *LabeledEdit11,
      *LabeledEdit12, *LabeledEdit15, *LabeledEdit16, *LabeledEdit17;
  // "Трассировка"
  ui::LabeledEdit *LabeledEdit24, *LabeledEdit31, *LabeledEdit32, *LabeledEdit26, *LabeledEdit27, *LabeledEdit28,
      *LabeledEdit29, *LabeledEdit30;
  ui::CheckBox *CheckBox11, *CheckBox12, *CheckBox13, *CheckBox15, *CheckBox16;
  ui::RadioGroup* RadioGroup6;
  // "Специальные"
  ui::CheckBox *CheckBox3, *CheckBox2;
  ui::LabeledEdit *LEdit1, *LEdit2, *LEdit3, *LEdit4, *LEdit7, *LabeledEdit3;
  ui::Button* SpeedButton1;  // "Выполнить подготовку заново"
  // "Гидро-связи"
  ui::Edit *Edit1, *Edit2;
  ui::CheckBox *CheckBox6, *CheckBox7;
  ui::LabeledEdit *LabeledEdit18, *LabeledEdit19, *LabeledEdit20, *LabeledEdit21;
  // " Растр "
  ui::CheckBox *CheckBoxRastrScale, *CheckBox9, *CheckBox10;
  ui::LabeledEdit *LabeledEdit4, *LabeledEdit5;
  ui::RadioGroup* RadioGroup5;
  ui::LabeledEdit *LabeledEdit22, *LabeledEdit37, *LabeledEdit38, *LabeledEdit23, *LabeledEdit25;
  // "Классификатор"
  ui::Panel* Panel3;
  ui::Button* SpeedButton4;
  ui::LabeledEdit* LabeledEdit39;

  void FormShow();
  // Takes every control back; a field that does not read as a number, or
  // one whose value the option cannot take, keeps the option's old value,
  // and the fields refused are named in one error message.
  void FormHide();
  void CheckBox8Click();
  void SpeedButton14Click();
  void SpeedButton3Click();
  void SpeedButton4Click();
  void SpeedButton2Click();
  void SpeedButton1Click();
  void RadioGroup5Click();
  // The captions of the fields refused by the last FormHide.
  std::vector<std::string> Refused;

  struct TBinding;

 private:
  std::vector<TBinding> bindings_;
  bool showing_ = false;  // the controls hold the options
  bool loading_ = false;  // FormShow is filling the controls
};
extern TOptionEditForm* OptionEditForm;

// The options window on page Page (counted from 0), modally.
void ShowOptionsPage(int32_t Page);
// The message listing the refused fields.
inline constexpr const char* kOptionRefusedText = "Неверное значение, оставлено прежнее: ";
