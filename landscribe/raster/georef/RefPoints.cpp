/*
 * Stores reference points for a set of rasters and converts between raster and map coordinates
 * with one set of coefficients per raster. Each point is split between RCont (raster pair) and
 * SKCont (map pair), which must keep the same length and order because one number addresses both.
 * Map and point numbers count from 1. SetMemForMaps comes first, then the points, then CalcAfKoeff
 * or SetAfKoeffForMap, before coordinates are converted.
 */
#include "landscribe/raster/georef/RefPoints.h"

#include "landscribe/kernel/TransformFit.h"

void TPointsPriv::Clear() {
  RCont.Clear();
  SKCont.Clear();
}

void TPointsPriv::AddPoint(const TPointPriv& P) {
  RCont.AddVal(TPointDouble{P.Xr, P.Yr});
  SKCont.AddVal(TPointDouble{P.Xmap, P.Ymap});
}

bool TPointsPriv::GetPoint(int32_t Numb, TPointPriv& P) const {
  if (Numb < 1 || Numb > Count()) return false;
  const TPointDouble r = RCont.GetVal(Numb), m = SKCont.GetVal(Numb);
  P = TPointPriv{m.X, m.Y, r.X, r.Y};
  return true;
}

void TPointsPriv::SetPoint(int32_t Numb, const TPointPriv& P) {
  if (Numb < 1) return;
  RCont.SetVal(Numb, TPointDouble{P.Xr, P.Yr});
  SKCont.SetVal(Numb, TPointDouble{P.Xmap, P.Ymap});
}

void TRastrsPriv::Clear() {
  MapsPriv.clear();
  ArrKoefAf.clear();
}

// Drops all stored points and coefficients even if the count is unchanged; zero or less leaves the
// set empty.
void TRastrsPriv::SetMemForMaps(int32_t Cnt) {
  Clear();
  if (Cnt <= 0) return;
  MapsPriv.resize(size_t(Cnt));
  ArrKoefAf.assign(size_t(Cnt), KoefAfType{});
}

void TRastrsPriv::ClearPointsForMap(int32_t NMap) {
  if (InRange(NMap)) MapsPriv[size_t(NMap - 1)].Clear();
}

bool TRastrsPriv::AddPointForMap(int32_t NMap, const TPointPriv& P) {
  if (!InRange(NMap)) return false;
  MapsPriv[size_t(NMap - 1)].AddPoint(P);
  return true;
}

bool TRastrsPriv::GetPointForMap(int32_t NMap, int32_t NPoint, TPointPriv& P) const {
  return InRange(NMap) && MapsPriv[size_t(NMap - 1)].GetPoint(NPoint, P);
}

bool TRastrsPriv::GetCountForMap(int32_t NMap, int32_t& Cnt) const {
  Cnt = 0;
  if (!InRange(NMap)) return false;
  Cnt = MapsPriv[size_t(NMap - 1)].Count();
  return true;
}

// The pointer leads into the MapsPriv vector, so it must not be kept across Clear or
// SetMemForMaps.
TPointsPriv* TRastrsPriv::GetPointsPriv(int32_t NMap) { return InRange(NMap) ? &MapsPriv[size_t(NMap - 1)] : nullptr; }

bool TRastrsPriv::GetAfKoeffForMap(int32_t NMap, KoefAfType& K) const {
  if (!InRange(NMap)) return false;
  K = ArrKoefAf[size_t(NMap - 1)];
  return true;
}

bool TRastrsPriv::SetAfKoeffForMap(int32_t NMap, const KoefAfType& K) {
  if (!InRange(NMap)) return false;
  ArrKoefAf[size_t(NMap - 1)] = K;
  return true;
}

// Each map must have three points before any fit starts. A fit that fails later ends the loop,
// with new coefficients already stored for the maps before it.
bool TRastrsPriv::CalcAfKoeff() {
  if (Count() == 0) return false;
  for (const TPointsPriv& p : MapsPriv)
    if (p.Count() < 3) return false;
  for (size_t i = 0; i < MapsPriv.size(); ++i) {
    KoefAfType K{};
    if (!CalcKoefAfCont(MapsPriv[i].SKCont, MapsPriv[i].RCont, K)) return false;
    ArrKoefAf[i] = K;
  }
  return true;
}

bool TRastrsPriv::RastrToSK(int32_t NMap, const TPointDouble& R, TPointDouble& M) const {
  if (!InRange(NMap)) return false;
  TransPointAf(ArrKoefAf[size_t(NMap - 1)], R.X, R.Y, M.X, M.Y);
  return true;
}

// Unlike RastrToSK, this can fail for a valid map number, because the inverse transform reports
// its own result.
bool TRastrsPriv::SKToRastr(int32_t NMap, const TPointDouble& M, TPointDouble& R) const {
  if (!InRange(NMap)) return false;
  return TransPointAfBack(ArrKoefAf[size_t(NMap - 1)], M.X, M.Y, R.X, R.Y);
}
