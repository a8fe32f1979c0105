#include "landscribe/mapstore/MapFilesGuard.h"

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "landscribe/mapstore/KeepJournal.h"
#include "landscribe/mapstore/MapLock.h"
#include "landscribe/mapstore/SF_Types.h"
#include "landscribe/mapstore/SfFile.h"
#include "platform/sys/codepage.h"
#include "platform/sys/file.h"
#include "platform/sys/path.h"
#include "platform/ui/interaction.h"

namespace {

bool EndsWith(const std::string& Upper, const char* Tail) {
  const size_t n = std::char_traits<char>::length(Tail);
  return Upper.size() >= n && Upper.compare(Upper.size() - n, n, Tail) == 0;
}

// Cuts one tail that the program adds to a map file's name, Upper being the
// name in upper case; false when it ends in none.
bool CutTail(std::string& Name, std::string& Upper, bool& LockFile) {
  const size_t slash = Upper.find_last_of("/\\");
  const size_t from = slash == std::string::npos ? 0 : slash + 1;
  // The lock file ("a.sf.lock~") and the claims of it ("a.sf.lock~.<id>").
  if (const size_t at = Upper.find(".LOCK~", from);
      at != std::string::npos && (at + 6 == Upper.size() || Upper[at + 6] == '.')) {
    LockFile = true;
    Name.resize(at);
    Upper.resize(at);
    return true;
  }
  // A journal set aside ("a$$$.sf.keep-unapplied...").
  if (const size_t at = Upper.find(UpperCaseAnsiStr(kJournalAsideTail), from); at != std::string::npos) {
    Name.resize(at);
    Upper.resize(at);
    return true;
  }
  // The copy routine's temporary of a process ("a.sf.cpy~<pid>").
  if (const size_t at = Upper.rfind(".CPY~"); at != std::string::npos && at >= from && at + 5 < Upper.size()) {
    bool digits = true;
    for (size_t i = at + 5; i < Upper.size(); ++i)
      digits = digits && std::isdigit(static_cast<unsigned char>(Upper[i]));
    if (digits) {
      Name.resize(at);
      Upper.resize(at);
      return true;
    }
  }
  // A journal, a save's temporaries and mark, a whole-file write's temporary.
  for (const char* tail : {".KEEP~", ".SAV~", ".SWAP~", ".NEW~"}) {
    if (!EndsWith(Upper, tail) || Upper.size() - std::char_traits<char>::length(tail) < from) continue;
    Name.resize(Name.size() - std::char_traits<char>::length(tail));
    Upper.resize(Name.size());
    return true;
  }
  return false;
}

// A map's key: its ".sf" in upper case, '/' for every separator.
std::string KeyOf(const std::string& Own) {
  std::string key = UpperCaseAnsiStr(Own);
  std::replace(key.begin(), key.end(), '\\', '/');
  return key;
}

// Whether a file stands at the system path Path, one that cannot be read
// included: one look, never a search under other spellings.
bool Stands(const std::string& Path) {
  sys::File f;
  return f.OpenSystemPath(Path, sys::File::kRead) || (errno != ENOENT && errno != ENOTDIR);
}

}  // namespace

std::string MapOfFile(const std::string& File, bool& LockFile) {
  LockFile = false;
  std::string name = File, upper = UpperCaseAnsiStr(File);
  while (CutTail(name, upper, LockFile)) {
  }
  if (!EndsWith(upper, ".SF") && !EndsWith(upper, ".MF") && !EndsWith(upper, ".HF")) return std::string();
  return MapOwningName(name);
}

bool IsOwnMapFile(const std::string& File) {
  bool lock = false;
  const std::string own = MapOfFile(File, lock);
  return !own.empty() && !lock && UpperCaseAnsiStr(own) == UpperCaseAnsiStr(File);
}

std::string ReportedMapName(const std::string& FileName) { return sys::FromSystemPath(sys::ToSystemPath(FileName)); }

std::string MapsInUseText(const std::vector<std::string>& Lines) {
  std::string text;
  for (const std::string& l : Lines) (text += "\n") += l;
  return text;
}

void ClearFolderFiles(const std::string& Mask, const std::string& Dir) {
  TMapFilesGuard guard;
  DeleteFilesInDir(Mask, Dir, guard);
  if (guard.InUse().empty()) return;
  ui::MessageBox(MapsInUseText(guard.InUse()).substr(1), std::string(), ui::MsgKind::Error);
}

void TMapFilesGuard::Hold(TMap& Map) { Map.Held = fHeld.insert(fHeld.end(), &Map); }

void TMapFilesGuard::LetGo(TMap& Map) {
  if (!Map.Lock.Held()) return;
  fHeld.erase(Map.Held);
  Map.Lock.Release();
}

void TMapFilesGuard::Name(const std::string& Own, const std::string& Line) {
  if (fNamed.insert(KeyOf(Own)).second) fInUse.push_back(Line);
}

const TMapFilesGuard::TFolder& TMapFilesGuard::Listed(const std::string& Own) {
  const size_t cut = Own.find_last_of("/\\");
  const std::string folder = cut == std::string::npos ? std::string(".") : Own.substr(0, cut);
  TFolder& f = fFolders[KeyOf(folder)];
  if (!f.Listed) {
    f.Listed = true;
    // Three lookups of the one folder, each looking only at the names it
    // finds, not at every file of a folder of thousands.
    for (const sys::DirEntry& e : sys::ListDirectory(folder, "*.sf"))
      if (!e.is_dir && IsOwnMapFile(e.name)) f.Sf.emplace(UpperCaseAnsiStr(e.name), e.name);
    for (const char* mask : {"*.lock~", "*.keep~"})
      for (const sys::DirEntry& e : sys::ListDirectory(folder, mask))
        if (!e.is_dir) f.Beside.insert(UpperCaseAnsiStr(e.name));
  }
  return f;
}

void TMapFilesGuard::Judge(TMap& Map, const std::string& Own, bool First) {
  using R = sys::FileLock::Result;
  const size_t cut = Own.find_last_of("/\\");
  const std::string folder = cut == std::string::npos ? std::string() : Own.substr(0, cut + 1);
  // The one lock file every spelling of the map leads to (MapLock.h).
  const std::string lock = sys::SpelledSystemPath(folder + sys::LowerCp1251(Own.substr(folder.size())) + ".lock~");
  if (First) Map.Sf = sys::SpelledSystemPath(Own);
  if (fHeld.size() >= kMaxHeldLocks) LetGo(*fHeld.front());
  R got = Map.Sf.empty() ? R::Missing : Map.Lock.Take(Map.Sf, lock);
  const TFolder* listed = nullptr;
  if (got == R::Missing && First) {
    // Spelled otherwise than the file met leads to, or not there.
    listed = &Listed(Own);
    const auto sf = listed->Sf.find(UpperCaseAnsiStr(Own.substr(folder.size())));
    Map.Sf = sf == listed->Sf.end() ? std::string() : sys::SpelledSystemPath(folder + sf->second);
    if (!Map.Sf.empty()) got = Map.Lock.Take(Map.Sf, lock);
  }
  if (got == R::Missing) {
    // No ".sf": open nowhere, unless a program making a map of the name
    // holds its lock file.
    const std::string lockName = UpperCaseAnsiStr(Own.substr(folder.size()) + ".lock~");
    if (!(listed != nullptr ? listed->Beside.count(lockName) != 0 : Stands(lock))) {
      Map.State = TState::Free;
      return;
    }
    got = Map.Lock.Take(std::string(), lock);
  }
  switch (got) {
    case R::Taken:
      Hold(Map);
      Map.State = TState::Free;
      if (Map.Lock.FoundLeft()) {
        // A killed holder's replacement of the files, half done: finished
        // or undone as the open that its lock file would have told does.
        bool moved = false;
        if (!FinishMapReplace(Own, &moved)) {
          LetGo(Map);
          Map.State = TState::Left;
          Name(Own, kMapNotSettledText + ReportedMapName(Own));
        } else if (moved && !Map.Sf.empty()) {
          Map.Lock.Follow(Map.Sf);
        }
      }
      return;
    case R::Again:
      // This program has it open: its window's map, or a tool's.
      Map.Lock.Release();
      Map.State = TState::Left;
      Name(Own, kMapOpenHereText + ReportedMapName(Own));
      return;
    case R::Busy:
    case R::Unsure:
      // Another program has it, or one that cannot be judged from here
      // may: named with its holder.
      Map.State = TState::Left;
      Name(Own, MapInUseText(Map.Lock, ReportedMapName(Own)));
      return;
    default:
      // Nothing can be locked there, and no program can make work copies.
      Map.State = TState::Free;
      return;
  }
}

void TMapFilesGuard::Leave(const std::string& File, const char* Line) {
  bool lockFile = false;
  const std::string own = MapOfFile(File, lockFile);
  if (own.empty()) return;
  TMap& map = fMaps[KeyOf(own)];
  LetGo(map);
  map.State = TState::Left;
  Name(own, Line + ReportedMapName(own));
}

bool TMapFilesGuard::MayTouch(const std::string& File, TBulkFileOp Op) {
  bool lockFile = false;
  const std::string own = MapOfFile(File, lockFile);
  if (own.empty()) return true;
  auto [at, first] = fMaps.try_emplace(KeyOf(own));
  TMap& map = at->second;
  if (map.State == TState::Left) return false;
  if (map.Lock.Held())
    fHeld.splice(fHeld.end(), fHeld, map.Held);  // the most lately used now
  else if (!map.SfGone)
    Judge(map, own, first);  // let go before: another program may have taken it since
  if (map.State == TState::Left || lockFile) return false;
  if (Op != TBulkFileOp::Delete && map.Lock.Held() && !map.Settled) {
    // Copied or moved as an open would take them: a command a killed
    // program left half done in the files (its own or the work copies) is
    // put back first. One that cannot be is told there, and the map stays,
    // named.
    map.Settled = true;
    const TFolder& folder = Listed(own);
    for (const TMapFileNames& set : {MapFileNames(own), WorkCopyNames(own)}) {
      const size_t cut = set.SF.find_last_of("/\\");
      if (folder.Beside.count(UpperCaseAnsiStr(set.SF.substr(cut == std::string::npos ? 0 : cut + 1) + ".keep~")) == 0)
        continue;
      if (sys::FileExists(set.SF) && SettleJournal(set.SF) == TRollBack::Failed) {
        LetGo(map);
        map.State = TState::Left;
        Name(own, kMapNotSettledText + ReportedMapName(own));
        return false;
      }
    }
  }
  // Once its ".sf" is gone no program opens the map.
  if (Op != TBulkFileOp::Copy && at->first == KeyOf(File)) map.SfGone = true;
  return true;
}
