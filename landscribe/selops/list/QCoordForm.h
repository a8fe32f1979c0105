// TQCoordForm ("Координаты точки"): one point of the metric table, typed as
// plane coordinates X, Y, Z or as latitude and longitude in degrees,
// minutes and seconds with a Z of its own; the caller enables one panel.
#pragma once
#include "platform/ui/controls.h"

class TQCoordForm : public ui::Form {
 public:
  TQCoordForm();
  ui::Panel* PanelPlane;
  ui::LabeledEdit *EditX, *EditY, *EditZ;  // "Координата X", "Координата Y", "Координата Z"
  ui::Panel* PanelDegrees;
  // "Широта" and "Долгота": "Град.", "Мин.", "Сек."; the second "Координата Z".
  ui::LabeledEdit *EditLatDeg, *EditLatMin, *EditLatSec, *EditLonDeg, *EditLonMin, *EditLonSec, *EditZ2;
  ui::Button* Button1;  // "OK", modal result 1
  ui::Button* Button2;  // "Cancel", modal result 2
};
extern TQCoordForm* QCoordForm;
