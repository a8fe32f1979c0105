// "Утилиты": the map utilities window. Nine tabs of batch operations over
// the open maps or over folders of map files; its status bar shows their
// progress and results. Made once at start-up, shown non-modally by the
// main window; it keeps what was typed into it for the whole run.
//
// The handlers of the tabs " Общие " (sorting, merging, cutting),
// " Трансформация " and " Контроль " are wired here; the other tabs' buttons
// are wired by the units that do their work.
#pragma once
#include <memory>

#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"

class TUtilsForm : public ui::Form {
 public:
  TUtilsForm();
  ~TUtilsForm() override;

  void FormCreate();

  // " Общие "
  void SpeedButton74Click();   // " Упорядочить открытые файлы"
  void SpeedButton4Click();    // " Объединить открытые файлы"
  void SpeedButton100Click();  // N x N degree sheets
  void SpeedButton28Click();   // overlap copies
  // " Трансформация "
  void SpeedButton1Click();   // coordinate recalculation
  void SpeedButton2Click();   // "Параметры ..."
  void SpeedButton55Click();  // one map by special objects
  void SpeedButton57Click();  // one raster's georeference by special objects
  void SpeedButton22Click();  // maps onto the sheet grid by their frame
  // " Контроль "
  void SpeedButton5Click();   // "Исправить локализацию 3-9"
  void SpeedButton62Click();  // "Проверить"
  void SpeedButton63Click();  // "Исправить (удалить)"
  void SpeedButton6Click();   // "Найти и исправить"
  // " Отметки высот для DEM "
  void SpeedButton27Click();  // " Расчет незаданных вершин "
  void SpeedButton26Click();  // " Расчет сетки точек  "
  // " Общие ": recoding, small maps, name cleaning
  void SpeedButton11Click();  // DOS ==> Windows
  void SpeedButton19Click();  // Windows ==> DOS
  void SpeedButton24Click();  // deletes small maps in a folder tree
  void SpeedButton25Click();  // cleans map file names
  // " Специальные "
  void SpeedButton3Click();   // joins line objects
  void SpeedButton30Click();  // lines into strokes
  void SpeedButton48Click();  // strokes into lines
  // " Пикеты и изолинии "
  void SpeedButton102Click();  // map from pickets
  void SpeedButton103Click();  // map from isolines
  void SpeedButton104Click();  // spot heights to text
  void SpeedButton105Click();  // isolines to text
  void SpeedButton33Click();   // spot heights in or near water
  void SpeedButton90Click();   // all isolines
  void SpeedButton23Click();   // one isoline
  // " Файлы и каталоги "
  void SpeedButton16Click();  // read folder
  void SpeedButton17Click();  // write folder
  void SpeedButton15Click();  // move
  void SpeedButton21Click();  // copy
  void SpeedButton18Click();  // delete
  void SpeedButton20Click();  // count

  ui::PageControl* PageControl1;
  ui::StatusBar* StatusBar1;
  ui::TabSheet *TabGeneral, *TabSpecial, *TabTransform, *TabControl, *TabPickets, *TabDem, *TabHydroSteps,
      *TabHydroStages, *TabFiles;

  // " Общие "
  ui::SpeedButton *SpeedButton74, *SpeedButton4, *SpeedButton11, *SpeedButton19;
  ui::LabeledEdit* LabeledEditSheetN;
  ui::SpeedButton* SpeedButton100;
  ui::LabeledEdit* LabeledEditMinObjects;
  ui::SpeedButton* SpeedButton24;
  ui::LabeledEdit* LabeledEditNameChars;
  ui::SpeedButton* SpeedButton25;
  ui::LabeledEdit *LabeledEditOverlap, *LabeledEditOverlapSuffix;
  ui::SpeedButton* SpeedButton28;

  // " Специальные "
  ui::Edit* MaskEditJoin;
  ui::RadioGroup *RadioGroupJoinEnds, *RadioGroupJoinCross, *RadioGroupJoinAttr;
  ui::Edit* EditJoinEps;
  ui::SpeedButton* SpeedButton3;
  ui::LabeledEdit *LabeledEditStrokeSuffix, *LabeledEditStrokeCode;
  ui::CheckBox *CheckBoxStrokeOpen, *CheckBoxStrokeLinesOnly, *CheckBoxStrokeKeepAttr;
  ui::SpeedButton* SpeedButton30;
  ui::LabeledEdit *LabeledEditAssembleSuffix, *LabeledEditAssembleCode;
  ui::CheckBox *CheckBoxAssembleOpen, *CheckBoxAssembleFilter;
  ui::LabeledEdit* LabeledEditAssembleThin;
  ui::CheckBox* CheckBoxAssembleDelDbl;
  ui::LabeledEdit* LabeledEditAssembleEps;
  ui::SpeedButton* SpeedButton48;

  // " Трансформация "
  ui::ComboBox* ComboBox1;
  ui::RadioGroup* RadioGroup1;
  ui::LabeledEdit* LabeledEdit21;
  ui::SpeedButton *SpeedButton1, *SpeedButton2;
  ui::LabeledEdit* LabeledEdit5;
  ui::SpeedButton* SpeedButton55;
  ui::LabeledEdit* LabeledEdit6;
  ui::SpeedButton* SpeedButton57;
  ui::LabeledEdit* LabeledEdit11;
  ui::SpeedButton* SpeedButton22;

  // " Контроль "
  ui::SpeedButton *SpeedButton5, *SpeedButton62, *SpeedButton63;
  ui::CheckBox *CheckBoxRulePoint, *CheckBoxRuleLine, *CheckBoxRuleArea, *CheckBoxRuleHoles;
  ui::LabeledEdit* LabeledEditDupEps;
  ui::SpeedButton* SpeedButton6;

  // " Пикеты и изолинии "
  ui::SpeedButton *SpeedButton102, *SpeedButton103, *SpeedButton104, *SpeedButton105;
  ui::LabeledEdit *LabeledEditWaterPoints, *LabeledEditWaterAreas, *LabeledEditWaterLines, *LabeledEditWaterDist;
  ui::SpeedButton* SpeedButton33;
  ui::LabeledEdit *LabeledEditIsoStep, *LabeledEditIsoReplace, *LabeledEditIsoCode, *LabeledEditIsoAttr;
  ui::CheckBox* CheckBoxIsoBezier;
  ui::SpeedButton* SpeedButton90;
  ui::LabeledEdit *LabeledEditIso1Height, *LabeledEditIso1Replace, *LabeledEditIso1Code, *LabeledEditIso1Attr;
  ui::CheckBox* CheckBoxIso1Bezier;
  ui::SpeedButton* SpeedButton23;

  // " Отметки высот для DEM "
  ui::LabeledEdit *LabeledEditSummInterval, *LabeledEditSummSuffix;
  ui::CheckBox* CheckBoxSummNewFile;
  ui::SpeedButton* SpeedButton27;
  ui::LabeledEdit *LabeledEditMeshInterval, *LabeledEditMeshSuffix;
  ui::CheckBox* CheckBoxMeshNewFile;
  // Coarse [0] and fine [1] iteration.
  ui::LabeledEdit* LabeledEditMeshStep[2];
  ui::CheckBox* CheckBoxMeshBezier[2];
  ui::LabeledEdit *LabeledEditMeshTouch[2], *LabeledEditMeshSpread[2], *LabeledEditMeshProfiles[2];
  ui::SpeedButton* SpeedButton26;

  // "Гидробасс. элем."
  ui::LabeledEdit *LabeledEditStep1Mask, *LabeledEditStep1Eps;
  ui::SpeedButton* SpeedButton10;
  ui::LabeledEdit *LabeledEditSeaMask, *LabeledEditSeaH;
  ui::CheckBox* CheckBoxSeaAssign;
  ui::LabeledEdit* LabeledEditSeaAttr;
  ui::SpeedButton* SpeedButton8;
  ui::LabeledEdit *LabeledEditLakeMask, *LabeledEditRes1Mask, *LabeledEditRes2Mask, *LabeledEditStep3Eps,
      *LabeledEditStep3HAttr, *LabeledEditStep3EdgeAttr;
  ui::SpeedButton* SpeedButton7;
  ui::LabeledEdit *LabeledEditStep4Mask, *LabeledEditStep4Form, *LabeledEditStep4Eps, *LabeledEditStep4Attr;
  ui::SpeedButton* SpeedButton9;

  // "Гидробасс. компл."
  ui::LabeledEdit *LabeledEditNameAttr, *LabeledEditFormFactor, *LabeledEditRiverMask, *LabeledEditHAttr,
      *LabeledEditEdgeAttr, *LabeledEditCommonEps;
  ui::SpeedButton *SpeedButton14, *SpeedButton12, *SpeedButton13, *SpeedButtonAll;

  // " Файлы и каталоги "
  ui::LabeledEdit *LabeledEditReadDir, *LabeledEditWriteDir;
  ui::SpeedButton *SpeedButton16, *SpeedButton17;
  ui::Memo* MemoMasks;
  ui::SpeedButton *SpeedButton15, *SpeedButton18, *SpeedButton20, *SpeedButton21;

  ui::OpenDialog OpenTxtDialog;
  ui::SaveDialog SaveTxtDialog;
  ui::SaveDialog SaveSFDialog;
  ui::OpenDialog OpenRasterDialog;

 private:
  // Handlers process window messages while they run: a second command
  // started meanwhile would work on maps the first one is changing.
  bool fBusy = false;
  template <class Fn>
  void Guarded(Fn F);
  // The files the masks take, from the reading folder to the writing one.
  void MoveOrCopyFiles(bool Copy);
};
extern TUtilsForm* UtilsForm;

// Shows the window (non-modally), restored when it was minimised, and
// brings it to the front.
void ShowUtilsForm();
