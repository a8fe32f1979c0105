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
  fParity.clear();
}

bool TSpatInside::LoadPolygon(int32_t ID, int32_t PPF, const TPolyMetric& Metric) {
  if (!CopyPolygon(ID, Metric)) return false;
  if (!fSpatInd.LoadMetric(fMetric)) return false;
  if (!fSpatInd.FormFramesWithEdges(PPF)) return false;
  BuildBands();
  return true;
}

bool TSpatInside::CopyPolygon(int32_t ID, const TPolyMetric& Metric) {
  Clear();
  fID = ID;
  fGab = TGabarit{0, 0, 0, 0};
  // An empty polygon holds nothing: no parts, and every point is outside.
  if (Metric.CountPoints() == 0) return true;
  if (!Metric.CalcGabarit(fGab) || !fMetric.CopyFrom(Metric)) return false;
  // Part offsets, trusting no count that runs past the points.
  int64_t off = 0;
  for (int k = 1; k <= fMetric.CountPoly(); ++k) {
    int64_t c = std::max(fMetric.GetArrCountVal(k), 0);
    if (off + c > fMetric.CountPoints()) c = std::max<int64_t>(fMetric.CountPoints() - off, 0);
    fPartStart.push_back(int32_t(off));
    fPartCount.push_back(int32_t(c));
    off += c;
  }
  return true;
}

bool TSpatInside::LoadRings(int32_t ID, const TPolyMetric& Metric) {
  if (!CopyPolygon(ID, Metric) || fMetric.CountPoints() == 0) return false;
  int64_t edges = 0;
  for (int32_t c : fPartCount) edges += std::max(c - 1, 0);
  // Rows of about 4,000 edges, each cut into bands of about four.
  const int32_t ny = int32_t(std::clamp<int64_t>(edges / 4000, 1, 1 << 16));
  const double h = fGab.Ymax - fGab.Ymin;
  BuildBands(fGab.Ymin, h > 0 ? h / ny : 1, h > 0 ? ny : 1);
  return true;
}

void TSpatInside::BuildBands() {
  int32_t nf = 0, nx = 0, ny = 0;
  if (!fSpatInd.GetCountFrames(nf, nx, ny) || ny < 1) return;
  BuildBands(fSpatInd.Gabarit().Ymin, fSpatInd.FrameSizeY(), ny);
}

void TSpatInside::BuildBands(double Ymin, double RowHeight, int32_t ny) {
  fNY = ny;
  fGridYmin = Ymin;
  fLfrY = RowHeight;
  const TPointDouble* pts = fMetric.GetPointerToPoints();
  const int32_t parts = int32_t(fPartStart.size());
  // Every edge (vertex v to v + 1 of its part) goes to each row of frames
  // that its Y range, widened by more than the margin of the ray test,
  // meets. The rows are those of the grid index, but an edge's rows come
  // from its own Y range by the same arithmetic a test uses to find its row,
  // which is monotonic in Y: a row then lists every edge that can reach a
  // point in it, whatever the scale of the coordinates.
  auto rowOf = [&](double y) { return spatgrid::ClampFrame((y - fGridYmin) / fLfrY + 1, fNY); };
  std::vector<int32_t>& rowStart = fWorkRowStart;
  rowStart.assign(size_t(ny) + 2, 0);
  for (int pass = 0; pass < 2; ++pass) {
    for (int32_t p = 1; p <= parts; ++p) {
      const int32_t st = fPartStart[size_t(p - 1)], c = fPartCount[size_t(p - 1)];
      for (int32_t v = 1; v < c; ++v) {
        const TPointDouble a = pts[st + v - 1], b = pts[st + v];
        const double y1 = std::min(+a.Y, +b.Y), y2 = std::max(+a.Y, +b.Y);
        const double m = 2 * Margin(std::max(std::fabs(y1), std::fabs(y2)));
        const int32_t r1 = rowOf(y1 - m), r2 = rowOf(y2 + m);
        for (int32_t r = r1; r <= r2; ++r) {
          if (pass == 0)
            ++rowStart[size_t(r) + 1];
          else
            fRowEdges[size_t(rowStart[size_t(r)]++)] = Seg{a, b, p};
        }
      }
    }
    if (pass == 0) {
      for (int32_t r = 1; r <= ny; ++r) rowStart[size_t(r) + 1] += rowStart[size_t(r)];
      fRowEdges.resize(size_t(rowStart[size_t(ny) + 1]));
      // rowStart[r] is now the first slot of row r (1-based).
    }
  }
  // After the filling pass rowStart[r] is the end of row r: rows run from
  // rowStart[r - 1] (0 for the first) to rowStart[r].
  const std::vector<Seg>& all = fRowEdges;
  fBandEdges.clear();
  std::vector<int32_t>& lo = fWorkLo;
  std::vector<int32_t>& hi = fWorkHi;
  std::vector<int32_t>& fill = fWorkFill;
  std::vector<int32_t>& cnt = fWorkCnt;
  fRowBand.assign(size_t(ny) + 1, 0);
  fBandStart.assign(1, 0);
  for (int32_t iy = 1; iy <= ny; ++iy) {
    const Seg* row = all.data() + (iy == 1 ? 0 : rowStart[size_t(iy - 1)]);
    const size_t n = size_t(rowStart[size_t(iy)] - (iy == 1 ? 0 : rowStart[size_t(iy - 1)]));
    // Bands of about four edges; an edge is listed in every band that its Y
    // range, widened by more than the margin of the test, meets.
    const int32_t K = std::clamp(int32_t(n / 4), 1, 1024);
    const double rowY0 = fGridYmin + (iy - 1) * fLfrY, h = fLfrY / K;
    lo.assign(n, 0);
    hi.assign(n, 0);
    cnt.assign(size_t(K), 0);
    for (size_t i = 0; i < n; ++i) {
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
    for (size_t i = 0; i < n; ++i)
      for (int32_t b = lo[i]; b <= hi[i]; ++b) fBandEdges[size_t(fill[size_t(b)]++)] = row[i];
    fRowBand[size_t(iy)] = fRowBand[size_t(iy - 1)] + K;
  }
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

bool TSpatInside::BandOfPoint(double X, double Y, const Seg*& Begin, const Seg*& End) const {
  if (!(X >= fGab.Xmin && X <= fGab.Xmax && Y >= fGab.Ymin && Y <= fGab.Ymax)) return false;
  if (fNY < 1) return false;
  const int32_t iy = spatgrid::ClampFrame((Y - fGridYmin) / fLfrY + 1, fNY);
  const int32_t band0 = fRowBand[size_t(iy - 1)], K = fRowBand[size_t(iy)] - band0;
  const double rowY0 = fGridYmin + (iy - 1) * fLfrY;
  const int32_t b = BandOf(Y, rowY0, fLfrY / K, K);
  Begin = fBandEdges.data() + fBandStart[size_t(band0 + b)];
  End = fBandEdges.data() + fBandStart[size_t(band0 + b + 1)];
  return true;
}

// A band lists every edge whose Y range meets it (and a few more), each
// once: the exact tests below then see every edge that can hold the point
// or cross its ray.
int32_t TSpatInside::Locate(double X, double Y, int32_t SkipPart) {
  const Seg *s, *end;
  if (!BandOfPoint(X, Y, s, end)) return -1;
  bool in = false;
  for (; s != end; ++s) {
    if (s->Part == SkipPart) continue;
    const double x0 = s->A.X, y0 = s->A.Y, x1 = s->B.X, y1 = s->B.Y;
    if (Y >= std::min(y0, y1) && Y <= std::max(y0, y1) && X >= std::min(x0, x1) && X <= std::max(x0, x1)) {
      if ((x1 - x0) * (Y - y0) - (X - x0) * (y1 - y0) == 0) return 0;
    }
    if ((y0 > Y) != (y1 > Y)) {
      const double xi = x0 + (Y - y0) * (x1 - x0) / (y1 - y0);
      if (X < xi) in = !in;
    }
  }
  return in ? 1 : -1;
}

void TSpatInside::Holders(double X, double Y, std::vector<int32_t>& Parts, bool& OnBorder) {
  Parts.clear();
  OnBorder = false;
  const Seg *s, *end;
  if (!BandOfPoint(X, Y, s, end)) return;
  fParity.resize(fPartStart.size() + 1, 0);
  fHits.clear();  // the first edge met of every part touched
  for (; s != end; ++s) {
    const double x0 = s->A.X, y0 = s->A.Y, x1 = s->B.X, y1 = s->B.Y;
    if (Y >= std::min(y0, y1) && Y <= std::max(y0, y1) && X >= std::min(x0, x1) && X <= std::max(x0, x1)) {
      if ((x1 - x0) * (Y - y0) - (X - x0) * (y1 - y0) == 0) OnBorder = true;
    }
    if ((y0 > Y) != (y1 > Y)) {
      const double xi = x0 + (Y - y0) * (x1 - x0) / (y1 - y0);
      if (X < xi) {
        char& p = fParity[size_t(s->Part)];
        if (p == 0) fHits.push_back(s);
        p = p == 1 ? 2 : 1;
      }
    }
  }
  for (const Seg* h : fHits) {
    if (fParity[size_t(h->Part)] == 1) Parts.push_back(h->Part);
    fParity[size_t(h->Part)] = 0;
  }
  std::sort(Parts.begin(), Parts.end());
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
