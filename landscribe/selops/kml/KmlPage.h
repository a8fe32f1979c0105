// The page "KML-файлы" of the selected-objects window: writing the point or
// the line and area objects of the open maps into a KML file through the map
// store's writers, and reading KML files into a new map (KmlRead.h).
#pragma once
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"

// The KML file of the write buttons: the first open map's name, or with
// ByMapName false the directory of that name followed by Typed, with its
// extension replaced by ".KML" (appended to a name without one). Empty
// without an open map.
std::string KmlFileNameFor(bool ByMapName, const std::string& Typed);

class TKmlPage {
 public:
  // The dialogs belong to the window.
  void Build(ui::WinControl* Page, ui::ColorDialog* Color, ui::OpenDialog* OpenKml, ui::SaveDialog* SaveMap);

  // " Записать объекты в файлы .KML "
  ui::CheckBox* CheckOnlySelected;  // " только выделенные объекты "
  ui::CheckBox* CheckNameByMap;     // " имя файла .KML = имя файла .SF"
  ui::LabeledEdit* EditName;        // "Задаваемое имя файла "
  ui::CheckBox* CheckOpenAfter;     // " Запустить Google-Earth"
  ui::Button* ButtonWritePoints;    // "Записать/Показать точечные объекты"
  // " Линейные объекты "
  ui::LabeledEdit *EditStep, *EditMaxPoints, *EditWidth;
  ui::Panel* PanelColor;  // "Цвет линий"
  ui::Button* ButtonColor;
  ui::Button* ButtonWriteLines;
  // " Чтение KML-файлов "
  ui::LabeledEdit *EditPointCode, *EditLineCode, *EditAreaCode;
  ui::CheckBox* CheckConvertLines;  // " Преобразовать линии в площадные объекты"
  ui::CheckBox* CheckOpenMap;       // "Открыть созданный файл "
  ui::Button* ButtonRead;           // "Выполнить"

  gdi::Color LineColor = 0x0000FF;  // red

  void WriteLines();
  void WritePoints();
  void ReadFiles();

 private:
  ui::ColorDialog* color_ = nullptr;
  ui::OpenDialog* openKml_ = nullptr;
  ui::SaveDialog* saveMap_ = nullptr;
};

inline constexpr const char* kKmlDoneText = " Выполнено ";
inline constexpr const char* kKmlWritingText = "Запись файлов...";
// The status and message of a read that made no map.
inline constexpr const char* kKmlReadFailedText = "Карта из KML-файлов не создана: ";
// The files nothing was read from, one per line after it with the reason.
inline constexpr const char* kKmlUnreadText = "Ничего не прочитано из файлов:";
// The files read but not whole, one per line after it with what was left.
inline constexpr const char* kKmlPartlyReadText = "Прочитано не всё из файлов:";
