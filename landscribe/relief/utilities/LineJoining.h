// Line joining: line objects digitised in pieces whose ends meet (a road or
// a contour broken into several objects) are merged into single objects,
// code by code. The pieces of one code are grouped into chains of pieces
// whose ends come within the tolerance, each piece noting the pieces met at
// its start and at its end (TLink joints of the simple link chains); then
// pairs meeting at a simple joint are merged, under a policy for exact or
// near meetings, for crossroads (more than two pieces at one point) and for
// the pieces' attributes. The utilities window runs it on every open map
// again and again until a pass makes no join.
//
// The grouping and the joints go through a grid of the piece ends, so that
// a map of a million pieces groups in near-linear time with the same chains
// and joint lists a plain scan over all pieces would give.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/MyTypes.h"
#include "platform/ui/controls.h"

class ISFFile;
class TGroupLink;
class TArrGroupLink;
class TPolyPolyLineM;
class TPolyMetric;

// How piece ends must meet: 0 exactly, 1 exactly or within Eps, 2 within
// Eps but not exactly.
enum TJointMode : int32_t { kJointExact = 0, kJointExactOrEps = 1, kJointEpsOnly = 2 };
// Crossroads: 0 join with any continuation, 1 join when attributes are
// present and equal, 2 prefer longer pieces (treated as 3), 3 no join.
enum TCrossMode : int32_t { kCrossAny = 0, kCrossEqualAttr = 1, kCrossLonger = 2, kCrossNone = 3 };
// Attributes at a simple joint: 0 regardless, 1 when absent or equal, 2 when
// present and equal.
enum TAttrMode : int32_t { kAttrAny = 0, kAttrAbsentOrEqual = 1, kAttrPresentEqual = 2 };

// The options' captions, item k for the value k, as both joining windows
// show them.
const std::vector<std::string>& JointModeCaptions();
const std::vector<std::string>& CrossModeCaptions();
const std::vector<std::string>& AttrModeCaptions();

// Eps metres as a tolerance in the open maps' units: degrees (one arc
// second taken as 30 m) when the maps are geodetic.
double JoinToleranceOf(double EpsMetres);

// The joining engine with its work lists, kept from call to call.
class TLineJoiner {
 public:
  TLineJoiner();
  ~TLineJoiner();
  TLineJoiner(const TLineJoiner&) = delete;
  TLineJoiner& operator=(const TLineJoiner&) = delete;

  // Joins in one map; Count := the joins made. The status line (see
  // OnStatus) shows the share of codes done, then " Проведено N сшивок".
  void JoinLinesInMap(ISFFile* SFFile, const std::string& Mask, int32_t JointMode, int32_t& Count,
                      int32_t CrossMode, int32_t AttrMode, double Eps);

  // Groups the line pieces of Lines (record numbers) into chains; false with
  // no usable piece.
  [[nodiscard]] bool BuildLineChains(ISFFile* SFFile, const TIntCont& Lines, double Eps);
  // Joins the pieces of the chains BuildLineChains made; Count := the joins
  // made. False, nothing joined, when the chains are not of SFFile. A join
  // whose writes fail leaves its pieces as they were (UnwrittenJoins).
  [[nodiscard]] bool JoinChainedLines(ISFFile* SFFile, bool ExactAllowed, int32_t AttrMode, int32_t& Count, int32_t CrossMode,
                        double Eps);
  // Piece Link of the current chain Group records its joints with the other
  // pieces (from Link + 1 when FromNext, else all); false when it is gone,
  // or Group is not a chain this joiner built from SFFile.
  [[nodiscard]] bool LinkEndsOfChain(ISFFile* SFFile, int32_t Link, TGroupLink& Group, bool FromNext, double Eps);

  const TArrGroupLink& Chains() const { return *fChains; }
  // Joins whose writes to the map failed since the joiner was made (their
  // pieces left as they were): a pass that made no join with more of these
  // than before has joins it could not write.
  int32_t UnwrittenJoins() const { return fUnwritten; }

  // The status texts; unset, they are dropped.
  std::function<void(const std::string&)> OnStatus;

 private:
  struct TEndGrid;
  // What the joiner knows of the pieces of the code in hand and their
  // chains: its own, so that two joiners never share them.
  struct TState;
  // Reads record Rec into M; true for one part of at least two points that
  // is not closed.
  [[nodiscard]] bool ReadPiece(ISFFile* SF, int32_t Rec, TPolyMetric& M);
  [[nodiscard]] bool MergeLineInto(ISFFile* SF, int32_t RecA, int32_t RecB, const std::string& AttrA, const std::string& AttrB,
                     TPointDouble& NewBeg, TPointDouble& NewEnd);
  void RemoveJoints(TGroupLink& G, int32_t Link);
  // Writes the joins JoinChainedLines made in memory: each joined line with
  // its attribute line, then deletes the pieces joined into it. A group
  // whose writes fail is put back and joined again one written join at a
  // time. The joins written.
  int32_t WriteJoins(ISFFile* SF, bool ExactAllowed, int32_t AttrMode, int32_t CrossMode, double Eps);
  void Status(const std::string& S) {
    if (OnStatus) OnStatus(S);
  }

  std::unique_ptr<TGroupLink> fWork;
  std::unique_ptr<TArrGroupLink> fChains;
  std::unique_ptr<TPolyPolyLineM> fJoin;
  std::unique_ptr<TPolyMetric> fGeomA, fGeomB;
  std::unique_ptr<TEndGrid> fGrid;
  std::unique_ptr<TState> fState;
  // JoinChainedLines joins in memory only (JoinLinesInMap then writes).
  bool fInMemory = false;
  int32_t fUnwritten = 0;
  std::vector<int32_t> fNear, fPartners;  // LinkEndsOfChain's work lists
};

// FindNearestEnds: Pair := 1..4 for the smallest of |ABeg-BBeg|,
// |ABeg-BEnd|, |AEnd-BBeg|, |AEnd-BEnd| (the first on ties); true when it is
// at most Eps.
[[nodiscard]] bool FindNearestEnds(const TPointDouble& ABeg, const TPointDouble& AEnd, const TPointDouble& BBeg, int32_t& Pair,
                     const TPointDouble& BEnd, double Eps);
// The current object has at least one attribute and no empty value.
[[nodiscard]] bool AllAttrFilled(ISFFile* SFFile);

// "Сшивка линейных объектов": made at start-up, never shown; its "Старт"
// runs over a map table of its own that nothing fills.
class TClipForm : public ui::Form {
 public:
  TClipForm();
  void StartClick();

  ui::Edit *MaskEdit, *EditEps;
  ui::RadioGroup *RadioGroupEnds, *RadioGroupCross, *RadioGroupAttr;
  ui::Button *ButtonStart, *ButtonOk, *ButtonCancel;
  ui::StatusBar* StatusBar1;
  TLineJoiner Joiner;
  // The window's own table of maps; emptied when it is made.
  TStringCont MapFiles;
};
extern TClipForm* ClipForm;
