// One running program at a time on a map. A map's three files, its "$$$"
// work copies, the copies its tools work on ("$$tool"), the spill files of
// bytes kept for an undo (".keep~") and the temporaries of its saves belong
// to the program that holds the map's lock: the system's lock on the map's
// ".sf" (sys::FileLock), which the system lets go when the program ends,
// however it ends. Every map object takes it when it opens or makes a map
// and lets it go when it closes; the map objects of one program share it.
// A second program finds the map in use and leaves everything of it alone,
// and says so naming the holder where it is known: the program its lock
// file names (computer and process), or the process that holds a record
// lock over the map (a file server holding it for a client; see
// sys::FileLock for what a granted lock proves).
//
// Beside the map the lock file ("a.sf.lock~") names the program that holds
// it. It is the lock where the system locks no file (a share mounted
// without lock support; the person is told once a run for such a folder)
// and for a map's name that has no map yet; elsewhere it is made only
// before the program first makes anything beside the map (work copies, a
// tool's copy, a journal, a save's temporaries, a result's build), and it
// goes with the last map object that closes the map. An open that only
// reads a map makes no file. Nothing is made beside the map unless the
// lock file stands naming this program (MarkMapLock): on a share whose
// locks are each computer's own, two programs may both be granted the
// system's lock, and the lock file is what keeps the second away.
//
// One left beside a map names a program that was killed, where the
// system's lock of the map is granted on a local disk: the next program to
// take the map's lock takes it over and removes what the killed one left
// beside the map. One that can be neither rewritten nor removed there (a
// folder the person may only read) is left and named. Where no system lock
// settles it (a share, a folder without locks) and it names a program of
// another computer, or one this program cannot judge, the person is asked
// only where a map is being opened (TMapLockAsk::OnOpen), with the
// computer, the time and the lock file named, and what "Да" does ("Нет"
// the default); "Да" takes it over as a killed program's, and the lock
// file names this program before any other question. Everywhere else (a
// deletion, a save over a name, a new map, a batch) such a map is left as
// a held one is, and named with its holder. A taker that another came
// before is refused with that one named, and not asked again.
//
// A program whose lock file was taken over meanwhile (a person elsewhere
// said it was closed) holds nothing more of the map: each later command
// is refused with the taker named, and its close leaves the work copies,
// the journal and the lock file beside the map to the taker. Its edits
// stay in the files it has open, to be saved under another name.
#pragma once
#include <string>
#include <vector>

#include "platform/sys/filelock.h"

// The ".sf" of the map that a name belongs to: the map itself, or the map
// whose work copy ("a$$$.sf"), tool's copy ("a$$tool.sf") or new map built
// to take its place ("a.sf$$$.sf") the name is.
std::string MapOwningName(const std::string& FileName);
// The lock file of that map, beside its ".sf", named by the map's name in
// lower case: every spelling of the map leads to that one file, a new
// map's name (not there yet to be found under another spelling) included.
// MapLockSystemPath: the same as a system path, the name as spelled.
std::string MapLockFileName(const std::string& FileName);
std::string MapLockSystemPath(const std::string& FileName);
// What a killed program may have left of the map of FileName under names of
// its own, never the person's only copy of anything: its tools' copies and
// their journals.
std::vector<std::string> MapLeftoverNames(const std::string& FileName);

// Takes the lock of the map of FileName into Lock; false when another
// running program holds it, when a holder that cannot be judged names
// itself there and the person is not asked (Ask), or when the person,
// asked, said "Нет" (Lock then holds nothing). When the lock file of
// a program that was killed holding it was there, what that program left
// is removed first, under any spelling (the folder listed): a replacement
// of the map's files it left half done is finished or undone
// (FinishMapReplace), and then its tools' copies (MapLeftoverNames), the
// copy routine's temporaries of its process (".cpy~<pid>" of a process
// that runs no more) and its ".new~" files go. In a folder where the map
// cannot be locked and no lock file can be made, nothing is held and
// nothing is removed, and the map opens as before: no program can make
// work copies there either.
// Ask: whether a holder that cannot be judged from here is asked about
// (only where the person opens the map); never elsewhere, where it is
// refused as a held one. A refusal not told is noted against the lock file
// (EWOULDBLOCK, the holder as its detail), so that a failure told later
// names it.
// SfSystemPath, where given: the system path at which the lock took the
// map's ".sf" (MapOwningName), as spelled or found under another spelling,
// so that what is looked for beside it needs no look of its own; empty
// where the lock did not take the file itself there (the name held by its
// lock file alone, a hold this process had already, leftovers of a killed
// holder swept, which may have put another file in its place).
enum class TMapLockAsk { Never, OnOpen };
[[nodiscard]] bool TakeMapLock(sys::FileLock& Lock, const std::string& FileName,
                               TMapLockAsk Ask = TMapLockAsk::Never, std::string* SfSystemPath = nullptr);
// The same for a name a new map is about to be built for: where no map of
// the name is there as spelled, no other spelling of it is looked for, and
// the lock file alone locks the name (the replacement that puts the new
// map in place finds a map of the name under another spelling, and takes
// its lock then).
[[nodiscard]] bool TakeMapNameLock(sys::FileLock& Lock, const std::string& FileName);
// TakeMapLock by a command that holds the map's lock already in Held (a
// build that took the name at its start, its lock file standing): held
// once more without a look at the folder where Held locks the map's file
// as spelled, else taken as TakeMapLock takes it.
[[nodiscard]] bool TakeMapLockHeld(sys::FileLock& Lock, const sys::FileLock* Held, const std::string& FileName);
// The ".sf" SfName is about to take the file at SystemPath by a rename, or
// has just been made anew (SystemPath empty: the file SfName leads to now):
// when it is the map's own ".sf" (not a build's work name), the map's lock
// goes with it.
void MapLockFollows(sys::FileLock& Lock, const std::string& SfName, const std::string& SystemPath = std::string());

// Makes the map's lock file stand before anything is made beside the map
// of FileName (sys::FileLock::Mark); false when it names another program,
// or cannot be made where it is needed: nothing may be made then. The
// refusal is noted against the lock file (a busy one with EWOULDBLOCK), so
// that a command's or a save's failure names it; Tell: the person is told
// here (kMapInUseText, or kLockFileNotMadeText).
[[nodiscard]] bool MarkMapLock(sys::FileLock& Lock, const std::string& FileName, bool Tell);
// Tells what MarkMapLock with Tell tells, after it refused.
void TellMapLockRefused(const sys::FileLock& Lock, const std::string& FileName);
// After MarkMapLock refused: whether the lock file could not be made
// because nothing may be written in the map's folder (one the person may
// only read, a disk mounted so): the map may still be opened to be read.
[[nodiscard]] bool MapFolderReadOnly(const sys::FileLock& Lock);
// After TakeMapLock refused: whether the person was asked about the holder
// and said "Нет", so that nothing more is to be told.
[[nodiscard]] bool MapLockDeclined(const sys::FileLock& Lock);
// Tells MapInUseText after TakeMapLock refused, unless the person has just
// said "Нет" to the question about it.
void TellMapInUse(const sys::FileLock& Lock, const std::string& FileName);

// An open refused because another program has the map, followed by its name
// and, where the holder is known, kMapHeldByText and the holder.
inline constexpr const char* kMapInUseText = "Карта открыта в другой программе: ";
inline constexpr const char* kMapHeldByText = " — ";
// The holder Lock found after a refusal, in the person's words: the
// program on a computer, its process and the lock file, or the process
// holding a record lock over the map; empty when none is known.
std::string MapHolderText(const sys::FileLock& Lock);
// kMapInUseText, the map Map as given, and its holder where known.
std::string MapInUseText(const sys::FileLock& Lock, const std::string& Map);
// The question about a lock file of a program that cannot be judged from
// here: the map, the computer, since when (the lock file's time, local
// date and time), the lock file, and what "Да" does.
std::string TakeOverQuestion(const std::string& Map, const sys::LockFound& Found);
// Nothing made beside the map: followed by the lock file, " — " and why.
inline constexpr const char* kLockFileNotMadeText = "Не удалось создать файл блокировки карты: ";
// Told once a run when a map is opened in a folder where the system locks
// no file.
std::string NoSystemLockText(const std::string& Folder);
