#include "landscribe/mapstore/MapOpen.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "landscribe/kernel/RefusalText.h"
#include "landscribe/mapstore/KeepJournal.h"
#include "landscribe/mapstore/MapLock.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SfFile.h"
#include "platform/sys/file.h"
#include "platform/sys/filesteps.h"
#include "platform/sys/path.h"
#include "platform/sys/systemfile.h"
#include "platform/ui/interaction.h"

bool WorkOnCopy = true;

namespace {

const std::string& NameOf(const TMapFileNames& N, int I) { return I == 0 ? N.SF : I == 1 ? N.MF : N.HF; }

// Whether two files hold the same bytes.
bool SameBytes(const std::string& A, const std::string& B) {
  const int64_t n = sys::FileSize(A);
  if (n < 0 || n != sys::FileSize(B)) return false;
  sys::File a, b;
  if (!a.Open(A, sys::File::kRead) || !b.Open(B, sys::File::kRead)) return false;
  constexpr int64_t kChunk = int64_t(1) << 20;
  std::vector<char> x(size_t(std::min(n, kChunk))), y(x.size());
  for (int64_t at = 0; at < n;) {
    const int64_t k = std::min(kChunk, n - at);
    if (a.ReadAt(at, x.data(), size_t(k)) != k || b.ReadAt(at, y.data(), size_t(k)) != k) return false;
    if (std::memcmp(x.data(), y.data(), size_t(k)) != 0) return false;
    at += k;
  }
  return true;
}

// Work copies of FileName that a session ended abnormally left behind with
// edits in them: all three there, readable as a map, unlike the map's files
// and not older than them (a work copy is made after the files it copies,
// and it changes only when the map is edited).
bool LeftWorkCopies(const std::string& FileName) {
  const TMapFileNames own = MapFileNames(FileName), work = WorkCopyNames(FileName);
  int64_t ownTime = -1, workTime = -1;
  bool same = true;
  for (int i = 0; i < 3; ++i) {
    if (!sys::FileExists(NameOf(work, i))) return false;
    ownTime = std::max(ownTime, sys::FileTime(NameOf(own, i)));
    workTime = std::max(workTime, sys::FileTime(NameOf(work, i)));
    same = same && SameBytes(NameOf(own, i), NameOf(work, i));
  }
  if (same || workTime < ownTime) return false;
  ISFFile* probe = nullptr;
  CreateSFFile(probe);
  int32_t err = 0;
  BaseSFType h{};
  const bool reads = probe->Open(work.SF.c_str(), false, err) && probe->GetSFHdr(h);
  FreeSFFile(probe);
  return reads;
}

// Whether the three files of the set of FileName are there: a copy that
// fails for want of its source is no work copy that could not be made.
bool SetThere(const std::string& FileName) {
  const TMapFileNames n = MapFileNames(FileName);
  return sys::FileExists(n.SF) && sys::FileExists(n.MF) && sys::FileExists(n.HF);
}

bool OpenForTool(TSFFile* SF, const std::string& FileName, int32_t& CodeErr) {
  std::string from = FileName;
  if (auto* shown = dynamic_cast<TSFFile*>(WindowMapOf(FileName, SF));
      shown != nullptr && !shown->WorkingFileName().empty()) {
    // The tool takes what the person sees, edits not yet saved included.
    if (!shown->FlushPendingWrites()) {
      CodeErr = 2;
      return false;
    }
    from = shown->WorkingFileName();
  }
  if (!SetThere(from)) {
    CodeErr = kOpenErrFiles;
    return false;
  }
  return SF->OpenOnCopy(FileName.c_str(), from, ToolCopyName(FileName), CodeErr);
}

// A tool's copy of FileName that a killed session left: a tool's copy is
// made anew at each use, so what stands there is no one's.
void DeleteLeftToolCopy(const std::string& FileName) {
  const TMapFileNames tool = MapFileNames(ToolCopyName(FileName));
  // Likewise its journal, whose files are about to go: found beside them
  // before they do.
  const std::string journal = JournalPath(tool.SF);
  for (int i = 0; i < 3; ++i)
    // Clutter only: one that cannot be deleted is replaced at the tool's next use.
    if (sys::FileExists(NameOf(tool, i))) (void)sys::DeleteFile(NameOf(tool, i));
  (void)sys::DeleteSystemFile(journal);  // clutter only, as the copies; mostly there is none
}

// Where the window's open of FileName failed because nothing may be
// written beside the map or in its files (CodeErr 1 to 4, the system's
// refusal noted since Refusals): the map is opened to be read, and the
// person told once why it cannot be changed there. False, CodeErr as it
// was, for any other failure.
bool OpenToReadInstead(ISFFile* SF, const std::string& FileName, uint64_t Refusals, int32_t& CodeErr) {
  auto* file = dynamic_cast<TSFFile*>(SF);
  if (file == nullptr || CodeErr < kOpenErrFiles || CodeErr > 4) return false;
  const sys::StepRefusal r = sys::RefusalSince(Refusals);
  if (r.Number == 0 || (r.Errno != EACCES && r.Errno != EPERM && r.Errno != EROFS)) return false;
  const std::string refused = sys::FromSystemPath(r.Path);
  const TMapFileNames own = MapFileNames(FileName);
  std::string why;
  if (SameMapFile(refused, own.SF) || SameMapFile(refused, own.MF) || SameMapFile(refused, own.HF)) {
    why = "файл " + refused + " нельзя изменить — " + RefusalReason(r.Errno);
  } else {
    const size_t cut = refused.find_last_of("/\\");
    why = "в папке " + (cut == std::string::npos ? std::string(".") : refused.substr(0, cut)) +
          " нельзя создавать файлы — " + RefusalReason(r.Errno);
  }
  int32_t err = 0;
  if (!file->OpenToRead(FileName.c_str(), why, err)) return false;
  CodeErr = 0;
  std::string text = kMapReadOnlyText + FileName + ":\n" + why;
  if (const std::string left = file->LockFileLeft(); !left.empty())
    text += "\n" + std::string(kLockFileLeftText) + sys::FromSystemPath(left);
  ui::MessageBox(text, std::string(), ui::MsgKind::Warning);
  return true;
}

}  // namespace

ISFFile* WindowMapOf(const std::string& FileName, const ISFFile* Self) {
  for (int32_t k = 1; k <= Project.Count && k <= kMaxProjectMaps; ++k) {
    const TElProject& el = Project.ElProject[k];
    if (el.SFFileOpen && el.SFFile != nullptr && el.SFFile != Self && SameMapFile(el.FileName, FileName))
      return el.SFFile;
  }
  return nullptr;
}

void WriteOutOpenMaps() {
  for (int32_t k = 1; k <= Project.Count && k <= kMaxProjectMaps; ++k) {
    const TElProject& el = Project.ElProject[k];
    auto* file = el.SFFileOpen ? dynamic_cast<TSFFile*>(el.SFFile) : nullptr;
    if (file == nullptr || file->Keeping() || file->WorkingFileName().empty()) continue;
    if (!file->FlushPendingWrites())
      ui::MessageBox("Не могу записать файл " + file->WorkingFileName(), std::string(), ui::MsgKind::Error,
                     ui::MsgButtons::Ok);
  }
}

std::string ToolCopyName(const std::string& FileName) { return ChangeFileExt(FileName, "") + "$$tool.sf"; }

bool OpenMapObject(ISFFile* SF, const std::string& FileName, TMapOpenFor For, int32_t& CodeErr) {
  CodeErr = 0;
  if (SF == nullptr) return false;
  TSFFile* file = dynamic_cast<TSFFile*>(SF);
  if (For == TMapOpenFor::Tool) {
    if (file != nullptr) return OpenForTool(file, FileName, CodeErr);
    CodeErr = kOpenErrFiles;
    return false;
  }
  if (!WorkOnCopy) {
    const uint64_t opening = sys::LastRefusalNumber();
    return SF->Open(FileName.c_str(), false, CodeErr) || OpenToReadInstead(SF, FileName, opening, CodeErr);
  }
  if (!SetThere(FileName)) {
    CodeErr = kOpenErrFiles;
    return false;
  }
  // The map's lock first: work copies that another running program works
  // on are neither offered as left by a killed session nor replaced. (The
  // map object takes the lock too; this hold ends with the open.) The
  // person opens the map: a holder that cannot be judged is asked about.
  sys::FileLock lock;
  std::string lockedSf;  // the map's ".sf" as the lock took it
  if (!TakeMapLock(lock, FileName, TMapLockAsk::OnOpen, &lockedSf)) {
    CodeErr = MapLockDeclined(lock) ? kOpenErrTold : kOpenErrInUse;
    if (file != nullptr) file->NoteOpenFailure(MapInUseText(lock, FileName));
    return false;
  }
  // The lock file names this program before the person is asked anything
  // more (work copies left by a session that ended abnormally): where it is
  // the lock, a program of another computer would otherwise find none
  // while the question is open. One that names another program refuses the
  // open (told); one that cannot be made where nothing may be written
  // leaves the map to be opened to be read.
  if (!MarkMapLock(lock, FileName, false) && !MapFolderReadOnly(lock)) {
    TellMapLockRefused(lock, FileName);
    CodeErr = kOpenErrTold;
    return false;
  }
  TRollBack back = TRollBack::None;
  if (file != nullptr) {
    // The files a killed session left go back to the state before the
    // command it was killed in, before anyone looks at them: the map's own
    // files (killed while working on them directly), of which the work
    // copies are made and over which they are saved, and the work copies.
    const std::string own = MapFileNames(FileName).SF;
    if (SettleJournal(own, own == MapOwningName(FileName) ? lockedSf : std::string()) == TRollBack::Failed ||
        (back = SettleJournal(WorkCopyNames(FileName).SF)) == TRollBack::Failed) {
      CodeErr = kOpenErrJournal;
      return false;
    }
    DeleteLeftToolCopy(FileName);
  }
  const char* tail = back == TRollBack::Done      ? kRolledBackCopiesTail
                     : back == TRollBack::Refused ? kUnappliedCopiesTail
                                                  : kFoundWorkCopiesTail;
  // Copies beside a journal that was not applied may hold part of the
  // interrupted command: Enter does not take them.
  const ui::MsgButtons buttons = back == TRollBack::Refused ? ui::MsgButtons::YesNoDefaultNo : ui::MsgButtons::YesNo;
  if (file != nullptr && LeftWorkCopies(FileName) &&
      ui::MessageBox(kFoundWorkCopiesText + FileName + tail, std::string(), ui::MsgKind::Confirmation, buttons) ==
          ui::mrYes) {
    // The copies taken are made anew, each copied beside itself and put in
    // its place by a rename: a program the person said was closed that
    // still runs (on another computer, its lock taken over) keeps the files
    // it has open to itself, to save its edits under another name, and no
    // file is written by two programs. One that cannot be made anew stays
    // as it was, and the open fails naming it.
    const TMapFileNames work = WorkCopyNames(FileName);
    for (int i = 0; i < 3; ++i)
      if (!sys::CopyFile(NameOf(work, i), NameOf(work, i), false)) {
        CodeErr = 2 + i;
        return false;
      }
    return file->OpenOnCopy(FileName.c_str(), std::string(), work.SF, CodeErr);
  }
  const uint64_t opening = sys::LastRefusalNumber();
  return SF->Open(FileName.c_str(), true, CodeErr) || OpenToReadInstead(SF, FileName, opening, CodeErr);
}

std::string MapOpenFailureText(const ISFFile* SF, const std::string& FileName, TMapOpenFor For, int32_t CodeErr,
                               const std::string& BadFormatText) {
  const auto* opened = dynamic_cast<const TSFFile*>(SF);
  const std::string failure = opened != nullptr ? opened->OpenFailure() : std::string();
  if (CodeErr == kOpenErrInUse) return failure.empty() ? kMapInUseText + FileName : failure;
  if (CodeErr == kOpenErrJournal || CodeErr == kOpenErrTold) return std::string();
  // A file of a sound map the system would not open as asked: why, never
  // a wrong format.
  if (CodeErr == kOpenErrFiles && !failure.empty()) return kMapNotOpenedText + FileName + ": " + failure;
  if (CodeErr == kOpenErrReplace) {
    const auto* file = dynamic_cast<const TSFFile*>(SF);
    const std::string why = file != nullptr ? file->OpenFailure() : std::string();
    return kReplaceUnfinishedText + FileName + (why.empty() ? std::string() : ": " + why);
  }
  if (CodeErr < 2 || CodeErr > 4) return BadFormatText + FileName;
  const TMapFileNames work =
      For == TMapOpenFor::Window ? WorkCopyNames(FileName) : MapFileNames(ToolCopyName(FileName));
  return kNoWorkCopyText + NameOf(work, CodeErr - 2);
}
