// The selection: the program-wide set of selected map objects and, apart,
// of selected holes of multi-part areas. The lists and their int64-keyed
// indices are the program-wide objects SelObjects, SelCandidates, SelHoles,
// SelHoleCandidates and their indices (GlobalObjects.h). Every search
// collects its result in a candidate list and merges it into the selection
// by add, remove or overwrite; the overwrite asks first when the loss
// question is on. A pair is (record, map); a hole packs its part number into
// the map field as map + 10000 * part (PackMapZap). The key of a pair in an
// index is Y * 2^32 + X.
//
// The selected-objects window shows the counters and the status text and
// holds the loss question's controls; it registers itself as the view.
// Without it (tests, batch code) the routines run with no window: nothing
// is shown and nothing is asked.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/mapstore/MapGuard.h"
#include "platform/gdi/gdi.h"

class ISFFile;
class TPolyMetric;
class TSpisok;
class TZClassification;

// The six numbers of the panel "  Общая информация  ".
struct TSelCounters {
  int32_t Total = 0;   // "Выделено"
  int32_t Points = 0;  // "Точечных": localisation 1
  int32_t Lines = 0;   // "Линейных": 2 and 8
  int32_t Areas = 0;   // "Площадных": 3 and 9
  int32_t Texts = 0;   // "Текстовых": 4 and 7
  int32_t Holes = 0;   // "Дырок": selected holes of localisation-9 owners
};

// What the selection shows in, and asks of, the selected-objects window.
class ISelectionView {
 public:
  virtual void ShowCounters(const TSelCounters& C) = 0;
  // A recount empties the lists made from the old selection (the list page
  // and the list of wrong points of the special operations).
  virtual void SelectionRecounted() = 0;
  virtual void SetStatus(const std::string& Text) = 0;
  // The loss question's check box and limit field: true with the limit when
  // the question is on and the field holds a whole number.
  [[nodiscard, gnu::warn_unused_result]] virtual bool LossLimit(int32_t& Limit) = 0;

 protected:
  ~ISelectionView() = default;
};
void SetSelectionView(ISelectionView* View);
ISelectionView* SelectionView();

void SelRedrawMap();
// Brings the main window to the front at its next heartbeat, then redraws.
void RequestMainWindow();
// Starts drawing a polygon to select in: the next line drawn on the map
// selects instead of becoming an object.
void StartSelectInArea();

// Options of the selection, edited on the page "Опции".
extern int32_t SelCaptureInclusion;  // 0 whole object inside, 1 any part inside
extern gdi::Color SelObjectColor;    // highlight of selected objects
extern gdi::Color SelHoleColor;      // highlight of selected holes
extern int32_t SelLineWidth;
extern bool SelListChanged;          // the list page is due for a refill
extern TSelCounters SelCounters;     // as last recounted

// Adds an object of localisation Loc to its counter (not to the total).
void CountLocalisation(int32_t Loc, TSelCounters& C);

// The status text of the selected-objects window (nothing without one).
void SelStatus(const std::string& Text);
// The open map of project slot N, null for none.
ISFFile* SelMap(int32_t N);
int64_t SelPairKey(const TPoint& P);
// Lets pending window messages run, at most every few milliseconds: a walk
// over a million objects calls it for each.
void SelPumpMessages();

// The operations of the selected-objects window share scratch buffers and
// let window messages run between objects: a button pressed while one runs
// is ignored. False when Op did not run because another one is running
// (the press is meant to be dropped, so the buttons need not look at it),
// or because a command of another tool window runs (refused with
// kCommandBusyText).
//
// Every open map is kept before the operation (TMapGuard): when a write
// into one of them fails, whether or not the operation noticed, or the
// operation told a failed write (TellSelWriteFailure), the maps all go back
// as they were, unsaved edits included, the selection too, the status says
// kSelNotDoneText and the person is told the map (once: not again when the
// operation told it). An operation that cannot have the memory it needs
// (std::bad_alloc) puts them back the same way, with kSelNoMemoryText. A
// stop asked for by the person keeps what was done; the window closed
// beneath the operation puts the maps back (TMapGuard::PutBackRunningCommands)
// and so does the operation's end, with the status kSelNotDoneText.
bool RunSelOperation(const std::function<void()>& Op);
// Tells a write into an open map that the running operation could not
// make; RunSelOperation then puts the maps back and tells nothing more.
void TellSelWriteFailure(const std::string& Text);
inline constexpr const char* kSelNotDoneText = TMapGuard::kNotDoneText;
inline constexpr const char* kSelMapNotWrittenText = TMapGuard::kMapEditsNotWrittenText;
// An operation that could not have the memory it needed: the maps are put
// back as for a failed write.
inline constexpr const char* kSelNoMemoryText = TMapGuard::kNoMemoryText;
[[nodiscard]] bool SelOperationBusy();

// The stop request of the running operation of the selected-objects window.
// It is the operation's own, apart from a drawing pass's AbortRequested: a
// new window size, a navigation key or a redraw asked for beneath the
// operation stop only a pass, and a pass that ends beneath the operation
// leaves the request as it is. Esc raises it, in the map window and in the
// selected-objects window; RunSelOperation clears it when an operation
// starts and when it ends. Raised with no operation running it does nothing.
void RequestSelStop();
[[nodiscard]] bool SelStopRequested();
// SelPumpMessages, then OnSelMessages (when set), then whether the running
// operation goes on: false once the person has asked it to stop, or once a
// write into one of the maps kept for it has been refused. The hook
// lets what happens beneath an operation be observed and provoked.
[[nodiscard]] bool SelKeepGoing();
extern std::function<void()> OnSelMessages;

void RecountSelection();
void ClearObjectSelection();
void ClearHoleSelection();
void ClearSelection();
// Appends (Rec, Map) to the candidates when its key is new.
void AddCandidate(int32_t Rec, int32_t Map);
void AddHoleCandidate(int32_t Rec, int32_t PackedMap);
void ClearCandidates();
void ClearHoleCandidates();

void AddCandidatesToSelection();
void RemoveCandidatesFromSelection();
[[nodiscard]] bool ConfirmSelectionLoss();
void ReplaceSelectionByCandidates();
void AddHoleCandidatesToSelection();
void RemoveHoleCandidatesFromSelection();
[[nodiscard]] bool ConfirmHoleSelectionLoss();
void ReplaceHoleSelectionByCandidates();
void RebuildHoleOwnerIndex();
// The candidates := every (record, map) of the list, once each.
void SpisokToCandidates(const TSpisok& List);
// Appends (Rec, Map) to SelObjects when it is not selected yet, index first.
[[nodiscard]] bool AppendToSelection(int32_t Rec, int32_t Map);

inline constexpr const char* kLossQuestionText = " Будут значительные изменения в выделении.   Продолжать?";
inline constexpr const char* kProcessStartedText = " Процесс запущен... ";
inline constexpr const char* kNothingFoundText = " Ничего не найдено... ";
// The status of an operation the person stopped: an edit tells how many
// objects it had changed by then, a search how many objects are selected.
inline constexpr const char* kStoppedEditText = "Прервано: изменено объектов ";
inline constexpr const char* kStoppedSearchText = "Прервано: отобрано объектов ";
std::string StoppedEditText(int32_t Changed);
// Done, or StoppedEditText(Changed) when the running operation was stopped.
void SelEditStatus(const std::string& Done, int32_t Changed);
// Done, or kStoppedSearchText with the size of the selection when the
// running operation was stopped.
void SelSearchStatus(const std::string& Done);
