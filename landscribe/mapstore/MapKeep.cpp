#include "landscribe/mapstore/MapKeep.h"

#include "landscribe/mapstore/SfFile.h"
#include "platform/ui/application.h"
#include "platform/ui/interaction.h"

TMapKeep::~TMapKeep() {
  // Nothing may leave a destructor, nor may a failure go untold.
  try {
    PutBack();
  } catch (...) {
  }
}

bool TMapKeep::Keep(TElProject& El) {
  Done();
  TSFFile* file = dynamic_cast<TSFFile*>(El.SFFile);
  // A map object with no map open holds nothing a command could change: the
  // command fails on it and says so itself.
  if (file != nullptr && file->WorkingFileName().empty()) return true;
  // A map cut short under it is told at every command that would change it.
  if (const std::string cut = file != nullptr ? file->CutFile() : std::string(); !cut.empty()) {
    file->SetCutTold();
    ui::MessageBox(kMapCutText + cut, std::string(), ui::MsgKind::Error, ui::MsgButtons::Ok);
    return false;
  }
  if (file == nullptr || !file->BeginKeep()) {
    ui::MessageBox(kMapNotKeptText + El.FileName, std::string(), ui::MsgKind::Error, ui::MsgButtons::Ok);
    return false;
  }
  fFile = file;
  fFileName = El.FileName;
  fBaseSF = El.BaseSF;
  fGaussMeter = El.GaussMeter;
  fGabaritGauss = El.GabaritGauss;
  fCountObj = El.CountObj;
  return true;
}

TElProject* TMapKeep::Slot() const {
  if (fFile == nullptr) return nullptr;
  // Every slot, open or not: a slot's map object lives as long as the
  // program, wherever the maps' order has moved it.
  for (int32_t k = 1; k <= kMaxProjectMaps; ++k)
    if (Project.ElProject[k].SFFile == fFile) return &Project.ElProject[k];
  return nullptr;
}

void TMapKeep::PutBack() {
  if (fFile == nullptr) return;
  TElProject* slot = Slot();
  TSFFile* file = fFile;
  fFile = nullptr;
  // A map object that no slot holds any more, or whose map was closed
  // since, has nothing to put back into.
  if (slot == nullptr || !file->Keeping()) return;
  TElProject& el = *slot;
  const bool ok = file->RestoreKept();
  el.BaseSF = fBaseSF;
  el.GaussMeter = fGaussMeter;
  el.GabaritGauss = fGabaritGauss;
  el.CountObj = fCountObj;
  if (el.RankOut != nullptr) {
    el.RankOut->Clear();
    el.RankOut->Rank(el.SFFile, true);
  }
  if (!ok) ui::MessageBox(kMapNotPutBackText + el.FileName, std::string(), ui::MsgKind::Error, ui::MsgButtons::Ok);
}

void TMapKeep::Done() {
  if (Slot() != nullptr) fFile->EndKeep();
  fFile = nullptr;
}

bool TMapKeep::WriteFailed() const {
  return Slot() != nullptr && (fFile->KeptWriteFailed() || !fFile->CutFile().empty());
}

std::string TMapKeep::FileName() const {
  if (fFile == nullptr) return std::string();
  const TElProject* slot = Slot();
  return slot != nullptr ? slot->FileName : fFileName;
}

bool TOpenMapsKeep::Keep() {
  Done();
  for (int32_t k = 1; k <= Project.Count; ++k) {
    TElProject& el = Project.ElProject[k];
    if (el.SFFile == nullptr || !el.SFFileOpen) continue;
    fKeeps.push_back(std::make_unique<TMapKeep>());
    if (!fKeeps.back()->Keep(el)) {
      fKeeps.pop_back();
      Done();
      return false;
    }
  }
  return true;
}

std::string TOpenMapsKeep::FailedMap() const {
  for (const auto& k : fKeeps)
    if (k->WriteFailed()) return k->FileName();
  return std::string();
}

void TOpenMapsKeep::PutBack() {
  for (auto& k : fKeeps) k->PutBack();
  fKeeps.clear();
}

void TOpenMapsKeep::Done() {
  for (auto& k : fKeeps) k->Done();
  fKeeps.clear();
}

void TellCutMaps() {
  for (int32_t k = 1; k <= Project.Count; ++k) {
    TElProject& el = Project.ElProject[k];
    TSFFile* file = el.SFFileOpen ? dynamic_cast<TSFFile*>(el.SFFile) : nullptr;
    if (file == nullptr || file->CutTold()) continue;
    const std::string cut = file->CutFile();
    if (cut.empty()) continue;
    file->SetCutTold();
    // Not in the middle of the caller's pass: after it, from the event loop.
    ui::PostCall([cut] { ui::MessageBox(kMapCutText + cut, std::string(), ui::MsgKind::Error, ui::MsgButtons::Ok); });
  }
}
