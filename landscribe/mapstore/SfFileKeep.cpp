// Keeping an open map as it is before a command that changes it in place:
// the bytes every write replaces are kept page by page before they go, so
// that a command that fails half way leaves the map's working files (the
// work copies, where the unsaved edits live) exactly as they were, and a
// process killed half way leaves the journal that puts them back at the
// next open. Only the pages a command touches are kept, each once, appended
// to the journal in the order they are first touched; nothing is copied
// before the command starts, so a disk too full for a copy of the map still
// lets a command run, and fail, without harm. A page the map object has in
// memory already (the page a deferred write has just read, the read-ahead
// block) is written from there, never read again.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "landscribe/mapstore/KeepJournal.h"
#include "landscribe/mapstore/SfFile.h"
#include "platform/sys/path.h"
#include "platform/sys/stream.h"

namespace {
// The memory kept pages may hold over all maps. The journal holds them on
// disk: what memory holds is only their places.
std::atomic<int64_t> gKeepLimit{TSFFile::kKeepInMemory};
}  // namespace

void TSFFile::SetKeepMemoryLimit(int64_t Bytes) { gKeepLimit = std::max<int64_t>(Bytes, 0); }
int64_t TSFFile::KeepMemoryLimit() { return gKeepLimit; }
int64_t TSFFile::KeptInMemory() { return 0; }

bool TSFFile::BeginKeep(int64_t InMemory) {
  // Every page goes to the journal, whatever memory the caller would allow.
  (void)InMemory;
  EndKeep();
  if (!HaveMap()) return false;
  // The state kept is the files': what is pending goes to them first.
  if (!FlushDeferred()) return false;
  if ((fMem[kSF].Count > 0 || fMem[kMF].Count > 0 || fMem[kHF].Count > 0) && !FlushMem()) return false;
  static_assert(kDeferPage == kJournalPage, "a journal page is a deferred page");
  fKeep.On = true;
  fKeep.WriteFailed = false;
  for (int f = 0; f < 3; ++f) fKeep.Size[f] = Stream(f).Size();
  fKeep.Hdr = fBaseSF;
  fKeep.Changed = FlagChanged;
  fKeep.GabChanged = FlagGabChanged;
  fKeep.JournalName = KeepFileName();
  fKeep.JournalEnd = 0;
  return true;
}

void TSFFile::EndKeep() {
  if (!fKeep.On && !fKeep.Journal.IsOpen()) return;
  fKeep.On = false;
  for (auto& s : fKeep.Slot) s.clear();
  fKeep.Page.clear();
  fKeep.Page.shrink_to_fit();
  if (fKeep.Journal.IsOpen()) {
    fKeep.Journal.Close();
    // The command's work stands (or has been put back): the journal would
    // only undo it. One that cannot be deleted is found at the next open.
    (void)sys::DeleteFile(fKeep.JournalName);
  }
  fKeep.JournalEnd = 0;
}

bool TSFFile::KeepOriginal(int File, int64_t Pos, int64_t Count) {
  const int64_t end = std::min(Pos + Count, fKeep.Size[File]);
  for (int64_t page = std::max<int64_t>(Pos, 0) / kDeferPage; page * kDeferPage < end; ++page)
    if (fKeep.Slot[File].find(page) == fKeep.Slot[File].end() && !KeepPage(File, page)) return false;
  return true;
}

bool TSFFile::KeepPage(int File, int64_t Page, const uint8_t* Have) {
  const int64_t start = Page * kDeferPage, n = std::min(kDeferPage, fKeep.Size[File] - start);
  if (n <= 0) return true;
  const uint8_t* old = Have;
  if (old == nullptr) {
    // What the read-ahead block holds is the file as it is now, which for
    // a page not kept yet is the file as it was at the keep.
    if (fKeep.Page.size() < size_t(kDeferPage)) fKeep.Page.resize(size_t(kDeferPage));
    uint8_t* to = fKeep.Page.data();
    const TReadAhead& R = fReadAhead[File];
    const int64_t from = std::clamp(R.Start, start, start + n), till = std::clamp(R.Start + R.Len, from, start + n);
    if (till > from) std::memcpy(to + (from - start), R.Buf.Data.get() + (from - R.Start), size_t(till - from));
    if (from > start && PlainRead(File, start, to, from - start) != from - start) return false;
    if (start + n > till && PlainRead(File, till, to + (till - start), start + n - till) != start + n - till)
      return false;
    old = to;
  }
  TJournalHead head = MakeJournalHead(fKeep.Size);
  TJournalRecord rec = MakeJournalRecord(File, Page, old, uint32_t(n));
  sys::File& j = fKeep.Journal;
  if (!j.IsOpen() && !j.Open(fKeep.JournalName, sys::File::kCreate)) return false;
  // The head goes with the first record: a journal is never a head alone.
  const bool first = fKeep.JournalEnd == 0;
  sys::File::Piece pieces[3] = {{&head, sizeof head}, {&rec, sizeof rec}, {const_cast<uint8_t*>(old), size_t(n)}};
  const int64_t at = first ? 0 : fKeep.JournalEnd;
  const int64_t len = (first ? int64_t(sizeof head) : 0) + int64_t(sizeof rec) + n;
  if (!j.WriteAtGathered(at, first ? pieces : pieces + 1, first ? 3 : 2)) {
    // What a failed write left after the last whole record is cut, so that
    // the next record follows it; left there, it ends the journal anyway.
    if (j.Size() > at) (void)j.SetSize(at);  // best effort: the write's failure is what is reported
    return false;
  }
  fKeep.JournalEnd = at + len;
  fKeep.Slot[File][Page] = at + len - n;
  return true;
}

bool TSFFile::ReadKept(int64_t Slot, uint8_t* Buf, int64_t Count) {
  return fKeep.Journal.IsOpen() && fKeep.Journal.ReadAt(Slot, Buf, size_t(Count)) == Count;
}

bool TSFFile::PutPageBack(int File, int64_t Page, int64_t Slot, uint8_t* Kept, uint8_t* Now) {
  const int64_t start = Page * kDeferPage, n = std::min(kDeferPage, fKeep.Size[File] - start);
  sys::File* f = PlainFile(File);
  if (f == nullptr || !ReadKept(Slot, Kept, n)) return false;
  const int64_t have = std::max<int64_t>(f->ReadAt(start, Now, size_t(n)), 0);
  // Only the bytes that differ are written: those the command never reached
  // (past a file-size limit, say) stay unwritten.
  int64_t from = 0, to = n;
  if (have == n) {
    while (from < n && Kept[from] == Now[from]) ++from;
    while (to > from && Kept[to - 1] == Now[to - 1]) --to;
  }
  if (from == to || f->WriteAt(start + from, Kept + from, size_t(to - from))) return true;
  // As WriteAt writes: what the file refuses once is tried once more
  // through the stream, which also writes through the file (never through
  // a view, where a refused block would end the process).
  TMappedStream64& S = Stream(File);
  S.SetPosition(start + from);
  return S.Write(Kept + from, int32_t(to - from)) == int32_t(to - from);
}

bool TSFFile::RestoreKept() {
  if (!fKeep.On) return false;
  // The writes below put bytes back; they keep none.
  fKeep.On = false;
  bool ok = HaveMap();
  if (ok) {
    // What the command left pending is dropped, never written.
    fDefer = false;
    for (auto& d : fDeferred) d.clear();
    for (TIoBlock& b : fDeferBlocks) GiveBlock(b);
    fDeferBlocks.clear();
    fDeferUsed = 0;
    fMfTail.Count = 0;
    for (TIoBlock& b : fMfTail.Blocks) GiveBlock(b);
    fMfTail.Blocks.clear();
    ReleaseMem();
    DropReadAhead();
    std::vector<uint8_t> kept(static_cast<size_t>(kDeferPage)), now(static_cast<size_t>(kDeferPage));
    // Files another program has cut short are not written into: the bytes
    // put back would stand past the cut with zeros before them. The map's
    // own state goes back all the same, and the cut is told on its own.
    const bool cut = !CutFile().empty();
    for (int f = 0; !cut && f < 3; ++f) {
      const int64_t size = fKeep.Size[f];
      sys::File* file = PlainFile(f);
      try {
        Stream(f).SetSize(size);
      } catch (const sys::EStreamError&) {
        ok = false;
      }
      // The file itself ends where it ended: what the command appended goes
      // now, not when the stream is closed. The stream never reads past its
      // size, so its view never meets the cut.
      if (file == nullptr || (file->Size() != size && !file->SetSize(size))) ok = false;
      for (const auto& [page, slot] : fKeep.Slot[f])
        if (!PutPageBack(f, page, slot, kept.data(), now.data())) ok = false;
    }
    fBaseSF = fKeep.Hdr;
    FlagChanged = fKeep.Changed;
    FlagGabChanged = fKeep.GabChanged;
    fHaveRecord = false;
    ForgetRecordState();
    MSStrSF->SetPosition(kSizeHeadSF);
    MSStrMF->SetPosition(0);
    MSStrHF->SetPosition(0);
  }
  Edited();
  EndKeep();
  return ok;
}
