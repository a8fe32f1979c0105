#include "landscribe/hydro/HydroIndex.h"

#include <algorithm>
#include <cmath>

#include "landscribe/kernel/GeomUnit.h"

namespace {

// Room the grid may take: about this many cells per box.
constexpr double kCellsPerBox = 1.0;
// The grid never has more cells than this on a side.
constexpr int32_t kMaxCellsSide = 4096;

bool Fileable(const TGabarit& G) {
  return std::isfinite(G.Xmin) && std::isfinite(G.Xmax) && std::isfinite(G.Ymin) && std::isfinite(G.Ymax) &&
         std::isfinite(G.Xmax - G.Xmin) && std::isfinite(G.Ymax - G.Ymin) && G.Xmin <= G.Xmax &&
         G.Ymin <= G.Ymax;
}

int32_t CellOf(double v, double origin, double size, int32_t n) {
  const double c = std::floor((v - origin) / size);
  if (!(c >= 0)) return 0;  // also NaN
  return c >= double(n - 1) ? n - 1 : int32_t(c);
}

}  // namespace

void THydroBoxGrid::Build(const std::vector<TGabarit>& Boxes) {
  fBoxes = Boxes;
  fLive.assign(Boxes.size(), 1);
  fStamp.assign(Boxes.size(), 0);
  fQuery = 0;
  fEverywhere.clear();
  fStart.clear();
  fItems.clear();
  fNX = fNY = 0;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0, sumW = 0, sumH = 0;
  int64_t filed = 0;
  for (size_t i = 0; i < Boxes.size(); ++i) {
    const TGabarit& g = Boxes[i];
    if (!Fileable(g)) {
      fEverywhere.push_back(int32_t(i) + 1);
      continue;
    }
    if (filed == 0) {
      x0 = g.Xmin, y0 = g.Ymin, x1 = g.Xmax, y1 = g.Ymax;
    } else {
      x0 = std::min(x0, g.Xmin), y0 = std::min(y0, g.Ymin), x1 = std::max(x1, g.Xmax), y1 = std::max(y1, g.Ymax);
    }
    sumW += g.Xmax - g.Xmin;
    sumH += g.Ymax - g.Ymin;
    ++filed;
  }
  if (filed == 0) return;
  const double W = x1 - x0, H = y1 - y0;
  if (!std::isfinite(W) || !std::isfinite(H)) {  // extents too far apart to grid
    for (size_t i = 0; i < Boxes.size(); ++i)
      if (Fileable(Boxes[i])) fEverywhere.push_back(int32_t(i) + 1);
    std::sort(fEverywhere.begin(), fEverywhere.end());
    return;
  }
  // Cells about as large as the mean box, and about one per box.
  const double cells = std::max(1.0, double(filed) * kCellsPerBox);
  double side = (W > 0 && H > 0) ? std::sqrt(W * H / cells) : std::max(W, H) / cells;
  fCellX = std::max(side, sumW / double(filed));
  fCellY = std::max(side, sumH / double(filed));
  if (!(fCellX > 0)) fCellX = fCellY > 0 ? fCellY : 1;
  if (!(fCellY > 0)) fCellY = fCellX;
  fNX = int32_t(std::clamp(std::ceil(W / fCellX), 1.0, double(kMaxCellsSide)));
  fNY = int32_t(std::clamp(std::ceil(H / fCellY), 1.0, double(kMaxCellsSide)));
  fCellX = std::max(fCellX, W / fNX);
  fCellY = std::max(fCellY, H / fNY);
  fX0 = x0;
  fY0 = y0;
  const size_t nCells = size_t(fNX) * size_t(fNY);
  std::vector<int64_t> count(nCells + 1, 0);
  for (size_t i = 0; i < Boxes.size(); ++i) {
    if (!Fileable(Boxes[i])) continue;
    int32_t a, b, c, d;
    CellRange(Boxes[i], a, b, c, d);
    for (int32_t iy = c; iy <= d; ++iy)
      for (int32_t ix = a; ix <= b; ++ix) ++count[size_t(iy) * size_t(fNX) + size_t(ix) + 1];
  }
  for (size_t k = 1; k <= nCells; ++k) count[k] += count[k - 1];
  fStart = count;
  fItems.resize(size_t(fStart[nCells]));
  for (size_t i = 0; i < Boxes.size(); ++i) {
    if (!Fileable(Boxes[i])) continue;
    int32_t a, b, c, d;
    CellRange(Boxes[i], a, b, c, d);
    for (int32_t iy = c; iy <= d; ++iy)
      for (int32_t ix = a; ix <= b; ++ix) fItems[size_t(count[size_t(iy) * size_t(fNX) + size_t(ix)]++)] = int32_t(i) + 1;
  }
}

void THydroBoxGrid::CellRange(const TGabarit& G, int32_t& x1, int32_t& x2, int32_t& y1, int32_t& y2) const {
  x1 = CellOf(G.Xmin, fX0, fCellX, fNX);
  x2 = CellOf(G.Xmax, fX0, fCellX, fNX);
  y1 = CellOf(G.Ymin, fY0, fCellY, fNY);
  y2 = CellOf(G.Ymax, fY0, fCellY, fNY);
}

void THydroBoxGrid::Query(const TGabarit& G, std::vector<int32_t>& Out) {
  Out.clear();
  if (++fQuery == 0) {  // the stamps wrapped round
    std::fill(fStamp.begin(), fStamp.end(), 0);
    fQuery = 1;
  }
  auto take = [&](int32_t id) {
    int32_t& s = fStamp[size_t(id) - 1];
    if (s == fQuery) return;
    s = fQuery;
    if (fLive[size_t(id) - 1] && IsOverlapGabarits(fBoxes[size_t(id) - 1], G))
      Out.push_back(id);
  };
  for (int32_t id : fEverywhere) take(id);
  if (fNX > 0 && !(G.Xmax < fX0 || G.Ymax < fY0 || G.Xmin > fX0 + fCellX * fNX || G.Ymin > fY0 + fCellY * fNY)) {
    int32_t a, b, c, d;
    CellRange(G, a, b, c, d);
    for (int32_t iy = c; iy <= d; ++iy)
      for (int32_t ix = a; ix <= b; ++ix) {
        const size_t k = size_t(iy) * size_t(fNX) + size_t(ix);
        for (int64_t j = fStart[k]; j < fStart[k + 1]; ++j) take(fItems[size_t(j)]);
      }
  }
  std::sort(Out.begin(), Out.end());
}

void THydroBoxGrid::Remove(int32_t Numb) {
  if (Numb >= 1 && Numb <= Count()) fLive[size_t(Numb) - 1] = 0;
}
