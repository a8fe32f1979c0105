#include "landscribe/mapstore/UnDo.h"

#include <algorithm>
#include <utility>

#include "landscribe/kernel/SpatIndMod.h"
#include "landscribe/mapstore/MapGuard.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SfFile.h"

TUnDo* MapUnDo = nullptr;
TPolyMetric* ProcMetric = nullptr;
TPolyMetric* ProcMetric2 = nullptr;
TSpatIndMod* ProcSpatIndex = nullptr;
TSfProcForm* SfProcForm = nullptr;

namespace {

// The map object of slot Nmap; null outside the table or for a slot without
// one.
ISFFile* MapObjectOf(int32_t Nmap) {
  if (Nmap < 1 || Nmap > kMaxProjectMaps) return nullptr;
  return Project.ElProject[Nmap].SFFile;
}

// The map object of slot Nmap while a map is open in it.
ISFFile* OpenMapOf(int32_t Nmap) {
  if (Nmap < 1 || Nmap > kMaxProjectMaps || Nmap > Project.Count) return nullptr;
  const TElProject& e = Project.ElProject[Nmap];
  return e.SFFileOpen ? e.SFFile : nullptr;
}

[[nodiscard]] bool Live(ISFFile* SF, int32_t NZap) { return NZap > 0 && SF->GetNumbObject(NZap); }

// The number of records of a map known to hold at least one record: the
// last record's number.
int32_t RecordCount(ISFFile* SF) { return SF->ResetEndObject() ? SF->GetNumbZap() + 1 : 0; }

// A record that was deleted and can be restored: within the map, not live,
// in a map that keeps the numbers of deleted records (the old record format
// keeps none, so nothing deleted there comes back). Count as RecordCount.
[[nodiscard]] bool Restorable(ISFFile* SF, int32_t NZap, int32_t Count) {
  return NZap > 0 && NZap <= Count && SF->GetNewFormat() && !SF->GetNumbObject(NZap);
}

// Code, localisation, attribute line and geometry of the current object.
void TakeSnapshot(ISFFile* SF, UnDoRec& S) {
  S.Code = SF->GetCharCode();
  S.Loc = SF->GetLoc();
  if (!GetAttribLineStr(SF, S.Attr)) S.Attr.clear();
  // An object with heights is read in 3-D, so that they are written back.
  S.Has3D = SF->GetMetricDimension() == 3 && GetObjMetric2D3D(SF, *S.Metric, *S.Metric3D);
  if (!S.Has3D) {
    S.Metric3D->Clear();
    (void)GetObjMetric(SF, *S.Metric);  // an unreadable geometry stays empty
  }
}

// The step's geometry into the current object; an empty one (it could not
// be read when the step was taken) leaves the object's geometry alone.
[[nodiscard]] bool WriteSnapshotMetric(ISFFile* SF, UnDoRec& S) {
  if (S.Has3D)
    return SF->SetMetric3D(S.Metric3D->GetPointerToPoints(), S.Metric3D->GetPointerToArrCount(),
                           S.Metric3D->CountPoly());
  if (S.Metric->CountPoly() < 1) return true;
  return SetObjMetric(SF, *S.Metric);
}

// The snapshot into the current object.
[[nodiscard]] bool ApplySnapshot(ISFFile* SF, UnDoRec& S) {
  bool ok = SF->SetCharCode(S.Code.c_str());
  ok = SF->SetLoc(S.Loc) && ok;
  ok = SF->DelAllHaracter() && ok;
  if (!S.Attr.empty()) ok = SF->SetAttribLine(S.Attr.c_str()) && ok;
  return WriteSnapshotMetric(SF, S) && ok;
}

// The deleted object of step S comes back with the step's geometry and
// becomes the active object of its map.
[[nodiscard]] bool RestoreFrom(ISFFile* SF, UnDoRec& S) {
  if (S.Nzap <= 0 || Live(SF, S.Nzap)) return false;
  if (!SF->GetNewFormat() || !SF->RestoreNumbObject(S.Nzap) || !SF->GetNumbObject(S.Nzap)) return false;
  const bool ok = WriteSnapshotMetric(SF, S);
  Project.ActiveMap = S.Nmap;
  Project.ActiveObject = S.Nzap;
  return ok;
}

[[nodiscard]] bool DeleteLive(ISFFile* SF, int32_t NZap) { return Live(SF, NZap) && SF->DelNumbObject(NZap); }

// Kind 4: the live records Del are deleted and the deleted records Res
// restored. Every record is checked before the map is touched, so that a
// refused step loses nothing; the restoring goes first, so that a write
// failing half way leaves an object too many rather than one too few.
template <size_t ND, size_t NR>
[[nodiscard]] bool Replace(ISFFile* SF, const int32_t (&Del)[ND], const int32_t (&Res)[NR]) {
  for (int32_t d : Del)
    if (!Live(SF, d)) return false;
  const int32_t count = RecordCount(SF);  // a live record was just read
  for (size_t i = 0; i < NR; ++i) {
    if (!Restorable(SF, Res[i], count)) return false;
    for (size_t j = 0; j < i; ++j)
      if (Res[j] == Res[i]) return false;
  }
  bool ok = true;
  for (int32_t r : Res) ok = SF->RestoreNumbObject(r) && ok;
  for (int32_t d : Del) ok = SF->DelNumbObject(d) && ok;
  return ok;
}

}  // namespace

// ---------------------------------------------------------------------------
// UnDoRec

UnDoRec::UnDoRec() : Metric(std::make_unique<TPolyMetric>()), Metric3D(std::make_unique<TPolyMetric3D>()) {}

void UnDoRec::Clear(bool KeepMem) {
  Func = Nmap = Nzap = NZapIsx1 = NZapIsx2 = NZapCr1 = NZapCr2 = 0;
  Serial = 0;
  Code.clear();
  Loc = 0;
  Attr.clear();
  Has3D = false;
  if (KeepMem) {
    Metric->Clear();
    Metric3D->Clear();
  } else {
    Metric->ClearAll();
    Metric3D->ClearAll();
    Code.shrink_to_fit();
    Attr.shrink_to_fit();
  }
}

void UnDoRec::ExchangeSnapshot(UnDoRec& Other) {
  std::swap(Code, Other.Code);
  std::swap(Loc, Other.Loc);
  std::swap(Attr, Other.Attr);
  std::swap(Metric, Other.Metric);
  std::swap(Metric3D, Other.Metric3D);
  std::swap(Has3D, Other.Has3D);
}

void UnDoRec::Exchange(UnDoRec& Other) {
  std::swap(Func, Other.Func);
  std::swap(Nmap, Other.Nmap);
  std::swap(Nzap, Other.Nzap);
  std::swap(NZapIsx1, Other.NZapIsx1);
  std::swap(NZapIsx2, Other.NZapIsx2);
  std::swap(NZapCr1, Other.NZapCr1);
  std::swap(NZapCr2, Other.NZapCr2);
  std::swap(Serial, Other.Serial);
  ExchangeSnapshot(Other);
}

// ---------------------------------------------------------------------------
// TUnDo

TUnDo::TUnDo() { Clear(); }

TUnDo::~TUnDo() = default;

void TUnDo::Clear() {
  fCnt = fCntCurr = 0;
  for (int32_t i = 1; i <= kMaxUnDoSteps; ++i) fUnDo[i].Clear(false);
  fUnDoRecBuf.Clear(false);
}

UnDoRec& TUnDo::NextStep(int32_t Func, int32_t Nmap) {
  if (fCntCurr >= kMaxUnDoSteps) {
    // The oldest step goes: the others move down, its geometries come last.
    for (int32_t i = 1; i < kMaxUnDoSteps; ++i) fUnDo[i].Exchange(fUnDo[i + 1]);
    fCntCurr = kMaxUnDoSteps - 1;
  }
  ++fCntCurr;
  // Undone steps can no longer be redone: their snapshots are let go.
  for (int32_t i = fCntCurr + 1; i <= fCnt; ++i) fUnDo[i].Clear(false);
  fCnt = fCntCurr;
  UnDoRec& S = fUnDo[fCntCurr];
  S.Clear(true);
  S.Func = Func;
  S.Nmap = Nmap;
  S.Serial = ++fSerial;
  return S;
}

bool TUnDo::AddObj(int32_t Func, int32_t Nmap, int32_t NZap) {
  ISFFile* SF = MapObjectOf(Nmap);
  if (SF == nullptr || NZap <= 0 || !SF->GetNumbObject(NZap)) return false;
  UnDoRec& S = NextStep(Func, Nmap);
  S.Nzap = NZap;
  TakeSnapshot(SF, S);
  return true;
}

bool TUnDo::ChangeWithStep(int32_t Func, int32_t Nmap, int32_t NZap, const std::function<bool()>& Change,
                           bool& Recorded) {
  Recorded = false;
  ISFFile* SF = MapObjectOf(Nmap);
  const bool readable = SF != nullptr && NZap > 0 && SF->GetNumbObject(NZap);
  // The snapshot waits in a step of its own until the change is known.
  UnDoRec taken;
  if (readable) TakeSnapshot(SF, taken);
  if (!Change()) return false;
  if (!readable) return true;
  UnDoRec& S = NextStep(Func, Nmap);
  S.Nzap = NZap;
  S.ExchangeSnapshot(taken);
  Recorded = true;
  return true;
}

bool TUnDo::Add2IsxObj(int32_t Func, int32_t Nmap, int32_t NZap1, int32_t NZap2) {
  if (MapObjectOf(Nmap) == nullptr) return false;
  UnDoRec& S = NextStep(Func, Nmap);
  S.NZapIsx1 = NZap1;
  S.NZapIsx2 = NZap2;
  return true;
}

bool TUnDo::Set2NewObj(int32_t NZap1, int32_t NZap2) {
  if (fCntCurr < 1 || fCntCurr > kMaxUnDoSteps) return false;
  fUnDo[fCntCurr].NZapCr1 = NZap1;
  fUnDo[fCntCurr].NZapCr2 = NZap2;
  return true;
}

bool TUnDo::Swap(ISFFile* SF, UnDoRec& S) {
  if (!Live(SF, S.Nzap)) return false;
  fUnDoRecBuf.Clear(true);
  TakeSnapshot(SF, fUnDoRecBuf);
  return ApplySnapshot(SF, S);
}

bool TUnDo::Apply(UnDoRec& S, bool Undo) {
  ISFFile* SF = OpenMapOf(S.Nmap);
  if (SF == nullptr) return false;
  switch (S.Func) {
    case kUnDoCreated:
      return Undo ? DeleteLive(SF, S.Nzap) : RestoreFrom(SF, S);
    case kUnDoChanged:
      return Swap(SF, S);
    case kUnDoDeleted:
      return Undo ? RestoreFrom(SF, S) : DeleteLive(SF, S.Nzap);
    case kUnDoReplaced:
      if (Undo) return Replace(SF, {S.NZapCr1}, {S.NZapIsx1, S.NZapIsx2});
      return Replace(SF, {S.NZapIsx1, S.NZapIsx2}, {S.NZapCr1});
    default:
      return false;
  }
}

bool TUnDo::Run(UnDoRec& S, bool Undo) {
  // The map as it was whenever the step does not go through whole; the step
  // takes the object's snapshot only then.
  if (!RunMapEdit(S.Nmap, [&] { return Apply(S, Undo); })) return false;
  if (S.Func == kUnDoChanged) S.ExchangeSnapshot(fUnDoRecBuf);
  S.Serial = fApplied = ++fSerial;
  return true;
}

bool TUnDo::UnDoFunc(int32_t /*NmapCaller*/) {
  if (fCntCurr < 1 || fCntCurr > kMaxUnDoSteps) return false;
  if (!Run(fUnDo[fCntCurr], true)) return false;
  --fCntCurr;
  return true;
}

bool TUnDo::ReDoFunc(int32_t /*NmapCaller*/) {
  if (fCntCurr < 0 || fCntCurr >= fCnt || fCnt > kMaxUnDoSteps) return false;
  if (!Run(fUnDo[fCntCurr + 1], false)) return false;
  ++fCntCurr;
  return true;
}

void TUnDo::DropSince(uint64_t Mark) {
  if (fApplied > Mark) {
    Clear();
    return;
  }
  // Steps are recorded on top of the ones in effect, the undone ones let
  // go: those since the mark are the last ones.
  while (fCnt >= 1 && fUnDo[fCnt].Serial > Mark) {
    fUnDo[fCnt].Clear(true);
    --fCnt;
  }
  fCntCurr = std::min(fCntCurr, fCnt);
}

void TUnDo::ExchangeMaps(int32_t N1, int32_t N2) {
  for (int32_t i = 1; i <= kMaxUnDoSteps; ++i) {
    int32_t& n = fUnDo[i].Nmap;
    if (n == N1)
      n = N2;
    else if (n == N2)
      n = N1;
  }
}

// ---------------------------------------------------------------------------
// TSfProcForm

TSfProcForm::TSfProcForm() {
  OnCreate = FormCreate;
  OnDestroy = FormDestroy;
}

void TSfProcForm::FormCreate() {
  if (ProcMetric == nullptr) ProcMetric = new TPolyMetric;
  if (ProcMetric2 == nullptr) ProcMetric2 = new TPolyMetric;
  if (ProcSpatIndex == nullptr) ProcSpatIndex = new TSpatIndMod;
}

void TSfProcForm::FormDestroy() {
  delete ProcMetric;
  ProcMetric = nullptr;
  delete ProcMetric2;
  ProcMetric2 = nullptr;
  delete ProcSpatIndex;
  ProcSpatIndex = nullptr;
}
