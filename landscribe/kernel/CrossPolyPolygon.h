// Boolean operations on areas with holes (intersection, difference, union),
// sorting of rings into outer contours with their holes, clipping of a line
// by an area and crossing of a set of metrics with each other.
//
// The first area is the source ("Isx"), the second the operand ("Pro"); both
// are kept as attributed geometries whose point marks (twin position, inner,
// visited) the operations fill. Every crossing of the two boundaries becomes
// a vertex of both; the result contours are traced along the boundary edges
// that bound the result, switching polygon at the shared vertices.
//
// Results are areas: part 1 the outer contour with a non-positive trapezoid
// sum, later parts holes with the opposite orientation, every contour closed
// (its first point repeated as its last).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/Intersect.h"
#include "landscribe/kernel/MyTypes.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/PolyMetricVariants.h"

// Owning list of attributed geometries, 1-based.
class cArrAttrMetric {
 public:
  cArrAttrMetric() = default;
  ~cArrAttrMetric();
  cArrAttrMetric(const cArrAttrMetric&) = delete;
  cArrAttrMetric& operator=(const cArrAttrMetric&) = delete;

  int Count() const { return CountData; }
  int GetCountMem() const { return CountMem; }
  void Clear();
  void AddVal(const TAttrMetric& Val);
  void AddEmptyArr(int CountIn);
  // Borrowed element 1..Count, nullptr outside.
  TAttrMetric* GetVal(int ind) const;

 private:
  void Grow(int Need, bool Exact);
  int CountData = 0;
  int CountMem = 0;
  std::vector<std::unique_ptr<TAttrMetric>> Data;
};

// Owning list of plain geometries, 1-based.
class cArrPolyMetric {
 public:
  cArrPolyMetric() = default;
  ~cArrPolyMetric();
  cArrPolyMetric(const cArrPolyMetric&) = delete;
  cArrPolyMetric& operator=(const cArrPolyMetric&) = delete;

  int Count() const { return CountData; }
  int GetCountMem() const { return CountMem; }
  void Clear();
  void AddVal(const TPolyMetric& Val);
  // Reserves room for CountIn metrics; a reservation only, always true.
  bool SetMemForData(int CountIn);
  void AddEmptyArr(int CountIn);
  TPolyMetric* GetVal(int ind) const;

 private:
  int CountData = 0;
  int CountMem = 0;
  std::vector<std::unique_ptr<TPolyMetric>> Data;
};

class TCrossPolyPolygonM {
 public:
  TCrossPolyPolygonM();
  ~TCrossPolyPolygonM();
  TCrossPolyPolygonM(const TCrossPolyPolygonM&) = delete;
  TCrossPolyPolygonM& operator=(const TCrossPolyPolygonM&) = delete;

  // Setting up.
  void ClearAll();
  void ClearProPolygon();
  [[nodiscard]] bool SetIsxMetric(const TPolyMetric& Metric);
  [[nodiscard]] bool SetProMetric(const TPolyMetric& Metric);
  [[nodiscard]] bool SetProMetricM(const TPointDouble* Metr, const int32_t* ArrCount, int CountPoly);

  // Operations; CodeErr is written on failure (0 after a successful tracing).
  [[nodiscard]] bool InsidePolyPolygon(int& CodeErr);
  [[nodiscard]] bool OutsidePolyPolygon(int& CodeErr);
  [[nodiscard]] bool UnionPolyPolygon(int& CodeErr);
  [[nodiscard]] bool SortCapsuleHoles(TAttrMetric& MetricCapsuleHoles, cArrAttrMetric& NewArrMetricsAttr);
  // The results as plain geometries (borrowed list, refilled on every call);
  // false and nullptr when there is no result.
  [[nodiscard]] bool GetNewPolyMetric(cArrPolyMetric*& ArrPolyMetric);

  // Steps the operations are built from.
  [[nodiscard]] bool Lock();
  [[nodiscard]] bool UnLock();
  [[nodiscard]] bool DeleteDoubleVertexes();
  [[nodiscard]] bool PushIsxToOut();
  [[nodiscard]] bool PushProToOut();
  [[nodiscard]] bool PushIsxProToOut();
  [[nodiscard]] bool PushOutToIsx();
  [[nodiscard]] bool CrossQuick(int& CountCross);
  [[nodiscard]] bool SetAttr();
  [[nodiscard]] bool Inside(int& CodeErr);
  [[nodiscard]] bool Outside(int& CodeErr);
  [[nodiscard]] bool Union(int& CodeErr);

  // Line clipping by the source area.
  [[nodiscard]] bool LineInsideIsxPolygon();
  [[nodiscard]] bool CrossAndInsertIsxProM(TAttrMetric& Metr1, TAttrMetric& Metr2, int& CountCross);
  [[nodiscard]] bool CorrectSetting(TAttrMetric& Metr);
  [[nodiscard]] bool SetAttrForLine();

  // The metric set: metrics tagged with a map and a record number, crossed
  // with each other and noded.
  [[nodiscard]] bool SetMemForMultiMetric(int CountObj);
  [[nodiscard]] bool AddMultiMetric(const TPolyMetric& Metric, int NMap, int NZap);
  cArrPolyMetric* GetPointerToMultiMetric() { return &fNewPolyMetricsCl; }
  [[nodiscard]] bool CrossMultiMetric(int FlagCross, int& CountCross, TSpisok* Spis);
  TDoubleDoubleCont* GetSpisCrossMultiMetric() { return &fIntersect.GetSpisCross(); }
  [[nodiscard]] bool InsertCrossMultiMetric();
  void ClearIntersect();

  // Access for callers and tests.
  TAttrMetric& Isx() { return fIsxPro[0]; }
  TAttrMetric& Pro() { return fIsxPro[1]; }
  cArrAttrMetric& Results() { return fNewArrMetricsAttr; }
  TIntIntCont& NZapCont() { return fNZapCont; }

 private:
  enum class TOp { Inter, Diff, Union };
  // Reuse: the point locators SetAttr built for the polygons as they are.
  [[nodiscard]] bool Trace(TOp Op, int& CodeErr, bool Reuse);
  [[nodiscard]] bool NodeAndTrace(TOp Op, int& CodeErr);
  struct TWork;
  std::unique_ptr<TWork> fWork;
  [[nodiscard]] bool EqualGeometries() const;

  TAttrMetric fIsxPro[2];
  cArrAttrMetric fNewArrMetricsAttr;
  TAttrMetric fAttrMetricBuf;
  TPolyMetric fMetricIsx1;
  TPolyMetric fMetricIsx2;
  cArrPolyMetric fNewPolyMetricsCl;
  TIntIntCont fNZapCont;
  TIntCont fIntCont;

  TIntersect fIntersect;
};
