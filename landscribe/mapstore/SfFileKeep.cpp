// Keeping an open map as it is before a command that changes it in place:
// the bytes every write replaces are kept page by page before they go, so
// that a command that fails half way leaves the map's working files (the
// work copies, where the unsaved edits live) exactly as they were. Only the
// pages a command touches are kept, so a command that appends a few objects
// to a large map costs a few pages, and nothing is copied before it starts:
// a disk too full for a copy of the map still lets a command run, and fail,
// without harm.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "landscribe/mapstore/SfFile.h"
#include "platform/sys/path.h"
#include "platform/sys/stream.h"

namespace {
// Pages of kept bytes in one block of memory.
constexpr int64_t kPagesPerBlock = int64_t(1) << 4;
// The memory kept pages may hold over all maps, and what they hold now.
std::atomic<int64_t> gKeepLimit{TSFFile::kKeepInMemory};
std::atomic<int64_t> gKeptBytes{0};

// Takes Bytes of the limit: false when they would pass it.
[[nodiscard]] bool TakeKeptBytes(int64_t Bytes) {
  int64_t now = gKeptBytes.load();
  do {
    if (now + Bytes > gKeepLimit.load()) return false;
  } while (!gKeptBytes.compare_exchange_weak(now, now + Bytes));
  return true;
}
}  // namespace

void TSFFile::SetKeepMemoryLimit(int64_t Bytes) { gKeepLimit = std::max<int64_t>(Bytes, 0); }
int64_t TSFFile::KeepMemoryLimit() { return gKeepLimit; }
int64_t TSFFile::KeptInMemory() { return gKeptBytes; }

bool TSFFile::BeginKeep(int64_t InMemory) {
  EndKeep();
  if (!HaveMap()) return false;
  // The state kept is the files': what is pending goes to them first.
  if (!FlushDeferred()) return false;
  if ((fMem[kSF].Count > 0 || fMem[kMF].Count > 0 || fMem[kHF].Count > 0) && !FlushMem()) return false;
  static_assert(kIoBlockSize == kPagesPerBlock * kDeferPage, "a block holds whole pages");
  fKeep.On = true;
  fKeep.WriteFailed = false;
  for (int f = 0; f < 3; ++f) fKeep.Size[f] = Stream(f).Size();
  fKeep.Hdr = fBaseSF;
  fKeep.Changed = FlagChanged;
  fKeep.GabChanged = FlagGabChanged;
  fKeep.MemSlots = std::max<int64_t>(InMemory, 0) / kDeferPage;
  fKeep.SpillName = KeepFileName();
  return true;
}

void TSFFile::EndKeep() {
  if (!fKeep.On && fKeep.Blocks.empty() && !fKeep.Spill.IsOpen()) return;
  fKeep.On = false;
  for (auto& s : fKeep.Slot) s.clear();
  fKeep.MemUsed = fKeep.SpillUsed = 0;
  gKeptBytes -= int64_t(fKeep.Blocks.size()) * kIoBlockSize;
  for (TIoBlock& b : fKeep.Blocks) GiveBlock(b);
  fKeep.Blocks.clear();
  if (fKeep.Spill.IsOpen()) {
    fKeep.Spill.Close();
    (void)sys::DeleteFile(fKeep.SpillName);  // kept bytes no longer wanted; one left over is never read
  }
}

bool TSFFile::KeepOriginal(int File, int64_t Pos, int64_t Count) {
  const int64_t end = std::min(Pos + Count, fKeep.Size[File]);
  for (int64_t page = std::max<int64_t>(Pos, 0) / kDeferPage; page * kDeferPage < end; ++page)
    if (fKeep.Slot[File].find(page) == fKeep.Slot[File].end() && !KeepPage(File, page)) return false;
  return true;
}

bool TSFFile::KeepPage(int File, int64_t Page) {
  const int64_t start = Page * kDeferPage, n = std::min(kDeferPage, fKeep.Size[File] - start);
  int64_t slot = -1;
  if (fKeep.MemUsed < fKeep.MemSlots) {
    const size_t block = size_t(fKeep.MemUsed / kPagesPerBlock);
    if (block < fKeep.Blocks.size()) {
      slot = fKeep.MemUsed;
    } else if (TakeKeptBytes(kIoBlockSize)) {
      // Memory that cannot be had sends this page, and the next, to the file.
      try {
        TIoBlock b;
        TakeBlock(b, kIoBlockSize);
        fKeep.Blocks.push_back(std::move(b));
        slot = fKeep.MemUsed;
      } catch (const std::bad_alloc&) {
        gKeptBytes -= kIoBlockSize;
        fKeep.MemSlots = fKeep.MemUsed;
      }
    }
  }
  if (slot >= 0) {
    uint8_t* to = fKeep.Blocks[size_t(slot / kPagesPerBlock)].Data.get() + (slot % kPagesPerBlock) * kDeferPage;
    if (PlainRead(File, start, to, n) != n) return false;
    ++fKeep.MemUsed;
  } else {
    std::vector<uint8_t> page(static_cast<size_t>(kDeferPage));
    if (PlainRead(File, start, page.data(), n) != n) return false;
    if (!fKeep.Spill.IsOpen() && !fKeep.Spill.Open(fKeep.SpillName, sys::File::kCreate)) return false;
    if (!fKeep.Spill.WriteAt(fKeep.SpillUsed * kDeferPage, page.data(), size_t(n))) return false;
    slot = -1 - fKeep.SpillUsed++;
  }
  fKeep.Slot[File][Page] = slot;
  return true;
}

bool TSFFile::ReadKept(int64_t Slot, uint8_t* Buf, int64_t Count) {
  if (Slot >= 0) {
    const size_t block = size_t(Slot / kPagesPerBlock);
    if (block >= fKeep.Blocks.size()) return false;
    std::memcpy(Buf, fKeep.Blocks[block].Data.get() + (Slot % kPagesPerBlock) * kDeferPage, size_t(Count));
    return true;
  }
  return fKeep.Spill.IsOpen() && fKeep.Spill.ReadAt((-1 - Slot) * kDeferPage, Buf, size_t(Count)) == Count;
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
