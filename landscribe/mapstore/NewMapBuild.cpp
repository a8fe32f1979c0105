#include "landscribe/mapstore/NewMapBuild.h"

#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "landscribe/mapstore/MapLock.h"
#include "landscribe/mapstore/SfFile.h"
#include "platform/sys/codepage.h"
#include "platform/sys/path.h"
#include "platform/ui/interaction.h"

namespace {

// A map that replaced one of another spelling of its name (which the system
// found as Windows would) takes the name as given, as a new map always has.
// Best effort: under the old spelling the map is still whole and found.
void TakeSpelling(const std::string& FileName) {
  const TMapFileNames n = MapFileNames(FileName);
  const size_t cut = n.SF.find_last_of("/\\");
  const size_t from = cut == std::string::npos ? 0 : cut + 1;
  const std::vector<std::string> names = {n.SF.substr(from), n.MF.substr(from), n.HF.substr(from)};
  const sys::FilesInDir found = sys::FindFilesIn(n.SF.substr(0, from), names);
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string want = sys::Cp1251ToUtf8(names[i]);
    if (found.Found[i].empty() || found.Found[i] == want) continue;
    std::error_code ec;
    std::filesystem::rename(found.Dir + found.Found[i], found.Dir + want, ec);
  }
}

}  // namespace

TNewMapBuild::TNewMapBuild(ISFFile* SF, std::string FileName)
    : fSF(SF), fName(std::move(FileName)), fWork(NewMapTempName(fName)) {}

TNewMapBuild::~TNewMapBuild() { Drop(); }

bool TNewMapBuild::Start() {
  if (fSF == nullptr || fName.empty()) return false;
  Drop();
  // The map of the name is never touched before the move, but one that is
  // open must not be replaced under the program either.
  fInUse = OpenMapUsingFile(fName, fSF) != nullptr;
  if (fInUse) {
    ui::MessageBox("Файл " + fName + " открыт: новая карта на его месте не создана", std::string(),
                   ui::MsgKind::Error);
    return false;
  }
  // The name stays this program's until the map is moved over it: a map
  // of the name opened by another program between the build's close and
  // the move would have its files replaced under it.
  if (!TakeMapNameLock(fLock, fName)) {
    TellMapInUse(fLock, fName);
    return false;
  }
  // The lock file stands before the build's files are made beside the name;
  // one that cannot be made fails the build as its files would (the
  // caller tells it).
  if (!MarkMapLock(fLock, fName, false)) {
    if (fLock.Last() != sys::FileLock::Result::Unavailable) TellMapInUse(fLock, fName);
    fLock.Release();
    return false;
  }
  // A build of the name whose placing the disk refused past its mark (the
  // program went on; a killed one's is settled as the lock is taken) waits
  // under the work names this build is about to make anew: it goes in
  // place first, or this build is refused.
  if (BuildPlacingPending(fName)) {
    bool moved = false;
    if (!FinishMapReplace(fName, &moved)) {
      fLock.Release();
      return false;
    }
    if (moved) MapLockFollows(fLock, MapFileNames(fName).SF);
  }
  fStarted = true;
  // NewMap deletes a leftover of an earlier build under the work name; the
  // work name is ours, spelled one way only, and looked for only so.
  auto* file = dynamic_cast<TSFFile*>(fSF);
  if (file != nullptr ? file->NewWorkMap(fWork.c_str(), &fLock) : fSF->NewMap(fWork.c_str())) return true;
  Drop();
  return false;
}

bool TNewMapBuild::Commit() {
  if (!fStarted) return false;
  bool ok = fSF->SaveToFile(fWork.c_str());
  if (!ok) {
    Drop();
    return false;
  }
  fSF->Close();
  fStarted = false;
  if (TNewMapBatch* batch = TNewMapBatch::Active()) {
    // The name stays locked while the build waits beside it: its placement
    // makes temporaries there, which the lock file marks.
    batch->Add(fWork, fName, std::move(fLock));
    return true;
  }
  bool otherSpelling = false;
  ok = MoveBuiltMap(fWork, fName, otherSpelling, &fLock);
  // After the move nothing is left under the work name (a copy made where
  // a file could not be renamed goes with it); after one that failed before
  // its mark the build is not the user's. Past the mark what is left of it
  // is the map's new files, which a later settling puts in place.
  if (!ok && !MapReplacePending(fName))
    (void)DeleteMapFiles(fWork);  // best effort: leftovers hold nothing of the result
  else if (otherSpelling)
    TakeSpelling(fName);
  fLock.Release();
  return ok;
}

void TNewMapBuild::Drop() {
  if (!fStarted) {
    fLock.Release();
    return;
  }
  fStarted = false;
  // What waits in the bulk buffers is not written into a map that goes.
  if (auto* f = dynamic_cast<TSFFile*>(fSF)) f->DropUnwritten();
  fSF->Close();
  (void)DeleteMapFiles(fWork);  // best effort: the caller tells of the failure
  fLock.Release();
}

namespace {
TNewMapBatch* gBatch = nullptr;
}  // namespace

TNewMapBatch::TNewMapBatch() : fOuter(gBatch) { gBatch = this; }

TNewMapBatch::~TNewMapBatch() {
  gBatch = fOuter;
  for (const TItem& i : fItems)
    if (!i.Work.empty()) (void)DeleteMapFiles(i.Work);  // builds never placed hold nothing of the user's
}

TNewMapBatch* TNewMapBatch::Active() { return gBatch; }

void TNewMapBatch::Add(const std::string& Work, const std::string& Name, sys::FileLock&& Lock) {
  fItems.push_back({Work, Name, std::move(Lock)});
}

bool TNewMapBatch::Remove(const std::string& Name) {
  // Locked from now on: no other program opens the map between the
  // command's decision and the placement that deletes it.
  sys::FileLock lock;
  if (!TakeMapLock(lock, Name)) {
    TellMapInUse(lock, Name);
    return false;
  }
  fItems.push_back({std::string(), Name, std::move(lock)});
  return true;
}

bool TNewMapBatch::Place(std::string& Failed) {
  if (gBatch == this) gBatch = fOuter;
  // Every build is made ready beside its name first: one that cannot be
  // leaves every name as it was.
  size_t ready = 0;
  for (; ready < fItems.size(); ++ready) {
    const TItem& i = fItems[ready];
    if (!i.Work.empty() && !PrepareMapMove(i.Work, i.Name)) break;
  }
  if (ready < fItems.size()) {
    Failed = fItems[ready].Name;
    for (size_t k = 0; k < ready; ++k)
      if (!fItems[k].Work.empty()) CancelMapReplace(fItems[k].Name);
    return false;
  }
  // Past here each name is replaced as one replacement, a rename that
  // fails tried again at once (as ReplaceFileSet does); one that fails
  // again (its mark left for the next open to finish) is named.
  std::vector<TItem> items;
  items.swap(fItems);
  bool ok = true;
  for (TItem& i : items) {
    const bool placed =
        i.Work.empty() ? DeleteMapFiles(i.Name) : FinishMapReplace(i.Name) || FinishMapReplace(i.Name);
    if (placed && !i.Work.empty()) {
      MapLockFollows(i.Lock, MapFileNames(i.Name).SF);
      TakeSpelling(i.Name);
      (void)DeleteMapFiles(i.Work);  // best effort: a copy left where a move was impossible
    }
    i.Lock.Release();
    if (!placed && ok) {
      Failed = i.Name;
      ok = false;
    }
  }
  return ok;
}

bool RemoveMapOfName(const std::string& FileName) {
  if (TNewMapBatch* batch = TNewMapBatch::Active()) return batch->Remove(FileName);
  return DeleteMapFiles(FileName);
}
