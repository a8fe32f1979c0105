// How every map object of the program opens a map file, decided in one
// place. The window's maps open on their "$$$" work copies (the option
// WorkOnCopy), the one home of their unsaved edits; a tool that works a
// map's objects over for a result it writes under another name opens the
// map on a copy of its own, so that a map open in the window is never
// opened a second time on the window's work copy, which the second open
// would replace and its close delete.
#pragma once
#include <cstdint>
#include <string>

class ISFFile;

// The window's maps open on work copies ("Работа с файлом-копией").
extern bool WorkOnCopy;

enum class TMapOpenFor {
  Window,  // a map of the window's set
  Tool,    // a tool's map: read, worked over, saved under other names
};

// Opens FileName into SF; CodeErr as ISFFile::Open gives it (2, 3, 4: the
// work copy of ".sf", ".mf", ".hf" could not be made; 1 also when a file of
// the map is missing; kOpenErrInUse: another running program has the map;
// kOpenErrJournal: a journal beside the files could not be settled, told
// already; kOpenErrReplace: a replacement of its files that a killed
// program left could not be finished). False when the map did not open;
// the caller names the reason (MapOpenFailureText).
//
// Window: on the map's work copies when WorkOnCopy, on its own files
// otherwise. Where neither can be written (a folder the person may only
// read: no work copy can be made there; the map's own files the person may
// not write), the map opens to be read (TSFFile::OpenToRead), and the
// person is told once why (kMapReadOnlyText); its commands are refused,
// and it can be saved under another name elsewhere. Work copies found there from a session that ended abnormally,
// whole, readable, unlike the map's files and not older than them, hold the
// person's last edits: the person is asked whether to take them ("Да": the
// map opens on them as they are and counts as changed; "Нет": they are
// replaced by copies of the map's files, as at every open). A map that
// another running program has open (MapLock.h) is not opened: its work
// copies are neither offered nor replaced. A session killed in the middle
// of a command left its journal beside them: they are first put back to
// the state before that command, and the question says so; so are the
// map's own files, by a journal a session working on them directly left.
// The copies a tool of that session worked on are deleted.
//
// Tool: on a copy of the tool's own beside the map (ToolCopyName), made from
// the map as the window holds it when it is open there (its working files,
// unsaved edits included) and from the map's files otherwise, under the
// map's lock (kOpenErrInUse when another program has it open) and, where a
// killed program left a command half done in them, once they are put back
// to the state before it (SettleJournal); closing the map object deletes
// the copy. The window's files are only read.
[[nodiscard]] bool OpenMapObject(ISFFile* SF, const std::string& FileName, TMapOpenFor For, int32_t& CodeErr);

// The map object of the window's set that holds FileName (any spelling of
// its path), other than Self; null when the window has it not open. What a
// command reads of such a map is this object's, unsaved edits included,
// never the map's saved files.
ISFFile* WindowMapOf(const std::string& FileName, const ISFFile* Self = nullptr);

// Writes what the open maps of the window have kept back (deferred writes)
// to their working files, so that whenever the program waits for the person
// the files on disk hold every edit made: a killed session then leaves a
// state the person had. Maps a command keeps are left to it. A write that
// fails is told with the file.
void WriteOutOpenMaps();

// The ".sf" of a tool's copy of the map FileName.
std::string ToolCopyName(const std::string& FileName);

// The line that names why FileName did not open into SF with CodeErr: the
// map in use by another program, the work copy that could not be made, a
// replacement of its files left unfinished that could not be finished
// (kReplaceUnfinishedText, the file that refused and why), or BadFormatText
// followed by the file; empty for kOpenErrJournal and kOpenErrTold, whose
// reason has been told.
std::string MapOpenFailureText(const ISFFile* SF, const std::string& FileName, TMapOpenFor For, int32_t CodeErr,
                               const std::string& BadFormatText);

// The question about work copies left by a session that ended abnormally,
// followed by the map's file name and kFoundWorkCopiesTail, or
// kRolledBackCopiesTail when a command the session was killed in has been
// undone in them first (its journal beside them, KeepJournal.h), or
// kUnappliedCopiesTail when its journal was not applied.
inline constexpr const char* kFoundWorkCopiesText = "Найдены рабочие копии карты ";
inline constexpr const char* kFoundWorkCopiesTail =
    ", оставшиеся от сеанса, завершенного аварийно. В них могут быть несохраненные изменения.\n"
    "Открыть карту с ними?";
inline constexpr const char* kRolledBackCopiesTail =
    ", оставшиеся от сеанса, завершенного аварийно во время команды. Рабочие копии возвращены к состоянию до "
    "прерванной команды; в них могут быть несохраненные изменения.\n"
    "Открыть карту с ними?";
// The same when the journal beside the copies was not applied (refused, or
// declined by the person): they may hold part of the command, and "Нет" is
// the default.
inline constexpr const char* kUnappliedCopiesTail =
    ", оставшиеся от сеанса, завершенного аварийно во время команды. Журнал команды не применен: в рабочих "
    "копиях может остаться часть работы прерванной команды, в них могут быть и несохраненные изменения.\n"
    "Открыть карту с ними?";
// A journal found beside a map's files that is not theirs (files put in
// their place since, or not a journal at all): it is not applied (the files
// stay as they are); followed by its file name, then kJournalSetAsideText
// and the name it is kept under, or kJournalNotSetAsideText.
inline constexpr const char* kJournalRefusedText =
    "Журнал прерванной команды не подходит к файлам карты и не применен: ";
inline constexpr const char* kJournalSetAsideText = "\nЖурнал сохранен под именем ";
// The journal could not be renamed: it stays, and the map is not opened
// (nor made anew), so that no command of it writes its own journal in the
// journal's place.
inline constexpr const char* kJournalNotSetAsideText = "\nНе могу переименовать журнал, карта не открыта";
// A journal whose files could not be put back: the map is not opened, so
// that the next open tries again; followed by its file name, a colon and
// the files, one a line, then the file that refused and why where the file
// layer noted it ("<file> — <reason>", a line of its own), then
// kJournalFailedTail. Nothing else is said of the open.
inline constexpr const char* kJournalFailedText =
    "Не могу вернуть файлы карты к состоянию до прерванной команды по журналу ";
inline constexpr const char* kJournalFailedTail = "\nЖурнал оставлен: следующее открытие карты вернет файлы по нему.";
// A replacement of a map's files that a killed program left half done and
// that could not be finished: followed by the map's file name and, when the
// file layer noted it, ": " and the file that refused with the reason.
inline constexpr const char* kReplaceUnfinishedText = "Не могу завершить прерванную замену файлов карты ";
// A work copy that could not be made, followed by its file name.
inline constexpr const char* kNoWorkCopyText = "Не могу создать рабочую копию ";
// A map opened to be read only, told once at its open and at every command
// refused on it: followed by the map's file name, ":\n" and why ("в папке
// <folder> нельзя создавать файлы — <reason>", or "файл <file> нельзя
// изменить — <reason>").
inline constexpr const char* kMapReadOnlyText =
    "Карта открыта только для чтения, изменения в ней не записываются (сохранить ее можно под другим именем в "
    "другой папке): ";
// A dead program's lock file beside a map opened to be read, which could
// be neither rewritten nor removed: followed by its file name.
inline constexpr const char* kLockFileLeftText = "Файл блокировки закрытой программы оставлен на месте: ";
// A file of a map that the system would not open: followed by the map's
// file name, ": " and the file that refused with the reason.
inline constexpr const char* kMapNotOpenedText = "Не могу открыть карту ";
