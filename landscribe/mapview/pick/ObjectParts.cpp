/*
 * Gathers the chosen parts of an object in memory, shifted where asked, and hands them to the map
 * in one call, so a refused part number returns before anything is written.
 */
#include "landscribe/mapview/pick/ObjectParts.h"

#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/mapstore/SF_Api_int.h"

bool WriteObjectParts(ISFFile* SF, TObjGeom& G, const std::vector<int32_t>& Order, int32_t ShiftPart, double dX,
                      double dY) {
  if (SF == nullptr || Order.empty()) return false;
  const int32_t parts = G.Metric.CountPoly();
  std::vector<TPointDouble> pts;
  std::vector<TXYZ> pts3;
  std::vector<int32_t> counts;
  // A part missing from Order is dropped from the object, and one listed twice is written twice.
  for (int32_t p : Order) {
    if (p < 1 || p > parts) return false;
    const int32_t n = G.Metric.GetArrCountVal(p);
    const TPointDouble* src = G.Metric.GetPointerToSubObj(p);
    const TXYZ* src3 = G.Is3D ? G.Metric3D.GetPointerToSubObj(p) : nullptr;
    if (n < 0 || (n > 0 && src == nullptr) || (G.Is3D && n > 0 && src3 == nullptr)) return false;
    const bool shift = ShiftPart == -1 || ShiftPart == p;
    for (int32_t i = 0; i < n; ++i) {
      TPointDouble q = src[i];
      if (shift) {
        q.X += dX;
        q.Y += dY;
      }
      pts.push_back(q);
      // Z is taken over unchanged: (10, 20, 5) moved by (3, -4) becomes (13, 16, 5).
      if (G.Is3D) pts3.push_back(TXYZ{q.X, q.Y, src3[i].Z});
    }
    counts.push_back(n);
  }
  if (G.Is3D) return SF->SetMetric3D(pts3.data(), counts.data(), int32_t(counts.size()));
  return SF->SetMetric(pts.data(), counts.data(), int32_t(counts.size()));
}
