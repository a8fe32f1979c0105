// TMapGuard: the one way a command that changes open maps in place keeps
// them and puts them back. A command opens a guard over the maps it
// changes (one, several, or every open map) before it touches them; the
// guard keeps each map as it is (its files' bytes, journalled by the map
// itself, and the window's copy of its header, extents and drawing order)
// and follows the map object, not the slot: a map moved to another slot
// meanwhile (the maps put in another order) is still the one watched and
// put back. It learns of a failure in two ways: the command reports one
// (Failed), and the guard notices by itself a write into a kept map that
// failed or a file of it that another program cut short, whether or not the
// command's own calls said so. When the command ends failed, leaves by an
// exception (the memory it needed refused among them), or is stopped by
// the window being closed beneath it, every map it kept goes back as it
// was, unsaved edits included, and the person is told once, naming the
// maps. The maps' unsaved edits live only in their working files (the work
// copies): putting back never reads a map again from its saved files, and
// the map stays on the files it was on.
//
// The guards open now are known (the innermost last), so that closing the
// program beneath a command that does not stop can put the command's maps
// back before it asks about saving them (PutBackRunningCommands).
//
// What it relies on beyond the map's own files: a monotonic clock
// (TSFFile::LookClock), by which the looks at a kept map's file sizes are
// timed. The look at every file stands for kCutCheckMicros between
// commands, and a file the command looked at (at its start, as a rule)
// less than kFreshLookMicros before its first write into it is not looked
// at again before that write where the write ends inside the file: the
// lock keeps every other program of ours away, and a cut by some other
// program that lands inside that moment leaves the file short, which the
// look at the command's end, at the files it wrote, finds, and the command
// is put back. (A write reaching the file's end would give a file cut
// meanwhile its length back, over a hole: the first such write looks.)
// The kernel's append flag (pwritev2 with RWF_APPEND): a command's write
// that starts at a file's end, a line's new record and metric, goes to the
// file's real end with no look before it, so that a cut or a growth by
// another program since the last look leaves the file another length than
// the map's, which no write of the command after it can undo (one that
// would reach the end leaves out its last bytes where the file has them,
// or looks) and the look at the command's end finds; where the system
// refuses the flag (an old kernel, a file system without it), the write
// looks first, as every other first write does.
// Where the clock fails: one that stands still makes
// every look fresh, so that a cut is found only at the command's end (or
// once kCutLookBytes have gone into the file); one that jumps ahead only
// looks more often; one that goes back makes no look fresh, and each file
// is looked at again.
//
// Every command that writes an open map of the project does so under a
// guard that keeps it; the edits of the map window go through RunMapEdit
// below. The test build ends the process, naming the caller, at a write
// into an open map that no guard keeps (TSFFile::CheckGuardedWrite), so
// that a command that skips it fails every test that runs it.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "landscribe/mapstore/ProjectTables.h"

class ISFFile;
class TSFFile;

class TMapGuard {
 public:
  // Where the guard says kNotDoneText when it refuses the command or puts
  // its maps back (the command window's status line); null: nowhere.
  using TStatus = void (*)(const std::string& Text);
  explicit TMapGuard(TStatus Status = nullptr);
  // A guard still open (the command left by an exception) puts its maps
  // back and names them.
  ~TMapGuard();
  TMapGuard(const TMapGuard&) = delete;
  TMapGuard& operator=(const TMapGuard&) = delete;

  // Keeps El's map before the command touches it: false, the person told
  // (kMapCutText, kMapNotKeptText) and kNotDoneText said, when it cannot be
  // kept; the command must then leave the map alone. A slot whose map object
  // has no map open has nothing to keep (true). A map that an outer guard of
  // the same run keeps already is left to that one, which then learns of the
  // failures noted here.
  [[nodiscard]] bool Keep(TElProject& El);
  // Keeps every open map: false as Keep when one cannot be kept (none is
  // kept then).
  [[nodiscard]] bool KeepOpenMaps();

  // A map that the command's own calls found unwritten (or could not
  // change): the command has failed on it.
  void Failed(const std::string& File);
  void Failed(ISFFile* SF);
  // Whether the command has failed so far: a failure it reported, a write
  // into a kept map that failed, a kept map's file found cut short by its
  // writes, or the guard put back beneath the command by a close of the
  // window. A long command looks at it between its objects to stop early; it
  // looks at no file (the end of the command, Told or Done, looks at the
  // files the command wrote).
  [[nodiscard]] bool Failing() const;
  // Whether a close of the window has put the maps back beneath the
  // command; what it does after is put back too when it ends.
  [[nodiscard]] bool Stopped() const { return fStopped; }
  // The failed maps' files, joined by ", " (empty when none has failed).
  std::string FailedMaps() const;
  // What Told adds after the name of El's map when a write into it has
  // failed: ": <file> — <reason>" of the file that refused, or of a file
  // another program cut short; empty otherwise. For a command that tells
  // its own failure (taken before PutBack, which forgets it).
  static std::string Why(const TElProject& El);
  // What a command running inside the innermost open guard adds after its
  // own message of a failed write that names a map (Text): ": <file> —
  // <reason>" of the kept map the message names, or, for a message that
  // names another ".sf" (a result made of the kept map), of the one kept map
  // whose write failed; empty when no kept map knows why, or Text says it
  // already. For TellEditFailure.
  static std::string WhyOfRunning(const std::string& Text);
  // The command running inside the innermost open guard has told the person
  // of its failure (TellEditFailure); whether it has, for this guard.
  static void NoteTold();
  [[nodiscard]] bool ToldHere() const { return fToldHere; }

  // Ends the command. When it has failed: every map back, kNotDoneText
  // said, Text followed by the failed maps told (not told when the close
  // stopped it), each with the file that refused its write and why when the
  // file layer said so ("<map>: <file> — <reason>"), true. Otherwise the
  // work stays and false.
  [[nodiscard]] bool Told(const std::string& Text = kMapEditsNotWrittenText);
  // Ends the command with every map back as it was kept; the command tells
  // its own failure (a map that cannot be put back is told here).
  void PutBack();
  // PutBack, the command having told its failure: a command this one runs
  // inside, which keeps the maps, puts them back at its end without telling
  // the person again.
  void PutBackTold();
  // Ends the command, its work staying; one that has failed all the same
  // (a write that failed unnoticed, a close beneath it) ends as Told.
  void Done();

  // A close of the window beneath running commands: the maps of every open
  // guard go back now as they were before the command, and are kept again,
  // so that what the command still does before it ends goes back too. The
  // maps that could not be put back (they hold part of a command's work).
  static std::vector<ISFFile*> PutBackRunningCommands();
  // Whether a command has a guard open now (it may wait for the person in
  // a dialog of its own, the event loop running beneath it).
  [[nodiscard]] static bool AnyOpen();

  // The messages of a map that could not be kept or put back, followed by
  // its file name; of the maps a command could not write; the status of a
  // command not done; a command without the memory it needed.
  static constexpr const char* kMapEditsNotWrittenText = "Не могу записать изменения карты ";
  static constexpr const char* kNotDoneText = " Не выполнено ";
  static constexpr const char* kNoMemoryText = "Не хватает памяти для операции";

 private:
  struct TKept {
    TSFFile* File = nullptr;
    std::string FileName;
    // The map's EditCount when kept: while it stands, nothing was written
    // and there is nothing to put back.
    uint64_t Edits = 0;
    BaseSFType BaseSF{};
    TRectGauss GaussMeter{};
    TGabarit GabaritGauss{};
    int32_t CountObj = 0;
    // An outer guard keeps the map: this one only notes failures.
    TMapGuard* Owner = nullptr;
    // Kept again after a close put it back; false when that failed.
    bool Kept = true;
  };
  // The slot that holds the map object now; none when no slot does (the
  // object is then not touched: it may be gone).
  static TElProject* Slot(const TSFFile* File);
  static std::string NameOf(const TKept& K);
  // Puts one kept map back: false when its files could not be.
  static bool PutBackOne(TKept& K);
  // Every map back, the ones that could not be told; the guard ends. Told:
  // the command has told its failure (PutBackTold). LeftText: where the
  // maps whose put back failed, their journals left for the next open, are
  // told (NotPutBackText, a line each) instead of in a message of their own.
  void PutBackAll(bool Told = false, std::string* LeftText = nullptr);
  // Undo steps recorded or applied since the guard opened describe edits
  // that were put back: they go (TUnDo::DropSince).
  void DropUndoSteps() const;
  void Forget();
  TMapGuard* OwnerOf(const TSFFile* File) const;
  // Failing; AtEnd, the files the command wrote are looked at first.
  bool FailingSoFar(bool AtEnd) const;
  // The failed maps as Told names them, with what refused their writes.
  std::string FailedMapsTold() const;

  TStatus fStatus;
  std::vector<TKept> fKept;
  std::vector<std::string> fFailed;
  bool fStopped = false;
  // A command inside this one told its failure and left its maps to this
  // one: they go back at its end, not told again.
  bool fToldBelow = false;
  bool fToldHere = false;  // NoteTold
  uint64_t fUndoMark = 0;  // the undo store's serial when the guard opened
};

// An edit the person gives in the map window or its tool windows (a line
// committed, objects deleted, split, merged, moved, recoded, an undo step):
// Edit runs with the map of slot Map kept (every open map for kEveryOpenMap,
// where the maps an edit reaches are known only as it goes). Edit writes and
// says whether it finished; what it tells of its own failure it tells with
// TellEditFailure. When it did not finish, the maps go back as they were
// kept: a write into them that failed and that Edit did not tell is told
// (kMapEditsNotWrittenText and the maps), a refusal or a cancel before any
// failure tells nothing more. When it finished but a write into a kept map
// failed unnoticed, or a file of it was cut short beneath it, the maps go
// back and that is told. Undo steps the edit recorded go with the maps put
// back. True only when the edit stands; false without running Edit when a
// map cannot be kept (told).
inline constexpr int32_t kEveryOpenMap = 0;
[[nodiscard]] bool RunMapEdit(int32_t Map, const std::function<bool()>& Edit);
// Tells the person Text as an error, the running edit's own account of its
// failure (TMapGuard::NoteTold): not told again when its maps go back. A
// Text that ends with a kept map's name is followed by the file that
// refused the write and why, as the guard's own message is
// (TMapGuard::WhyOfRunning): the file is often a work copy.
void TellEditFailure(const std::string& Text);

// A map whose file another program has cut short while it is open reads
// zeros past the cut and takes no write (TSFFile::CutFile): a command that
// would keep it is refused with kMapCutText and the file, and one during
// which a file was cut puts the maps back as for a failed write.
inline constexpr const char* kMapCutText = "Файл карты укорочен другой программой, карта не записывается: ";
// The same of a file another program made longer beneath a command that
// appended to it (TSFFile::CutFile): the command's bytes are not where the
// map has them.
inline constexpr const char* kMapLongerText = "Файл карты удлинён другой программой, карта не записывается: ";
// Each open map found cut short now is told, once per map opened, with
// kMapCutText and the file, from the event loop after the caller's work
// (a drawing pass looks once per pass, at the files not looked at within
// the last millisecond, as at the end of the command just before it:
// TSFFile::CutFileForDrawing).
void TellCutMaps();

// The messages of a map that could not be kept or put back, followed by
// its file name.
inline constexpr const char* kMapNotKeptText = "Команда не выполнена: не могу сохранить состояние карты ";
inline constexpr const char* kMapNotPutBackText =
    "Не могу вернуть карту к состоянию до команды, в ней осталась часть работы команды: ";
// A put back that a write refused half way (TSFFile::PutBackFailure): the
// map, the file that refused and why, then that its journal puts it back at
// its next open, and that until then it is neither changed nor saved. Told
// once when the put back fails (with the command's own failure, where it
// tells one), and again for each command, or save, refused on the map since.
inline constexpr const char* kMapPutBackFailedText = "Не могу вернуть карту к состоянию до команды: ";
inline constexpr const char* kMapPutBackAtOpenText = "\nКарта будет возвращена к состоянию до команды по журналу ";
inline constexpr const char* kMapPutBackAtOpenTail =
    " при следующем открытии; до тех пор она не изменяется и не сохраняется.";
std::string NotPutBackText(const std::string& Map, const TSFFile& File);
// Closing beneath a command: a map that could not be put back is not saved
// over the user's files; the person is told why, with the file.
inline constexpr const char* kMapNotSavedText =
    "Карта не будет сохранена: не могу вернуть её к состоянию до прерванной команды, в ней осталась часть "
    "работы команды: ";
