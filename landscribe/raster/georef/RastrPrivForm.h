// The reference-point dialog "Привязочные точки" (not modal): the points of
// one open raster from its ".corners" file, to be viewed, edited, added,
// deleted and picked in the raster window or the map window, with their
// residuals against the current raster's georeference; saved back as the
// raster's ".corners" and fed to the orientation solver OrientPriv.
#pragma once
#include <cstdint>
#include <string>

#include "platform/ui/controls.h"

inline constexpr const char* kNoRefPointsCreate = "Нет точек привязки.  Создать?";
inline constexpr const char* kRefPointsChangedSave = "Данные по привязке изменены. Сохранить в файл? ";

class TRastrPrivForm : public ui::Form {
 public:
  TRastrPrivForm();
  ~TRastrPrivForm() override;

  // The raster window's "Точки привязки": chooses a raster, loads its
  // points and shows the dialog.
  void SpeedButtonPrivClick();
  // Residuals of every row against CurrRaster's georeference; false (after
  // a message) when a text is not a number.
  [[nodiscard]] bool ComputeRefPointResiduals();
  // The rows as the chosen raster's ".corners"; false after a message when
  // a text is not a number (no file written) or the file cannot be written.
  [[nodiscard]] bool SaveRefPointsToCorners();

  void ListView1Change();
  void SpeedButton1Click();  // "Внести исправления"
  void SpeedButton2Click();  // "Удалить точку"
  void SpeedButton3Click();  // "Добавить точку"
  void SpeedButton6Click();  // "Показать точку"
  void SpeedButton7Click();  // "Пересчитать привязку"
  void CheckBox1Click();     // "Режим указания"
  void RadioGroup1Click() {}
  void RadioGroup2Click() { (void)ComputeRefPointResiduals(); }  // a text not a number was told
  void FormShow();
  void FormClose();

  // A pick in the raster window: the pixel goes into Xrastr, Yrastr; false
  // outside the pick mode.
  [[nodiscard]] bool PickOnRaster(int32_t Col, int32_t Row);
  // A pick in the map window: the map point or the raster pixel according
  // to RefPointPickRaster, which then turns over; false outside the mode.
  [[nodiscard]] bool PickOnMap(double Xmap, double Ymap, double Col, double Row);

  ui::ListView* ListView1;
  ui::LabeledEdit *ID, *Xmap, *Ymap, *Zmap, *Xrastr, *Yrastr, *Q;
  ui::SpeedButton *SpeedButton1, *SpeedButton2, *SpeedButton3, *SpeedButton6, *SpeedButton7;
  ui::CheckBox* CheckBox1;
  ui::RadioGroup *RadioGroup1, *RadioGroup2;
  ui::StatusBar* StatusBar1;

  bool Changed = false;
  std::string RasterName;  // the raster whose points are shown
  // Where "Показать точку" put the view's centre, in the view's pixels.
  int32_t ShownX = -1, ShownY = -1;

  // The map window's click in pick mode: written into the fields, the
  // choice of raster or map point follows (the map window turns the flag
  // over itself).
  void SetRefPointFromMapWindow(bool RasterPoint, double A, double B);

 private:
  void SelectRow(int32_t Index);
  // A map-window pick: the raster pixel (rounded) or the map point (two
  // decimals) into the edits.
  void WriteMapWindowPick(bool RasterPoint, double A, double B);
};
extern TRastrPrivForm* RastrPrivForm;
// "Точки привязки" of the raster window and of the main window's raster
// menu: the dialog's command (nothing without the dialog).
void ShowRefPoints();
