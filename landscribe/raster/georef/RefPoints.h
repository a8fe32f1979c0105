// Reference points: pixel positions of a raster tied to map coordinates.
// TPointsPriv holds the points of one raster; TRastrsPriv one point list
// and one fitted pixel-to-map affine transform per raster of a set (the
// image import and export use it). Points and rasters count from 1.
#pragma once
#include <cstdint>
#include <vector>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/MyTypes.h"

struct TPointPriv {
  double Xmap, Ymap;  // map coordinates
  double Xr, Yr;      // pixel column and row
};

class TPointsPriv {
 public:
  void Clear();
  void AddPoint(const TPointPriv& PointPriv);
  [[nodiscard]] bool GetPoint(int32_t Numb, TPointPriv& PointPriv) const;
  // Stores point Numb (>= 1), growing both lists with zero points.
  void SetPoint(int32_t Numb, const TPointPriv& PointPriv);
  int32_t Count() const { return RCont.Count(); }

  TDoubleDoubleCont RCont;   // pixel positions
  TDoubleDoubleCont SKCont;  // map coordinates
};

class TRastrsPriv {
 public:
  void Clear();
  void SetMemForMaps(int32_t Cnt);
  void ClearPointsForMap(int32_t NMap);
  [[nodiscard]] bool AddPointForMap(int32_t NMap, const TPointPriv& PointPriv);
  [[nodiscard]] bool GetPointForMap(int32_t NMap, int32_t NPoint, TPointPriv& PointPriv) const;
  [[nodiscard]] bool GetCountForMap(int32_t NMap, int32_t& Count) const;
  TPointsPriv* GetPointsPriv(int32_t NMap);
  [[nodiscard]] bool GetAfKoeffForMap(int32_t NMap, KoefAfType& AfKoef) const;
  [[nodiscard]] bool SetAfKoeffForMap(int32_t NMap, const KoefAfType& AfKoef);
  // Fits every raster's transform in order; false with no raster, a raster
  // of fewer than three points, or at the first fit that fails.
  [[nodiscard]] bool CalcAfKoeff();
  [[nodiscard]] bool RastrToSK(int32_t NMap, const TPointDouble& XYRastr, TPointDouble& XYSK) const;
  [[nodiscard]] bool SKToRastr(int32_t NMap, const TPointDouble& XYSK, TPointDouble& XYRastr) const;
  int32_t Count() const { return int32_t(MapsPriv.size()); }

  std::vector<TPointsPriv> MapsPriv;
  std::vector<KoefAfType> ArrKoefAf;

 private:
  [[nodiscard]] bool InRange(int32_t NMap) const { return NMap >= 1 && NMap <= Count(); }
};
