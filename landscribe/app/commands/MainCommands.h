// The commands of the main window's menus and tool buttons that have logic
// of their own: the new map, the import and export of the exchange formats,
// the map passport, the copy of the view into a bitmap file, the find
// command, the jump to coordinates, the remembered view, undo and redo,
// loading a classification and the test button. The menus and buttons
// themselves are made by TSF_Form::BuildCommands; each command is a free
// routine, so that it runs without the window as well.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class TSpisok;
class TZClassification;
namespace ui {
class Form;
}

inline constexpr const char* kOldFormatText = "Переведите карты в новый формат";
inline constexpr const char* kSearchNothingFoundText = "Ничего не найдено";
inline constexpr const char* kNoSystemOrProjectionText = " Не задана СК или проекция";
inline constexpr const char* kBadZoomText = "Неверный коэффициент увеличения";
inline constexpr const char* kNoMemoryForCopyText = "Не хватает памяти для изображения ";
inline constexpr const char* kOpenMapImportText = "Карта открыта, импорт в нее пропущен: ";
// An exchange file that could not be read into a map.
inline constexpr const char* kImportFailedText = "Не могу импортировать файл ";
// An exchange file without any object the import can take.
inline constexpr const char* kNothingImportedText = "Нет объектов для импорта в файле ";
// A file that could not be written.
inline constexpr const char* kCantWriteFileText = "Не могу записать файл ";
// A map with nothing to export.
inline constexpr const char* kNoObjectsText = "Нет объектов в карте ";
// A file of an open or added list that is not a map or is damaged.
inline constexpr const char* kBadMapFileText = "Неверный формат файла ";
// A file of an open list that does not exist.
inline constexpr const char* kNoMapFileText = "Нет файла ";
inline constexpr const char* kClassifyLoadFailedText = "Не удалось загрузить классификатор ";

// A field that is not a number: its label and text named in an error box.
void ReportBadField(const std::string& Label, const std::string& Text);

// "Новая карта": the dialog, the file, then the new map as the only one.
// Every field is checked before anything is closed or written.
[[nodiscard]] bool NewMapCommand();
// The import loop over files (".SXF" binary, ".TXF" text; others skipped),
// then the maps of the same names opened as the new set. A file whose map
// is open now is skipped with a message; a file that does not import, or
// holds nothing importable, is named in a message and opens nothing in its
// place (with nothing imported the open maps stay as they are).
void ImportExchangeFiles(const std::vector<std::string>& Files);
// "Экспорт в TXF": every open map beside its own file; the files that could
// not be written (none is left half written) and the maps without objects
// are named in one message.
void ExportAllTxf();
// "Копировать в BMP-файл".
void CopyToBitmapCommand();
// "Найти": the find dialog and what its result asks. The search by the
// dialog's fields walks the maps, then lists what it found into the found
// objects (which the object window shows) and the selection; it lets window
// messages through between any two records or objects, holding the drawing
// pass's busy flag so that nothing draws or lays out beneath it; a new
// window size, a navigation key or a redraw wait for it rather than stop
// it. The status bar shows its progress (kSearchProgressText, then
// kListProgressText) and has its panels back once the search has ended,
// before anything is told. Only the person stops it, with one Esc in the
// map window (RequestSearchStop), at any moment of it: no further record is
// searched, and every object found up to then is the result, listed and
// selected at once and told with kStoppedFindText and its number before the
// object window shows it.
void FindCommand();
inline constexpr const char* kStoppedFindText = "Прервано: найдено объектов ";
// The search's progress: the share of the records walked, with the
// objects found so far, then the share of those listed.
inline constexpr const char* kSearchProgressText = "Поиск объектов: ";
inline constexpr const char* kSearchFoundText = ", найдено ";
inline constexpr const char* kListProgressText = "Список найденных объектов: ";
// Whether the main window's search runs, and its stop request (nothing
// when none runs).
[[nodiscard]] bool SearchRuns();
void RequestSearchStop();
// The add merge of a search result into the selection.
void AddSpisokToSelection(const TSpisok& Spisok);
// "Перейти к координатам ...".
void GotoCommand();
// Degrees, minutes and seconds as typed; the sign of the degrees (also of
// "-0") is the sign of the whole value.
[[nodiscard]] bool SignedDegMinSec(const std::string& D, const std::string& M, const std::string& S, double& V);
// The remembered view.
void RememberView();
void RestoreRememberedView();
// Undo, redo and save of the tool buttons.
void UndoCommand();
void RedoCommand();
// The undo button enabled while a step is in effect, the redo button while
// an undone step can be redone: the buttons say what the store holds.
void ShowUndoState();
void SaveCommand(bool FromButton);
// "Загрузить": the classification is read into a new one first; the loaded
// one is replaced only when that worked, else a message and nothing changes.
[[nodiscard]] bool LoadClassification(TZClassification& Classif, const std::string& FileName);
// Every open map is in the new record format (false with none open).
[[nodiscard]] bool AllMapsNewFormat();
// The test button: copies of the picture the map surface shows, into the
// overlay and onto the surface, timed and not shown. Each of the two runs
// makes kTestCopies copies but stops after kTestRunTicks milliseconds, so
// that the program does not stand still while it runs; the surface shows
// the same picture afterwards, and the coordinates under the cursor still
// name what is drawn there.
inline constexpr int kTestCopies = 1000;
inline constexpr uint32_t kTestRunTicks = 100;
void TestButtonCommand();
// Where the tool palette opens the first time ("Ed"): the top-left corner
// of its frame on the screen. At the right edge of the map surface, at its
// top when the maps drawn leave the palette room to their right, else at
// its bottom: a fit puts a sheet's north-west corner at the surface's top
// left, and the palette never covers the top of the sheet. Once placed the
// palette stays where the person puts it (PalettePlaced).
inline constexpr int kPaletteMargin = 8;
extern bool PalettePlaced;
void PalettePlace(const ui::Form& Palette, int& Left, int& Top);
