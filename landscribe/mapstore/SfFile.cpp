#include "landscribe/mapstore/SfFile.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "landscribe/kernel/RefusalText.h"
#include "landscribe/mapstore/AttribLine.h"
#include "landscribe/mapstore/KeepJournal.h"
#include "landscribe/mapstore/MapLock.h"
#include "platform/sys/filefacts.h"
#include "platform/sys/path.h"
#include "platform/sys/stream.h"
#include "platform/ui/interaction.h"

namespace {

// View size of the map streams, in MB.
constexpr int32_t kStreamViewMB = 1;

[[nodiscard]] bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

// A name that is a whole decimal number (optional sign) within Integer range.
[[nodiscard]] bool WholeNumber(std::string_view s, int32_t& out) {
  size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  if (i == s.size()) return false;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (!IsDigitChar(s[i])) return false;
    v = v * 10 + (s[i] - '0');
    if (v > int64_t(INT32_MAX) + 1) return false;
  }
  v = neg ? -v : v;
  if (v > INT32_MAX || v < INT32_MIN) return false;
  out = int32_t(v);
  return true;
}

// Walks the attribute names of a line as the listing operations do: the
// name is the text before the first colon of the rest; a rest without a
// colon or beginning with one ends the walk with false; the rest is then cut
// after its first slash, and a rest beginning with a slash ends the walk with
// false; no slash or a slash as the last character ends it with true. Take
// returns false when the caller's list is full, which ends the walk with
// false.
template <class Take>
[[nodiscard]] bool WalkNames(std::string_view rest, Take take) {
  for (;;) {
    size_t c = rest.find(':');
    if (c == std::string_view::npos || c == 0) return false;
    if (!take(rest.substr(0, c))) return false;
    size_t s = rest.find('/');
    if (s == std::string_view::npos || s + 1 == rest.size()) return true;
    rest.remove_prefix(s + 1);
    if (rest.front() == '/') return false;
  }
}

}  // namespace

// Read-ahead and bulk-writing memory handed from map to map within a thread:
// the maps of a workspace are read and built one after another, and the next
// one takes the pages the previous one has touched already instead of fresh
// ones from the system. Blocks are of one size, so any block serves any
// buffer; their bytes are never initialised, and a page of one is touched
// only when bytes of a file pass through it, so a small map costs little
// memory. A request larger than the block size gets a block of its own,
// which is not kept.
namespace {

using TBlockList = std::vector<std::unique_ptr<uint8_t[]>>;

// Set when this thread's list is gone: a map object closed later (one of
// static storage, closed at exit) frees its blocks instead of keeping them.
thread_local bool t_blocksGone = false;

struct TLocalBlocks {
  TBlockList List;
  ~TLocalBlocks() { t_blocksGone = true; }
};

TBlockList* LocalBlocks() {
  if (t_blocksGone) return nullptr;
  thread_local TLocalBlocks blocks;
  return &blocks.List;
}

}  // namespace

void TSFFile::TakeBlock(TIoBlock& B, int64_t n) {
  if (B.Cap >= n) return;
  GiveBlock(B);
  TBlockList* blocks = LocalBlocks();
  if (n <= kIoBlockSize && blocks && !blocks->empty()) {
    B.Data = std::move(blocks->back());
    blocks->pop_back();
  } else {
    B.Data.reset(new uint8_t[size_t(std::max(n, kIoBlockSize))]);  // default-initialised: no zero fill
  }
  B.Cap = std::max(n, kIoBlockSize);
}

void TSFFile::GiveBlock(TIoBlock& B) {
  TBlockList* blocks = LocalBlocks();
  if (B.Data && B.Cap == kIoBlockSize && blocks && blocks->size() < kIoBlocksKept)
    blocks->push_back(std::move(B.Data));
  B.Data.reset();
  B.Cap = 0;
}

TSFFile::TSFFile() { Edited(); }

void TSFFile::Edited() {
  static std::atomic<uint64_t> serial{0};
  fEdits = ++serial;
}

TSFFile::~TSFFile() { Close(); }

// ---------------------------------------------------------------------------
// Opening and closing

bool TSFFile::Open(const char* FileName, bool FileBuf, int32_t& CodeErr) {
  const std::string name = FileName ? FileName : "";
  const TMapFileNames own = MapFileNames(name);
  return OpenSet(FileName, FileBuf, own, FileBuf ? WorkCopyNames(name) : own, FileBuf, CodeErr);
}

bool TSFFile::OpenToRead(const char* FileName, const std::string& Why, int32_t& CodeErr) {
  const TMapFileNames own = MapFileNames(FileName ? FileName : "");
  if (!OpenSet(FileName, false, own, own, false, CodeErr, true)) return false;
  fReadOnly = true;
  fReadOnlyWhy = Why;
  return true;
}

std::string TSFFile::LockTakenText() {
  if (!FlagCreateStream || FileNameIsx.empty() || fLock.Kept()) return std::string();
  (void)fLock.Mark();  // refused: it names the taker
  return MapInUseText(fLock, FileNameIsx);
}

bool TSFFile::OpenOnCopy(const char* FileName, const std::string& From, const std::string& Work, int32_t& CodeErr) {
  const bool copy = !From.empty();
  if (!OpenSet(FileName, true, MapFileNames(From), MapFileNames(Work), copy, CodeErr)) return false;
  // Work copies taken as they were found hold what the map's own files lack.
  FlagChanged = !copy;
  return true;
}

std::string TSFFile::WorkingFileName() const {
  if (!FlagCreateStream) return std::string();
  return FlagFileBuf ? NameBufMap : MapFileNames(FileNameIsx).SF;
}

bool TSFFile::HaveWorkingFile() const {
  if (!FlagCreateStream) return false;
  if (FlagFileBuf) return !NameBufMap.empty();
  return !FileNameIsx.empty() || !MapFileNames(FileNameIsx).SF.empty();
}

bool TSFFile::OpenSet(const char* FileName, bool FileBuf, const TMapFileNames& From, const TMapFileNames& Names,
                      bool Copy, int32_t& CodeErr, bool ToRead) {
  Close();
  Edited();
  FlagChanged = false;
  CodeErr = 0;
  FileNameIsx = FileName ? FileName : "";
  FlagFileBuf = FileBuf;
  fMemFailed = false;
  fOpenFailure.clear();
  fReadOnly = false;
  fReadOnlyWhy.clear();
  const uint64_t refusals = sys::LastRefusalNumber();
  // A map another program works on is left alone: its files, its work
  // copies and whatever of it is being replaced. A holder that cannot be
  // judged from here is asked about: the map is being opened.
  // The map's ".sf" as the lock took it: its journal is looked for there.
  std::string lockedSf;
  if (!FileNameIsx.empty() && !TakeMapLock(fLock, FileNameIsx, TMapLockAsk::OnOpen, &lockedSf)) {
    CodeErr = MapLockDeclined(fLock) ? kOpenErrTold : kOpenErrInUse;
    fOpenFailure = MapInUseText(fLock, FileNameIsx);
    return false;
  }
  // A failure before the streams stand lets the lock go; one after it is
  // the open map's until Close.
  const auto fail = [this, &CodeErr](int32_t Code) {
    fLock.Release();
    CodeErr = Code;
    return false;
  };
  // Where the lock found no lock file, no program has left a replacement
  // beside the map (each makes it stand first), and none is looked for; a
  // journal is (below), at the cost of one look at its name.
  const bool left = !fLock.NothingLeft();
  // A replacement of the files that a killed process left half done is
  // finished (or, before its point of no return, undone) first.
  bool moved = false;
  if (left && !SettleLeftReplace(moved)) return fail(kOpenErrReplace);
  if (moved) {
    MapLockFollows(fLock, MapFileNames(FileNameIsx).SF);
    lockedSf.clear();
  }
  const TMapFileNames& names = Names;
  // A copy made of the map's own files (a tool's, of a map the window has
  // not open) takes them only as they were before a command a killed
  // process left half done in them, as an open of those files would: their
  // journal is settled first, under the lock taken above.
  if (Copy && SameMapFile(From.SF, FileNameIsx) && SettleJournal(From.SF) == TRollBack::Failed)
    return fail(kOpenErrJournal);
  // A journal beside the files is a command a killed process left half
  // done: files taken as they are go back to the state before it; one of
  // files about to be made anew goes with them (left there, it would undo
  // the next command's work after a kill). Either way a journal of other
  // files is set aside, never applied nor written over. It is looked for
  // whether or not a lock file was left: a person tidying the folder may
  // have removed that one alone, and the journal's name would refuse every
  // command of the map. Beside the map's own ".sf", it is looked for where
  // the lock took that file: one system call, where nothing is there.
  if (Copy ? !ClearOldJournal(LookAtOldJournal(sys::ToSystemPath(names.SF)))
           : SettleJournal(names.SF, names.SF == MapOwningName(FileNameIsx) ? lockedSf : std::string()) ==
                 TRollBack::Failed)
    return fail(kOpenErrJournal);
  if (FileBuf) {
    NameBufMap = names.SF;
    // The lock file stands before the copies are made: a program killed
    // while they are there leaves it, and the next open finds what it left.
    // One that names another program, or cannot be made where it is the
    // lock, leaves the map alone (told).
    // Where nothing can be made beside the map (a folder the person may
    // only read), the open fails as the work copy's making would, noted,
    // and the opener may open the map to be read.
    if (!FileNameIsx.empty() && !MarkMapLock(fLock, FileNameIsx, false)) {
      if (MapFolderReadOnly(fLock)) return fail(2);
      TellMapLockRefused(fLock, FileNameIsx);
      return fail(kOpenErrTold);
    }
    if (Copy) {
      const std::string* src[3] = {&From.SF, &From.MF, &From.HF};
      const std::string* dst[3] = {&names.SF, &names.MF, &names.HF};
      for (int i = 0; i < 3; ++i) {
        if (!sys::CopyFile(*src[i], *dst[i], false)) {
          // No work copy is left of a map that did not open.
          for (int k = 0; k < i; ++k) (void)sys::DeleteFile(*dst[k]);  // the open has failed either way
          return fail(2 + i);
        }
      }
    }
  }
  // A missing or unwritable file of the set is a failed open, not an error
  // that unwinds through every caller.
  try {
    const uint16_t mode = ToRead ? sys::fmOpenRead : sys::fmOpenReadWrite;
    MSStrSF = std::make_unique<TMappedStream64>(names.SF, mode, kStreamViewMB);
    MSStrMF = std::make_unique<TMappedStream64>(names.MF, mode, kStreamViewMB);
    MSStrHF = std::make_unique<TMappedStream64>(names.HF, mode, kStreamViewMB);
  } catch (const sys::EStreamError&) {
    // Why, where the system said (a file the person may not write).
    fOpenFailure = RefusalText(sys::RefusalSince(refusals));
    MSStrSF.reset();
    MSStrMF.reset();
    MSStrHF.reset();
    if (FileBuf && Copy) {
      // Work copies of a failed open: the open has failed either way.
      (void)sys::DeleteFile(names.SF);
      (void)sys::DeleteFile(names.MF);
      (void)sys::DeleteFile(names.HF);
    }
    return fail(kOpenErrFiles);
  }
  FlagCreateStream = true;
  FlagLoadFromFile = true;
  ForgetRecordState();
  fHaveRecord = false;
  std::memset(&fBaseSF, 0, sizeof(fBaseSF));
  DropReadAhead();
  // Only the header is read; reading goes on from the first record and from
  // the start of the other two files.
  const int32_t want = int32_t(std::min<int64_t>(MSStrSF->Size(), sizeof(fBaseSF)));
  bool got = want > 0 && PlainRead(kSF, 0, &fBaseSF, want) == want;
  if (got) {
    MSStrSF->SetPosition(want);
  } else if (want > 0) {
    MSStrSF->SetPosition(0);
    got = MSStrSF->Read(&fBaseSF, want) == want;
  }
  fReadAhead[kSF].LastEnd = kSizeHeadSF;
  fReadAhead[kMF].LastEnd = 0;
  fReadAhead[kHF].LastEnd = 0;
  FlagNewFormat = IsNewFormatHeader(fBaseSF);
  if (!got || want != int32_t(sizeof(fBaseSF))) {
    CodeErr = 5;
    return false;
  }
  if (!FlagNewFormat) DeriveOldHeaderFields(fBaseSF);
  HeaderOnDisk();
  return true;
}

bool TSFFile::SettleLeftReplace(bool& Moved) {
  const uint64_t refusals = sys::LastRefusalNumber();
  if (FinishMapReplace(FileNameIsx, &Moved)) return true;
  fOpenFailure = RefusalText(sys::RefusalSince(refusals));
  return false;
}

void TSFFile::Close() {
  // A map whose lock another program took over meanwhile (MapLock.h): its
  // work copies and journal are that program's now, and are left to it.
  const bool kept = !FlagCreateStream || fLock.Kept();
  if (!kept) {
    fKeep.Front.Unmap();
    fKeep.Journal.Close();
  }
  // A put back that failed leaves its journal and the files it guards, the
  // work copies too, as a killed program leaves them: the next open of the
  // map puts them back.
  const bool journalLeft = kept && fKeep.Left;
  fReadOnly = false;
  fDefer = false;
  Edited();
  // A map closed while kept closes with what it holds; its journal, idle
  // now, goes with it.
  EndKeep();
  if (!journalLeft) DropJournal();
  fKeep.JournalName.clear();
  fKeptCounts = TKeptCounts{};
  ForgetCut();
  if (!FlagCreateStream) {
    fLock.Release();
    return;
  }
  // Objects still kept or waiting in the bulk buffers are not dropped
  // silently: in the map's own files a write that fails is told. Work
  // copies are deleted below, so there it loses nothing saved.
  bool flushed = FlushDeferred();
  if (fMem[kSF].Count > 0 || fMem[kMF].Count > 0 || fMem[kHF].Count > 0) flushed = FlushMem() && flushed;
  if (!flushed && !FlagFileBuf)
    ui::MessageBox("Не могу записать файл " + FileNameIsx, std::string(), ui::MsgKind::Error);
  ReleaseMem();
  MSStrSF.reset();
  MSStrMF.reset();
  MSStrHF.reset();
  ReleaseReadAhead();
  if (journalLeft) {
    // Stamped once the streams have let the files go (a stream cuts its
    // file to the size the put back gave it): that cut is the journal's.
    (void)sys::TouchFile(fKeep.Journal);  // where times cannot be set, none are compared
    DropJournal();
  }
  fPutBackFailure.clear();
  if (FlagFileBuf && kept && !journalLeft) {
    // A copy that stays would be taken at the next open for one that a
    // killed session left, edits the person dropped and all: they are told.
    const TMapFileNames work = MapFileNames(NameBufMap);
    std::string left;
    for (const std::string* f : {&work.SF, &work.MF, &work.HF})
      if (!sys::DeleteFile(*f) && sys::FileExists(*f)) left += "\n" + *f;
    if (!left.empty())
      ui::MessageBox(kWorkCopiesLeftText + FileNameIsx + ":" + left, std::string(), ui::MsgKind::Error);
  }
  FlagCreateStream = false;
  FlagChanged = false;
  fHoldHeader = fHeaderHeld = false;
  fHdrOnDisk.reset();
  fHaveRecord = false;
  ForgetRecordState();
  // Only now may another program have the map: its copies are gone.
  fLock.Release();
}

// ---------------------------------------------------------------------------
// Navigation

void TSFFile::ForgetRecordState() {
  FlagReadHaracter = false;
  fLineLoaded = false;
  StrHaracter.clear();
  NumbPointsMetric = 0;
  NumbHaracter = 0;
  fLayoutKnown = false;
}

bool TSFFile::ReadRecord() {
  ForgetRecordState();
  void* buf = FlagNewFormat ? static_cast<void*>(&fBlockSFNew) : static_cast<void*>(&fBlockSF);
  fHaveRecord = ReadAt(kSF, MSStrSF->Position(), buf, RecSize());
  return fHaveRecord;
}

bool TSFFile::Reset() {
  if (!HaveMap()) return false;
  MSStrSF->SetPosition(kSizeHeadSF);
  // A pass over the records begins.
  fReadAhead[kSF].LastStart = -1;
  fReadAhead[kSF].LastEnd = kSizeHeadSF;
  fHaveRecord = false;
  ForgetRecordState();
  return true;
}

bool TSFFile::GetNextObject() {
  if (!HaveMap()) return false;
  if (MSStrSF->Position() < kSizeHeadSF) MSStrSF->SetPosition(kSizeHeadSF);
  while (ReadRecord())
    if (RecNo() != 0) return true;
  // A pass over the map has ended: its read-ahead memory and second handles
  // go back, so that many open maps do not each keep them between passes.
  ReleaseReadAhead();
  return false;
}

bool TSFFile::GetNumbObject(int32_t NumbZap) {
  if (!HaveMap() || NumbZap <= 0) return false;
  int64_t pos = kSizeHeadSF + int64_t(NumbZap - 1) * RecSize();
  if (pos + RecSize() > MSStrSF->Size()) return false;
  MSStrSF->SetPosition(pos);
  return ReadRecord() && RecNo() != 0;
}

bool TSFFile::ResetEndObject() {
  if (!HaveMap()) return false;
  // The start of the last whole record; with no record at all the next read
  // finds nothing (it never reads the header as a record).
  int64_t whole = (MSStrSF->Size() - kSizeHeadSF) / RecSize();
  MSStrSF->SetPosition(kSizeHeadSF + (whole > 0 ? (whole - 1) * RecSize() : 0));
  fHaveRecord = false;
  ForgetRecordState();
  return true;
}

int32_t TSFFile::GetNumbZap() {
  if (!HaveMap() || MSStrSF->Position() < kSizeHeadSF) return 0;
  return int32_t((MSStrSF->Position() - kSizeHeadSF) / RecSize());
}

// ---------------------------------------------------------------------------
// Record fields

int32_t TSFFile::RecNo() const { return FlagNewFormat ? fBlockSFNew.No : fBlockSF.No; }
char TSFFile::RecLoc() const { return FlagNewFormat ? fBlockSFNew.Loc : fBlockSF.Loc; }
const CodeType& TSFFile::RecKo() const { return FlagNewFormat ? fBlockSFNew.Ko : fBlockSF.Ko; }

bool TSFFile::IsMultiLoc() const {
  char l = RecLoc();
  return l == '7' || l == '8' || l == '9';
}

void TSFFile::RecordPoint(double& X, double& Y) const {
  if (FlagNewFormat) {
    X = fBlockSFNew.Xmin;
    Y = fBlockSFNew.Ymin;
  } else {
    X = fBlockSF.Xmin;
    Y = fBlockSF.Ymin;
  }
}

int32_t TSFFile::GetNumbObj() { return HaveMap() ? RecNo() : 0; }

int32_t TSFFile::GetCode() { return HaveMap() ? CodeToNumber(RecKo()) : -1; }

const char* TSFFile::GetCharCode() {
  CharCode = HaveMap() ? CodeToText(RecKo()) : std::string();
  return CharCode.c_str();
}

int32_t TSFFile::GetLoc() {
  if (!HaveMap()) return -1;
  char l = RecLoc();
  // A damaged record gives no localisation rather than an error.
  return IsDigitChar(l) ? l - '0' : -1;
}

void TSFFile::GetGabarit(TRectDouble& Gabarit) {
  if (!HaveMap()) {
    Gabarit = TRectDouble{0, 0, 0, 0};
  } else if (FlagNewFormat) {
    Gabarit = TRectDouble{fBlockSFNew.Xmin, fBlockSFNew.Ymin, fBlockSFNew.Xmax, fBlockSFNew.Ymax};
  } else {
    Gabarit = TRectDouble{double(fBlockSF.Xmin), double(fBlockSF.Ymin), double(fBlockSF.Xmax),
                          double(fBlockSF.Ymax)};
  }
}

int32_t TSFFile::GetMetricDimension() {
  if (!HaveMap() || !FlagNewFormat) return 0;
  return fBlockSFNew.Dimension;
}

// ---------------------------------------------------------------------------
// Header

bool TSFFile::GetSFHdr(BaseSFType& BaseSFUser) {
  if (!FlagLoadFromFile) return false;
  BaseSFUser = fBaseSF;
  return true;
}

static std::string FixedText(const char* p, size_t n) {
  std::string s(p, n);
  for (char& c : s)
    if (c == '\0') c = ' ';
  return s;
}

std::string TSFFile::GetNameMap() { return FixedText(fBaseSF.Name, sizeof(fBaseSF.Name)); }
std::string TSFFile::GetNameSity() { return FixedText(fBaseSF.NameSity, sizeof(fBaseSF.NameSity)); }

bool TSFFile::GetNewFormat() { return FlagNewFormat; }
bool TSFFile::GetChanged() { return FlagChanged; }
bool TSFFile::GetChangedGab() { return FlagGabChanged; }
void TSFFile::ResetChangedGab() { FlagGabChanged = false; }

// ---------------------------------------------------------------------------
// Metric

TMappedStream64& TSFFile::Stream(int File) {
  return File == kSF ? *MSStrSF : File == kMF ? *MSStrMF : *MSStrHF;
}

// Reads Count bytes at Pos, all of them or nothing; the stream then stands
// after them. Requests are served from a read-ahead block read from the file
// past the stream: mapping views of a map and unmapping them again costs far
// more than copying the bytes once. Sequential reading (each request at or
// shortly after the end of the previous one) takes blocks that grow with the
// pass, so that a long pass reads few times; any other request takes one
// small block around it, so that a look at a few objects of a large map reads
// little. A small file is read whole at its first request. Writes keep the
// blocks up to date (PatchReadAhead).
bool TSFFile::ReadAt(int File, int64_t Pos, void* Buf, int32_t Count) {
  TMappedStream64& S = Stream(File);
  TReadAhead& R = fReadAhead[File];
  // Kept metric records are written before any of them is read.
  // Bytes that could not be written cannot be read either.
  if (File == kMF && fMfTail.Count > 0 && Pos + Count > S.Size() && !FlushDeferred()) return false;
  if (Pos < 0 || Count < 0 || Pos + Count > S.Size()) return false;
  if (Count == 0) {
    S.SetPosition(Pos);
    return true;
  }
  const bool sequential = R.LastEnd >= 0 && Pos >= R.LastEnd && Pos - R.LastEnd <= kReadAheadGap;
  const int64_t lastStart = R.LastStart;
  R.LastStart = Pos;
  R.LastEnd = Pos + Count;
  if (Pos >= R.Start && Pos + Count <= R.Start + R.Len) {
    std::memcpy(Buf, R.Buf.Data.get() + (Pos - R.Start), size_t(Count));
    S.SetPosition(Pos + Count);
    return true;
  }
  if (Count > kReadAheadSize / 4) {
    // Large enough to be read straight where it goes.
    if (PlainRead(File, Pos, Buf, Count) == Count) {
      OverlayDeferred(File, Pos, Buf, Count);
      S.SetPosition(Pos + Count);
      return true;
    }
  } else {
    int64_t start = Pos, want = std::max<int64_t>(R.Next, Count);
    if (S.Size() <= kReadAheadSize) {
      // A small file is read whole: every further request is served.
      start = 0;
      want = S.Size();
    } else if (sequential) {
      // The block takes the previous request too: a record's head is read
      // before its end, and the middle after both.
      if (lastStart >= 0 && lastStart <= Pos && Pos - lastStart <= kReadAheadSize / 4) start = lastStart;
      want = std::max<int64_t>(R.Next, Pos - start + Count);
      R.Next = std::min(R.Next * 2, kReadAheadSize);
    } else {
      start = Pos / kReadAheadAlign * kReadAheadAlign;
      want = std::max<int64_t>(kReadAheadOut, Pos - start + Count);
    }
    const int64_t block = std::min(want, S.Size() - start);
    TakeBlock(R.Buf, block);
    R.Start = start;
    R.Len = PlainRead(File, start, R.Buf.Data.get(), block);
    if (R.Len > 0) OverlayDeferred(File, start, R.Buf.Data.get(), R.Len);
    if (R.Len >= Pos - start + Count) {
      std::memcpy(Buf, R.Buf.Data.get() + (Pos - start), size_t(Count));
      S.SetPosition(Pos + Count);
      return true;
    }
    R.Len = 0;
  }
  S.SetPosition(Pos);
  if (S.Read(Buf, Count) != Count) return false;
  OverlayDeferred(File, Pos, Buf, Count);
  return true;
}

void TSFFile::OverlayDeferred(int File, int64_t Pos, void* Buf, int64_t Count) const {
  const std::unordered_map<int64_t, TDeferPage>& pages = fDeferred[File];
  if (pages.empty() || Count <= 0) return;
  uint8_t* to = static_cast<uint8_t*>(Buf);
  for (int64_t page = Pos / kDeferPage; page * kDeferPage < Pos + Count; ++page) {
    const auto it = pages.find(page);
    if (it == pages.end()) continue;
    const int64_t start = page * kDeferPage;
    const int64_t from = std::max(Pos, start), end = std::min(Pos + Count, start + it->second.Valid);
    if (from < end) std::memcpy(to + (from - Pos), it->second.Data + (from - start), size_t(end - from));
  }
}

sys::File* TSFFile::PlainFile(int File) {
  // The stream's own handle: a second one would cost every open of a map
  // another open of each file.
  const std::unique_ptr<TMappedStream64>& s = File == kSF ? MSStrSF : File == kMF ? MSStrMF : MSStrHF;
  if (!s || !s->PlainFile().IsOpen()) return nullptr;
  return &s->PlainFile();
}

int64_t TSFFile::PlainRead(int File, int64_t Pos, void* Buf, int64_t Count) {
  sys::File* f = PlainFile(File);
  return f ? f->ReadAt(Pos, Buf, size_t(Count)) : -1;
}

bool TSFFile::ReadNow(int File, int64_t Pos, uint8_t* To, int64_t Count) {
  const TReadAhead& R = fReadAhead[File];
  const int64_t end = Pos + Count;
  const int64_t from = std::clamp(R.Start, Pos, end), till = std::clamp(R.Start + R.Len, from, end);
  if (till > from) std::memcpy(To + (from - Pos), R.Buf.Data.get() + (from - R.Start), size_t(till - from));
  return (from == Pos || PlainRead(File, Pos, To, from - Pos) == from - Pos) &&
         (till == end || PlainRead(File, till, To + (till - Pos), end - till) == end - till);
}

void TSFFile::ReleaseReadAhead() {
  DropReadAhead();
  for (TReadAhead& R : fReadAhead) GiveBlock(R.Buf);
}

void TSFFile::PatchReadAhead(int File, int64_t Pos, const void* Buf, int64_t Count) {
  TReadAhead& R = fReadAhead[File];
  const int64_t from = std::max(Pos, R.Start), to = std::min(Pos + Count, R.Start + R.Len);
  if (from >= to) return;
  std::memcpy(R.Buf.Data.get() + (from - R.Start), static_cast<const uint8_t*>(Buf) + (from - Pos), size_t(to - from));
}

void TSFFile::DropReadAhead() {
  for (TReadAhead& R : fReadAhead) {
    R.Start = 0;
    R.Len = 0;
    R.LastStart = -1;
    R.LastEnd = -1;
    R.Next = kReadAheadFirst;
  }
}

const TSFFile::TMetricLayout& TSFFile::Layout() {
  if (!fLayoutKnown) {
    fLayout = TMetricLayout();
    ComputeLayout(fLayout);
    fLayoutKnown = true;
  }
  return fLayout;
}

// Reads and checks the head at L.Pos; on success L.CB and L.Count are set.
// The record must lie inside ".mf" and hold at least one point: a position
// past the end, a wrong mark, a wrong object number or an empty record mean
// no usable metric. The number is compared in the old generation and where
// NeedNo asks for it; new-generation heads keep the number the object had
// when its metric was written.
bool TSFFile::CheckHead(TMetricLayout& L, bool NeedNo) {
  int64_t cb = 0;
  if (FlagNewFormat) {
    RecHeadNew h;
    if (!ReadAt(kMF, L.Pos, &h, sizeof(h)) || h.DVD != kDVDConst) return false;
    if (NeedNo && h.No != fBlockSFNew.No) return false;
    cb = h.CB;
  } else {
    RecHead h;
    if (!ReadAt(kMF, L.Pos, &h, sizeof(h)) || h.DVD != kDVDConst || h.No != fBlockSF.No) return false;
    cb = h.CB;
  }
  if (cb < L.HeadSize + L.PointSize || L.Pos + cb > MfSize()) return false;
  L.CB = int32_t(cb);
  L.Count = int32_t((cb - L.HeadSize) / L.PointSize);
  return true;
}

void TSFFile::ComputeLayout(TMetricLayout& L) {
  L.Kind = TMetricKind::Bad;
  if (!HaveMap() || !fHaveRecord) return;
  if (FlagNewFormat) {
    const BlockSFNewType& r = fBlockSFNew;
    if (r.Dimension > 3) return;
    L.HeadSize = sizeof(RecHeadNew);
    L.PointSize = r.Dimension == 3 ? 24 : 16;
    if (r.BigFileM == kFlBigFile) {
      L.Pos = r.OffsetM;
      if (r.Loc == '1' && r.OffsetM == 0) {
        // A point kept in its record and an object whose metric record is
        // the first of ".mf" both have offset 0. Writers keep only one plane
        // point in a record, with its extent collapsed onto it; so a record
        // with heights or with a real extent reads from ".mf" when the
        // record there is this object's (its mark and number match).
        bool onePoint = r.Xmin == r.Xmax && r.Ymin == r.Ymax;
        if (r.Dimension == 3 || !onePoint) {
          if (CheckHead(L, true)) {
            L.Kind = TMetricKind::InFile;
            ReadParts(L);
            return;
          }
        }
        L.Kind = TMetricKind::InRecord;
        L.Count = 1;
        return;
      }
    } else {
      if (r.SegM == 0) {
        L.Kind = TMetricKind::None;
        return;
      }
      L.Pos = int64_t(r.SegM - 1) * kSizeBlockMetr + r.OfsM;
    }
  } else {
    const BlockSFType& r = fBlockSF;
    L.HeadSize = sizeof(RecHead);
    L.PointSize = 4;
    if (r.SegM == 0) {
      L.Kind = TMetricKind::None;
      return;
    }
    L.Pos = int64_t(r.SegM - 1) * kSizeBlockMetr + r.OfsM;
  }
  if (!CheckHead(L, false)) return;
  L.Kind = TMetricKind::InFile;
  ReadParts(L);
}

// The part list of a multi-part localisation: its count right after the
// points (at the metric position + CB), then the sizes. A count that is not
// positive or exceeds the points, or sizes that are negative or do not add up
// to the points, read as one part holding all points.
void TSFFile::ReadParts(TMetricLayout& L) {
  L.Parts = 1;
  L.PartsOk = true;
  L.PartsRead = true;
  if (!IsMultiLoc()) return;
  int32_t k = 0;
  int64_t at = L.Pos + L.CB;
  if (!ReadAt(kMF, at, &k, 4)) {
    L.PartsRead = L.PartsOk = false;
    return;
  }
  if (k <= 0 || k > L.Count) {
    L.PartsOk = false;
    return;
  }
  fParts.resize(size_t(k));
  if (!ReadAt(kMF, at + 4, fParts.data(), int32_t(4 * int64_t(k)))) {
    L.PartsRead = L.PartsOk = false;
    return;
  }
  int64_t sum = 0;
  for (int32_t v : fParts) {
    if (v < 0) {
      L.PartsOk = false;
      return;
    }
    sum += v;
  }
  if (sum != L.Count) {
    L.PartsOk = false;
    return;
  }
  L.Parts = k;
}

void TSFFile::GetSizeMetric(int32_t& SizeInByte, int32_t& CountPoints) {
  SizeInByte = 0;
  CountPoints = 0;
  const TMetricLayout& L = Layout();
  if (L.Kind == TMetricKind::InRecord) {
    SizeInByte = 16;
    CountPoints = 1;
  } else if (L.Kind == TMetricKind::InFile) {
    SizeInByte = L.CB - L.HeadSize;
    CountPoints = L.Count;
  }
}

bool TSFFile::GetSizePoly(int32_t& SizeInByte, int32_t& CountPoly) {
  SizeInByte = 4;
  CountPoly = 1;
  if (!HaveMap()) return false;
  const TMetricLayout& L = Layout();
  if (!IsMultiLoc() || L.Kind == TMetricKind::None || L.Kind == TMetricKind::InRecord) return true;
  if (L.Kind != TMetricKind::InFile || !L.PartsOk) return false;
  CountPoly = L.Parts;
  SizeInByte = 4 * L.Parts;
  return true;
}

// Hands out the part sizes of the current record, whose n points were
// read: a record without its own metric is one part of one point.
bool TSFFile::TakeParts(const TMetricLayout& L, int32_t n, pArrCount ArrCount, int32_t& CountPoly) {
  const bool inFile = L.Kind != TMetricKind::None && L.Kind != TMetricKind::InRecord;
  if (inFile && !L.PartsRead) return false;
  if (inFile && L.Parts > 1) {
    std::memcpy(ArrCount, fParts.data(), size_t(L.Parts) * 4);
  } else {
    ArrCount[0] = n;
  }
  CountPoly = L.Parts;
  NumbPointsMetric = n;
  return true;
}

bool TSFFile::GetMetric(pPointsDouble Metric, pArrCount ArrCount, int32_t& CountPoly) {
  CountPoly = 0;
  if (!HaveMap() || !fHaveRecord || Metric == nullptr || ArrCount == nullptr) return false;
  const TMetricLayout& L = Layout();
  if (L.Kind == TMetricKind::Bad) return false;
  int32_t n = 1;
  if (L.Kind == TMetricKind::None || L.Kind == TMetricKind::InRecord) {
    RecordPoint(Metric[0].X, Metric[0].Y);
  } else {
    n = L.Count;
    const int64_t first = L.Pos + L.HeadSize;
    if (!FlagNewFormat) {
      // Word pairs, widened in place from the end so no work buffer is needed.
      unsigned char* raw = reinterpret_cast<unsigned char*>(Metric);
      if (!ReadAt(kMF, first, raw, 4 * n)) return false;
      for (int32_t i = n - 1; i >= 0; --i) {
        uint16_t xy[2];
        std::memcpy(xy, raw + 4 * size_t(i), 4);
        TPointDouble q{double(xy[0]), double(xy[1])};
        std::memcpy(raw + 16 * size_t(i), &q, 16);
      }
    } else if (L.PointSize == 16) {
      if (!ReadAt(kMF, first, Metric, 16 * n)) return false;
    } else {
      if (!fPolyMetric3DBuf.PrepareToDirectMove(n, 0)) return false;
      TXYZ* p = fPolyMetric3DBuf.GetPointerToPoints();
      if (!ReadAt(kMF, first, p, 24 * n)) return false;
      for (int32_t i = 0; i < n; ++i) Metric[i] = TPointDouble{p[i].X, p[i].Y};
    }
  }
  return TakeParts(L, n, ArrCount, CountPoly);
}

bool TSFFile::GetMetric3D(pXYZPoints Metric, pArrCount ArrCount, int32_t& CountPoly) {
  CountPoly = 0;
  if (!HaveMap() || !FlagNewFormat || !fHaveRecord || Metric == nullptr || ArrCount == nullptr) return false;
  const TMetricLayout& L = Layout();
  if (L.Kind == TMetricKind::Bad) return false;
  int32_t n = 1;
  if (L.Kind == TMetricKind::None || L.Kind == TMetricKind::InRecord) {
    Metric[0] = TXYZ{fBlockSFNew.Xmin, fBlockSFNew.Ymin, 0};
  } else {
    n = L.Count;
    const int64_t first = L.Pos + L.HeadSize;
    if (L.PointSize == 24) {
      if (!ReadAt(kMF, first, Metric, 24 * n)) return false;
    } else {
      // Pairs read into the front of the caller's room, spread out from the
      // end with Z = 0.
      unsigned char* raw = reinterpret_cast<unsigned char*>(Metric);
      if (!ReadAt(kMF, first, raw, 16 * n)) return false;
      for (int32_t i = n - 1; i >= 0; --i) {
        TPointDouble q;
        std::memcpy(&q, raw + 16 * size_t(i), 16);
        TXYZ t{q.X, q.Y, 0};
        std::memcpy(raw + 24 * size_t(i), &t, 24);
      }
    }
  }
  return TakeParts(L, n, ArrCount, CountPoly);
}

bool TSFFile::GetMetricCenter(double& Xcent, double& Ycent) {
  if (!HaveMap()) return false;
  const TMetricLayout& L = Layout();
  if (L.Kind == TMetricKind::Bad) return false;
  if (L.Kind != TMetricKind::InFile) {
    RecordPoint(Xcent, Ycent);
    return true;
  }
  int32_t idx = L.Count >= 2 ? L.Count / 2 : 1;
  int64_t at = L.Pos + L.HeadSize + int64_t(idx - 1) * L.PointSize;
  if (FlagNewFormat) {
    double xy[2];
    if (!ReadAt(kMF, at, xy, 16)) return false;
    Xcent = xy[0];
    Ycent = xy[1];
  } else {
    uint16_t xy[2];
    if (!ReadAt(kMF, at, xy, 4)) return false;
    Xcent = xy[0];
    Ycent = xy[1];
  }
  return true;
}

// ---------------------------------------------------------------------------
// Attributes

bool TSFFile::LoadAttribLine() {
  if (FlagReadHaracter) return fLineLoaded;
  FlagReadHaracter = true;
  fLineLoaded = false;
  StrHaracter.clear();
  if (!HaveMap() || !fHaveRecord) return false;
  uint16_t seg = FlagNewFormat ? fBlockSFNew.SegH : fBlockSF.SegH;
  uint16_t ofs = FlagNewFormat ? fBlockSFNew.OfsH : fBlockSF.OfsH;
  if (seg == 0) return false;
  int64_t b = (FlagNewFormat && fBlockSFNew.BigFileH == kFlBigFile) ? kSizeBlockAttrBig : kSizeBlockAttrOld;
  int64_t pos = int64_t(seg - 1) * b + ofs;
  RecHead h;
  if (!ReadAt(kHF, pos, &h, sizeof(h)) || h.DVD != kDVDConst || h.No != RecNo() || h.CB < sizeof(h))
    return false;
  int32_t len = h.CB - int32_t(sizeof(h));
  StrHaracter.resize(size_t(len));
  if (!ReadAt(kHF, pos + sizeof(h), StrHaracter.data(), len)) {
    StrHaracter.clear();
    return false;
  }
  fLineLoaded = true;
  return true;
}

int32_t TSFFile::GetSizeAttribLine() { return LoadAttribLine() ? int32_t(StrHaracter.size()) : 0; }

bool TSFFile::GetAttribLine(char* AttribLine) {
  if (!LoadAttribLine() || StrHaracter.empty() || AttribLine == nullptr) return false;
  std::memcpy(AttribLine, StrHaracter.data(), StrHaracter.size());
  return true;
}

bool TSFFile::GetCountListHar(int32_t& Count) {
  Count = 0;
  if (!LoadAttribLine()) return false;
  Count = CountAttribs(StrHaracter);
  NumbHaracter = Count;
  return true;
}

bool TSFFile::GetListHar(TListHar& ListHar, int32_t& Count) {
  Count = 0;
  if (!LoadAttribLine()) return false;
  bool ok = WalkNames(StrHaracter, [&](std::string_view name) {
    int32_t v;
    if (!WholeNumber(name, v)) return true;
    // The caller's list has a fixed room; a longer line is listed up to it.
    if (Count >= kMaxListHar) return false;
    ListHar[Count++] = v;
    return true;
  });
  if (ok) NumbHaracter = Count;
  return ok;
}

bool TSFFile::GetListCharHar(TListCharHar& ListHar, int32_t& Count) {
  Count = 0;
  fHars.Clear();
  if (!LoadAttribLine()) return false;
  bool ok = WalkNames(StrHaracter, [&](std::string_view name) {
    if (fHars.Count() >= kMaxListHar) return false;
    fHars.AddVal(std::string(name));
    return true;
  });
  // The pointers are taken once the list stops growing.
  Count = fHars.Count();
  for (int32_t i = 0; i < Count; ++i) ListHar[i] = fHars.GetPointerToString(i + 1);
  if (ok) NumbHaracter = Count;
  return ok;
}

bool TSFFile::GetHaracter(char* StrOut, int32_t NumbHar, int32_t& Count) {
  std::string name = std::to_string(NumbHar);
  return GetHaracterByName(StrOut, name.c_str(), Count);
}

bool TSFFile::GetHaracterByName(char* StrOut, const char* NameHar, int32_t& Count) {
  Count = 0;
  if (!LoadAttribLine() || StrHaracter.empty()) return false;
  std::string_view value;
  if (!FindAttrValue(StrHaracter, NameHar ? NameHar : "", value)) return false;
  if (!value.empty() && StrOut != nullptr) std::memcpy(StrOut, value.data(), value.size());
  Count = int32_t(value.size());
  return true;
}

// ---------------------------------------------------------------------------
// Unit-level routines

void CreateSFFile(ISFFile*& SF) { SF = new TSFFile(); }

void FreeSFFile(ISFFile*& SF) {
  if (SF == nullptr) return;
  SF->Close();
  delete SF;
  SF = nullptr;
}

[[nodiscard]] bool IsMapEmpty(ISFFile* SF) {
  // Without a loaded map there is nothing to read: empty, as for no map at all.
  if (SF == nullptr || !SF->Reset()) return true;
  return !SF->GetNextObject();
}

[[nodiscard]] bool GetObjMetric(ISFFile* SF, TPolyMetric& Metric) {
  if (SF == nullptr) return false;
  int32_t size = 0, points = 0, parts = 0;
  SF->GetSizeMetric(size, points);
  if (points == 0) points = 1;
  // A part list that cannot describe the points is refused with one part in
  // parts: the metric then reads as one part of all points.
  (void)!SF->GetSizePoly(size, parts);
  if (!Metric.PrepareToDirectMove(points, parts)) return false;
  int32_t got = 0;
  if (!SF->GetMetric(Metric.GetPointerToPoints(), Metric.GetPointerToArrCount(), got) || got != parts) {
    Metric.Clear();
    return false;
  }
  return true;
}

[[nodiscard]] bool GetObjMetric2D3D(ISFFile* SF, TPolyMetric& Metric, TPolyMetric3D& Metric3D) {
  if (SF == nullptr) return false;
  int32_t dim = SF->GetMetricDimension();
  if (dim < 3) return GetObjMetric(SF, Metric);
  if (dim != 3) return false;
  int32_t size = 0, points = 0, parts = 0;
  SF->GetSizeMetric(size, points);
  if (points == 0) points = 1;
  // A part list that cannot describe the points is refused with one part in
  // parts: the metric then reads as one part of all points.
  (void)!SF->GetSizePoly(size, parts);
  if (!Metric3D.PrepareToDirectMove(points, parts)) return false;
  int32_t got = 0;
  if (!SF->GetMetric3D(Metric3D.GetPointerToPoints(), Metric3D.GetPointerToArrCount(), got) || got != parts) {
    Metric3D.Clear();
    Metric.Clear();
    return false;
  }
  return Metric.CopyFrom3D(Metric3D);
}

[[nodiscard]] bool GetAttrValueByName(ISFFile* SF, const char* Name, std::string& Value) {
  Value.clear();
  if (SF == nullptr) return false;
  Value.resize(size_t(SF->GetSizeAttribLine()));
  int32_t cnt = 0;
  if (!SF->GetHaracterByName(Value.data(), Name, cnt)) {
    Value.clear();
    return false;
  }
  Value.resize(size_t(cnt));
  return true;
}

[[nodiscard]] bool GetAttribLineStr(ISFFile* SF, std::string& Line) {
  Line.clear();
  if (SF == nullptr) return false;
  int32_t n = SF->GetSizeAttribLine();
  if (n <= 0) return false;
  Line.resize(size_t(n));
  if (!SF->GetAttribLine(Line.data())) {
    Line.clear();
    return false;
  }
  return true;
}

[[nodiscard]] bool GetAttribLists(ISFFile* SF, TStringCont& Names, TStringCont& Values) {
  std::string line;
  if (!GetAttribLineStr(SF, line)) {
    Names.Clear();
    Values.Clear();
    return false;
  }
  return ParseAttribLine(line, Names, Values);
}
