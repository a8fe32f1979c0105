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
  bool PrepareToDirectMove(int CountPointsMetric, int CountSubObj);
  TXYZ GetMetricVal(int ind) const;
  void SetMetricVal(int ind, const TXYZ& Val);
  int GetArrCountVal(int ind) const;
  pXYZPoints GetPointerToPoints() const;
  pXYZPoints GetPointerToSubObj(int NumbSubObj) const;
  pArrCount GetPointerToArrCount() const;
  bool GetNumbSubObj(int ind, int& SubObj, int& SubInd) const;
  bool GetTransparentInd(int SubObj, int SubInd, int& ind) const;
  bool InsertPointAfter(int ind, const TXYZ& Point);
  bool ReversMetricSubObj(int SubObj);
  bool DelSubObj(int SubObj);
  bool LockSubMetric(int SubObj);
  void NormalizeMetric();
  bool TransAfForw(const KoefAfType& KoefAf);
  bool CopyFrom2D(const TPolyMetric& PolyMetricIn);
  bool CopyFrom2D_Z(const TPolyMetric& PolyMetricIn, const TDoubleCont& Z);

 private:
  bool ResizePoints(int NewCount);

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
  bool SetMetric(const TPoint* MetricIn, const int32_t* ArrCountIn, int CountPoly);
  bool CopyFrom(const TPolyMetricInt& PolyMetricInt);
  bool CalcDist(int FromPoint, int ToPoint, double& Dist) const;
  bool CalcCoordDist(double Dist, TPointDouble& XYout, int& ind) const;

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
  bool GetSubMetricVal(int SubObj, int SubInd, TPointAttr& Val) const;
  bool GetNumbSubObj(int ind, int& SubObj, int& SubInd) const;
  bool GetTransparentInd(int SubObj, int SubInd, int& ind) const;
  pPointsAttr GetPointerToPoints() const;
  pPointsAttr GetPointerToSubObj(int NumbSubObj) const;
  pArrCount GetPointerToArrCount() const;

  bool SetPolyMetric(const TPointDouble* MetricIn, const int32_t* ArrCountIn, int CountPoly);
  bool SetAttrMetric(const TPointAttr* MetricIn, const int32_t* ArrCountIn, int CountPoly);
  bool CopyFrom(const TAttrMetric& MetricIn);
  bool CopyFromPoly(const TPolyMetric& MetricIn);
  bool CopyToPoly(TPolyMetric& MetricOut) const;

  bool AddSubObj(const TPointAttr* MetricIn, int CountPointsIn);
  bool AddPointsToLastSubObj(const TPointAttr* MetricIn, int CountPointsIn);
  bool AddPointToLastSubObj(const TPointAttr& MetricIn);
  bool InsertPoint(int ind, const TPointAttr& Point);
  bool InsertPointAfter(int ind, const TPointAttr& Point);
  bool DelPoint(int ind);
  bool DelPoints(int IndBeg, int IndEnd);
  bool DelSubObj(int SubObj);
  bool LockSubMetric(int SubObj);
  bool LockMetric();
  bool UnLockMetric();
  void ReversMetricSubObj(int SubObj);
  void NormalizeMetric();
  bool DelDblSubObj(int SubObj, double Eps);
  bool DelDbl(double Eps);
  bool CalcGabarit(TGabarit& Gabarit) const;

 private:
  bool ResizePoints(int NewCount);
  bool LoadCounts(const int32_t* ArrCountIn, int CountPoly, int64_t& Sum) const;

  TAttrContMod fMetric;
  TIntCont fArrCount;
};
