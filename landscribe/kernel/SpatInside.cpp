#include "landscribe/kernel/SpatInside.h"

#include <algorithm>

#include "geokern/api/indices.h"
#include "landscribe/kernel/GeomUnit.h"

namespace {
// The far end of the ray: the largest single-precision value.
constexpr double kFar = 3.4028234663852886e38;
}  // namespace

TSpatInside::TSpatInside() { Clear(); }

TSpatInside::~TSpatInside() { Clear(); }

void TSpatInside::Clear() {
  fMetric.ClearAll();
  fIntIntCont.ClearAll();
  fSpatInd.Clear();
  fPartStart.clear();
  fPartCount.clear();
  fStamp.clear();
  fTestNo = 0;
  fPicked.clear();
  fSegs.clear();
  fSegPartEnd.clear();
  fSegPart.clear();
}

bool TSpatInside::LoadPolygon(int32_t ID, int32_t PPF, const TPolyMetric& Metric) {
  Clear();
  fID = ID;
  fGab = TGabarit{0, 0, 0, 0};
  Metric.CalcGabarit(fGab);
  fMetric.CopyFrom(Metric);
  // Part offsets, trusting no count that runs past the points.
  int64_t off = 0;
  for (int k = 1; k <= fMetric.CountPoly(); ++k) {
    int64_t c = std::max(fMetric.GetArrCountVal(k), 0);
    if (off + c > fMetric.CountPoints()) c = std::max<int64_t>(fMetric.CountPoints() - off, 0);
    fPartStart.push_back(int32_t(off));
    fPartCount.push_back(int32_t(c));
    off += c;
  }
  fStamp.assign(size_t(fMetric.CountPoints()), 0);
  if (!fSpatInd.LoadMetric(fMetric)) return false;
  return fSpatInd.FormFramesWithEdges(PPF);
}

int32_t TSpatInside::Inside(double X, double Y) {
  if (X < fGab.Xmin || X > fGab.Xmax || Y < fGab.Ymin || Y > fGab.Ymax) return -1;
  const TGabarit ray{X, Y, kFar, Y};
  if (!fSpatInd.GetPointsInGabaritM(ray, 0, fIntIntCont) || fIntIntCont.Count() == 0) return -1;

  // Repeated entries out, walking from the last entry to the first.
  if (++fTestNo == 0) {
    std::fill(fStamp.begin(), fStamp.end(), 0);
    fTestNo = 1;
  }
  const TPoint* e = fIntIntCont.GetPointerToSimpleMetric();
  const int32_t parts = int32_t(fPartStart.size());
  fPicked.clear();
  for (int32_t k = fIntIntCont.Count() - 1; k >= 0; --k) {
    const int32_t v = e[k].X, p = e[k].Y;
    if (p < 1 || p > parts || v < 1 || v > fPartCount[size_t(p - 1)]) continue;
    uint32_t& s = fStamp[size_t(fPartStart[size_t(p - 1)] + v - 1)];
    if (s == fTestNo) continue;
    s = fTestNo;
    fPicked.push_back(TPoint{v, p});
  }
  // Part by part in ascending order, each part's entries from the last to
  // the first; an entry gives the segment from its vertex to the next.
  std::stable_sort(fPicked.begin(), fPicked.end(), [](const TPoint& a, const TPoint& b) { return a.Y < b.Y; });
  fSegs.clear();
  fSegPartEnd.clear();
  fSegPart.clear();
  const TPointDouble* pts = fMetric.GetPointerToPoints();
  for (const TPoint& t : fPicked) {
    const int32_t v = t.X, p = t.Y;
    if (v >= fPartCount[size_t(p - 1)]) continue;
    if (fSegPart.empty() || fSegPart.back() != p) {
      if (!fSegPart.empty()) fSegPartEnd.push_back(int32_t(fSegs.size()));
      fSegPart.push_back(p);
    }
    const TPointDouble* q = pts + fPartStart[size_t(p - 1)] + v - 1;
    fSegs.push_back(q[0]);
    fSegs.push_back(q[1]);
  }
  if (fSegPart.empty()) return -1;
  fSegPartEnd.push_back(int32_t(fSegs.size()));

  int32_t r = PointInPolygonRaySegments(fSegs.data(), fSegPartEnd[0], X, Y);
  if (r == -2) r = PointInPolygonAngle(pts + fPartStart[0], fPartCount[0], X, Y);
  if (r <= 0 || fSegPart.size() == 1) return r;

  bool undecided = false;
  for (size_t b = 1; b < fSegPart.size(); ++b) {
    const int32_t h = PointInPolygonRaySegments(fSegs.data() + fSegPartEnd[b - 1],
                                                fSegPartEnd[b] - fSegPartEnd[b - 1], X, Y);
    if (h == 0) return 0;
    if (h > 0) return -1;
    if (h == -2) {
      undecided = true;
      break;
    }
  }
  if (!undecided) return 1;
  for (int32_t p = 2; p <= parts; ++p) {
    const int32_t h = PointInPolygonAngle(pts + fPartStart[size_t(p - 1)], fPartCount[size_t(p - 1)], X, Y);
    if (h == 0) return 0;
    if (h > 0) return -1;
  }
  return 1;
}

TArrSpatInside::TArrSpatInside() : fIndex(CreateII64()) {}

TArrSpatInside::~TArrSpatInside() {
  Clear();
  FreeII64(fIndex);
}

void TArrSpatInside::Clear() {
  fArrSpatI.clear();
  fCount = fCountMem = 0;
  if (fIndex) ClearII64(fIndex);
}

bool TArrSpatInside::AddObj(int32_t ID, int32_t PPF, const TPolyMetric& Metric) {
  if (!fIndex) return false;
  int32_t pos = 0;
  if (FindII64(fIndex, int64_t(ID), &pos)) return false;
  if (!InsertII64(fIndex, int64_t(ID), fCount + 1)) return false;
  fArrSpatI.push_back(std::make_unique<TSpatInside>());
  fCount = fCountMem = int32_t(fArrSpatI.size());
  return fArrSpatI.back()->LoadPolygon(ID, PPF, Metric);
}

TSpatInside* TArrSpatInside::GetObj(int32_t ID) const {
  int32_t pos = 0;
  if (!fIndex || !FindII64(fIndex, int64_t(ID), &pos)) return nullptr;
  if (pos < 1 || pos > fCount) return nullptr;
  return fArrSpatI[size_t(pos - 1)].get();
}
