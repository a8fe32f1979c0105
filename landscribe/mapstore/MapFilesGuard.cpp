#include "landscribe/mapstore/MapFilesGuard.h"

#include <algorithm>
#include <cctype>

#include "landscribe/mapstore/KeepJournal.h"
#include "landscribe/mapstore/MapLock.h"
#include "landscribe/mapstore/SF_Types.h"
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

}  // namespace

std::string MapOfFile(const std::string& File, bool& LockFile) {
  LockFile = false;
  std::string name = File, upper = UpperCaseAnsiStr(File);
  while (CutTail(name, upper, LockFile)) {
  }
  if (!EndsWith(upper, ".SF") && !EndsWith(upper, ".MF") && !EndsWith(upper, ".HF")) return std::string();
  return MapOwningName(name);
}

std::string ReportedMapName(const std::string& FileName) { return sys::FromSystemPath(sys::ToSystemPath(FileName)); }

std::string MapsInUseText(const std::vector<std::string>& Maps) {
  std::string text;
  for (const std::string& m : Maps) (text += "\n") += kMapInUseText + m;
  return text;
}

void ClearFolderFiles(const std::string& Mask, const std::string& Dir) {
  TMapFilesGuard guard;
  DeleteFilesInDir(Mask, Dir, guard);
  if (guard.InUse().empty()) return;
  ui::MessageBox(MapsInUseText(guard.InUse()).substr(1), std::string(), ui::MsgKind::Error);
}

bool TMapFilesGuard::Take(TMap& Map, const std::string& Own) {
  if (fHeld >= kMaxHeldLocks) {
    TMap* oldest = nullptr;
    for (auto& [name, m] : fMaps)
      if (m.Lock.Held() && &m != &Map && (oldest == nullptr || m.Used < oldest->Used)) oldest = &m;
    if (oldest != nullptr) {
      oldest->Lock.Release();
      --fHeld;
    }
  }
  if (!TakeMapLock(Map.Lock, Own)) return false;
  fHeld += Map.Lock.Held();
  return true;
}

bool TMapFilesGuard::MayTouch(const std::string& File, TBulkFileOp Op) {
  bool lockFile = false;
  const std::string own = MapOfFile(File, lockFile);
  if (own.empty()) return true;
  auto [at, first] = fMaps.try_emplace(UpperCaseAnsiStr(own));
  TMap& map = at->second;
  map.Used = ++fAsked;
  if (first) {
    // Held here already: a map this program has open, whose journal is its
    // own running one and never a killed command's.
    const bool here = sys::FileLock::HeldHere(MapLockSystemPath(own));
    map.Busy = !Take(map, own);
    // A journal is looked for whether or not a lock file was left, as an
    // open of the map looks for it: a person tidying the folder may have
    // removed the lock file alone.
    map.Left = !map.Busy && !here && map.Lock.Held();
  } else if (!map.Busy && !map.Lock.Held() && !map.Unsettled) {
    // Let go for others: another program may have opened it since.
    map.Busy = !Take(map, own);
  }
  if (map.Busy) {
    if (std::find(fInUse.begin(), fInUse.end(), ReportedMapName(own)) == fInUse.end())
      fInUse.push_back(ReportedMapName(own));
    return false;
  }
  if (lockFile) return false;
  if (Op != TBulkFileOp::Delete && map.Left && !map.Settled) {
    // Copied or moved as an open would take them: a command a killed
    // program left half done in the files (its own or the work copies) is
    // put back first. One that cannot be is told there, and the map stays.
    map.Settled = true;
    for (const TMapFileNames& set : {MapFileNames(own), WorkCopyNames(own)})
      if (sys::FileExists(set.SF) && SettleJournal(set.SF) == TRollBack::Failed) map.Unsettled = true;
  }
  return !map.Unsettled;
}
