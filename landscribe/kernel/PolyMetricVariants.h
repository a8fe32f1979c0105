// Companions of TPolyMetric that keep a multi-part geometry with another
// kind of point, in the same layout and numbering: points with heights
// (TPolyMetric3D), screen pixels (TPolyMetricInt) and points with the
// overlay marks (TAttrMetric).
#pragma once

#include <cstdint>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/ListsMatrices.h"
#include "landscribe/kernel/MyTypes.h"

class TPolyMetric;

class TPolyMetric3D {
 public:
  TPolyMetric3D();
  ~TPolyMetric3D();
  TPolyMetric3D(const TPolyMetric3D&) = delete;
  TPolyMetric3D& operator=(const TPolyMetric3D&) = delete;

  int CountPoints() const;
  int CountPoly() const;

  void Clear();
  void ClearAll();
  [[nodiscard]] bool PrepareToDirectMove(int CountPointsMetric, int CountSubObj);
  TXYZ GetMetricVal(int ind) const;
  void SetMetricVal(int ind, const TXYZ& Val);
  int GetArrCountVal(int ind) const;
  pXYZPoints GetPointerToPoints() const;
  pXYZPoints GetPointerToSubObj(int NumbSubObj) const;
  pArrCount GetPointerToArrCount() const;
  [[nodiscard]] bool GetNumbSubObj(int ind, int& SubObj, int& SubInd) const;
  [[nodiscard]] bool GetTransparentInd(int SubObj, int SubInd, int& ind) const;
  [[nodiscard]] bool InsertPointAfter(int ind, const TXYZ& Point);
  [[nodiscard]] bool ReversMetricSubObj(int SubObj);
  [[nodiscard]] bool DelSubObj(int SubObj);
  [[nodiscard]] bool LockSubMetric(int SubObj);
  void NormalizeMetric();
  [[nodiscard]] bool TransAfForw(const KoefAfType& KoefAf);
  [[nodiscard]] bool CopyFrom2D(const TPolyMetric& PolyMetricIn);
  [[nodiscard]] bool CopyFrom2D_Z(const TPolyMetric& PolyMetricIn, const TDoubleCont& Z);

 private:
  [[nodiscard]] bool ResizePoints(int NewCount);

  T3DoubleCont fMetric;
  TIntCont fArrCount;
};

class TPolyMetricInt {
 public:
  TPolyMetricInt();
  ~TPolyMetricInt();
  TPolyMetricInt(const TPolyMetricInt&) = delete;
  TPolyMetricInt& operator=(const TPolyMetricInt&) = delete;

  int CountPoints() const;
  int CountPoly() const;

  void Clear();
  void ClearAll();
  TPoint GetMetricVal(int ind) const;
  void SetMetricVal(int ind, const TPoint& Val);
  int GetArrCountVal(int ind) const;
  void SetArrCountVal(int ind, int Val);
  pPoints GetPointerToPoints() const;
  pPoints GetPointerToSubObj(int NumbSubObj) const;
  pArrCount GetPointerToArrCount() const;
  [[nodiscard]] bool SetMetric(const TPoint* MetricIn, const int32_t* ArrCountIn, int CountPoly);
  [[nodiscard]] bool CopyFrom(const TPolyMetricInt& PolyMetricInt);
  [[nodiscard]] bool CalcDist(int FromPoint, int ToPoint, double& Dist) const;
  [[nodiscard]] bool CalcCoordDist(double Dist, TPointDouble& XYout, int& ind) const;

 private:
  friend class TPolyMetric;
  TIntIntCont fMetric;
  TIntCont fArrCount;
};

class TAttrMetric {
 public:
  TAttrMetric();
  ~TAttrMetric();
  TAttrMetric(const TAttrMetric&) = delete;
  TAttrMetric& operator=(const TAttrMetric&) = delete;

  int CountPoints() const;
  int CountPoly() const;

  // Empties both lists and gives their memory back.
  void Clear();
  // Empties both lists and keeps their memory for the next fill (a work
  // geometry filled again and again).
  void ClearKeepMem();
  // Building in place: the point list becomes Count points long without
  // its points being touched (those past the old count are undefined until
  // the caller writes them); returns the first point, null when the memory
  // is refused (the list unchanged). Part counts are set apart
  // (SetArrCountVal).
  TPointAttr* ResizeForDirectFill(int Count);
  TPointAttr GetMetricVal(int ind) const;
  void SetMetricVal(int ind, const TPointAttr& Val);
  int GetArrCountVal(int ind) const;
  void SetArrCountVal(int ind, int Val);
  [[nodiscard]] bool GetSubMetricVal(int SubObj, int SubInd, TPointAttr& Val) const;
  [[nodiscard]] bool GetNumbSubObj(int ind, int& SubObj, int& SubInd) const;
  [[nodiscard]] bool GetTransparentInd(int SubObj, int SubInd, int& ind) const;
  pPointsAttr GetPointerToPoints() const;
  pPointsAttr GetPointerToSubObj(int NumbSubObj) const;
  pArrCount GetPointerToArrCount() const;

  [[nodiscard]] bool SetPolyMetric(const TPointDouble* MetricIn, const int32_t* ArrCountIn, int CountPoly);
  [[nodiscard]] bool SetAttrMetric(const TPointAttr* MetricIn, const int32_t* ArrCountIn, int CountPoly);
  [[nodiscard]] bool CopyFrom(const TAttrMetric& MetricIn);
  [[nodiscard]] bool CopyFromPoly(const TPolyMetric& MetricIn);
  [[nodiscard]] bool CopyToPoly(TPolyMetric& MetricOut) const;

  [[nodiscard]] bool AddSubObj(const TPointAttr* MetricIn, int CountPointsIn);
  [[nodiscard]] bool AddPointsToLastSubObj(const TPointAttr* MetricIn, int CountPointsIn);
  [[nodiscard]] bool AddPointToLastSubObj(const TPointAttr& MetricIn);
  [[nodiscard]] bool InsertPoint(int ind, const TPointAttr& Point);
  [[nodiscard]] bool InsertPointAfter(int ind, const TPointAttr& Point);
  [[nodiscard]] bool DelPoint(int ind);
  [[nodiscard]] bool DelPoints(int IndBeg, int IndEnd);
  [[nodiscard]] bool DelSubObj(int SubObj);
  [[nodiscard]] bool LockSubMetric(int SubObj);
  [[nodiscard]] bool LockMetric();
  [[nodiscard]] bool UnLockMetric();
  void ReversMetricSubObj(int SubObj);
  void NormalizeMetric();
  [[nodiscard]] bool DelDblSubObj(int SubObj, double Eps);
  [[nodiscard]] bool DelDbl(double Eps);
  [[nodiscard]] bool CalcGabarit(TGabarit& Gabarit) const;

 private:
  [[nodiscard]] bool ResizePoints(int NewCount);
  [[nodiscard]] bool LoadCounts(const int32_t* ArrCountIn, int CountPoly, int64_t& Sum) const;

  TAttrContMod fMetric;
  TIntCont fArrCount;
};
