// The colour-separation window ("Цветоделение, бинаризация,
// скелетизация"): the operator picks colours in the map window into the
// colour classes (CDivObj), watches the class painted over the raster,
// saves and loads the class as a ".div" table, turns the first open raster
// into a binary raster (suffix "_div") and a binary raster into its
// skeleton (suffix "_sk"), and looks at the clump-filter masks.
//
// Made once at start-up; it makes the unit's program-wide objects
// (CDivObj when missing, MorphObj, AdaptiveCodes) and hands the map
// window's colour picking its colour sets.
#pragma once
#include <cstdint>
#include <string>

#include "platform/ui/controls.h"

class TIntCont;

// Palette codes of the adaptive binarisation, saved in the ".div" table.
extern TIntCont* AdaptiveCodes;
// The clump-filter mask shown by the mask viewer (0: none yet).
extern int32_t MaskViewIndex;

inline constexpr const char* kCDivLoadFailedText = "Загрузка таблицы неудачна!";
inline constexpr const char* kCDivSaveFailedText = "Сохранение таблицы неудачно!";
inline constexpr const char* kCDivNoRasterText = "Нет открытого растра";
inline constexpr const char* kCDivFilter = "DIV|*.div|ALL|*.*";

class TCDivForm : public ui::Form {
 public:
  TCDivForm();
  ~TCDivForm() override;

  void FormShow();
  void FormClose();
  void CheckBox1Click();
  void CheckBox2Click();
  void SpeedButton14Click();
  void SpeedButton2Click();
  void PickButtonClick();
  void PageControl1Change();
  void SpeedButton4Click();
  void SpeedButton13Click();
  void SpeedButton3Click();
  void SpeedButton6Click();
  void SpeedButton5Click();
  void SpeedButton7Click();
  void SpeedButton15Click();
  void SpeedButton9Click();
  void SpeedButton10Click();
  void SpeedButton11Click();
  // The four count edits and the two size edits from CDivObj.
  void ShowCounts();
  // A colour picked in the map window: set 0 main, 1 expansion, 2
  // erosion, 3 palette; added, or the last one of the set removed. The
  // set's count, also shown in its edit.
  int32_t ColourPicked(int32_t Set, bool Add, uint32_t Color);
  // Keys "D" and "Ctrl+D" of the main window switch the previews: the check
  // boxes follow them.
  void FollowPreviewKeys(bool ShowResult, bool NoRaster);
  // The name binarisation (Skeleton false) or skeletonisation writes for
  // the first open raster; empty when none is open.
  std::string OutputName(bool Skeleton) const;

  ui::PageControl* PageControl1;
  // " Общее "
  ui::SpeedButton* SpeedButton14;  // " Задать цвет отрисовки "
  ui::SpeedButton* SpeedButton2;   // "Очистить всё"
  ui::CheckBox* CheckBox1;         // preview over the raster (key "D")
  ui::Panel* Panel1;               // "Цвет"
  ui::CheckBox* CheckBox2;         // preview without the raster (key "Ctrl+D")
  ui::SpeedButton* SpeedButton5;   // save the table
  ui::SpeedButton* SpeedButton7;   // load the table
  // " Растр 24бит (Кластер)"
  ui::SpeedButton* SpeedButton1;   // main colours
  ui::LabeledEdit* LabeledEdit4;
  // "Растр 24бит (Мульти)"
  ui::SpeedButton* SpeedButton33;  // expansion colours
  ui::LabeledEdit* LabeledEdit6;
  ui::LabeledEdit* LabeledEdit1;   // SizeExp
  ui::SpeedButton* SpeedButton4;
  ui::SpeedButton* SpeedButton34;  // erosion colours
  ui::LabeledEdit* LabeledEdit9;
  ui::LabeledEdit* LabeledEdit10;  // SizeEros
  ui::SpeedButton* SpeedButton13;
  ui::SpeedButton* SpeedButton3;   // "Удалить избыточные цвета"
  // "Растр с 256-цв. палитрой"
  ui::SpeedButton* SpeedButton6;   // "Показать палитру"
  ui::SpeedButton* SpeedButton8;   // palette codes
  ui::LabeledEdit* LabeledEdit8;
  ui::Memo* RichEdit1;             // adaptive codes, one a line
  // " Бинаризация "
  ui::SpeedButton* SpeedButton15;  // "Создать"
  ui::LabeledEdit* LabeledEdit5;   // suffix "_div"
  ui::CheckBox* CheckBox4;
  ui::CheckBox* CheckBox3;         // adaptive
  ui::LabeledEdit* LabeledEdit2;   // window size
  ui::LabeledEdit* LabeledEdit3;   // threshold
  // " Обработка "
  ui::SpeedButton* SpeedButton9;   // skeletonisation
  ui::LabeledEdit* LabeledEdit7;   // suffix "_sk"
  ui::CheckBox* CheckBox5;
  ui::SpeedButton* SpeedButton10;  // "Draw+1"
  ui::SpeedButton* SpeedButton11;  // "Draw-1"
  ui::Edit* Edit1;
  ui::PaintBox* PaintBox1;

 private:
  void DrawMask();
  // MaskViewIndex moved by Step within 1..12, the mask drawn and numbered.
  void StepMask(int32_t Step);
};
extern TCDivForm* CDivForm;

// The integer lines of a memo (others skipped), and back, one a line.
void RichEditToIntCont(const ui::Memo& Memo, TIntCont& Codes);
void IntContToRichEdit(const TIntCont& Codes, ui::Memo& Memo);
