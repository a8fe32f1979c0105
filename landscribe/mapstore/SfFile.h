// TSFFile: the map object over the three files of a map (or over their
// "$$$" work copies), and the unit-level routines every subsystem uses to
// read geometries and attributes through it.
#pragma once
#include <cfloat>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/MappedStream64.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/PolyMetricVariants.h"
#include "landscribe/mapstore/ExtentScan.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "platform/sys/file.h"
#include "platform/sys/filesteps.h"
#include "platform/sys/filelock.h"

// Open's CodeErr when a file of the set (or of its work copies) cannot be
// opened for reading and writing; 2, 3, 4: the work copy of ".sf", ".mf",
// ".hf" could not be made; 5: the header could not be read whole.
constexpr int32_t kOpenErrFiles = 1;
// Open's CodeErr when another running program has the map (MapLock.h).
constexpr int32_t kOpenErrInUse = 6;
// Open's CodeErr when the journal of a killed command beside the files
// could not be settled (KeepJournal.h: not put back, or refused and not
// set aside); the person has been told why, once.
constexpr int32_t kOpenErrJournal = 7;
// Open's CodeErr when the map's lock has been told of already: the person,
// asked about a lock file of a program that cannot be judged, said "Нет",
// or was told why the lock file could not be made (MapLock.h).
constexpr int32_t kOpenErrTold = 8;
// Open's CodeErr when a replacement of the map's files that a killed process
// left could not be settled (FinishMapReplace): the map is not opened, so
// that the next open tries again; OpenFailure names the file that refused
// and why.
constexpr int32_t kOpenErrReplace = 9;
// Work copies that closing could not delete: followed by the map's name, a
// colon and the copies, one a line.
inline constexpr const char* kWorkCopiesLeftText = "Не удалось удалить рабочие копии карты ";

struct TJournalRecord;  // KeepJournal.h

class TSFFile : public ISFFile {
 public:
  TSFFile();
  ~TSFFile() override;
  TSFFile(const TSFFile&) = delete;
  TSFFile& operator=(const TSFFile&) = delete;

  [[nodiscard, gnu::warn_unused_result]] bool Open(const char* FileName, bool FileBuf, int32_t& CodeErr) override;
  [[nodiscard, gnu::warn_unused_result]] bool Reset() override;
  [[nodiscard, gnu::warn_unused_result]] bool GetNextObject() override;
  [[nodiscard, gnu::warn_unused_result]] bool GetNumbObject(int32_t NumbZap) override;
  int32_t GetSizeAttribLine() override;
  [[nodiscard, gnu::warn_unused_result]] bool GetAttribLine(char* AttribLine) override;
  [[nodiscard, gnu::warn_unused_result]] bool GetCountListHar(int32_t& Count) override;
  [[nodiscard, gnu::warn_unused_result]] bool GetListHar(TListHar& ListHar, int32_t& Count) override;
  [[nodiscard, gnu::warn_unused_result]] bool GetListCharHar(TListCharHar& ListHar, int32_t& Count) override;
  [[nodiscard, gnu::warn_unused_result]] bool GetHaracter(char* StrOut, int32_t NumbHar, int32_t& Count) override;
  [[nodiscard, gnu::warn_unused_result]] bool GetHaracterByName(char* StrOut, const char* NameHar, int32_t& Count) override;
  void GetSizeMetric(int32_t& SizeInByte, int32_t& CountPoints) override;
  [[nodiscard, gnu::warn_unused_result]] bool GetSizePoly(int32_t& SizeInByte, int32_t& CountPoly) override;
  int32_t GetMetricDimension() override;
  [[nodiscard, gnu::warn_unused_result]] bool GetMetric(pPointsDouble Metric, pArrCount ArrCount, int32_t& CountPoly) override;
  [[nodiscard, gnu::warn_unused_result]] bool GetMetric3D(pXYZPoints Metric, pArrCount ArrCount, int32_t& CountPoly) override;
  [[nodiscard, gnu::warn_unused_result]] bool GetMetricCenter(double& Xcent, double& Ycent) override;
  [[nodiscard, gnu::warn_unused_result]] bool GetSFHdr(BaseSFType& BaseSFUser) override;
  int32_t GetNumbObj() override;
  int32_t GetCode() override;
  const char* GetCharCode() override;
  int32_t GetLoc() override;
  void GetGabarit(TRectDouble& Gabarit) override;
  void Close() override;
  [[nodiscard, gnu::warn_unused_result]] bool DelNumbObject(int32_t NumbZap) override;
  [[nodiscard, gnu::warn_unused_result]] bool DelCurrObject() override;
  [[nodiscard, gnu::warn_unused_result]] bool SaveToFile(const char* FileName) override;
  [[nodiscard, gnu::warn_unused_result]] bool SetMetric(const TPointDouble* NewMetric, const int32_t* ArrCount, int32_t CountPoly) override;
  [[nodiscard, gnu::warn_unused_result]] bool SetMetric3D(const TXYZ* NewMetric, const int32_t* ArrCount, int32_t CountPoly) override;
  [[nodiscard, gnu::warn_unused_result]] bool DelAllHaracter() override;
  [[nodiscard, gnu::warn_unused_result]] bool DelHaracter(int32_t NumbHar) override;
  [[nodiscard, gnu::warn_unused_result]] bool DelAttrByName(const char* AttrName) override;
  [[nodiscard, gnu::warn_unused_result]] bool SetHaracter(const char* StrHar, int32_t NumbHar) override;
  [[nodiscard, gnu::warn_unused_result]] bool SetHaracterByName(const char* StrHar, const char* NameHar) override;
  [[nodiscard, gnu::warn_unused_result]] bool SetAttribLine(const char* AttribLine) override;
  std::string GetNameMap() override;
  std::string GetNameSity() override;
  [[nodiscard, gnu::warn_unused_result]] bool SetSFHdr(const BaseSFType& BaseSFUser) override;
  [[nodiscard, gnu::warn_unused_result]] bool SetNumbObj(int32_t Numb) override;
  [[nodiscard, gnu::warn_unused_result]] bool SetCode(int32_t Code) override;
  [[nodiscard, gnu::warn_unused_result]] bool SetCharCode(const char* CharCode) override;
  [[nodiscard, gnu::warn_unused_result]] bool SetLoc(int32_t Loc) override;
  [[nodiscard, gnu::warn_unused_result]] bool AddNewObject(int32_t Numb) override;
  [[nodiscard, gnu::warn_unused_result]] bool NewMap(const char* FileName) override;
  // NewMap under a work name of the program's own making (NewMapTempName),
  // which it never spells otherwise: its leftovers are deleted as spelled,
  // with no look for other spellings of it. NameLock: the lock of the name
  // the work map is built for, which the build holds (the work map's lock
  // is that one's, held once more).
  [[nodiscard]] bool NewWorkMap(const char* FileName, const sys::FileLock* NameLock = nullptr);
  [[nodiscard, gnu::warn_unused_result]] bool GetChanged() override;
  [[nodiscard, gnu::warn_unused_result]] bool GetChangedGab() override;
  void ResetChangedGab() override;
  [[nodiscard, gnu::warn_unused_result]] bool ResetEndObject() override;
  int32_t GetNumbZap() override;
  [[nodiscard, gnu::warn_unused_result]] bool GetNewFormat() override;
  [[nodiscard, gnu::warn_unused_result]] bool RestoreNumbObject(int32_t NumbZap) override;
  [[nodiscard, gnu::warn_unused_result]] bool AddNewHeightPointObjects(const char* CharCode, T3DoubleCont* XYZCont) override;
  [[nodiscard]] bool AddObjToMem(const char* CharCode, int32_t Loc, TStringCont* AttrName, TStringCont* AttrVal,
                   TPolyMetric* Metric, TPolyMetric3D* Metric3D) override;
  [[nodiscard, gnu::warn_unused_result]] bool FinishWriteFromMemToFile() override;
  // A line object of N >= 2 points (one part) with one attribute, kept in
  // the bulk buffers as AddObjToMem keeps its objects (FinishWriteFromMemToFile
  // writes them), its bytes in all three files exactly those of
  // AddNewObject(0), SetCharCode(Code), SetLoc(Loc), SetMetric(P, {N}, 1)
  // and SetHaracterByName(Value, Name) made one after another, and the
  // header and the map's extent as they leave them. Taken: true. Not taken
  // (false, nothing changed): a map of the old generation or not loaded,
  // fewer than two points, no number left, or a metric or attribute file
  // that would outgrow its positions; write such an object with those calls,
  // after FinishWriteFromMemToFile, and they tell what fails as they do.
  [[nodiscard]] bool AddLineToMem(const char* Code, int32_t Loc, const TPointDouble* P, int32_t N, const char* Value,
                                  const char* Name);

  // The name the map was opened or created with; empty when none is open.
  std::string OpenFileName() const { return FlagCreateStream ? FileNameIsx : std::string(); }
  // The open map works on "$$$" work copies: its writes reach its own files
  // only when it is saved.
  [[nodiscard]] bool OnWorkCopies() const { return FlagCreateStream && FlagFileBuf; }
  // Forgets the objects that wait in the bulk buffers, unwritten: for a
  // new map that is thrown away, so that closing it writes nothing more.
  void DropUnwritten() {
    ReleaseMem();
    fHoldHeader = fHeaderHeld = false;
  }
  // The ".sf" the open map reads and writes: its work copy, or its own file;
  // empty when none is open.
  std::string WorkingFileName() const;
  // Whether WorkingFileName is not empty, without making it (a command's
  // guard asks at every command).
  [[nodiscard]] bool HaveWorkingFile() const;

  // Open on a copy of a set that is not the map's own files, or on work
  // copies that are already there: the map FileName (its name for saving
  // and for Open's settling of an interrupted replacement) is read and
  // written in the set of Work (a ".sf" name), made first as a copy of the
  // set of From; with From empty the set of Work is taken as it is and the
  // map counts as changed (it differs from the map's own files). Close
  // deletes the set of Work, as it deletes work copies. CodeErr as Open.
  [[nodiscard]] bool OpenOnCopy(const char* FileName, const std::string& From, const std::string& Work,
                                int32_t& CodeErr);
  // Open on the map's own files to be read only, where nothing can be
  // written beside them (a folder the person may only read) or in them:
  // every write is refused, and a command's guard refuses every command of
  // it (ReadOnlyWhy). Why: why it cannot be changed ("<folder or file> —
  // <reason>"). CodeErr as Open.
  [[nodiscard]] bool OpenToRead(const char* FileName, const std::string& Why, int32_t& CodeErr);
  // Whether the map is open to be read only, and why (empty otherwise).
  [[nodiscard]] bool ReadOnly() const { return fReadOnly; }
  const std::string& ReadOnlyWhy() const { return fReadOnlyWhy; }
  // Whether the map's lock is still this program's: false once another
  // program took it over (MapLock.h); its commands are refused then.
  [[nodiscard]] bool LockKept() const { return fLock.Kept(); }
  // Where the lock is no longer this program's: the line naming the map
  // and the taker (MapInUseText); empty while it is.
  std::string LockTakenText();
  // A dead holder's lock file the open left standing, unremovable (a
  // system path); empty when none.
  std::string LockFileLeft() const { return fLock.LeftStanding(); }
  // Writes kept back by BeginDeferredWrites go to the files now (deferring
  // goes on); false when some could not be written.
  [[nodiscard]] bool FlushPendingWrites() { return FlushDeferred(); }
  // The edits keep the header's count, largest number and extent in memory
  // (the save writes them); this writes the bytes of the header that differ
  // from what the working ".sf" holds: false when that write fails. A
  // command's guard writes them before the command ends, so that its work
  // copies, and so the copies a killed program leaves, hold the header its
  // edits made. Maps of the old generation keep their headers as they are.
  [[nodiscard]] bool WriteChangedHeader();

  // A command that changes the open map in place and may fail half way keeps
  // it first. From BeginKeep on, the bytes of the map's files that a write
  // replaces or a cut removes are kept before they go, each byte once, in the
  // rollback journal KeepFileName beside the files (KeepJournal.h), so that
  // a process killed in the middle of the command leaves the files what
  // they need to go back (RollBackJournal, at the next open); a write whose
  // bytes cannot be kept is refused, as a full disk refuses it;
  // RestoreKept puts the files, the header and the changed flags back as
  // they were at BeginKeep, whatever the command did in between; EndKeep
  // forgets them, the command's work staying. BeginKeep: false when no map
  // is open or the writes still pending could not be written first (nothing
  // is kept then). RestoreKept: false when nothing was kept or the bytes
  // could not all be put back. The kept bytes are on disk alone: memory
  // holds only which of them the command kept lately. A write whose bytes
  // cannot be kept (a journal write refused: a full disk, a failing stick)
  // is not made, nor is any write after it until the keep ends: the command
  // has failed (KeptWriteFailed, with the journal's file and the reason),
  // and what it wrote before goes back whole.
  // A put back that a write refuses half way (a failing device, a full
  // disk, a stick pulled) leaves the files part put back, and the journal
  // is then the one thing that can finish it: it stays as it stands, its
  // head guarding the command and its times stamped over the put back's
  // writes, so that the next open of the map puts the files back as after
  // a kill (RollBackJournal). Until the map is closed it takes no write
  // and no keep (BeginKeep refuses), and its close leaves the journal and
  // the files it guards, work copies included, to that open. PutBackFailure
  // says why ("<file> — <reason>"); empty while no put back has failed.
  // LooksFrom: the LookClock time from which looks at the files' sizes are
  // the command's own (the guard's start, just before its look); -1: from
  // BeginKeep on.
  [[nodiscard]] bool BeginKeep(int64_t LooksFrom = -1);
  [[nodiscard]] bool RestoreKept();
  void EndKeep();
  [[nodiscard]] bool Keeping() const { return fKeep.On; }
  const std::string& PutBackFailure() const { return fPutBackFailure; }
  // The memory the keep holds now for the runs of bytes it has kept, the
  // one part of it that a command's writes can grow: never more than
  // kHeldRuns runs a file, whatever the size of the map.
  [[nodiscard]] int64_t KeptRunsBytes() const;
  // The most runs of a file memory holds. Past them, the half farthest from
  // the run kept last are forgotten: their records stay in the journal as
  // they are, and a write that reaches their bytes again keeps them again,
  // as they are then (putting back goes from the last record to the first,
  // so that the earliest record of a byte stands). A pass in the file's
  // order never comes back to them.
  static constexpr size_t kHeldRuns = 512;
  // What the keeps of this map object have written to their journals, and
  // the bytes of the files their commands overwrote (each run as it was
  // kept), since the map was opened: for the benchmarks, which hold the one
  // to the other.
  struct TKeptCounts {
    int64_t Journal = 0;      // heads, records and old bytes
    int64_t Overwritten = 0;  // old bytes kept
  };
  [[nodiscard]] TKeptCounts KeptCounts() const { return fKeptCounts; }
  // Whether a write into the map's files has failed since BeginKeep (a full
  // disk, a refused write): a command that kept the map learns so of the
  // failures its own calls did not report.
  [[nodiscard]] bool KeptWriteFailed() const { return fKeep.On && fKeep.WriteFailed; }
  // What refused the first failed write since BeginKeep, and why, as the
  // file layer noted it ("<file> — <reason>", RefusalText); empty when the
  // write failed with no step of the file layer refused.
  std::string KeptWriteRefusal() const;
  // Why the last SaveToFile failed: the file that refused a step and the
  // reason, or a file of the map cut short by another program; empty when
  // it did not fail so (or did not fail).
  const std::string& SaveFailure() const { return fSaveFailure; }
  // Why the last Open failed with kOpenErrReplace: the file that refused a
  // step and the reason ("<file> — <reason>", RefusalText); with
  // kOpenErrInUse, the whole line naming the map and its holder
  // (MapInUseText); empty otherwise, or when no step of the file layer was
  // refused.
  const std::string& OpenFailure() const { return fOpenFailure; }
  // An opener that took the map's lock itself and was refused notes the
  // line here, for OpenFailure.
  void NoteOpenFailure(std::string Text) { fOpenFailure = std::move(Text); }
  // The journal's name (program text); empty when no map is open.
  std::string KeepFileName() const;

  // A file of the map that another program cuts short while the map is open
  // reads zeros past the cut through the views, and a write there would
  // leave a hole of zeros before it, both told as success. CutFile looks at
  // the sizes of the map's working files now (three system calls: a command
  // or a drawing pass asks once, never a read): the first one shorter than
  // the map reads it, or empty. From the moment one is found, every write
  // into the map is refused (as a full disk refuses it). Writes look at the
  // size of the file they go into themselves, by what they write, never by
  // the clock: the first write into each file after BeginKeep (a command's
  // start) looks, and so does the first after kCutLookBytes have gone into
  // the file since its last look. A command touching a few objects pays a
  // look per file it writes, a pass over a whole map one per few megabytes,
  // and a write that no look is due for costs a test of two numbers. A file
  // the command itself looked at less than kFreshLookMicros before its first
  // write into it (the guard's look at the command's start, as a rule) is
  // not looked at again then, where the write ends inside the file: a cut
  // that lands inside that moment leaves the file short, and the look at the
  // command's end (CutFileSinceWrites) finds it and puts the command back.
  // A write that reaches the file's end would give it its length back over
  // a hole of zeros, where no look at a size can see the cut: the first such
  // write of the command looks first. A write that starts at the file's end
  // while a command keeps the map looks at nothing: it goes by an append at
  // the file's real end (AppendsAtEnd), so that a cut or a growth by another
  // program since the last look leaves the file another length than the
  // map's, which nothing the command writes after it can undo
  // (fAppendedUnlooked) and the look at the command's end finds; where the
  // system refuses the append flag, the write looks first, as before.
  std::string CutFile();
  static constexpr int64_t kCutCheckMicros = 20000;
  static constexpr int64_t kFreshLookMicros = 1000;
  // The clock the looks are timed by: a monotonic counter of
  // sys::PerformanceFrequency ticks a second (sys::PerformanceCounter). A
  // seam: tests put in one that stands still, jumps or goes back. One that
  // stands still makes every look fresh (a cut is then found at the
  // command's end, or after kCutLookBytes written); one that goes back
  // makes none (each is looked at again).
  static int64_t (*LookClock)();
  // As much as a pass keeps back before it writes (kDeferLimit).
  static constexpr int64_t kCutLookBytes = int64_t(4) << 20;
  // Why a map's file takes no write, after the file's name in a message:
  // it was cut short, or (found after appends at its end) made longer.
  static constexpr const char* kCutByOtherText = "файл укорочен другой программой";
  static constexpr const char* kLongerByOtherText = "файл удлинён другой программой";
  // Whether the file found (CutFile) was made longer, not cut short.
  [[nodiscard]] bool CutLonger() const { return fCutLonger; }
  const char* CutReason() const { return fCutLonger ? kLongerByOtherText : kCutByOtherText; }
  // CutFile over the files whose sizes were not looked at within
  // kCutCheckMicros (the end of the command before, as commands follow one
  // another, or the drawing after it): a cut made since is found by the
  // first write into the file, or at the command's end.
  std::string CutFileLately();
  // CutFile for the drawing: a file looked at less than kFreshLookMicros
  // ago (by the end of the command the drawing follows at once, or by the
  // drawing before) is not looked at again; a cut made since is found by
  // the next drawing or command.
  std::string CutFileForDrawing();
  // CutFile over the files written since the last look (a file only read
  // has taken no write past a cut); CutFileLately when nothing has been
  // written since: the look at a command's end.
  std::string CutFileSinceWrites();
  // Whether a cut has been found, with no look: what a long command asks
  // between its objects (its writes look as they go).
  [[nodiscard]] bool CutFound() const { return !fCutName.empty(); }
  // The cut has been told to the person (once per map opened).
  [[nodiscard]] bool CutTold() const { return fCutTold; }
  void SetCutTold() { fCutTold = true; }

  // From BeginDeferredWrites on, writes inside the files (rewritten
  // records, deletions) are kept in memory, page by page, and reads see
  // them; so are the metric records that SetMetric and SetMetric3D append;
  // other writes that extend a file go to it at once. EndDeferredWrites (or
  // SaveToFile, Close) writes the kept pages in runs: many small rewrites
  // become a few large writes. False when some of them could not be
  // written. At most MaxBytes are kept (at least one page's worth): more,
  // and what is kept goes out before more is taken, so a pass over a large
  // map keeps memory it has touched already.
  static constexpr int64_t kDeferLimit = int64_t(4) << 20;
  void BeginDeferredWrites(int64_t MaxBytes = kDeferLimit);
  [[nodiscard]] bool EndDeferredWrites();

  // A new number at every write into the map's files and at every Open,
  // NewMap and Close, taken from one sequence for all map objects: while it
  // stands still, the files are as they were, and no other map object and
  // no other state of this one has it.
  uint64_t EditCount() const { return fEdits; }
  // One pass over the records (ExtentScan.cpp) answers Count queries: each
  // query's Found gets the undeleted records whose extent meets its box.
  // False when no map is open or the records cannot all be read: the
  // queries are then to be answered another way. The map is left as
  // EndPass leaves it.
  [[nodiscard]] bool ScanExtents(TExtentQuery* Queries, int32_t Count);
  // The map as a finished pass of GetNextObject leaves it: no current
  // record, reading stands after the last whole record.
  void EndPass();

 private:
  [[nodiscard]] bool NewMapNamed(const char* FileName, bool OtherSpellings, const sys::FileLock* NameLock = nullptr);
  // Where the current record's geometry is and how it is stored.
  enum class TMetricKind {
    None,      // no metric record: one point (Xmin, Ymin)
    InRecord,  // one point kept in the record: (Xmin, Ymin)
    InFile,    // a metric record in ".mf" whose head was checked
    Bad,       // no current record, an unknown dimension or a head that
               // does not match or does not fit the file
  };
  struct TMetricLayout {
    TMetricKind Kind = TMetricKind::Bad;
    int64_t Pos = 0;        // start of the metric record
    int32_t CB = 0;         // head plus points, as stored
    int32_t HeadSize = 0;   // 10 new, 8 old
    int32_t PointSize = 0;  // 16 or 24 new, 4 old
    int32_t Count = 0;      // points
    int32_t Parts = 1;      // parts handed out (1 for single-part localisations)
    bool PartsOk = true;    // the part list was read and is consistent
    bool PartsRead = true;  // the part list could be read at all
  };

  [[nodiscard]] bool HaveMap() const { return FlagCreateStream && MSStrSF && MSStrMF && MSStrHF; }
  int32_t RecSize() const { return FlagNewFormat ? kSizeRecNew : kSizeRecOld; }
  [[nodiscard]] bool ReadRecord();
  void ForgetRecordState();
  int32_t RecNo() const;
  char RecLoc() const;
  const CodeType& RecKo() const;
  [[nodiscard]] bool IsMultiLoc() const;
  const TMetricLayout& Layout();
  void ComputeLayout(TMetricLayout& L);
  [[nodiscard]] bool CheckHead(TMetricLayout& L, bool NeedNo);
  void ReadParts(TMetricLayout& L);
  [[nodiscard]] bool TakeParts(const TMetricLayout& L, int32_t n, pArrCount ArrCount, int32_t& CountPoly);
  // The three files, as indices of the read-ahead blocks.
  static constexpr int kSF = 0, kMF = 1, kHF = 2;
  // Blocks of memory for reading ahead and bulk writing (TakeBlock).
  static constexpr int64_t kIoBlockSize = int64_t(1) << 20;
  // Blocks kept for the next map: enough for the three read-ahead blocks or
  // for the bulk buffers of a map of some 100,000 objects. The rest goes
  // back to the system.
  static constexpr size_t kIoBlocksKept = 16;
  // Sequential reading reads blocks that start at this size and double with
  // each refill up to the largest, so that a short pass reads little and a
  // long one reads few times.
  static constexpr int64_t kReadAheadFirst = 65536;
  static constexpr int64_t kReadAheadSize = kIoBlockSize;
  static constexpr int64_t kReadAheadGap = 65536;
  // A block read for a request out of sequence starts at this alignment and
  // has this size, a few records or a metric.
  static constexpr int64_t kReadAheadAlign = 4096;
  static constexpr int64_t kReadAheadOut = 8192;
  // Memory of a block, its bytes not initialised.
  struct TIoBlock {
    std::unique_ptr<uint8_t[]> Data;
    int64_t Cap = 0;
  };
  // B := a block of at least n bytes (the bytes it held are lost), one given
  // back in this thread when there is one.
  static void TakeBlock(TIoBlock& B, int64_t n);
  // Gives B's memory back for the next map of this thread; B is empty.
  static void GiveBlock(TIoBlock& B);
  struct TReadAhead {
    TIoBlock Buf;
    int64_t Start = 0;    // file offset of Buf[0]
    int64_t Len = 0;      // valid bytes
    int64_t LastStart = -1;  // start of the last request, -1 when none
    int64_t LastEnd = -1;  // end of the last request, -1 when none
    int64_t Next = kReadAheadFirst;  // size of the next block
  };
  TMappedStream64& Stream(int File);
  [[nodiscard]] bool ReadAt(int File, int64_t Pos, void* Buf, int32_t Count);
  // The file under a stream, for transfers past the stream (none of its
  // views is mapped for them); null when the stream is not open. The page
  // cache is one: the stream sees what goes this way and the other way round.
  sys::File* PlainFile(int File);
  // Reads Count bytes at Pos of a file past its stream; the bytes read, -1
  // when the file cannot be read so.
  [[nodiscard]] int64_t PlainRead(int File, int64_t Pos, void* Buf, int64_t Count);
  // Reads Count bytes at Pos of a file as it holds them now: what the
  // read-ahead block holds of them from there, the rest past the stream.
  // False unless every byte was had.
  [[nodiscard]] bool ReadNow(int File, int64_t Pos, uint8_t* To, int64_t Count);
  // Every write into the files goes into the read-ahead block of its file
  // too, where the block holds those bytes, so that no block holds bytes
  // older than the file.
  void PatchReadAhead(int File, int64_t Pos, const void* Buf, int64_t Count);
  // Forgets the read-ahead blocks: after a write that may have gone through
  // in part, and whenever the files are opened or made anew.
  void DropReadAhead();
  // Forgets them, hands their memory on to the next map read and closes the
  // second handles.
  void ReleaseReadAhead();
  [[nodiscard]] bool LoadAttribLine();
  void RecordPoint(double& X, double& Y) const;

  // Writing (SfFileWrite.cpp).
  // Writes Count bytes at Pos of a file; true when all were written. The
  // stream then stands after them.
  // Kept: a deferred page going out, whose bytes that differ from the
  // file's were kept as they were written (the rest is the file's own).
  // Old: the bytes the write replaces, as the file holds them now, where
  // the caller has them (a kept map keeps them unread).
  [[nodiscard]] bool WriteAt(int File, int64_t Pos, const void* Buf, int32_t Count, bool Kept = false,
                             const void* Old = nullptr);
  [[nodiscard]] bool WriteAtImpl(int File, int64_t Pos, const void* Buf, int32_t Count, bool Kept, const void* Old);
  // Deferred writes: a page of a file as it is to become, its first Valid
  // bytes read from the file and written over.
  static constexpr int64_t kDeferPage = 65536;
  struct TDeferPage {
    uint8_t* Data = nullptr;  // in fDeferBlocks
    int64_t Valid = 0;
  };
  // Keeps a write inside a file in its pages; false when a page could not
  // be read.
  [[nodiscard]] bool DeferWrite(int File, int64_t Pos, const void* Buf, int32_t Count);
  // Puts the kept bytes of [Pos, Pos + Count) of a file over Buf.
  void OverlayDeferred(int File, int64_t Pos, void* Buf, int64_t Count) const;
  // Writes the kept pages of every file and forgets them.
  [[nodiscard]] bool FlushDeferred();
  // The header kept in memory (fHeaderHeld) written to the file.
  [[nodiscard]] bool FlushHeldHeader();
  // Cuts a file back to Size after a write that did not go through whole.
  void CutBack(int File, int64_t Size);
  // The current record goes back to its place: false when there is no
  // current record (nothing was read or added since Open, NewMap or Reset).
  [[nodiscard]] bool HaveCurrentRecord() const;
  [[nodiscard]] bool WriteCurrentRecord();
  // Reads record NumbZap whatever its number; it becomes the current record.
  [[nodiscard]] bool ReadRecordAt(int32_t NumbZap);
  [[nodiscard]] bool WriteAttribLine();
  [[nodiscard]] bool WriteAttribLineImpl();
  // Extent of n points into the current record, the header extent widened.
  void UpdateExtent(const TPointDouble* P, const TXYZ* P3, int32_t n);
  [[nodiscard]] bool WriteMetricRecord(const TPointDouble* P, const TXYZ* P3, const int32_t* ArrCount, int32_t CountPoly,
                         int32_t n, bool PartList);
  // A bulk buffer: a chain of blocks (TakeBlock), so that it grows without
  // copying what it holds, touches only the memory its bytes need, and
  // passes its memory on to the next map built.
  struct TMemBuf {
    std::vector<TIoBlock> Blocks;
    int64_t Count = 0;  // bytes waiting
  };
  // Appends Count bytes to one of the bulk buffers.
  void MemAdd(int File, const void* Buf, int32_t Count);
  // Empties the bulk buffers and gives their memory back.
  void ReleaseMem();
  // Writes the bulk buffers where they belong; false on a short write.
  [[nodiscard]] bool FlushMem();

  bool FlagCreateStream = false;
  bool FlagLoadFromFile = false;
  bool FlagReadHaracter = false;
  bool FlagChanged = false;
  bool FlagGabChanged = false;
  bool FlagNewFormat = false;
  bool FlagFileBuf = false;
  std::unique_ptr<TMappedStream64> MSStrSF, MSStrMF, MSStrHF;
  BlockSFType fBlockSF{};
  BlockSFNewType fBlockSFNew{};
  std::string StrHaracter;
  std::string NameBufMap;
  std::string CharCode;
  std::string FileNameIsx;
  int32_t NumbPointsMetric = 0;
  int32_t NumbHaracter = 0;
  BaseSFType fBaseSF{};
  TStringCont fHars;
  TPolyMetric fPolyMetricBuf;
  TPolyMetric3D fPolyMetric3DBuf;
  TByteCont fByteCont;
  TMemBuf fMem[3];  // the bulk writer's buffers of ".sf", ".mf", ".hf"
  // File offsets at which the bulk buffers go (the files' ends when the
  // buffers began to fill), and whether a flush failed since NewMap.
  int64_t fMemBase[3] = {0, 0, 0};
  bool fMemFailed = false;
  // A map being built under its work name (a result map) keeps its header
  // in memory and writes it when its writes are flushed (a save, a close):
  // a build sets the header a few times, each a write of its own.
  bool fHoldHeader = false;
  bool fHeaderHeld = false;  // fBaseSF is newer than the file's header
  // The header as the working ".sf" holds it (WriteChangedHeader); made when
  // a map is opened or made, null otherwise.
  std::unique_ptr<BaseSFType> fHdrOnDisk;
  void HeaderOnDisk() {
    if (!fHdrOnDisk) fHdrOnDisk = std::make_unique<BaseSFType>();
    *fHdrOnDisk = fBaseSF;
    fHdrKnown = true;
  }
  // fHdrOnDisk is byte for byte what the file holds, so that a command
  // keeps the header's old bytes from it, unread: false after a write into
  // the header that failed (it may have gone through in part), and after a
  // put back that could not read the header.
  bool fHdrKnown = false;
  std::vector<uint8_t> fWriteBuf;  // a metric record composed for one write

  uint64_t fEdits = 0;  // EditCount
  void Edited();        // fEdits := the next number of the sequence
  bool fHaveRecord = false;   // a whole record is in the buffer
  bool fLineLoaded = false;   // the loading of StrHaracter succeeded
  bool fLayoutKnown = false;  // fLayout describes the current record
  TMetricLayout fLayout;
  std::vector<int32_t> fParts;  // part sizes of the current record
  TReadAhead fReadAhead[3];
  bool fDefer = false;
  std::unordered_map<int64_t, TDeferPage> fDeferred[3];  // by page number
  std::vector<TIoBlock> fDeferBlocks;  // the pages' memory, blocks of kIoBlockSize
  int64_t fDeferLimit = kDeferLimit;   // bytes kept at most (BeginDeferredWrites)
  // The bytes kept: pages and appended metric records.
  int64_t DeferredBytes() const {
    return int64_t(fDeferred[kSF].size() + fDeferred[kMF].size() + fDeferred[kHF].size()) * kDeferPage +
           fMfTail.Count;
  }
  int64_t fDeferUsed = 0;              // bytes of the last block handed out
  // Metric records appended while writes are deferred, to go after ".mf";
  // reading any of them writes them first.
  TMemBuf fMfTail;
  int64_t MfSize() const { return MSStrMF->Size() + fMfTail.Count; }
  // Appends the composed metric record (fWriteBuf) at P = MfSize(): kept in
  // fMfTail while writes are deferred, written at once otherwise.
  [[nodiscard]] bool AppendMetricRecord(int64_t P);

  // Open's work: the set of Names is read and written; with Copy it is made
  // first as a copy of the set of From (deleted again when the open fails).
  [[nodiscard]] bool OpenSet(const char* FileName, bool FileBuf, const TMapFileNames& From, const TMapFileNames& Names,
                             bool Copy, int32_t& CodeErr, bool ToRead = false);

  // The kept bytes (SfFileKeep.cpp): the rollback journal (KeepJournal.h)
  // of the files as they were at BeginKeep, made at the first write that
  // needs it. Memory holds which bytes are kept, in runs that a pass joins,
  // and never more than a fixed budget of them: where the records are, the
  // journal itself says (RestoreKept reads it back).
  struct TKeep {
    bool On = false;
    int64_t Size[3] = {0, 0, 0};  // the files' sizes at BeginKeep
    BaseSFType Hdr{};
    bool Changed = false, GabChanged = false;
    bool WriteFailed = false;  // a write failed since BeginKeep
    // A record of the command could not be made or written: no write into
    // the files is made until the keep ends (the put back reads the
    // journal's records on disk, which guard every write made).
    bool Unrecorded = false;
    sys::StepRefusal Refusal;  // the step refused at the first of them
    // The runs of bytes kept lately, merged, in the file's order: (start,
    // end). A flat list: a command keeps a run per object it touches, and
    // one of plain writes that touches a page twice makes the page's runs
    // one. At most kHeldRuns a file (ForgetHeld): a run forgotten is in the
    // journal all the same. A command after the first takes no memory for
    // them.
    using THeld = std::vector<std::pair<int64_t, int64_t>>;
    THeld Held[3];
    // The journal: made at the first record, it serves the commands that
    // follow until the map is closed (or its working name changes).
    sys::File Journal;
    std::string JournalName;  // the map's journal now (a system path)
    std::string OpenName;     // the journal file open (a system path)
    sys::FileId Files[3];     // what the head names: the map's files as open
    // Whether a file's write time goes into each command's head: only where
    // its file system keeps no inode numbers, the only place a copy put back
    // over it with an older time shows by nothing else. Asking a file for
    // its times makes the next write into it stamp a fine-grained time, the
    // inode written anew in the file system's journal: on a file system
    // that tells a copy put back by its inode or change time, a cost for
    // nothing, at every command.
    bool TimesInHead[3] = {true, true, true};
    sys::FileId Self;         // the journal as made
    uint64_t Place = 0;       // JournalPlaceSum of the map's ".sf"
    int64_t StampedAt = 0;    // performance counter when the journal's times were last set (StampJournal)
    sys::MappedView Front;    // its first bytes, where records go as stores
    bool Broken = false;      // a store into the front was refused: made anew
    int64_t NamedAt = 0;      // performance counter at the last look at its name
    uint64_t Serial = 0;      // the command's
    bool HeadOn = false;      // the head guards this command (its sum is set)
    // A put back failed: the journal open is left standing for the next
    // open of the map, never idled, cut or deleted by this map object.
    bool Left = false;
    bool HeadMade = false;    // the journal open holds a head, idle or not
    int64_t JournalEnd = 0;   // where the next record goes; 0: no head yet
    std::vector<uint8_t> Buf;  // old bytes read for a record
    // Records past the front wait here, in the journal's order from
    // PendingAt, until a write into the map's files comes (FlushJournal):
    // a pass whose writes are deferred writes them in a few large writes
    // before its pages, not one per object.
    std::vector<uint8_t> Pending;
    int64_t PendingAt = 0;
    // The record of each file that is still growing (past the front): a
    // run kept after its last one (a pass keeping its objects in the file's
    // order) joins it, up to kJournalChunk bytes, so that a pass keeps one
    // record per page's worth of objects' bytes, not one per object, and
    // none of the bytes between them. Its bytes are those of a record of
    // runs (KeepJournal.h: each run's skip and length, then its bytes); one
    // of a single run goes to the journal as a plain record. Its head is
    // written as it goes to Pending (CloseRecords).
    struct TOpenRecord {
      int64_t At = 0;            // offset of its first byte in the file
      int64_t End = 0;           // the end of its last run in the file
      size_t Last = 0;           // where the last run's length is in Old
      uint32_t Runs = 0;         // runs in it
      std::vector<uint8_t> Old;  // its bytes; empty: none open
    } Open[3];
  };
  TKeep fKeep;
  TKeptCounts fKeptCounts;
  // SaveToFile writes the header the working ".sf" lacks, in no command's
  // name (CheckGuardedWrite lets it).
  bool fSavingHeader = false;
  // The lock of the open map, so that no other program opens it meanwhile.
  sys::FileLock fLock;
  std::string fSaveFailure;  // why the last SaveToFile failed
  std::string fOpenFailure;  // why the last Open failed with kOpenErrReplace
  bool fReadOnly = false;    // OpenToRead
  std::string fReadOnlyWhy;
  // Settles what a killed process left of a replacement of the files of
  // the map being opened (FinishMapReplace); false, fOpenFailure set, when
  // it cannot be.
  [[nodiscard]] bool SettleLeftReplace(bool& Moved);
  // SaveToFile but for the telling of its failure.
  [[nodiscard]] bool SaveFiles(const char* FileName);
  // The cut file found (SfFileCut.cpp); writes are refused while it is set.
  std::string fCutName;
  bool fCutLonger = false;  // the file found is longer than the map made it, not shorter
  bool fCutTold = false;
  uint64_t fCutLookedEdits = 0;  // fEdits at the last look that left no file written unlooked
  // The files (bit per file) written or cut back since the last look.
  uint8_t fWroteSinceLook = 0;
  // The files (bit per file) whose next write looks at their size first,
  // whatever looked since: every file at BeginKeep.
  uint8_t fLookDue = 0;
  // Bytes written into each file since its last look (those kept back by
  // deferred writes count when they go out).
  int64_t fUnlooked[3] = {0, 0, 0};
  // A write's look at its file's size, when one is due: true when the map
  // is cut. The write is of Count bytes of Buf at Pos.
  [[nodiscard]] bool WriteMeetsCut(int File, int64_t Pos, const void* Buf, int64_t Count);
  // Whether a write at Pos goes by an append at the file's real end
  // (sys::File::AppendAtEnd): it starts at the file's known end, while a
  // command keeps the map (whose end looks at the files it wrote), on a
  // file for which the system has not refused the append flag.
  [[nodiscard]] bool AppendsAtEnd(int File, int64_t Pos);
  // The files (bit per file) into which the running command has appended
  // at their end since their last look. A cut or a growth by another
  // program before such an append leaves the file another length than the
  // map made it, which no write that ends inside the file can undo: so no
  // look is due before those writes, the look at the command's end finds it
  // (a length other than the map's, longer too), and a write that would
  // reach the file's end looks first, unless it is cut short of the end by
  // leaving out its last byte where it is the file's already (WriteEnd).
  uint8_t fAppendedUnlooked = 0;
  // The last byte of each file appended to since its last look, as the
  // command's last append there put it (-1: not known), so that a write
  // that rewrites it unchanged (a record appended and then filled in)
  // leaves it out and ends inside the file.
  int16_t fLastByte[3] = {-1, -1, -1};
  // Where a write of Count bytes of Buf at Pos has to end on the disk: its
  // own end, or, for one that ends at the end of a file appended to since
  // its last look, one byte short of it where the file holds that byte
  // already.
  int64_t WriteEnd(int File, int64_t Pos, const void* Buf, int64_t Count);
  // The files (bit per file) whose first write left out its look, a look
  // of the command's own having just been made: the first write that
  // reaches such a file's end looks all the same, since it would give a
  // file cut short meanwhile its length back and hide the cut from the look
  // at the command's end.
  uint8_t fLookLeftOut = 0;
  // Looks at the sizes of the files of Files (bit per file) and sets
  // fCutName to the first cut short, or of another length than the map's
  // where the command appended to it unlooked (true then); those files
  // count as looked at. The same look notes in fUnnamed the files no name
  // leads to any more (removed by another program, or another file put in
  // their place).
  bool LookAtSizes(uint8_t Files);
  uint8_t fUnnamed = 0;
  // Whether the LookClock time At (0: never) lies within kCutCheckMicros
  // of now: a look made then still stands. LookedWithin: within Micros.
  static bool LookedLately(int64_t At) { return LookedWithin(At, kCutCheckMicros); }
  static bool LookedWithin(int64_t At, int64_t Micros);
  // When each file was looked at last (LookClock; 0: never), and from when
  // the looks are the running command's own.
  int64_t fLookedAt[3] = {0, 0, 0};
  int64_t fLooksFrom = INT64_MAX;
  void ForgetCut() {
    fCutName.clear();
    fUnnamed = 0;
    fCutLonger = false;
    fCutTold = false;
    for (int64_t& t : fLookedAt) t = 0;
    fAppendedUnlooked = 0;
    for (int16_t& b : fLastByte) b = -1;
    fLookLeftOut = 0;
    fWroteSinceLook = 0;
    fLookDue = 0;
    for (int64_t& n : fUnlooked) n = 0;
  }
  // Keeps the bytes of [Pos, Pos + Count) of a file that lie inside its
  // size at BeginKeep and are not kept yet; false when some could not be
  // kept (the keep is Unrecorded then). Have: the bytes of [Pos, Pos +
  // Count) as the file holds them now, already read by the caller, or null
  // (they are then taken from the read-ahead block where it holds them,
  // else read).
  [[nodiscard]] bool KeepOriginal(int File, int64_t Pos, int64_t Count, const uint8_t* Have = nullptr);
  // The journal file open and ready for a command's records; false when it
  // cannot be made.
  [[nodiscard]] bool OpenJournal();
  // The command's head written (once): the files' sizes at BeginKeep, which
  // a killed command's files go back to; false when it cannot be.
  [[nodiscard]] bool JournalHead();
  // Writes pieces of Len bytes at At of the journal: into the front by
  // stores, past it by a write.
  [[nodiscard]] bool JournalPut(int64_t At, const sys::File::Piece* Pieces, size_t Count, int64_t Len);
  // Keeps Old, the bytes of [At, At + Count) of a file, in a record: into
  // the front at once while it has room, past it joined to the file's open
  // record where they follow it, else in a record of their own that opens.
  [[nodiscard]] bool AppendRecord(int File, int64_t At, const uint8_t* Old, int64_t Count);
  // A record with its head and sum at the journal's end: into the front by
  // stores, past it into Pending. Tag: kJournalTag (Old the bytes of [At,
  // At + Count)) or kJournalRunsTag (Old a record of runs from At).
  [[nodiscard]] bool PutRecord(uint32_t Tag, int File, int64_t At, const uint8_t* Old, int64_t Count);
  // The file's open record put at the journal's end (PutRecord).
  [[nodiscard]] bool CloseRecord(int File);
  // Writes the open and the pending records: before any write into the
  // map's files, so that no write goes before the record of the bytes it
  // replaces. False when they cannot be written: the keep is Unrecorded
  // then, and every write that follows is refused.
  [[nodiscard]] bool FlushJournal();
  // The pending records written (FlushJournal without the open ones).
  [[nodiscard]] bool WritePending();
  static constexpr int64_t kJournalPending = int64_t(4) << 20;  // written out at this size
  // After a write into the files while a command's head guards them: the
  // journal's times set to now when they were last set kJournalStampSeconds
  // ago or more, so that a file written after them is known for another's
  // (KeepJournal.h). A look at the clock a write; a system call a second.
  void StampJournal();
  // Closes and deletes the journal file (unless another has been put in its
  // place meanwhile, which is no one's to delete, or it is Left).
  void DropJournal();
  // After a put back that failed half way: the journal stays guarding the
  // command, stamped now, and the map takes no write until it is closed;
  // why is the refusal noted since Refusals (PutBackFailure).
  void LeaveJournal(uint64_t Refusals);
  std::string fPutBackFailure;
  // The system path of the map's journal: beside the working ".sf" as the
  // file system has it; empty when no map is open.
  std::string JournalSystemPath() const;
  // What CheckGuardedWrite is asked about: a write reaching the file, the
  // file cut to Pos from End, a write kept back in memory (a deferred page:
  // its records may wait in memory with it), or deferred pages reaching the
  // file (Buf: their bytes; those no write changed were never kept).
  enum class TWrite : uint8_t { Plain, Cut, Deferred, Pages };
  // Asked just before bytes [Pos, End) of a file reach the disk, or are
  // kept back to reach it later. The test build (a define of its own) ends
  // the process there, printing the caller, when the map is open in a slot
  // of the project and no command keeps it (TMapGuard), or when it is kept
  // and the bytes' old contents (or, for bytes past the file's length at
  // the keep, the journal's head) are not in the journal yet: not recorded,
  // or, for bytes reaching the file, recorded but still waiting in memory.
  // Of deferred pages going out, the bytes no run kept must be the file's
  // own, unchanged. The next writer that skips the guard, or writes before
  // its record, is caught by every test that runs it. Elsewhere it does
  // nothing.
#ifdef LS_CHECK_GUARDED_WRITES
  void CheckGuardedWrite(int File, int64_t Pos, int64_t End, TWrite What, const void* Buf = nullptr);
  // The old bytes a caller gives for a write (WriteAt's Old) are the file's.
  void CheckOldBytes(int File, int64_t Pos, const void* Old, int64_t Count);
  // The runs of File the journal's records hold, on disk, waiting in memory
  // and open, merged in the file's order.
  std::vector<std::pair<int64_t, int64_t>> RunsInJournal(int File);

 public:
  // The check's own test: the next write of a kept map reaching the file
  // goes before its old bytes are kept and before the records waiting in
  // memory are written, as a change that put them the other way round
  // would; the check must end the process there.
  bool WriteBeforeItsRecordOnce = false;

 private:
#else
  void CheckGuardedWrite(int, int64_t, int64_t, TWrite, const void* = nullptr) {}
  void CheckOldBytes(int, int64_t, const void*, int64_t) {}
#endif
  // KeepOriginal but for noting a failure (Unrecorded).
  [[nodiscard]] bool KeepBytes(int File, int64_t Pos, int64_t Count, const uint8_t* Have);
  // Writes the records of [At, At + Count), no byte of which is kept yet,
  // and holds the run.
  [[nodiscard]] bool KeepRun(int File, int64_t At, int64_t Count, const uint8_t* Have);
  // The records alone: Have (or null, as KeepOriginal) the bytes.
  [[nodiscard]] bool RecordRun(int File, int64_t At, int64_t Count, const uint8_t* Have);
  // The runs of a file past kHeldRuns: the half farthest from the run at
  // Near (an index into them) forgotten.
  void ForgetHeld(int File, size_t Near);
  // The open records go to Pending, their heads written: before Pending
  // is written, so that the journal holds every record whole.
  [[nodiscard]] bool CloseRecords();
  void DropOpenRecords();
  // Puts one record's bytes back where they differ from the file now (bytes
  // the command never changed are not written again); false on a failed
  // write.
  [[nodiscard]] bool PutBack(int File, int64_t At, int64_t Count, const uint8_t* Kept, uint8_t* Now);
  // Puts back every record of the journal before End, read from it, from
  // the last to the first; false when one could not be read or written
  // (Now: room for a record's bytes).
  [[nodiscard]] bool PutBackWritten(int64_t End, uint8_t* Now);
  // Puts back the record R (its bytes Old), of either kind.
  [[nodiscard]] bool PutBackRecord(const TJournalRecord& R, const uint8_t* Old, uint8_t* Now);
};

// The only factory of map objects: SF := a new map object, no map open.
void CreateSFFile(ISFFile*& SF);
// Closes the map, frees the object, SF := null.
void FreeSFFile(ISFFile*& SF);

// Reset, then true when the map holds no undeleted record.
[[nodiscard]] bool IsMapEmpty(ISFFile* SF);
// The current object's geometry, sized once and read in one block; false
// (and an empty geometry) when SF is null or the metric cannot be read.
[[nodiscard]] bool GetObjMetric(ISFFile* SF, TPolyMetric& Metric);
// As GetObjMetric for a plane metric; a metric with heights goes into
// Metric3D and its X, Y into Metric. False for any other dimension.
[[nodiscard]] bool GetObjMetric2D3D(ISFFile* SF, TPolyMetric& Metric, TPolyMetric3D& Metric3D);
// The value of the attribute Name; false and empty when it is absent.
[[nodiscard]] bool GetAttrValueByName(ISFFile* SF, const char* Name, std::string& Value);
// The whole attribute line; false and empty when there is none.
[[nodiscard]] bool GetAttribLineStr(ISFFile* SF, std::string& Line);
// The attribute line split into names and values; false when there is none.
[[nodiscard]] bool GetAttribLists(ISFFile* SF, TStringCont& Names, TStringCont& Values);

// The metric of a geometry written to the current object (SetMetric).
[[nodiscard]] bool SetObjMetric(ISFFile* SF, TPolyMetric& Metric);
// Extent of Count points, from the first point on.
void CalcPointsGabarit(const TPointDouble* Points, int32_t Count, TGabarit& Gabarit);
// Recomputes the frame of a built or imported map from its objects' extents
// and writes the header: frame corners, GaussUnit 1, Count. False for a map
// without objects (its header is left as it was) or when the header cannot
// be written.
[[nodiscard]] bool RecalcMapFrame(ISFFile* SF);
// RecalcMapFrame in steps: the extents and numbers of the objects, in
// record order, then the header. A caller that appends objects whose
// extents it knows adds them as it writes them instead of reading them back.
struct TMapFrameSum {
  double Xmin = DBL_MAX, Ymin = DBL_MAX, Xmax = -DBL_MAX, Ymax = -DBL_MAX;
  int32_t Count = 0, MaxNo = 0;
  void Add(const TRectDouble& Gabarit, int32_t No);
  // Every undeleted object of the map; false when it cannot be reset.
  [[nodiscard]] bool AddMap(ISFFile* SF);
  // What RecalcMapFrame writes and returns for the objects added.
  [[nodiscard]] bool Write(ISFFile* SF) const;
};
// The general number format of the program's texts: up to 15 significant
// digits, "." as the separator, an exponent only for very large or small
// values ("1.5E20").
std::string GeneralFloatText(double v);
// The same text written at Out (room for kGeneralFloatChars); its end.
constexpr int32_t kGeneralFloatChars = 32;
char* GeneralFloatChars(double v, char* Out);
// A localisation reduced to its single-part form (9 to 3, 8 to 2, 7 to 4,
// 6 to 1), and the other way (3 to 9, 2 to 8, 4 to 7); others are kept.
int32_t SinglePartLoc(int32_t Loc);
int32_t MultiPartLoc(int32_t Loc);
// Deletes the ".sf", ".mf", ".hf" files of the name that exist, under the
// map's lock; false when one of them cannot be deleted, or when another
// program has the map open (nothing deleted, kMapInUseText and the map told).
[[nodiscard]] bool DeleteMapFiles(const std::string& FileName);
// True when the two names lead to the same ".sf" file.
[[nodiscard]] bool SameMapFile(const std::string& A, const std::string& B);
// The open map (of the project or a work map) whose files a new map named
// FileName would overwrite, other than Self; null when there is none.
ISFFile* OpenMapUsingFile(const std::string& FileName, const ISFFile* Self);
// The name a new map that is to take FileName's place is built under
// ("a.sf$$$.sf" beside "a.sf"), so that the map of that name stays as it
// was until the new one is whole and moved over it with MoveMapFiles.
std::string NewMapTempName(const std::string& FileName);
// A map's three files are replaced (SaveToFile from work copies,
// CopyMapFiles, MoveMapFiles) through temporaries beside them ("a.sf.sav~")
// and a mark ("a.sf.swap~") that stands while they are renamed over the
// files, made while the map's lock file stands (MapLock.h); a new map built
// under its work name marks the replacement with its own ".sf", renamed to
// "a.sf.built~" and put in place last.
// FinishMapReplace(FileName), which Open runs first where the map's lock
// found a lock file, settles a replacement that a killed process left: with the mark it renames the
// temporaries (a build's: its files left under their work names, then its ".sf") left over the files
// (finishing it), without the mark it deletes them (the files were never touched). False when a rename or a
// delete fails. Moved: whether files were renamed over the map's (the
// map's lock then goes with its new ".sf").
[[nodiscard]] bool FinishMapReplace(const std::string& FileName, bool* Moved = nullptr);
// Whether a replacement of the map's files stands past its point of no
// return (its mark there): what is left of the new set is the map's, to be
// put in place, never removed.
[[nodiscard]] bool MapReplacePending(const std::string& FileName);
// Whether the ".sf" of a new map whose placing over the map of FileName
// stopped past its mark stands beside it (as the name is spelled): a build
// of the name puts that map in place before it makes its own files, whose
// work names the waiting ones share.
[[nodiscard]] bool BuildPlacingPending(const std::string& FileName);
// Called after each step of a replacement (1-3 the temporaries made, 4 the
// mark, 5-7 the renames): tests stop a process there.
extern void (*MapReplaceHook)(int32_t Step);
// Moves the three files of Src over those of Dst as one replacement (a
// copy where a move is impossible); false, Dst left as it was, on failure.
[[nodiscard]] bool MoveMapFiles(const std::string& Src, const std::string& Dst);
// MoveMapFiles in two halves, so that several maps can each be made ready
// before any is replaced: PrepareMapMove moves Src's files into the
// temporaries beside Dst's and sets the mark (false, Dst as it was and
// nothing left, when a step fails); FinishMapReplace(Dst) then renames them
// over Dst's files, and CancelMapReplace(Dst) deletes them instead, Dst
// staying as it was.
[[nodiscard]] bool PrepareMapMove(const std::string& Src, const std::string& Dst);
void CancelMapReplace(const std::string& FileName);
// Copies the three files of Src onto those of Dst: true and nothing done
// when a file of Src is missing; false when a copy fails, Dst's files then
// left as they were.
[[nodiscard]] bool CopyMapFiles(const std::string& Src, const std::string& Dst);
// A new map FileName (".sf") of one height point per triple:
// NewMap, AddNewHeightPointObjects, RecalcMapFrame, SaveToFile, Close,
// the map built beside its name and moved over it when whole (an earlier
// map of the name stays as it was on a failure). Nothing for an empty
// list; true when every step succeeded.
[[nodiscard]] bool CreateHeightPointsMap(ISFFile* SF, const char* CharCode, T3DoubleCont* XYZ, const std::string& FileName);
