// The raster information dialog ("Rastr Info"): shows a raster's head and
// edits its user part (annotation, resolutions, coordinate system,
// projection, principal point), with the pixel size on the ground in map
// units and in metres. Writing rewrites only the head's user part.
#pragma once
#include <cstdint>
#include <string>

#include "platform/ui/controls.h"

class TRastrInfoForm : public ui::Form {
 public:
  TRastrInfoForm();
  void ListView1SelectItem(ui::ListItem* Item, bool Selected);
  void BitBtn1Click();

  ui::ListView* ListView1;  // "№", "Файл"
  ui::LabeledEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit6, *Edit7, *Edit8, *Edit9, *Edit11, *Edit12;
  ui::ComboBox* ComboBox1;  // "Система координат"
  ui::ComboBox* ComboBox2;  // "Проекция"
  ui::LabeledEdit *LabeledEdit1, *LabeledEdit2, *LabeledEdit3, *LabeledEdit4;
  ui::BitBtn* BitBtn1;  // "Записать"
  ui::BitBtn* BitBtn2;  // "Выйти без записи"
};
extern TRastrInfoForm* RastrInfoForm;

// One row per open raster: its number and file name without folder.
void FillRasterInfoList();
// Raster n's head into WorkHead and the dialog; false when it can't be read.
[[nodiscard]] bool ReadRasterInfo(int32_t n);
// The dialog into WorkHead's user part and raster n's file. A text that is
// not a number is reported and nothing is written (false).
[[nodiscard]] bool WriteRasterInfo(int32_t n);

// Whole-text numbers typed by a person; the conversion messages of a text
// that is not one.
[[nodiscard]] bool ParseTypedDouble(const std::string& Text, double& Value);
[[nodiscard]] bool ParseTypedInt(const std::string& Text, int64_t& Value);
std::string NotAFloatText(const std::string& Text);
std::string NotAnIntText(const std::string& Text);
// GeneralFloatText (the general floating-point form) is the map store's.
