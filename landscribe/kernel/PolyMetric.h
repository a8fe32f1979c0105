// TPolyMetric: the geometry ("metric") of one map object. Every point of
// every part lives in one TDoubleDoubleCont, part after part; a TIntCont
// holds the number of points of each part. Points are addressed by one
// 1-based number across all parts; part 1 is the outer contour of an area,
// the later parts its holes (or further pieces of a line or caption).
#pragma once

#include <cstdint>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/MyTypes.h"

class TPolyMetric3D;
class TAttrMetric;
class TPolyMetricInt;

class TPolyMetric {
 public:
  TPolyMetric();
  ~TPolyMetric();
  TPolyMetric(const TPolyMetric&) = delete;
  TPolyMetric& operator=(const TPolyMetric&) = delete;

  int CountPoints() const;
  int CountPoly() const;
  [[nodiscard]] bool Changed() const;

  // Life cycle and access.
  void Clear();
  void ClearAll();
  TPointDouble GetMetricVal(int ind) const;
  void SetMetricVal(int ind, const TPointDouble& Val);
  int GetArrCountVal(int ind) const;
  void SetArrCountVal(int ind, int Val);
  [[nodiscard]] bool GetNumbSubObj(int ind, int& SubObj, int& SubInd) const;
  [[nodiscard]] bool GetTransparentInd(int SubObj, int SubInd, int& ind) const;
  pPointsDouble GetPointerToPoints();
  pPointsDouble GetPointerToSubObj(int NumbSubObj);
  pArrCount GetPointerToArrCount();

  // Loading, copying and building.
  [[nodiscard]] bool PrepareToDirectMove(int CountPointsMetric, int CountSubObj);
  // Building in place: the point list becomes Count points long without
  // its points being touched (those past the old count are undefined until
  // the caller writes them); returns the first point, null when the memory
  // is refused (the list unchanged). Part counts are set apart
  // (SetArrCountVal).
  TPointDouble* ResizeForDirectFill(int Count);
  [[nodiscard]] bool SetMetric(const void* MetricIn, const int32_t* ArrCountIn, int CountPoly);
  [[nodiscard]] bool CopyFrom(const TPolyMetric& PolyMetricIn);
  // Exchanges the contents of two geometries; no point is copied.
  void Exchange(TPolyMetric& Other);
  // Makes Points the geometry's one part (none when Points is empty)
  // without copying them, as SetMetric would leave it; Points is left
  // empty.
  void TakeAsOnePart(TDoubleDoubleCont& Points);
  [[nodiscard]] bool CopySubObjFrom(const TPolyMetric& PolyMetricIn, int SubObj);
  [[nodiscard]] bool CopyFrom3D(const TPolyMetric3D& PolyMetricIn);
  [[nodiscard]] bool CopyFromAttr(const TAttrMetric& PolyMetricIn);
  [[nodiscard]] bool CopyFromPolyMetricInt(const TPolyMetricInt& PolyMetricInt);
  [[nodiscard]] bool CopyToPolyMetricInt(TPolyMetricInt& PolyMetricInt) const;
  [[nodiscard]] bool AddSubObj(const void* MetricIn, int CountPointsIn);
  [[nodiscard]] bool AddEmptySubObj();
  [[nodiscard]] bool AddPointsToLastSubObj(const void* MetricIn, int CountPointsIn);
  [[nodiscard]] bool AddPointToLastSubObj(const TPointDouble& MetricIn);
  void PolyToSimple();

  // Editing points and parts.
  [[nodiscard]] bool InsertPoint(int ind, const TPointDouble& Point);
  [[nodiscard]] bool InsertPointAfter(int ind, const TPointDouble& Point);
  [[nodiscard]] bool InsertPartMetricWithDirect(int indIns, const TPointDouble* Points, int ind1, int ind2);
  [[nodiscard]] bool DelPoint(int ind);
  [[nodiscard]] bool DelPoints(int IndBeg, int IndEnd);
  [[nodiscard]] bool DelSubObj(int SubObj);
  // Drops every part for which Keep(SubObj, count) is false, in one pass
  // over the points without taking new memory; a geometry left without
  // points is cleared. True when any part went; false, unchanged, when
  // none did or the part counts do not describe the points.
  [[nodiscard]] bool KeepSubObjs(bool (*Keep)(int SubObj, int Count));
  [[nodiscard]] bool SwapTwoPoints(int ind1, int ind2);
  [[nodiscard]] bool ChangeFirstPointSq(int NumbFirstPoint);

  // Closure, direction, orientation and clean-up.
  [[nodiscard]] bool IsLocked(int SubObj) const;
  [[nodiscard]] bool IsLockedAll() const;
  [[nodiscard]] bool LockSubMetric(int SubObj);
  [[nodiscard]] bool LockMetric();
  [[nodiscard]] bool UnLockMetric();
  [[nodiscard]] bool ReversMetricSubObj(int SubObj);
  void ReversMetric();
  void NormalizeMetric();
  [[nodiscard]] bool DelDblSubObj(int SubObj, double Eps);
  [[nodiscard]] bool DelDbl(double Eps);
  [[nodiscard]] bool CalcDblSubObj(int SubObj, double Eps, int& Cnt) const;
  [[nodiscard]] bool CalcDbl(double Eps, int& Cnt) const;
  [[nodiscard]] bool DelZaxlestOnSubObj(int SubObj);
  [[nodiscard]] bool DelZaxlest();

  // Measures and checks.
  [[nodiscard]] bool CalcGabarit(TGabarit& Gabarit) const;
  [[nodiscard]] bool CalcGabaritSubObj(int Numb, TGabarit& Gabarit) const;
  [[nodiscard]] bool CalcDist(int FromPoint, int ToPoint, double& Dist) const;
  [[nodiscard]] bool CalcMinDistFromPointToContour(const TPointDouble& XY0, double& DistMin) const;
  [[nodiscard]] bool AllCoordXorY_Eq() const;
  [[nodiscard]] bool CheckCorrectHoles(int& NumbHole, int& NumbPointInHole, int& NumbPointInObj) const;
  void FindWrongPointsInPolyPolygon(T3IntCont& Int3Cont) const;

  // Transforms of the whole geometry.
  [[nodiscard]] bool SwapMetric();
  [[nodiscard]] bool ShiftMetric(double dX, double dY);
  [[nodiscard]] bool TransAfForw(const KoefAfType& KoefAf);
  [[nodiscard]] bool TransAfBack(const KoefAfType& KoefAf);
  [[nodiscard]] bool Trans_BL_XY(int NZone);
  [[nodiscard]] bool Trans_XY_BL(int NZone);

 private:
  // Offset (0-based) of part SubObj's first point and its count; false when
  // the part does not exist or its range does not lie within the points
  // (the part counts have been left inconsistent through the raw pointers).
  [[nodiscard]] bool PartRange(int SubObj, int& Beg, int& Cnt) const;
  // Sum of all part counts equals the number of points and no count is
  // negative.
  [[nodiscard]] bool CountsConsistent() const;
  // Sets the change flag of the point list without moving any point.
  void MarkChanged();
  // Makes the point list exactly NewCount points long (zero points added at
  // the end, points cut off at the end).
  [[nodiscard]] bool ResizePoints(int NewCount);
  // Rewrites all parts in one pass over the points (see PolyMetricParts.h).
  [[nodiscard]] bool RebuildParts(const uint8_t* Plan);
  const int32_t* Counts() const;
  const TPointDouble* Points() const;

  TDoubleDoubleCont fMetric;
  TIntCont fArrCount;
};
