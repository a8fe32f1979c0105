#include "landscribe/kernel/SpatInside.h"

#include <algorithm>
#include <cmath>

#include "geokern/api/indices.h"
#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/SpatGrid.h"

TSpatInside::TSpatInside() { Clear(); }

TSpatInside::~TSpatInside() { Clear(); }

void TSpatInside::Clear() {
  fMetric.ClearAll();
  fIntIntCont.ClearAll();
  fSpatInd.Clear();
  fPartStart.clear();
  fPartCount.clear();
  fRowBand.clear();
  fBandStart.clear();
  fBandEdges.clear();
  fNY = 0;
  fGridYmin = fLfrY = 0;
  fHits.clear();
  fSegs.clear();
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
  if (!fSpatInd.LoadMetric(fMetric)) return false;
  if (!fSpatInd.FormFramesWithEdges(PPF)) return false;
  BuildBands();
  return true;
}

void TSpatInside::BuildBands() {
  int32_t nf = 0, nx = 0, ny = 0;
  if (!fSpatInd.GetCountFrames(nf, nx, ny) || ny < 1) return;
  const TGabarit& G = fSpatInd.Gabarit();
  fNY = ny;
  fGridYmin = G.Ymin;
  fLfrY = fSpatInd.FrameSizeY();
  const TPointDouble* pts = fMetric.GetPointerToPoints();
  const int32_t parts = int32_t(fPartStart.size());
  std::vector<int32_t> stamp(size_t(fMetric.CountPoints()), 0);
  std::vector<Seg> row;
  std::vector<int32_t> lo, hi, fill;
  fRowBand.assign(size_t(ny) + 1, 0);
  fBandStart.assign(1, 0);
  for (int32_t iy = 1; iy <= ny; ++iy) {
    // Every entry of the row's frames; an entry of vertex v stands for the
    // edge from v to v + 1 of its part, each edge taken once.
    const double yc = G.Ymin + (iy - 0.5) * fLfrY;
    fSpatInd.ClearFlagsBuf();
    fIntIntCont.Clear();
    fSpatInd.GetPointsInGabaritM(TGabarit{G.Xmin, yc, G.Xmax, yc}, 0, fIntIntCont);
    const TPoint* e = fIntIntCont.GetPointerToSimpleMetric();
    row.clear();
    for (int32_t k = 0; k < fIntIntCont.Count(); ++k) {
      const int32_t v = e[k].X, p = e[k].Y;
      if (p < 1 || p > parts || v < 1 || v >= fPartCount[size_t(p - 1)]) continue;
      int32_t& st = stamp[size_t(fPartStart[size_t(p - 1)] + v - 1)];
      if (st == iy) continue;
      st = iy;
      const TPointDouble a = pts[fPartStart[size_t(p - 1)] + v - 1];
      const TPointDouble b = pts[fPartStart[size_t(p - 1)] + v];
      row.push_back(Seg{a, b, p});
    }
    // Bands of about four edges; an edge is listed in every band that its Y
    // range, widened by more than the margin of the test, meets.
    const int32_t K = std::clamp(int32_t(row.size() / 4), 1, 1024);
    const double rowY0 = G.Ymin + (iy - 1) * fLfrY, h = fLfrY / K;
    lo.assign(row.size(), 0);
    hi.assign(row.size(), 0);
    std::vector<int32_t> cnt(size_t(K), 0);
    for (size_t i = 0; i < row.size(); ++i) {
      const double y1 = std::min(+row[i].A.Y, +row[i].B.Y), y2 = std::max(+row[i].A.Y, +row[i].B.Y);
      const double m = 2 * Margin(std::max(std::fabs(y1), std::fabs(y2)));
      lo[i] = BandOf(y1 - m, rowY0, h, K);
      hi[i] = BandOf(y2 + m, rowY0, h, K);
      for (int32_t b = lo[i]; b <= hi[i]; ++b) ++cnt[size_t(b)];
    }
    const int32_t base = int32_t(fBandEdges.size());
    fill.assign(size_t(K), 0);
    int32_t acc = base;
    for (int32_t b = 0; b < K; ++b) {
      fill[size_t(b)] = acc;
      acc += cnt[size_t(b)];
      fBandStart.push_back(acc);
    }
    fBandEdges.resize(size_t(acc));
    for (size_t i = 0; i < row.size(); ++i)
      for (int32_t b = lo[i]; b <= hi[i]; ++b) fBandEdges[size_t(fill[size_t(b)]++)] = row[i];
    fRowBand[size_t(iy)] = fRowBand[size_t(iy - 1)] + K;
  }
  fIntIntCont.ClearAll();
}

int32_t TSpatInside::BandOf(double Y, double RowY0, double H, int32_t K) {
  const double c = (Y - RowY0) / H;
  if (!(c > 0)) return 0;
  if (c >= K) return K - 1;
  return std::min(int32_t(c), K - 1);
}

int32_t TSpatInside::Inside(double X, double Y) {
  // Written so that a NaN coordinate is outside as well.
  if (!(X >= fGab.Xmin && X <= fGab.Xmax && Y >= fGab.Ymin && Y <= fGab.Ymax)) return -1;
  if (fNY < 1) return -1;  // no grid
  // The row of frames that holds the ray, and the band of the point in it.
  const int32_t iy = spatgrid::ClampFrame((Y - fGridYmin) / fLfrY + 1, fNY);
  const int32_t band0 = fRowBand[size_t(iy - 1)], K = fRowBand[size_t(iy)] - band0;
  const double rowY0 = fGridYmin + (iy - 1) * fLfrY;
  const int32_t b = BandOf(Y, rowY0, fLfrY / K, K);
  const Seg* s = fBandEdges.data() + fBandStart[size_t(band0 + b)];
  const Seg* end = fBandEdges.data() + fBandStart[size_t(band0 + b + 1)];
  // Only edges that reach the ray's line at or right of the point can meet
  // the ray, hold the point or put a vertex on the ray; the margins are wider
  // than the equality of the ray test.
  const double tx = Margin(X), ty = Margin(Y);
  fHits.clear();
  for (; s != end; ++s) {
    const double ax = s->A.X, bx = s->B.X, ay = s->A.Y, by = s->B.Y;
    if ((ax > bx ? ax : bx) < X - tx) continue;
    if ((ay < by ? ay : by) > Y + ty || (ay > by ? ay : by) < Y - ty) continue;
    fHits.push_back(s);
  }
  if (fHits.empty()) return -1;
  // Part after part, ascending (a handful of edges: insertion sort).
  for (size_t i = 1; i < fHits.size(); ++i) {
    const Seg* h = fHits[i];
    size_t j = i;
    for (; j > 0 && fHits[j - 1]->Part > h->Part; --j) fHits[j] = fHits[j - 1];
    fHits[j] = h;
  }
  const TPointDouble* pts = fMetric.GetPointerToPoints();
  size_t i = 0;
  auto nextPart = [&](int32_t& part) {
    fSegs.clear();
    part = fHits[i]->Part;
    for (; i < fHits.size() && fHits[i]->Part == part; ++i) {
      fSegs.push_back(fHits[i]->A);
      fSegs.push_back(fHits[i]->B);
    }
  };
  // The outer contour: an even number of crossings (none at all) is outside.
  int32_t r = -1;
  if (fHits[0]->Part == 1) {
    int32_t part;
    nextPart(part);
    r = PointInPolygonRaySegments(fSegs.data(), int32_t(fSegs.size()), X, Y);
  }
  if (r == -2) r = PointInPolygonAngle(pts + fPartStart[0], fPartCount[0], X, Y);
  if (r <= 0 || i == fHits.size()) return r;

  bool undecided = false;
  while (i < fHits.size()) {
    int32_t part;
    nextPart(part);
    const int32_t h = PointInPolygonRaySegments(fSegs.data(), int32_t(fSegs.size()), X, Y);
    if (h == 0) return 0;
    if (h > 0) return -1;
    if (h == -2) {
      undecided = true;
      break;
    }
  }
  if (!undecided) return 1;
  const int32_t parts = int32_t(fPartStart.size());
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
