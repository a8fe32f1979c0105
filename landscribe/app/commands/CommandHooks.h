// What the main window's keys and commands reach in units that come later
// or sit above the map window (the selected-objects window, the object
// window, the object lists, colour separation, raster utilities, line
// tracing, right-angle corrections). Each hook's default does nothing or
// fails, so a command whose target is missing changes nothing; the owning
// unit fills its hook when it lands.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

class TPolyPolyLineM;
class TZClassification;

struct TMainCommandHooks {
  // Key F: the trace raster opened when named, and the line continued
  // along it from the cursor.
  std::function<void(int32_t X, int32_t Y)> TraceLineStep;
  // Key Esc: an abandoned line forgets where its tracing along the trace
  // raster stood.
  std::function<void()> ClearTraceState;
  // Key B: the trace raster opened when named.
  std::function<void()> OpenTraceRaster;
  // Key P: the two angle limits of the selected-objects window as typed
  // ("Мин. угол несовпадения с 90", "Макс. угол несовпадения с 90").
  std::function<void(std::string& Min, std::string& Max)> AngleLimits;
  // Key P: the corners of Line made right angles (Line2 the work line).
  std::function<bool(bool Metric, TPolyPolyLineM& Line, TPolyPolyLineM& Line2, double Min, double Max)>
      MakeRightAngles;
  // Keys D and Ctrl+D: the colour-separation window's check boxes follow.
  std::function<void(bool ShowResult, bool NoRaster)> CDivCheckBoxes;
  // Windows shown by keys and menus.
  std::function<void()> ShowCDivForm;         // key E, "Цветоделение (кл. E)"
  std::function<void()> ShowRastrUtils;       // key W, "Утилиты растра (кл.W)"
  std::function<void()> ShowSelectedWork;     // "Операции с выделенными объектами"
  std::function<void()> ShowSpisokWindow;     // "Управление списком"
  // The object window over FoundObjects, modal: its result (6 "Показать на
  // карте" sets the active map and object). Default: Cancel.
  std::function<int()> ShowObjectWindow;
  // The object lists take the classification just loaded.
  std::function<void(TZClassification& Classif)> FillClassifyObjectsList;
  // Map slots A and B were exchanged (also when the window's Cancel takes
  // an exchange back): what else holds a map number outside the map window
  // follows. The selection lists and their indexes are renumbered before.
  std::function<void(int32_t A, int32_t B)> MapSlotsExchanged;
};
TMainCommandHooks& MainCommandHooks();
