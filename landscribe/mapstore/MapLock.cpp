#include "landscribe/mapstore/MapLock.h"

#include <time.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <set>

#include "landscribe/kernel/FileUtils.h"
#include "landscribe/kernel/RefusalText.h"
#include "landscribe/mapstore/SF_Types.h"
#include "landscribe/mapstore/SfFile.h"
#include "platform/sys/codepage.h"
#include "platform/sys/file.h"
#include "platform/sys/filesteps.h"
#include "platform/sys/path.h"
#include "platform/ui/interaction.h"

namespace {

// Whether Text ends with Tail, letters compared without regard to case.
bool EndsWithNoCase(const std::string& Text, const std::string& Tail) {
  return Text.size() >= Tail.size() && UpperCaseAnsiStr(Text.substr(Text.size() - Tail.size())) == UpperCaseAnsiStr(Tail);
}

// The folder part of a program path, its separator included.
std::string FolderOf(const std::string& Path) {
  const size_t cut = Path.find_last_of("/\\");
  return cut == std::string::npos ? std::string() : Path.substr(0, cut + 1);
}

}  // namespace

std::string MapOwningName(const std::string& FileName) {
  std::string base = ChangeFileExt(FileName, "");
  for (const char* copy : {"$$$", "$$tool"}) {
    if (!EndsWithNoCase(base, copy)) continue;
    base.resize(base.size() - std::char_traits<char>::length(copy));
    // "a.sf$$$": a new map built beside the map "a.sf".
    return EndsWithNoCase(base, ".sf") ? base : base + ".sf";
  }
  return base + ".sf";
}

std::string MapLockSystemPath(const std::string& FileName) {
  const std::string own = MapOwningName(FileName);
  const std::string folder = FolderOf(own);
  return sys::SystemPathAsSpelled(folder, sys::LowerCp1251(own.substr(folder.size())) + ".lock~");
}

std::string MapLockFileName(const std::string& FileName) { return sys::FromSystemPath(MapLockSystemPath(FileName)); }

std::vector<std::string> MapLeftoverNames(const std::string& FileName) {
  const std::string own = MapOwningName(FileName), base = ChangeFileExt(own, "");
  // Not the journals of the map's own files or of its work copies: those
  // put back a command a killed program left half done, and the open that
  // takes the files settles them (used, or told and removed).
  return {base + "$$tool.sf", base + "$$tool.mf", base + "$$tool.hf", base + "$$tool.sf.keep~",
          NewMapTempName(own) + ".keep~"};
}

std::string NoSystemLockText(const std::string& Folder) {
  return "В папке " + Folder +
         " файлы не блокируются: вторую программу на её картах остановит только файл блокировки рядом с картой";
}

namespace {

// The lock file's system path with its folder taken as spelled: mostly the
// folder is there so, and the look that would find it so is saved.
std::string MapLockSpelledPath(const std::string& FileName) {
  const std::string own = MapOwningName(FileName);
  const std::string folder = FolderOf(own);
  return sys::SpelledSystemPath(folder + sys::LowerCp1251(own.substr(folder.size())) + ".lock~");
}

// Once a run for each folder where the system locks no file.
void TellNoSystemLock(const std::string& LockSystemPath) {
  static auto* told = new std::set<std::string>;
  const size_t cut = LockSystemPath.find_last_of('/');
  const std::string folder = cut == std::string::npos ? std::string(".") : LockSystemPath.substr(0, cut + 1);
  if (!told->insert(folder).second) return;
  ui::MessageBox(NoSystemLockText(sys::FromSystemPath(folder)), std::string(), ui::MsgKind::Warning);
}

// The process id of the copy routine's temporary "<name>.cpy~<pid>"
// (UpperName in upper case), with the length of its name; -1 for any other
// name.
int64_t CopyTempPid(const std::string& UpperName, size_t& BaseLength) {
  const size_t at = UpperName.rfind(".CPY~");
  if (at == std::string::npos || at + 5 == UpperName.size()) return -1;
  int64_t pid = -1;
  const char* end = UpperName.data() + UpperName.size();
  if (std::from_chars(UpperName.data() + at + 5, end, pid).ptr != end || pid <= 0) return -1;
  BaseLength = at;
  return pid;
}

// Whether the file at Path is a claim of the map's lock file whose
// claimant (see sys::FileLock) no longer runs.
bool ClaimLeft(const std::string& Path) {
  std::string text;
  sys::LockHolder h;
  return !sys::ReadWholeFile(Path, text) || !sys::ParseHolder(text, h) ||
         sys::StateOf(h) == sys::HolderState::Gone;
}

// What a program killed while it held the map of Own left beside it, now
// that this program holds the map (SfSystemPath its ".sf").
void SweepLeftovers(sys::FileLock& Lock, const std::string& Own, const std::string& SfSystemPath) {
  // A replacement of the map's files cut short is finished (past its mark)
  // or undone first: its temporaries may be the map's new files.
  bool moved = false;
  if (FinishMapReplace(Own, &moved) && moved) Lock.Follow(SfSystemPath);
  const std::string folder = FolderOf(Own), base = ChangeFileExt(Own, "");
  const TMapFileNames own = MapFileNames(Own), work = WorkCopyNames(Own),
                      tool = MapFileNames(base + "$$tool.sf"), build = MapFileNames(NewMapTempName(Own));
  // Gone whatever process made them: names only a program holding the map
  // makes, and nothing of the person's.
  std::set<std::string> left;
  for (const std::string& f : MapLeftoverNames(Own)) left.insert(UpperCaseAnsiStr(f.substr(folder.size())));
  // Gone when the process whose id they carry runs no more: the copy
  // routine's temporaries beside any file of the map.
  std::set<std::string> copied = left;
  for (const TMapFileNames* set : {&own, &work, &tool, &build})
    for (const std::string* f : {&set->SF, &set->MF, &set->HF}) {
      const std::string name = UpperCaseAnsiStr(f->substr(folder.size()));
      copied.insert(name);
      if (set == &own) {
        left.insert(name + ".NEW~");
        copied.insert(name + ".NEW~");
        copied.insert(name + ".SAV~");
      }
    }
  const std::string claims = UpperCaseAnsiStr(sys::LowerCp1251(Own.substr(folder.size())) + ".lock~.");
  for (const sys::DirEntry& e : sys::ListDirectory(folder)) {
    if (e.is_dir) continue;
    const std::string name = UpperCaseAnsiStr(e.name);
    size_t baseLength = 0;
    const int64_t pid = CopyTempPid(name, baseLength);
    const bool gone = left.count(name) != 0 ||
                      (pid > 0 && copied.count(name.substr(0, baseLength)) != 0 && !sys::ProcessRunning(pid)) ||
                      (name.rfind(claims, 0) == 0 && ClaimLeft(folder + e.name));
    // One that stays is removed at a later open.
    if (gone) (void)sys::DeleteFile(folder + e.name);
  }
}

}  // namespace

namespace {

// The lock the person last said "Нет" about (MapLockDeclined); null when
// the last question was answered "Да", or none was asked.
const sys::FileLock* gDeclined = nullptr;

// TakeMapLock; Spellings: a map not there as spelled is looked for under
// another spelling.
bool TakeLock(sys::FileLock& Lock, const std::string& FileName, bool Spellings, TMapLockAsk Ask,
              std::string* SfSystemPath) {
  if (SfSystemPath != nullptr) SfSystemPath->clear();
  if (gDeclined == &Lock) gDeclined = nullptr;
  const std::string own = MapOwningName(FileName);
  std::string sf = sys::SpelledSystemPath(own), lock = MapLockSpelledPath(FileName);
  // The file the last take locked (none: the name by its lock file alone).
  std::string took = sf;
  sys::FileLock::Result got = Lock.Take(sf, lock);
  if (got == sys::FileLock::Result::Missing && !Spellings) {
    took.clear();
    got = Lock.Take(took, lock);
  }
  if (got == sys::FileLock::Result::Missing || got == sys::FileLock::Result::Unavailable) {
    // A map or a folder spelled otherwise than it is: found ignoring case.
    const std::string foundSf = sys::ToSystemPath(own), foundLock = MapLockSystemPath(FileName);
    if (foundSf != sf || foundLock != lock) got = Lock.Take(took = foundSf, foundLock);
    sf = foundSf;
    lock = foundLock;
    // A name with no map yet: its lock file alone locks it.
    if (got == sys::FileLock::Result::Missing) {
      took.clear();
      got = Lock.Take(took, lock);
    }
  }
  // A holder that cannot be judged from here: where the person opens the
  // map, the person says whether its program is closed, once. The lock
  // file "Да" took over names this program before anything else is
  // asked; one another taker came first to is refused, naming it.
  if (got == sys::FileLock::Result::Unsure && Ask == TMapLockAsk::OnOpen) {
    if (ui::MessageBox(TakeOverQuestion(own, Lock.Found()), std::string(), ui::MsgKind::Confirmation,
                       ui::MsgButtons::YesNoDefaultNo) != ui::mrYes) {
      gDeclined = &Lock;
      return false;
    }
    const sys::LockFound gone = Lock.Found();
    got = Lock.TakeOver(took, lock, gone);
  }
  switch (got) {
    case sys::FileLock::Result::Busy:
    case sys::FileLock::Result::Unsure:
      // Noted for a failure told later (a save's, a command's).
      sys::NoteRefusal(Lock.Found().LockPath.empty() ? lock : Lock.Found().LockPath, EWOULDBLOCK,
                       MapHolderText(Lock));
      return false;
    case sys::FileLock::Result::Taken:
      if (Lock.SystemRefused()) TellNoSystemLock(lock);
      // The lock file of a program killed while it held the map: what it
      // left beside the map goes. Without one nothing was left, and no
      // name is looked for: the lock is taken at every open, a reading of
      // many small files included.
      if (Lock.FoundLeft())
        SweepLeftovers(Lock, own, sf);
      else if (SfSystemPath != nullptr)
        *SfSystemPath = took;  // the file the take locked (none: the name alone)
      return true;
    default:
      return true;
  }
}

}  // namespace

bool TakeMapLock(sys::FileLock& Lock, const std::string& FileName, TMapLockAsk Ask, std::string* SfSystemPath) {
  return TakeLock(Lock, FileName, true, Ask, SfSystemPath);
}

bool TakeMapNameLock(sys::FileLock& Lock, const std::string& FileName) {
  return TakeLock(Lock, FileName, false, TMapLockAsk::Never, nullptr);
}

bool TakeMapLockHeld(sys::FileLock& Lock, const sys::FileLock* Held, const std::string& FileName) {
  if (Held != nullptr &&
      Lock.ShareOf(*Held, sys::SpelledSystemPath(MapOwningName(FileName)), MapLockSpelledPath(FileName)))
    return true;
  return TakeMapLock(Lock, FileName);
}

std::string TakeOverQuestion(const std::string& Map, const sys::LockFound& Found) {
  const time_t at = time_t(Found.Since);
  struct tm t = {};
  char since[64] = "?";
  if (localtime_r(&at, &t) != nullptr)
    std::snprintf(since, sizeof since, "%02d.%02d.%04d %02d:%02d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900, t.tm_hour,
                  t.tm_min);
  return "Карта " + Map + " открыта на компьютере " + Found.Holder.Host + " с " + since + " (файл блокировки " +
         sys::FromSystemPath(Found.LockPath) +
         ").\n«Да» — программа там уже закрыта: карта откроется здесь, файл блокировки перейдет к этой программе, "
         "а оставленное той программой рядом с картой будет удалено или предложено как оставшееся от аварийного "
         "сеанса. Если программа там еще работает, ответьте «Нет»: иначе обе программы будут менять одну карту.\n"
         "Открыть карту здесь?";
}

std::string MapHolderText(const sys::FileLock& Lock) {
  const sys::LockFound& f = Lock.Found();
  if (f.Holder.Pid <= 0 && f.Holder.Host.empty()) return std::string();
  const std::string pid = f.Holder.Pid > 0 ? std::to_string(f.Holder.Pid) : std::string("?");
  // A record lock names a process and no lock file: the locked map is
  // named already.
  if (f.Text.empty()) {
    std::string name;
    if (sys::ReadWholeFile("/proc/" + pid + "/comm", name))
      while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) name.pop_back();
    return "процесс " + pid + (name.empty() ? std::string() : " (" + name + ")") + " на компьютере " +
           f.Holder.Host + " держит блокировку записей карты";
  }
  return "программа на компьютере " + f.Holder.Host + " (процесс " + pid + "), файл блокировки " +
         sys::FromSystemPath(f.LockPath);
}

std::string MapInUseText(const sys::FileLock& Lock, const std::string& Map) {
  const std::string holder = MapHolderText(Lock);
  return kMapInUseText + Map + (holder.empty() ? std::string() : kMapHeldByText + holder);
}

bool MapLockDeclined(const sys::FileLock& Lock) {
  return gDeclined == &Lock && !Lock.Held() && Lock.Last() == sys::FileLock::Result::Unsure;
}

void TellMapInUse(const sys::FileLock& Lock, const std::string& FileName) {
  if (MapLockDeclined(Lock)) return;
  ui::MessageBox(MapInUseText(Lock, MapOwningName(FileName)), std::string(), ui::MsgKind::Error);
}

bool MarkMapLock(sys::FileLock& Lock, const std::string& FileName, bool Tell) {
  const sys::FileLock::Result got = Lock.Mark();
  if (got == sys::FileLock::Result::Taken) return true;
  const bool busy = got == sys::FileLock::Result::Busy || got == sys::FileLock::Result::Unsure;
  const std::string lock =
      busy && !Lock.Found().LockPath.empty() ? Lock.Found().LockPath : MapLockSystemPath(FileName);
  const int why = busy ? EWOULDBLOCK : Lock.Error() != 0 ? Lock.Error() : ENOLCK;
  sys::NoteRefusal(lock, why, busy ? MapHolderText(Lock) : std::string());
  if (Tell) TellMapLockRefused(Lock, FileName);
  return false;
}

void TellMapLockRefused(const sys::FileLock& Lock, const std::string& FileName) {
  const sys::FileLock::Result got = Lock.Last();
  if (got == sys::FileLock::Result::Busy || got == sys::FileLock::Result::Unsure) {
    ui::MessageBox(MapInUseText(Lock, MapOwningName(FileName)), std::string(), ui::MsgKind::Error);
    return;
  }
  const int why = Lock.Error() != 0 ? Lock.Error() : ENOLCK;
  ui::MessageBox(kLockFileNotMadeText + MapLockFileName(FileName) + " — " + RefusalReason(why), std::string(),
                 ui::MsgKind::Error);
}

bool MapFolderReadOnly(const sys::FileLock& Lock) {
  const int e = Lock.Error();
  return Lock.Last() == sys::FileLock::Result::Unavailable && (e == EACCES || e == EPERM || e == EROFS);
}

void MapLockFollows(sys::FileLock& Lock, const std::string& SfName, const std::string& SystemPath) {
  if (UpperCaseAnsiStr(MapOwningName(SfName)) != UpperCaseAnsiStr(SfName)) return;
  Lock.Follow(SystemPath.empty() ? sys::ToSystemPath(SfName) : SystemPath);
}
