// "Паспорт карты": the modal dialog in which the passport data of a map's
// header are read and edited (scale, sheet name, coordinate and height
// systems, projection, extent, the four corners of the sheet frame), with
// its helper commands, the frame object of a map and the batch that writes
// chosen items into every open map. Made once at start-up; the main
// window's "Паспорт" command runs it through RunMapPassport.
//
// The edits show X and Y as the header holds them ("Левая", X the
// northing or latitude) or exchanged ("Правая"); everything read from or
// written to them goes through that orientation.
#pragma once
#include <cstdint>
#include <string>

#include "landscribe/kernel/MyTypes.h"
#include "platform/ui/controls.h"

inline constexpr const char* kExtentFailedText = " Пересчет габаритов не выполнен!";
inline constexpr const char* kNoFrameObjectText = " Объект-рамка не найден";
inline constexpr const char* kNoSystemText = " Не задана СК или проекция";
inline constexpr const char* kWrongSystemText = " Неверная СК или проекция! ";
inline constexpr const char* kNoScaleText = " Не задан масштаб карты!";
inline constexpr const char* kWrongScaleText = " Неверный масштаб карты...";

class TPassportForm : public ui::Form {
 public:
  TPassportForm();

  // Lists the open maps, the first row selected.
  void FillPassportMapList();
  // Fills the controls from map N's header copy; false without open maps.
  [[nodiscard]] bool ShowMapPassport(int32_t N);
  // Writes the controls into map N's header copy and header. Every field
  // is checked first: one that does not convert is named in an error box
  // and nothing changes (false).
  [[nodiscard]] bool StoreMapPassport(int32_t N, const TFrameDouble& OldCorners);
  // The shown frame corners read back in the header's X/Y order.
  [[nodiscard]] bool ReadCorners(TFrameDouble& F) const;
  bool IsRight() const { return RadioGroup1->ItemIndex() == 0; }

  void RadioGroup1Click();
  void ListView1SelectItem();
  void PaintBox1Paint();
  void SpeedButton1Click();  // extent from the objects
  void SpeedButton3Click();  // corners from the extent
  void SpeedButton4Click();  // corners from the frame object
  void SpeedButton6Click();  // corners rounded to the sheet grid
  void SpeedButton7Click();  // name from the file name
  void SpeedButton2Click();  // frame object from the corners
  void SpeedButton5Click();  // the batch over all maps

  ui::Label* Label1;
  ui::ListView* ListView1;
  ui::LabeledEdit *Edit1, *Edit2;
  ui::ComboBox *ComboBox1, *ComboBox2, *ComboBox3;
  ui::RadioGroup* RadioGroup1;
  ui::PaintBox* PaintBox1;
  ui::LabeledEdit *Edit3, *Edit4, *Edit5, *Edit6;
  ui::LabeledEdit *Edit7, *Edit8, *Edit9, *Edit10, *Edit11, *Edit12, *Edit13, *Edit14;
  ui::SpeedButton *SpeedButton1, *SpeedButton2, *SpeedButton3, *SpeedButton4, *SpeedButton5, *SpeedButton6,
      *SpeedButton7;
  ui::CheckBox *CheckBox1, *CheckBox2, *CheckBox3, *CheckBox4, *CheckBox5, *CheckBox6, *CheckBox7, *CheckBox8,
      *CheckBox9, *CheckBox10, *CheckBox11;
  ui::Button *Button1, *Button2;

 private:
  ui::LabeledEdit* CornerEdit(int i) const;  // 0..7: Edit7..Edit14
  void WriteCorners(const TFrameDouble& F);
  // The four extent edits in the header's order (Xmin, Ymin, Xmax, Ymax).
  [[nodiscard]] bool ReadExtent(TGabarit& G) const;
  void WriteExtent(const TGabarit& G);
  [[nodiscard]] bool TakeCornersFromFrameObject(int32_t N);
};
extern TPassportForm* PassportForm;
// The number of the map the dialog shows (1-based).
extern int32_t PassportMapNo;

// The main window's "Паспорт": the list filled, the shown map's corners
// kept, the dialog run modally; on OK the values are stored into the map
// then chosen and the view fitted to it. Nothing without open maps.
void RunMapPassport();
