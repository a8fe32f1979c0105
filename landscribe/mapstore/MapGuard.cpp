#include "landscribe/mapstore/MapGuard.h"

#include <algorithm>
#include <new>

#include "landscribe/kernel/FileUtils.h"
#include "landscribe/mapstore/MapOpen.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapstore/UnDo.h"
#include "platform/ui/application.h"
#include "platform/ui/interaction.h"

namespace {

// The guards open now, the innermost last.
std::vector<TMapGuard*>& OpenGuards() {
  static std::vector<TMapGuard*> g;
  return g;
}

void Tell(const std::string& Text) { ui::MessageBox(Text, std::string(), ui::MsgKind::Error, ui::MsgButtons::Ok); }

void AddName(std::string& Names, const std::string& Name) {
  if (Name.empty()) return;
  // Whole names only: one map's name may be part of another's.
  const std::string list = ", " + Names + ", ";
  if (list.find(", " + Name + ", ") != std::string::npos) return;
  Names += (Names.empty() ? "" : ", ") + Name;
}

// Whether a write into the kept map has failed, or a file of it has been
// cut short, since it was kept. Between the command's objects the cut is
// the one its writes found, as they look at their files now and then; at
// its end (AtEnd) the files it wrote are looked at.
bool WriteFailed(TSFFile* File, bool AtEnd) {
  return File->KeptWriteFailed() || (AtEnd ? !File->CutFileSinceWrites().empty() : File->CutFound());
}

// What refused the kept map's write and why ("<file> — <reason>"), or the
// file of it another program cut short; empty when neither is known.
std::string WhyFailed(TSFFile* File) {
  std::string why = File->KeptWriteRefusal();
  if (why.empty()) {
    const std::string cut = File->CutFileSinceWrites();
    if (!cut.empty()) why = cut + " — " + File->CutReason();
  }
  return why;
}

// The message of a map found cut short, or made longer, by another program.
std::string CutText(const TSFFile* File, const std::string& Cut) {
  return (File->CutLonger() ? kMapLongerText : kMapCutText) + Cut;
}

}  // namespace

TMapGuard::TMapGuard(TStatus Status) : fStatus(Status), fUndoMark(MapUnDo != nullptr ? MapUnDo->Serial() : 0) {
  OpenGuards().push_back(this);
}

TMapGuard::~TMapGuard() {
  // Nothing may leave a destructor, nor may a failure go untold.
  try {
    PutBackAll();
  } catch (...) {
  }
  auto& open = OpenGuards();
  open.erase(std::remove(open.begin(), open.end(), this), open.end());
}

TElProject* TMapGuard::Slot(const TSFFile* File) {
  if (File == nullptr) return nullptr;
  // Every slot, open or not: a slot's map object lives as long as the
  // program, wherever the maps' order has moved it.
  for (int32_t k = 1; k <= kMaxProjectMaps; ++k)
    if (Project.ElProject[k].SFFile == File) return &Project.ElProject[k];
  return nullptr;
}

std::string TMapGuard::NameOf(const TKept& K) {
  const TElProject* slot = Slot(K.File);
  return slot != nullptr ? slot->FileName : K.FileName;
}

TMapGuard* TMapGuard::OwnerOf(const TSFFile* File) const {
  for (TMapGuard* g : OpenGuards()) {
    if (g == this) continue;
    for (const TKept& k : g->fKept)
      if (k.File == File && k.Owner == nullptr) return g;
  }
  return nullptr;
}

bool TMapGuard::Keep(TElProject& El) {
  TSFFile* file = dynamic_cast<TSFFile*>(El.SFFile);
  // A map object with no map open holds nothing a command could change: the
  // command fails on it and says so itself.
  if (file != nullptr && !file->HaveWorkingFile()) return true;
  for (const TKept& k : fKept)
    if (k.File == file) return true;
  TKept kept;
  kept.File = file;
  kept.FileName = El.FileName;
  // Kept by the command this one runs inside: keeping it anew would forget
  // the outer keep, so the outer guard keeps it for both.
  if (file != nullptr && (kept.Owner = OwnerOf(file)) != nullptr) {
    kept.Edits = file->EditCount();
    fKept.push_back(std::move(kept));
    return true;
  }
  // A map whose put back failed: its journal finishes it at the next open,
  // and nothing may be written into it before.
  if (file != nullptr && !file->PutBackFailure().empty()) {
    Tell(NotPutBackText(El.FileName, *file));
    if (fStatus != nullptr) fStatus(kNotDoneText);
    return false;
  }
  // The looks at its files from here on are the command's own.
  const int64_t began = TSFFile::LookClock();
  // A map cut short under it is told at every command that would change it.
  if (const std::string cut = file != nullptr ? file->CutFileLately() : std::string(); !cut.empty()) {
    file->SetCutTold();
    Tell(CutText(file, cut));
    if (fStatus != nullptr) fStatus(kNotDoneText);
    return false;
  }
  // A map open to be read only (nothing may be written where it lies):
  // the command is refused, and the person told why.
  if (file != nullptr && file->ReadOnly()) {
    Tell(kMapReadOnlyText + El.FileName + ":\n" + file->ReadOnlyWhy());
    if (fStatus != nullptr) fStatus(kNotDoneText);
    return false;
  }
  // A map whose lock another program took over meanwhile (a person there
  // said this one was closed): its files are that program's now.
  if (const std::string taken = file != nullptr ? file->LockTakenText() : std::string(); !taken.empty()) {
    Tell(taken);
    if (fStatus != nullptr) fStatus(kNotDoneText);
    return false;
  }
  if (file == nullptr || !file->BeginKeep(began)) {
    Tell(kMapNotKeptText + El.FileName);
    if (fStatus != nullptr) fStatus(kNotDoneText);
    return false;
  }
  kept.Edits = file->EditCount();
  kept.BaseSF = El.BaseSF;
  kept.GaussMeter = El.GaussMeter;
  kept.GabaritGauss = El.GabaritGauss;
  kept.CountObj = El.CountObj;
  fKept.push_back(std::move(kept));
  return true;
}

bool TMapGuard::KeepOpenMaps() {
  for (int32_t k = 1; k <= Project.Count; ++k) {
    TElProject& el = Project.ElProject[k];
    if (el.SFFile == nullptr || !el.SFFileOpen) continue;
    if (!Keep(el)) {
      Forget();
      return false;
    }
  }
  return true;
}

void TMapGuard::Failed(const std::string& File) {
  if (File.empty()) return;
  if (std::find(fFailed.begin(), fFailed.end(), File) == fFailed.end()) fFailed.push_back(File);
  // The outer guard that keeps the map puts it back.
  for (const TKept& k : fKept)
    if (k.Owner != nullptr && NameOf(k) == File) k.Owner->Failed(File);
}

void TMapGuard::Failed(ISFFile* SF) {
  for (int32_t n = 1; n <= Project.Count; ++n)
    if (Project.ElProject[n].SFFile == SF) return Failed(Project.ElProject[n].FileName);
}

bool TMapGuard::Failing() const { return FailingSoFar(false); }

bool TMapGuard::FailingSoFar(bool AtEnd) const {
  if (fStopped || !fFailed.empty()) return true;
  for (const TKept& k : fKept)
    if (k.Kept && Slot(k.File) != nullptr && WriteFailed(k.File, AtEnd)) return true;
  return false;
}

std::string TMapGuard::FailedMaps() const {
  std::string names;
  for (const std::string& f : fFailed) AddName(names, f);
  for (const TKept& k : fKept)
    if (k.Kept && Slot(k.File) != nullptr && WriteFailed(k.File, true)) AddName(names, NameOf(k));
  return names;
}

std::string TMapGuard::Why(const TElProject& El) {
  TSFFile* file = dynamic_cast<TSFFile*>(El.SFFile);
  const std::string why = file != nullptr && WriteFailed(file, true) ? WhyFailed(file) : std::string();
  return why.empty() ? why : ": " + why;
}

std::string TMapGuard::FailedMapsTold() const {
  // Each failed map once, in the order found, with why when it is known.
  std::vector<std::pair<std::string, std::string>> maps;
  const auto add = [&maps](const std::string& Name, const std::string& Why) {
    if (Name.empty()) return;
    for (auto& m : maps)
      if (m.first == Name) {
        if (m.second.empty()) m.second = Why;
        return;
      }
    maps.emplace_back(Name, Why);
  };
  for (const std::string& f : fFailed) {
    std::string why;
    for (const TKept& k : fKept)
      if (k.Kept && Slot(k.File) != nullptr && NameOf(k) == f && k.File->KeptWriteFailed()) why = WhyFailed(k.File);
    add(f, why);
  }
  for (const TKept& k : fKept)
    if (k.Kept && Slot(k.File) != nullptr && WriteFailed(k.File, true)) add(NameOf(k), WhyFailed(k.File));
  std::string text;
  for (const auto& [name, why] : maps) text += (text.empty() ? "" : ", ") + name + (why.empty() ? "" : ": " + why);
  return text;
}

bool TMapGuard::PutBackOne(TKept& K) {
  TElProject* slot = Slot(K.File);
  // A map object that no slot holds any more, or whose map was closed
  // since, has nothing to put back into.
  if (slot == nullptr || !K.File->Keeping()) return true;
  TElProject& el = *slot;
  // Nothing written since the keep: the files are as they were, and so is
  // the drawing order (a map of a million objects is not ranked anew for an
  // edit that was refused before it wrote).
  const bool written = K.File->EditCount() != K.Edits;
  bool ok = true;
  if (written)
    ok = K.File->RestoreKept();
  else
    K.File->EndKeep();
  el.BaseSF = K.BaseSF;
  el.GaussMeter = K.GaussMeter;
  el.GabaritGauss = K.GabaritGauss;
  el.CountObj = K.CountObj;
  if (written && el.RankOut != nullptr) {
    el.RankOut->Clear();
    el.RankOut->Rank(el.SFFile, true);
  }
  return ok;
}

void TMapGuard::PutBackAll(bool Told, std::string* LeftText) {
  if (fKept.empty() && fFailed.empty() && !fStopped) return;
  std::vector<TKept> kept;
  kept.swap(fKept);
  const bool any = !kept.empty();
  fFailed.clear();
  fStopped = false;
  fToldBelow = false;
  fToldHere = false;
  std::string notBack, left;
  bool own = false;
  for (TKept& k : kept) {
    if (k.Owner != nullptr) {
      // What this command wrote goes back with the outer command's maps; a
      // command that wrote nothing leaves the outer one as it was.
      if (Slot(k.File) != nullptr && k.File->EditCount() != k.Edits) {
        k.Owner->Failed(NameOf(k));
        if (Told) k.Owner->fToldBelow = true;
      }
      continue;
    }
    own = true;
    // A map not kept again after a close put it back holds what the
    // command wrote since, unless that put back failed: it took no write
    // since, and was told then.
    const bool back = k.Kept ? PutBackOne(k)
                             : Slot(k.File) == nullptr || !k.File->HaveWorkingFile() ||
                                   !k.File->PutBackFailure().empty();
    if (back) continue;
    // One whose journal stays to finish it at the next open is told why.
    if (k.File->PutBackFailure().empty()) {
      AddName(notBack, NameOf(k));
      continue;
    }
    if (!left.empty()) left += '\n';
    left += NotPutBackText(NameOf(k), *k.File);
  }
  if (own) DropUndoSteps();
  if (!notBack.empty()) Tell(kMapNotPutBackText + notBack);
  if (!left.empty()) {
    if (LeftText != nullptr)
      *LeftText = left;
    else
      Tell(left);
  }
  if (any && fStatus != nullptr) fStatus(kNotDoneText);
}

void TMapGuard::DropUndoSteps() const {
  if (MapUnDo != nullptr) MapUnDo->DropSince(fUndoMark);
}

void TMapGuard::Forget() {
  for (const TKept& k : fKept)
    if (k.Owner == nullptr && k.Kept && Slot(k.File) != nullptr) k.File->EndKeep();
  fKept.clear();
  fFailed.clear();
  fStopped = false;
  fToldBelow = false;
  fToldHere = false;
}

bool TMapGuard::Told(const std::string& Text) {
  // What the maps keep back goes to their files while they are kept (the
  // header's count and extent, the deferred writes), so that a write that
  // fails puts the command's work back instead of half of it landing once
  // the command has ended, and a program killed after the command leaves
  // work copies that hold all of it.
  if (!Failing())
    for (const TKept& k : fKept)
      if (k.Owner == nullptr && k.Kept && Slot(k.File) != nullptr)
        // A write that fails is noted by the map (KeptWriteFailed).
        (void)(k.File->WriteChangedHeader() && k.File->FlushPendingWrites());
  // Then the files the command wrote are looked at, its last writes too.
  if (!FailingSoFar(true)) {
    Forget();
    return false;
  }
  const bool stopped = fStopped || fToldBelow;
  const std::string names = FailedMapsTold();
  const TStatus status = fStatus;
  // A map whose put back failed is told in the same message as the
  // command's failure.
  std::string left;
  PutBackAll(false, &left);
  if (status != nullptr) status(kNotDoneText);
  if (!stopped)
    Tell(Text + names + (left.empty() ? std::string() : "\n" + left));
  else if (!left.empty())
    Tell(left);
  return true;
}

void TMapGuard::PutBack() {
  // The status is the command's to say.
  const TStatus status = fStatus;
  fStatus = nullptr;
  PutBackAll();
  fStatus = status;
}

void TMapGuard::PutBackTold() {
  const TStatus status = fStatus;
  fStatus = nullptr;
  PutBackAll(true);
  fStatus = status;
}

void TMapGuard::Done() {
  // A write that failed without the command's calls saying so, or a close
  // beneath it: its work does not stay.
  (void)Told();  // true: put back and told (or stopped), false: the work stays
}

std::vector<ISFFile*> TMapGuard::PutBackRunningCommands() {
  std::vector<ISFFile*> notBack;
  for (auto g = OpenGuards().rbegin(); g != OpenGuards().rend(); ++g) {
    (*g)->fStopped = true;
    bool own = false;
    for (TKept& k : (*g)->fKept) {
      if (k.Owner != nullptr) continue;
      TElProject* slot = Slot(k.File);
      if (slot == nullptr) continue;
      own = true;
      // A file cut short takes no bytes back: what it holds now is no map
      // to save over the user's files.
      const bool back = k.Kept && PutBackOne(k) && k.File->CutFile().empty();
      if (!back) notBack.push_back(k.File);
      // Kept again, so that the command's writes until it ends go back too.
      k.Kept = k.File->HaveWorkingFile() && k.File->BeginKeep();
      k.Edits = k.File->EditCount();
    }
    if (own) (*g)->DropUndoSteps();
  }
  return notBack;
}

std::string NotPutBackText(const std::string& Map, const TSFFile& File) {
  return kMapPutBackFailedText + Map + ": " + File.PutBackFailure() + kMapPutBackAtOpenText + File.KeepFileName() +
         kMapPutBackAtOpenTail;
}

void TellCutMaps() {
  for (int32_t k = 1; k <= Project.Count; ++k) {
    TElProject& el = Project.ElProject[k];
    TSFFile* file = el.SFFileOpen ? dynamic_cast<TSFFile*>(el.SFFile) : nullptr;
    if (file == nullptr || file->CutTold()) continue;
    const std::string cut = file->CutFileForDrawing();
    if (cut.empty()) continue;
    file->SetCutTold();
    // Not in the middle of the caller's pass: after it, from the event loop.
    ui::PostCall([text = CutText(file, cut)] { Tell(text); });
  }
}

bool RunMapEdit(int32_t Map, const std::function<bool()>& Edit) {
  TMapGuard guard;
  if (Map == kEveryOpenMap) {
    if (!guard.KeepOpenMaps()) return false;
  } else if (Map >= 1 && Map <= Project.Count && Map <= kMaxProjectMaps && Project.ElProject[Map].SFFileOpen) {
    if (!guard.Keep(Project.ElProject[Map])) return false;
  }
  bool done = false;
  try {
    done = Edit();
  } catch (const std::bad_alloc&) {
    // The maps as they were, and the person told, rather than an exception
    // out of the window's event.
    guard.PutBack();
    Tell(TMapGuard::kNoMemoryText);
    return false;
  }
  if (!done) {
    if (guard.ToldHere())
      guard.PutBackTold();
    else if (guard.Failing())
      (void)guard.Told();  // true: a failed write the edit did not tell, put back and told
    else
      guard.PutBack();  // refused or cancelled before anything failed: nothing to tell
    return false;
  }
  return !guard.Told();
}

std::string TMapGuard::WhyOfRunning(const std::string& Text) {
  if (OpenGuards().empty() || Text.find(" — ") != std::string::npos) return std::string();
  // The kept maps whose write failed and why, each once.
  std::vector<std::pair<std::string, std::string>> failed;
  for (const TKept& k : OpenGuards().back()->fKept) {
    if (!k.Kept || Slot(k.File) == nullptr || !WriteFailed(k.File, true)) continue;
    const std::string why = WhyFailed(k.File);
    const std::string name = NameOf(k);
    if (why.empty() || std::any_of(failed.begin(), failed.end(), [&](const auto& f) { return f.first == name; }))
      continue;
    failed.emplace_back(name, why);
  }
  const auto endsWith = [&Text](const std::string& Name) {
    return !Name.empty() && Text.size() >= Name.size() && Text.compare(Text.size() - Name.size(), Name.size(), Name) == 0;
  };
  for (const auto& [name, why] : failed)
    if (endsWith(name)) return ": " + why;
  // A message that names another map by its end (a result made of the
  // kept one, under a name of its own): the refusal of the one kept map
  // that failed says why. Not after another file (a report, a list), which
  // failed for reasons of its own.
  const bool namesMap = Text.size() >= 3 && UpperCaseAnsiStr(Text.substr(Text.size() - 3)) == ".SF";
  return namesMap && failed.size() == 1 ? ": " + failed[0].second : std::string();
}

void TellEditFailure(const std::string& Text) {
  Tell(Text + TMapGuard::WhyOfRunning(Text));
  TMapGuard::NoteTold();
}

bool TMapGuard::AnyOpen() { return !OpenGuards().empty(); }

void TMapGuard::NoteTold() {
  if (!OpenGuards().empty()) OpenGuards().back()->fToldHere = true;
}
