// The undo store of the map window's object edits, and the hidden window
// that makes the work objects of the whole-map operations.
//
// TUnDo keeps the last kMaxUnDoSteps edits: an object created (kind 1),
// changed (2: code, localisation, attribute line and geometry), deleted (3),
// or two objects replaced by one (4: two areas or two lines combined). Steps
// 1..fCntCurr are in effect; steps fCntCurr + 1..fCnt were undone and can be
// redone. A step keeps its own copy of the object, so it stays valid however
// the map changes afterwards.
//
// Every step is applied to the map it was recorded on (its Nmap, kept in
// step with slot exchanges by ExchangeMaps), never to whatever map is active
// when undo is pressed; a step whose map is no longer open is refused. Each
// step checks all the records it will touch before it changes the map, and a
// refused step leaves the map and the counters as they were.
//
// An undo or redo is itself an edit of an open map (RunMapEdit): a step
// whose writes fail half way puts the map back, and the step and the
// counters stay as they were. A command whose maps were put back drops the
// steps it recorded (DropSince), so that no step describes an edit that is
// not in the map.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/PolyMetricVariants.h"
#include "platform/ui/controls.h"

class ISFFile;
class TSpatIndMod;

constexpr int32_t kMaxUnDoSteps = 20;

// Kinds of step.
constexpr int32_t kUnDoCreated = 1;
constexpr int32_t kUnDoChanged = 2;
constexpr int32_t kUnDoDeleted = 3;
constexpr int32_t kUnDoReplaced = 4;

// One step. The geometries are made once with the store and reused.
struct UnDoRec {
  int32_t Func = 0;      // kind of step, 0 for an empty step
  int32_t Nmap = 0;      // the map the step was recorded on
  int32_t Nzap = 0;      // record of the object (kinds 1-3)
  int32_t NZapIsx1 = 0;  // the two source records (kind 4)
  int32_t NZapIsx2 = 0;
  int32_t NZapCr1 = 0;   // the records created in their place (kind 4)
  int32_t NZapCr2 = 0;
  std::string Code;      // kinds 1-3: the object's code
  int32_t Loc = 0;       // its localisation
  std::string Attr;      // its attribute line, empty when it has none
  // Its geometry. An object with heights keeps them in Metric3D as well
  // (Metric then holds their plane copy) and gets them back on restore.
  std::unique_ptr<TPolyMetric> Metric;
  std::unique_ptr<TPolyMetric3D> Metric3D;
  bool Has3D = false;
  // The store's serial when the step was recorded (TUnDo::Serial).
  uint64_t Serial = 0;

  UnDoRec();
  // Numbers 0, texts empty, geometries emptied (their memory kept when
  // KeepMem, for the next recording).
  void Clear(bool KeepMem);
  // Exchanges everything, geometries included, without copying points.
  void Exchange(UnDoRec& Other);
  // Exchanges only the snapshot: code, localisation, attributes, geometry.
  void ExchangeSnapshot(UnDoRec& Other);
};

class TUnDo {
 public:
  TUnDo();  // 21 steps with their geometries, then Clear
  ~TUnDo();
  TUnDo(const TUnDo&) = delete;
  TUnDo& operator=(const TUnDo&) = delete;

  // No step; every step emptied and its geometry's memory given back.
  void Clear();
  // Records a snapshot of record NZap of map Nmap (the map window records
  // kind 1 right after creating an object, 2 and 3 right before changing or
  // deleting one). False, nothing recorded, for a map number outside
  // 1..1124, a slot without a map object, NZap <= 0, or a record that
  // cannot be read or is deleted.
  [[nodiscard]] bool AddObj(int32_t Func, int32_t Nmap, int32_t NZap);
  // Runs Change on record NZap of map Nmap and records it as a step of
  // kind Func (the snapshot taken before Change) only when Change reports
  // success: a change that fails leaves the store as it was, its undone
  // steps still to be redone. Recorded tells whether a step was added (not
  // when the record cannot be read beforehand). Returns what Change did.
  [[nodiscard]] bool ChangeWithStep(int32_t Func, int32_t Nmap, int32_t NZap, const std::function<bool()>& Change,
                                    bool& Recorded);
  // Records a step with two source records and no snapshot (kind 4, before
  // the two objects are combined). False for a map number outside 1..1124
  // or a slot without a map object.
  [[nodiscard]] bool Add2IsxObj(int32_t Func, int32_t Nmap, int32_t NZap1, int32_t NZap2);
  // The records created by the combination, into the newest step in
  // effect; false when there is none.
  [[nodiscard]] bool Set2NewObj(int32_t NZap1, int32_t NZap2);
  // Undo the newest step in effect, or redo the next undone one, on the
  // step's own map. NmapCaller (the map window's active map) is not used to
  // pick the map. False, nothing changed, when no step is left, the step's
  // map is not open, or a record the step needs is not as the step left it.
  [[nodiscard]] bool UnDoFunc(int32_t NmapCaller);
  [[nodiscard]] bool ReDoFunc(int32_t NmapCaller);
  // The visibility window exchanged the maps of slots N1 and N2: every step
  // follows its map.
  void ExchangeMaps(int32_t N1, int32_t N2);

  // A number that grows with every step recorded and every undo or redo.
  uint64_t Serial() const { return fSerial; }
  // The maps of a command that began at Mark (Serial then) were put back:
  // the steps recorded since go. A step undone or redone since may no longer
  // match its map: the store is emptied then.
  void DropSince(uint64_t Mark);

  int32_t fCnt = 0;      // steps recorded
  int32_t fCntCurr = 0;  // steps in effect
  // Step i is fUnDo[i], 1..20 (element 0 unused).
  UnDoRec fUnDo[kMaxUnDoSteps + 1];
  UnDoRec fUnDoRecBuf;  // the swap buffer of kind 2

 private:
  // The next step to fill, the oldest dropped when 20 are in effect.
  UnDoRec& NextStep(int32_t Func, int32_t Nmap);
  // Undoes (Undo) or redoes step S on its map; false with nothing changed
  // when a check fails.
  [[nodiscard]] bool Apply(UnDoRec& S, bool Undo);
  // Kind 2 both ways: the object takes S's snapshot, its own going into
  // fUnDoRecBuf, which S takes once the edit stands.
  [[nodiscard]] bool Swap(ISFFile* SF, UnDoRec& S);
  // Undoes (Undo) or redoes step S as an edit of its map: true when it
  // stands (S then holds what it holds after it).
  [[nodiscard]] bool Run(UnDoRec& S, bool Undo);

  uint64_t fSerial = 0;
  uint64_t fApplied = 0;  // fSerial at the last undo or redo
};

// The undo store of the program (made with the program-wide work objects).
extern TUnDo* MapUnDo;

// Work objects of the whole-map operations, made and freed by the hidden
// window below.
extern TPolyMetric* ProcMetric;
extern TPolyMetric* ProcMetric2;
extern TSpatIndMod* ProcSpatIndex;

// Never shown. Its creation (Create(), as the main block does at start-up)
// makes ProcMetric, ProcMetric2 and ProcSpatIndex; its destruction frees
// them.
class TSfProcForm : public ui::Form {
 public:
  TSfProcForm();

 private:
  // Static: the destroy event runs from the base window's destructor.
  static void FormCreate();
  static void FormDestroy();
};
extern TSfProcForm* SfProcForm;
