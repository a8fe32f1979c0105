// Keeping an open map as it is before a command that changes it in place:
// the bytes every write replaces are kept before they go, so that a command
// that fails half way leaves the map's working files (the work copies,
// where the unsaved edits live) exactly as they were, and a process killed
// half way leaves the journal that puts them back at the next open. Only
// the bytes a command overwrites are kept, each once, appended to the
// journal in the order they are first reached (a write's own bytes; a plain
// write that reaches a page again keeps the rest of the page with them);
// nothing is copied before the command starts, so a disk too full for a
// copy of the map still lets a command run, and fail, without harm. Bytes
// the map object has in memory already (the page a deferred write is
// written into, the read-ahead block) are written from there, never read
// again. Records past the journal's first bytes wait in memory until the
// next write into the map's files, which writes them first: a pass whose
// writes are deferred writes its records in a few large writes, just before
// the pages they guard. Such a pass gathers the runs of the objects it
// rewrites into one record of runs per page's worth of their bytes, none of
// the bytes between them. Memory holds the runs kept lately, at most
// kHeldRuns a file: those it forgets are in the journal as they are, and a
// write that reaches their bytes again keeps them again; putting back goes
// from the last record to the first, so that the earliest record of a byte
// stands. Where each record is, the journal says: putting back reads it.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#ifdef LS_CHECK_GUARDED_WRITES
#include <sanitizer/common_interface_defs.h>
#endif

#include "landscribe/kernel/RefusalText.h"
#include "landscribe/mapstore/KeepJournal.h"
#include "landscribe/mapstore/MapLock.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SfFile.h"
#include "platform/sys/clock.h"
#include "platform/sys/filefacts.h"
#include "platform/sys/filesteps.h"
#include "platform/sys/path.h"
#include "platform/sys/stream.h"
#include "platform/sys/systemfile.h"
#include "platform/ui/controls.h"

namespace {
// The journal's first bytes are written through a view of them, so that a
// command touching a few objects makes no system call for its records (a
// write of the map costs two otherwise). The view's blocks are written out
// when the journal is made, so that no store into it meets a block the
// file system refuses; one that does all the same (a file made immutable)
// fails the view, and its record, cleanly.
constexpr int64_t kJournalFront = int64_t(256) << 10;
static_assert(kJournalFront % sys::kMapGranularity == 0, "the front is one view");
// Serials of the commands: the records of an earlier command left after
// the last one of this command, whose sums are seeded with another serial,
// end the journal.
std::atomic<uint64_t> gSerial{0};
}  // namespace

std::string TSFFile::JournalSystemPath() const {
  const sys::File* sf = HaveMap() ? &MSStrSF->PlainFile() : nullptr;
  return sf != nullptr && sf->IsOpen() ? JournalPathBeside(sf->SystemPath()) : std::string();
}

std::string TSFFile::KeepFileName() const { return sys::FromSystemPath(JournalSystemPath()); }

int64_t TSFFile::KeptRunsBytes() const {
  int64_t n = 0;
  for (const TKeep::THeld& h : fKeep.Held) n += int64_t(h.capacity() * sizeof(h[0]));
  return n;
}

bool TSFFile::BeginKeep(int64_t LooksFrom) {
  EndKeep();
  // A map whose put back failed is the journal's to finish, at its next
  // open: no command starts on it.
  if (!HaveMap() || !fPutBackFailure.empty()) return false;
  // The state kept is the files': what is pending goes to them first.
  if (!FlushDeferred()) return false;
  if ((fMem[kSF].Count > 0 || fMem[kMF].Count > 0 || fMem[kHF].Count > 0) && !FlushMem()) return false;
  static_assert(kDeferPage <= kJournalChunk, "a deferred page fits one record");
  fKeep.On = true;
  fKeep.WriteFailed = false;
  fKeep.Unrecorded = false;
  fKeep.Refusal = sys::StepRefusal{};
  // The command's first write into each file looks at its size: a cut made
  // since the last look takes no byte of the command.
  fLookDue = 7;
  fLookLeftOut = 0;
  fLooksFrom = LooksFrom >= 0 ? LooksFrom : LookClock();
  for (int f = 0; f < 3; ++f) fKeep.Size[f] = Stream(f).Size();
  fKeep.Hdr = fBaseSF;
  fKeep.Changed = FlagChanged;
  fKeep.GabChanged = FlagGabChanged;
  // The working name changes only with an open or a new map, which close
  // the map first.
  if (fKeep.JournalName.empty()) fKeep.JournalName = JournalSystemPath();
  fKeep.JournalEnd = 0;
  fKeep.HeadOn = false;
  if (gSerial == 0) gSerial = uint64_t(sys::PerformanceCounter()) | 1;
  fKeep.Serial = ++gSerial;
  return true;
}

void TSFFile::EndKeep() {
  // A journal made for this command whose head could not be written (a
  // full disk) guards nothing: it is not left beside the map.
  if (fKeep.Journal.IsOpen() && !fKeep.HeadMade) DropJournal();
  fLooksFrom = INT64_MAX;
  fKeep.Unrecorded = false;
  if (!fKeep.On && !fKeep.HeadOn) return;
  fKeep.On = false;
  for (auto& h : fKeep.Held) {
    h.clear();
    if (h.capacity() > 1024) h.shrink_to_fit();
  }
  // Records still pending guard writes that never came.
  DropOpenRecords();
  fKeep.Pending.clear();
  if (fKeep.Pending.capacity() > size_t(kJournalPending)) fKeep.Pending.shrink_to_fit();
  if (fKeep.HeadOn) {
    // The command's work stands (or has been put back): the journal would
    // only undo it, so its head goes idle. A journal whose head cannot be
    // cleared goes; one that cannot be deleted is found at the next open.
    const uint64_t idle = 0;
    const sys::File::Piece sum{const_cast<uint64_t*>(&idle), sizeof idle};
    if (!JournalPut(offsetof(TJournalHead, Sum), &sum, 1, sizeof idle)) {
      DropJournal();
    } else if (const int64_t keep = fKeep.Front.IsMapped() ? int64_t(fKeep.Front.Size()) : int64_t(sizeof(TJournalHead));
               fKeep.JournalEnd > keep) {
      // What a big command kept past the front is given back to the disk
      // now, not when the map is closed; the front, and the idle head, stay.
      (void)fKeep.Journal.SetSize(keep);  // best effort: an idle journal's length guards nothing
    }
    fKeep.HeadOn = false;
  }
  if (fKeep.Broken) DropJournal();
  fKeep.JournalEnd = 0;
}

bool TSFFile::OpenJournal() {
  sys::File& j = fKeep.Journal;
  // The journal of the command before serves, unless its name has gone
  // meanwhile (a person tidying the folder): records in a file no name
  // leads to would guard nothing. The name is looked at no more often than
  // the map's sizes are (commands may follow one another by the hundred a
  // second).
  if (j.IsOpen() && !fKeep.Broken && fKeep.OpenName == fKeep.JournalName) {
    if (LookedLately(fKeep.NamedAt)) return true;
    if (j.StillNamed()) {
      fKeep.NamedAt = LookClock();
      return true;
    }
  }
  DropJournal();
  // What the head names: the files as this map object has them open.
  for (int f = 0; f < 3; ++f) {
    const sys::File* file = PlainFile(f);
    if (file == nullptr || !file->Id(fKeep.Files[f])) return false;
    sys::FileFacts facts;
    fKeep.TimesInHead[f] = !sys::FactsOf(*file, facts) || !facts.InodesKept;
  }
  // The lock file stands before the journal is made (see MapLock.h); one
  // that names another program keeps the command from starting, and the
  // command's failure names it.
  if (!FileNameIsx.empty() && !MarkMapLock(fLock, FileNameIsx, false)) return false;
  // Made anew, never over a file that is there: that is no journal of this
  // map's (its own has just been deleted, and the open settled any other),
  // and whatever it is, it is not this map object's to cut short.
  if (!j.OpenSystemPath(fKeep.JournalName, sys::File::kCreateNew)) return false;
  // What tells the files after a new mount, named once for the commands of
  // the open map.
  if (!j.Id(fKeep.Self)) fKeep.Self = sys::FileId{};
  fKeep.Place = JournalPlaceSum(PlainFile(0)->SystemPath());
  fKeep.StampedAt = 0;
  fKeep.HeadMade = false;
  fKeep.OpenName = fKeep.JournalName;
  fKeep.NamedAt = LookClock();
  // Without room for the front the records go by writes, as many as fit.
  const std::vector<uint8_t> zeros(static_cast<size_t>(kJournalFront));
  if (!j.WriteAt(0, zeros.data(), zeros.size()) || !fKeep.Front.Map(j, 0, zeros.size(), true)) {
    fKeep.Front.Unmap();
    if (j.Size() != 0 && !j.SetSize(0)) {
      DropJournal();
      return false;
    }
  }
  return true;
}

bool TSFFile::JournalHead() {
  if (fKeep.HeadOn) return true;
  if (!OpenJournal()) return false;
  // The head's sum last: until it stands the head is idle, and no write of
  // the command has been made.
  const TJournalFile files[3] = {JournalFileOf(fKeep.Files[0]), JournalFileOf(fKeep.Files[1]),
                                 JournalFileOf(fKeep.Files[2])};
  const int64_t began =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  TJournalWhere where{JournalFileOf(fKeep.Self), began, fKeep.Place, ui::RunningCommand()};
  // The files' write times as the command finds them, which no write of it
  // has changed yet: a file older than the latest of them after a kill is
  // the command's only where it is the very file found here. Where the file
  // system keeps inode numbers, none is taken (see TimesInHead): a copy put
  // back in place there shows by its change time, and is asked about.
  for (int f = 0; f < 3; ++f) {
    sys::FileFacts facts;
    where.Written[f] = fKeep.TimesInHead[f] && SizeAndTimesOf(*PlainFile(f), facts) ? facts.Modified : 0;
  }
  TJournalHead head = MakeJournalHead(fKeep.Size, fKeep.Serial, files, where);
  const uint64_t sum = head.Sum;
  head.Sum = 0;
  const sys::File::Piece body{&head, sizeof head}, set{const_cast<uint64_t*>(&sum), sizeof sum};
  if (!JournalPut(0, &body, 1, sizeof head) || !JournalPut(offsetof(TJournalHead, Sum), &set, 1, sizeof sum))
    return false;
  fKeep.HeadOn = fKeep.HeadMade = true;
  fKeep.JournalEnd = sizeof head;
  fKeptCounts.Journal += int64_t(sizeof head);
  return true;
}

bool TSFFile::JournalPut(int64_t At, const sys::File::Piece* Pieces, size_t Count, int64_t Len) {
  sys::MappedView& v = fKeep.Front;
  if (v.IsMapped() && At + Len <= int64_t(v.Size())) {
    uint8_t* to = v.Data() + At;
    for (size_t k = 0; k < Count; ++k) {
      std::memcpy(to, Pieces[k].buf, Pieces[k].n);
      to += Pieces[k].n;
    }
    if (!v.Cut()) return true;
    // What the view took went nowhere: this journal is done with.
    fKeep.Broken = true;
    return false;
  }
  sys::File& j = fKeep.Journal;
  if (j.WriteAtGathered(At, Pieces, Count)) return true;
  // What a failed write left after the last whole record is cut, so that
  // the next record follows it; left there, it ends the journal anyway.
  const int64_t keep = std::max<int64_t>(At, v.IsMapped() ? int64_t(v.Size()) : 0);
  if (j.Size() > keep) (void)j.SetSize(keep);  // best effort: the write's failure is what is reported
  return false;
}

bool TSFFile::AppendRecord(int File, int64_t At, const uint8_t* Old, int64_t Count) {
  TKeep::TOpenRecord& o = fKeep.Open[File];
  constexpr int64_t kRun = int64_t(sizeof(TJournalRun));
  if (!o.Old.empty()) {
    // After the file's open record, as a pass keeps its objects: the run
    // joins it, its bytes after the last run's or, past bytes not kept, as
    // a run of its own.
    const int64_t skip = At - o.End;
    const bool next = skip == 0, one = next && o.Runs == 1;
    const int64_t bytes = int64_t(o.Old.size()) - (one ? kRun : 0) + (next ? 0 : kRun) + Count;
    if (skip >= 0 && skip <= int64_t(UINT32_MAX) && bytes <= kJournalChunk) {
      if (next) {
        TJournalRun run;
        std::memcpy(&run, o.Old.data() + o.Last, sizeof run);
        run.Len += uint32_t(Count);
        std::memcpy(o.Old.data() + o.Last, &run, sizeof run);
      } else {
        const TJournalRun run{uint32_t(skip), uint32_t(Count)};
        o.Last = o.Old.size();
        o.Old.insert(o.Old.end(), reinterpret_cast<const uint8_t*>(&run), reinterpret_cast<const uint8_t*>(&run + 1));
        ++o.Runs;
      }
      o.Old.insert(o.Old.end(), Old, Old + Count);
      o.End = At + Count;
      return true;
    }
    if (!CloseRecord(File)) return false;
  }
  // While the front has room, as a command touching a few objects keeps
  // them, the record goes there at once; past it, it opens.
  const int64_t len = int64_t(sizeof(TJournalRecord)) + Count;
  if (fKeep.Front.IsMapped() && fKeep.JournalEnd + len <= int64_t(fKeep.Front.Size()))
    return PutRecord(kJournalTag, File, At, Old, Count);
  if (o.Old.capacity() < size_t(kJournalChunk + kRun)) o.Old.reserve(size_t(kJournalChunk + kRun));
  const TJournalRun run{0, uint32_t(Count)};
  o.Old.assign(reinterpret_cast<const uint8_t*>(&run), reinterpret_cast<const uint8_t*>(&run + 1));
  o.Old.insert(o.Old.end(), Old, Old + Count);
  o.At = At;
  o.End = At + Count;
  o.Last = 0;
  o.Runs = 1;
  return true;
}

bool TSFFile::CloseRecord(int File) {
  TKeep::TOpenRecord& o = fKeep.Open[File];
  if (o.Old.empty()) return true;
  // A record of one run goes as a plain one, its run's bytes alone.
  constexpr size_t kRun = sizeof(TJournalRun);
  const bool ok = o.Runs == 1
                      ? PutRecord(kJournalTag, File, o.At, o.Old.data() + kRun, int64_t(o.Old.size() - kRun))
                      : PutRecord(kJournalRunsTag, File, o.At, o.Old.data(), int64_t(o.Old.size()));
  // A record that could not be written guards no write: every write from
  // here on is refused (Unrecorded), so that none goes out without it.
  o.Old.clear();
  o.Runs = 0;
  return ok;
}

bool TSFFile::CloseRecords() {
  bool ok = true;
  for (int f = 0; f < 3; ++f) ok = CloseRecord(f) && ok;
  return ok;
}

void TSFFile::DropOpenRecords() {
  for (TKeep::TOpenRecord& o : fKeep.Open) {
    o.Old.clear();
    o.Runs = 0;
    if (o.Old.capacity() > size_t(kJournalChunk)) o.Old.shrink_to_fit();
  }
}

bool TSFFile::PutRecord(uint32_t Tag, int File, int64_t At, const uint8_t* Old, int64_t Count) {
  const int64_t at = fKeep.JournalEnd, len = int64_t(sizeof(TJournalRecord)) + Count;
  sys::MappedView& v = fKeep.Front;
  const bool front = v.IsMapped() && at + len <= int64_t(v.Size());
  uint8_t* to = nullptr;
  if (front) {
    to = v.Data() + at;
  } else {
    std::vector<uint8_t>& p = fKeep.Pending;
    const bool follows = p.empty() || fKeep.PendingAt + int64_t(p.size()) == at;
    if ((!follows || int64_t(p.size()) + len > kJournalPending) && !WritePending()) return false;
    // Written out at its size: never grown past it.
    if (p.capacity() < size_t(kJournalPending)) p.reserve(size_t(kJournalPending));
    if (p.empty()) fKeep.PendingAt = at;
    p.resize(p.size() + size_t(len));
    to = p.data() + p.size() - size_t(len);
  }
  const TJournalRecord rec = MakeJournalRecord(File, At, Old, uint32_t(Count), fKeep.Serial, Tag);
  std::memcpy(to, &rec, sizeof rec);
  std::memcpy(to + sizeof rec, Old, size_t(Count));
  if (front && v.Cut()) {
    // What the view took went nowhere: this journal is done with.
    fKeep.Broken = true;
    return false;
  }
  fKeep.JournalEnd = at + len;
  fKeptCounts.Journal += len;
  return true;
}

bool TSFFile::FlushJournal() {
  if (fKeep.Unrecorded) return false;
  if (CloseRecords() && WritePending()) return true;
  fKeep.Unrecorded = true;
  return false;
}

bool TSFFile::WritePending() {
  std::vector<uint8_t>& p = fKeep.Pending;
  if (p.empty()) return true;
  sys::File& j = fKeep.Journal;
  if (j.WriteAt(fKeep.PendingAt, p.data(), p.size())) {
    p.clear();
    return true;
  }
  // What the failed write left after the last whole record is cut, so that
  // the next try follows it; left there, it ends the journal anyway.
  const int64_t keep = std::max<int64_t>(fKeep.PendingAt, fKeep.Front.IsMapped() ? int64_t(fKeep.Front.Size()) : 0);
  if (j.Size() > keep) (void)j.SetSize(keep);  // best effort: the write's failure is what is reported
  return false;
}

void TSFFile::StampJournal() {
  if (!fKeep.HeadOn) return;
  static const int64_t interval = kJournalStampSeconds * sys::PerformanceFrequency();
  const int64_t now = sys::PerformanceCounter();
  if (fKeep.StampedAt != 0 && now - fKeep.StampedAt < interval) return;
  // Where the times cannot be set, the file system keeps none to compare.
  (void)sys::TouchFile(fKeep.Journal);
  fKeep.StampedAt = now;
}

void TSFFile::DropJournal() {
  DropOpenRecords();
  fKeep.Pending.clear();
  fKeep.Front.Unmap();
  if (fKeep.Journal.IsOpen()) {
    const bool ours = !fKeep.Left && fKeep.Journal.StillNamed();
    fKeep.Journal.Close();
    // One that cannot be deleted is settled at the next open of the map.
    if (ours) (void)sys::DeleteSystemFile(fKeep.OpenName);
  }
  fKeep.OpenName.clear();
  fKeep.Broken = false;
  fKeep.HeadOn = false;
  fKeep.Left = false;
  fKeep.JournalEnd = 0;
}

void TSFFile::LeaveJournal(uint64_t Refusals) {
  fPutBackFailure = RefusalText(sys::RefusalSince(Refusals));
  // Nothing refused a step: the journal could not be read back whole.
  if (fPutBackFailure.empty()) fPutBackFailure = KeepFileName() + " — " + kJournalUnreadText;
  // Its times cover the put back's last writes (those after its last stamp
  // too), so that the next open takes the files for its own.
  fKeep.StampedAt = 0;
  StampJournal();
  for (auto& h : fKeep.Held) {
    h.clear();
    h.shrink_to_fit();
  }
  DropOpenRecords();
  fKeep.Pending.clear();
  fKeep.Pending.shrink_to_fit();
  fKeep.Front.Unmap();
  // The head keeps its sum: EndKeep and the close leave it as it stands.
  fKeep.HeadOn = false;
  fKeep.Left = true;
}

namespace {
// The first run of Held (sorted runs (start, end)) that starts after At. A
// pass keeps its runs in the file's order: most are looked up past the last.
template <class THeld>
auto RunAfter(const THeld& Held, int64_t At) {
  if (Held.empty() || At >= Held.back().first) return Held.end();
  return std::upper_bound(Held.begin(), Held.end(), At, [](int64_t A, const auto& R) { return A < R.first; });
}
}  // namespace

bool TSFFile::KeepOriginal(int File, int64_t Pos, int64_t Count, const uint8_t* Have) {
  if (fKeep.Unrecorded) return false;
  if (KeepBytes(File, Pos, Count, Have)) return true;
  // The write is not made, nor is any after it: the records made so far
  // guard every write made so far.
  fKeep.Unrecorded = true;
  return false;
}

bool TSFFile::KeepBytes(int File, int64_t Pos, int64_t Count, const uint8_t* Have) {
  // A write that makes a file longer keeps no byte, but the journal's head
  // must say how long the file was before it.
  if (Pos + Count > fKeep.Size[File] && !JournalHead()) return false;
  int64_t from = std::max<int64_t>(Pos, 0), end = std::min(Pos + Count, fKeep.Size[File]);
  if (from >= end) return true;
  const TKeep::THeld& held = fKeep.Held[File];
  // Most writes of a command rewrite bytes it has kept already.
  auto it = RunAfter(held, from);
  if (it != held.begin() && std::prev(it)->second >= end) return true;
  // Past every run kept, and (for a plain write) in one page no run reaches:
  // the write's own bytes, with no more looking up. A pass keeping the
  // objects of a file in its order comes here for each, and its records
  // gather their runs (AppendRecord), none of the bytes between them.
  const int64_t ps = from / kDeferPage * kDeferPage;
  if (it == held.end() && (held.empty() || held.back().second <= (Have != nullptr ? from : ps)) &&
      (Have != nullptr || end <= ps + kDeferPage))
    return KeepRun(File, from, end - from, Have ? Have + (from - Pos) : nullptr);
  int64_t searched = from;  // where it was looked up, while held is as it was
  if (Have == nullptr) {
    // A write reaches the bytes it replaces alone, unless its page has been
    // reached before: then the rest of the page is kept with them, so that
    // a pass rewriting the objects of every page one by one keeps each page
    // in two records, not one per object, and a command touching a few
    // objects keeps only their bytes.
    const auto reached = [&](int64_t Page) {
      const int64_t ps = Page * kDeferPage, pe = ps + kDeferPage;
      const auto i = RunAfter(held, ps);
      return (i != held.begin() && std::prev(i)->second > ps) || (i != held.end() && i->first < pe);
    };
    const int64_t first = from / kDeferPage, last = (end - 1) / kDeferPage;
    // The runs beside From, found already, tell about its own page: the
    // last that starts at or before From reaches into it when it ends past
    // the page's start, and the first after From when it starts inside it.
    const bool firstReached = (it != held.begin() && std::prev(it)->second > ps) ||
                              (it != held.end() && it->first < ps + kDeferPage);
    const bool lastReached = last == first ? firstReached : reached(last);
    if (firstReached) from = first * kDeferPage;
    if (lastReached) end = std::min((last + 1) * kDeferPage, fKeep.Size[File]);
  }
  // Run by run: each kept joins the runs held, so the next is looked up anew.
  for (int64_t at = from; at < end;) {
    if (at != searched) it = RunAfter(held, at);
    searched = -1;
    if (it != held.begin() && std::prev(it)->second > at) {
      at = std::prev(it)->second;
      continue;
    }
    const int64_t till = it == held.end() ? end : std::min(it->first, end);
    if (!KeepRun(File, at, till - at, Have ? Have + (at - Pos) : nullptr)) return false;
    at = till;
  }
  return true;
}

bool TSFFile::KeepRun(int File, int64_t At, int64_t Count, const uint8_t* Have) {
  if (!RecordRun(File, At, Count, Have)) return false;
  TKeep::THeld& held = fKeep.Held[File];
  // At the budget, the runs far from this one are forgotten first: memory
  // never holds more than kHeldRuns, whatever the size of the map.
  if (held.size() >= kHeldRuns) {
    const auto near = std::lower_bound(held.begin(), held.end(), At, [](const auto& R, int64_t A) { return R.second < A; });
    ForgetHeld(File, size_t(near - held.begin()));
  }
  // The run joins the runs it touches: from the first that ends at or
  // after its start to the last that starts at or before its end.
  const int64_t till = At + Count;
  if (held.empty() || held.back().second < At) {
    // Past every run (a pass in the file's order): no search.
    held.emplace_back(At, till);
  } else if (held.back().second == At) {
    held.back().second = till;
  } else {
    auto first = std::lower_bound(held.begin(), held.end(), At, [](const auto& R, int64_t A) { return R.second < A; });
    const auto last = std::upper_bound(first, held.end(), till, [](int64_t A, const auto& R) { return A < R.first; });
    if (first == last) {
      held.insert(first, {At, till});
    } else {
      first->first = std::min(first->first, At);
      first->second = std::max(std::prev(last)->second, till);
      held.erase(first + 1, last);
    }
  }
  return true;
}

void TSFFile::ForgetHeld(int File, size_t Near) {
  TKeep::THeld& held = fKeep.Held[File];
  constexpr size_t kKeep = kHeldRuns / 2;
  if (held.size() <= kKeep) return;
  // The half around Near stays: a pass in the file's order keeps the runs
  // it has just kept, one going back from the end the ones it has just
  // kept there. The storage stays too, never grown past kHeldRuns.
  const size_t lo = std::min(Near > kKeep / 2 ? Near - kKeep / 2 : 0, held.size() - kKeep);
  held.erase(held.begin() + ptrdiff_t(lo + kKeep), held.end());
  held.erase(held.begin(), held.begin() + ptrdiff_t(lo));
}

bool TSFFile::RecordRun(int File, int64_t At, int64_t Count, const uint8_t* Have) {
  if (!JournalHead()) return false;
  const TReadAhead& R = fReadAhead[File];
  for (int64_t done = 0; done < Count;) {
    const int64_t start = At + done, n = std::min(kJournalChunk, Count - done);
    const uint8_t* old = Have ? Have + done : nullptr;
    // What the read-ahead block holds is the file as it is now, which for
    // bytes not kept yet is the file as it was at the keep: bytes it holds
    // whole are taken from there as they are.
    if (old == nullptr && R.Start <= start && start + n <= R.Start + R.Len) old = R.Buf.Data.get() + (start - R.Start);
    if (old == nullptr) {
      if (fKeep.Buf.size() < size_t(n)) fKeep.Buf.resize(size_t(kJournalChunk));
      if (!ReadNow(File, start, fKeep.Buf.data(), n)) return false;
      old = fKeep.Buf.data();
    }
    if (!AppendRecord(File, start, old, n)) return false;
    fKeptCounts.Overwritten += n;
    done += n;
  }
  return true;
}

bool TSFFile::PutBackWritten(int64_t End, uint8_t* Now) {
  if (End <= int64_t(sizeof(TJournalHead))) return true;
  if (!fKeep.Journal.IsOpen()) return false;
  // The records go back from the last to the first, so that where a byte
  // was kept twice (its run forgotten, then written again) the earliest
  // record, its bytes at the keep, stands. They are read in blocks of many,
  // each record whole in its block: a first reading checks every record and
  // notes where the blocks start (a few numbers a megabyte of journal), the
  // second puts the blocks back from the last. One that is not this
  // command's whole record (another program wrote into the journal) stops
  // it before anything is written.
  constexpr int64_t kBlock = int64_t(1) << 20;
  constexpr int64_t kMost = int64_t(sizeof(TJournalRecord)) + kJournalChunk;
  static_assert(kBlock >= kMost, "a record fits a block");
  std::vector<uint8_t> buf(static_cast<size_t>(kBlock + kMost));
  std::vector<int64_t> blocks;  // where each block's first record is
  // A read that fails is noted as a refused step is: the failure told names
  // the journal and why.
  const auto read = [this, &buf](int64_t At, int64_t N) {
    errno = 0;
    if (fKeep.Journal.ReadAt(At, buf.data(), size_t(N)) == N) return true;
    sys::NoteRefusal(fKeep.OpenName, errno != 0 ? errno : EIO);
    return false;
  };
  for (int64_t at = sizeof(TJournalHead); at < End;) {
    const int64_t n = std::min(kBlock + kMost, End - at);
    if (!read(at, n)) return false;
    blocks.push_back(at);
    int64_t k = 0;
    // Records starting in the block's first kBlock bytes are its own.
    while (k < std::min(kBlock, n)) {
      TJournalRecord rec{};
      if (k + int64_t(sizeof rec) > n) return false;
      std::memcpy(&rec, buf.data() + k, sizeof rec);
      const uint8_t* old = buf.data() + k + sizeof rec;
      if (rec.Count > kJournalChunk || k + int64_t(sizeof rec) + int64_t(rec.Count) > n ||
          (rec.Tag != kJournalTag && rec.Tag != kJournalRunsTag) || rec.File > 2 || rec.At < 0 ||
          rec.Sum != JournalRecordSum(kJournalVersion, fKeep.Serial, rec, old) ||
          !ForEachJournalRun(rec, old, [](int64_t, const uint8_t*, int64_t) {}))
        return false;
      k += int64_t(sizeof rec) + int64_t(rec.Count);
    }
    at += k;
  }
  bool ok = true;
  std::vector<int64_t> in;  // the records of a block, where each starts in it
  for (size_t b = blocks.size(); b-- > 0;) {
    const int64_t from = blocks[b], till = b + 1 < blocks.size() ? blocks[b + 1] : End, n = till - from;
    if (!read(from, n)) return false;
    in.clear();
    for (int64_t k = 0; k < n;) {
      TJournalRecord rec{};
      std::memcpy(&rec, buf.data() + k, sizeof rec);
      in.push_back(k);
      k += int64_t(sizeof rec) + int64_t(rec.Count);
    }
    for (size_t r = in.size(); r-- > 0;) {
      TJournalRecord rec{};
      std::memcpy(&rec, buf.data() + in[r], sizeof rec);
      if (!PutBackRecord(rec, buf.data() + in[r] + sizeof rec, Now)) ok = false;
    }
  }
  return ok;
}

bool TSFFile::PutBackRecord(const TJournalRecord& R, const uint8_t* Old, uint8_t* Now) {
  bool ok = true;
  // The record was checked whole as it was read.
  (void)ForEachJournalRun(R, Old, [&](int64_t Start, const uint8_t* Kept, int64_t Len) {
    if (!PutBack(int(R.File), Start, Len, Kept, Now)) ok = false;
    // A put back that outlasts the slack is still the journal's.
    StampJournal();
  });
  return ok;
}

bool TSFFile::PutBack(int File, int64_t At, int64_t Count, const uint8_t* Kept, uint8_t* Now) {
  const int64_t n = Count;
  sys::File* f = PlainFile(File);
  if (f == nullptr) return false;
  const int64_t have = std::max<int64_t>(f->ReadAt(At, Now, size_t(n)), 0);
  // Only the bytes that differ are written: those the command never reached
  // (past a file-size limit, say) stay unwritten.
  int64_t from = 0, to = n;
  if (have == n) {
    while (from < n && Kept[from] == Now[from]) ++from;
    while (to > from && Kept[to - 1] == Now[to - 1]) --to;
  }
  if (from == to || f->WriteAt(At + from, Kept + from, size_t(to - from))) return true;
  // As WriteAt writes: what the file refuses once is tried once more
  // through the stream, which also writes through the file (never through
  // a view, where a refused block would end the process).
  TMappedStream64& S = Stream(File);
  S.SetPosition(At + from);
  return S.Write(Kept + from, int32_t(to - from)) == int32_t(to - from);
}

bool TSFFile::RestoreKept() {
  if (!fKeep.On) return false;
  const uint64_t refusals = sys::LastRefusalNumber();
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
    std::vector<uint8_t> now(static_cast<size_t>(kJournalChunk));
    // Putting back writes the files as the command did, and as the put back
    // at an open does (RollBackJournal): the journal's times are set now and
    // then as it goes, so that a process killed while it puts a long command
    // back leaves files that the journal's times still cover, and the next
    // open puts them back.
    fKeep.StampedAt = 0;
    StampJournal();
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
      StampJournal();
    }
    // Records still open or pending guard bytes that never reached the
    // files (every write into them writes those records first).
    const int64_t written = fKeep.Pending.empty() ? fKeep.JournalEnd : fKeep.PendingAt;
    fKeep.Pending.clear();
    DropOpenRecords();
    if (!cut && !PutBackWritten(written, now.data())) ok = false;
    fBaseSF = fKeep.Hdr;
    // The file's header is as it was at the keep, whatever the memory held.
    if (fHdrOnDisk && PlainRead(kSF, 0, fHdrOnDisk.get(), sizeof(BaseSFType)) != int64_t(sizeof(BaseSFType))) {
      std::memset(fHdrOnDisk.get(), 0, sizeof(BaseSFType));  // unknown: the next look writes it whole
      fHdrKnown = false;
    } else if (fHdrOnDisk) {
      fHdrKnown = true;
    }
    FlagChanged = fKeep.Changed;
    FlagGabChanged = fKeep.GabChanged;
    fHaveRecord = false;
    ForgetRecordState();
    MSStrSF->SetPosition(kSizeHeadSF);
    MSStrMF->SetPosition(0);
    MSStrHF->SetPosition(0);
  }
  Edited();
  // Files part put back: idling the journal would leave them so for good.
  // It stays for the next open, which puts them back as after a kill.
  if (!ok && HaveMap() && fKeep.HeadOn) LeaveJournal(refusals);
  EndKeep();
  return ok;
}

#ifdef LS_CHECK_GUARDED_WRITES
namespace {
[[noreturn]] void WriteOutsideGuard(const std::string& What) {
  std::fprintf(stderr, "\n*** %s\n*** the caller:\n", What.c_str());
  __sanitizer_print_stack_trace();
  std::fflush(stderr);
  std::abort();
}
}  // namespace

void TSFFile::CheckOldBytes(int File, int64_t Pos, const void* Old, int64_t Count) {
  std::vector<uint8_t> now(static_cast<size_t>(Count));
  if (PlainRead(File, Pos, now.data(), Count) != Count || std::memcmp(now.data(), Old, size_t(Count)) != 0)
    WriteOutsideGuard("the old bytes given for a write into file " + std::to_string(File) + " [" + std::to_string(Pos) +
                      ", " + std::to_string(Pos + Count) + ") of the map " + FileNameIsx + " are not the file's");
}

void TSFFile::CheckGuardedWrite(int File, int64_t Pos, int64_t End, TWrite What, const void* Buf) {
  static const char* const kExt[3] = {".sf", ".mf", ".hf"};
  const auto where = [&] {
    return std::string(What == TWrite::Cut ? "a cut of " : "a write into ") + kExt[File] + " [" + std::to_string(Pos) +
           ", " + std::to_string(End) + ") of the map " + FileNameIsx + " (" + WorkingFileName() + ")";
  };
  if (!fKeep.On) {
    if (fSavingHeader) return;
    // Maps being built, the work maps and maps a test opens on its own are
    // no one's open map: only the project's slots are.
    for (int32_t k = 1; k <= Project.Count && k <= kMaxProjectMaps; ++k) {
      const TElProject& el = Project.ElProject[k];
      if (el.SFFileOpen && el.SFFile == static_cast<const ISFFile*>(this))
        WriteOutsideGuard(where() + ", open in slot " + std::to_string(k) + ", with no command guard (TMapGuard) keeping it");
    }
    return;
  }
  // Records waiting in memory are not in the journal: bytes reaching the
  // file go after them.
  if (What != TWrite::Deferred && !fKeep.Pending.empty())
    WriteOutsideGuard(where() + " reaches the file while records of the journal (from " +
                      std::to_string(fKeep.PendingAt) + ") wait in memory");
  for (int f = 0; f < 3; ++f)
    if (What != TWrite::Deferred && !fKeep.Open[f].Old.empty())
      WriteOutsideGuard(where() + " reaches the file while the open record of " + kExt[f] + " [" +
                        std::to_string(fKeep.Open[f].At) + ", ...) waits in memory");
  // Bytes past the file's length at the keep are taken back by the head's
  // lengths; the bytes before it by the records, which go first.
  if (End > fKeep.Size[File] && !fKeep.HeadOn)
    WriteOutsideGuard(where() + " reaches past the file's length at the keep before the journal's head is written");
  const int64_t till = std::min(End, fKeep.Size[File]);
  const TKeep::THeld& held = fKeep.Held[File];
  std::vector<uint8_t> now;  // the file's bytes [Pos, till), read at the first gap
  std::vector<std::pair<int64_t, int64_t>> need;  // bytes no run held in memory holds
  for (int64_t at = Pos; at < till;) {
    const auto it = RunAfter(held, at);
    if (it != held.begin() && std::prev(it)->second > at) {
      at = std::prev(it)->second;
      continue;
    }
    // [at, gap) is no run held.
    const int64_t gap = it == held.end() ? till : std::min(it->first, till);
    // A deferred page goes out whole: its bytes no write reached are the
    // file's own, and writing them again changes nothing a roll-back would
    // need. Any other byte must be in a record (one whose run memory has
    // forgotten since, or a write before its record).
    if (What == TWrite::Pages && Buf != nullptr && now.empty()) {
      now.resize(size_t(till - Pos));
      if (PlainRead(File, Pos, now.data(), till - Pos) != till - Pos) now.clear();
    }
    if (What != TWrite::Pages || Buf == nullptr || now.empty()) {
      need.emplace_back(at, gap);
    } else {
      const uint8_t* b = static_cast<const uint8_t*>(Buf);
      for (int64_t k = at; k < gap;) {
        if (now[size_t(k - Pos)] == b[k - Pos]) {
          ++k;
          continue;
        }
        const int64_t from = k;
        while (k < gap && now[size_t(k - Pos)] != b[k - Pos]) ++k;
        need.emplace_back(from, k);
      }
    }
    at = gap;
  }
  if (need.empty()) return;
  const std::vector<std::pair<int64_t, int64_t>> kept = RunsInJournal(File);
  for (const auto& [from, to] : need) {
    const auto it = std::upper_bound(kept.begin(), kept.end(), std::make_pair(from, INT64_MAX));
    if (it == kept.begin() || std::prev(it)->second < to)
      WriteOutsideGuard(where() + " reaches bytes whose old contents are not in the journal yet ([" +
                        std::to_string(from) + ", " + std::to_string(to) + "))");
  }
}

std::vector<std::pair<int64_t, int64_t>> TSFFile::RunsInJournal(int File) {
  std::vector<std::pair<int64_t, int64_t>> runs;
  const auto add = [&](const uint8_t* P, int64_t N) {
    for (int64_t k = 0; k + int64_t(sizeof(TJournalRecord)) <= N;) {
      TJournalRecord rec{};
      std::memcpy(&rec, P + k, sizeof rec);
      if (k + int64_t(sizeof rec) + int64_t(rec.Count) > N) break;
      const auto hold = [&](int64_t Start, const uint8_t*, int64_t Len) { runs.emplace_back(Start, Start + Len); };
      // One that is not whole holds nothing.
      if (int(rec.File) == File) (void)ForEachJournalRun(rec, P + k + sizeof rec, hold);
      k += int64_t(sizeof rec) + int64_t(rec.Count);
    }
  };
  // On disk, waiting in memory, and the file's open record.
  const int64_t written = fKeep.Pending.empty() ? fKeep.JournalEnd : fKeep.PendingAt;
  if (fKeep.Journal.IsOpen() && written > int64_t(sizeof(TJournalHead))) {
    std::vector<uint8_t> j(static_cast<size_t>(written));
    if (fKeep.Journal.ReadAt(0, j.data(), j.size()) == written)
      add(j.data() + sizeof(TJournalHead), written - int64_t(sizeof(TJournalHead)));
  }
  add(fKeep.Pending.data(), int64_t(fKeep.Pending.size()));
  const TKeep::TOpenRecord& o = fKeep.Open[File];
  if (!o.Old.empty()) {
    TJournalRecord rec{};
    rec.Tag = kJournalRunsTag;
    rec.File = uint32_t(File);
    rec.At = o.At;
    rec.Count = uint32_t(o.Old.size());
    // Made whole by AppendRecord.
    (void)ForEachJournalRun(rec, o.Old.data(), [&](int64_t Start, const uint8_t*, int64_t Len) {
      runs.emplace_back(Start, Start + Len);
    });
  }
  // Merged, in the file's order.
  std::sort(runs.begin(), runs.end());
  size_t to = 0;
  for (size_t k = 0; k < runs.size(); ++k) {
    if (to > 0 && runs[k].first <= runs[to - 1].second)
      runs[to - 1].second = std::max(runs[to - 1].second, runs[k].second);
    else
      runs[to++] = runs[k];
  }
  runs.resize(to);
  return runs;
}
#endif
