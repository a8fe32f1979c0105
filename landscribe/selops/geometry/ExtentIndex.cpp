/*
 * Files extents into a grid of cells and answers overlap queries by testing the extents filed in
 * the cells a query touches. Build must come before Query and be repeated when the list changes,
 * because the index works on its own copy. Both map coordinates to cells through CellRange, so two
 * overlapping finite extents share at least one cell. Query writes the stamps, so one index cannot
 * serve two queries at the same time.
 */
#include "landscribe/selops/geometry/ExtentIndex.h"

#include <algorithm>
#include <cmath>

#include "landscribe/kernel/GeomUnit.h"

void TExtentIndex::Build(const std::vector<TGabarit>& Extents) {
  fExt = Extents;
  fStamp.assign(fExt.size(), 0);
  fQuery = 0;
  fNx = fNy = 0;
  fStart.clear();
  fItems.clear();
  if (fExt.empty()) return;
  fAll = fExt[0];
  for (const TGabarit& g : fExt) {
    fAll.Xmin = std::min(fAll.Xmin, g.Xmin);
    fAll.Ymin = std::min(fAll.Ymin, g.Ymin);
    fAll.Xmax = std::max(fAll.Xmax, g.Xmax);
    fAll.Ymax = std::max(fAll.Ymax, g.Ymax);
  }
  // An infinite bound gives no usable cell size, so everything goes into a single cell and a query
  // becomes a plain walk.
  if (!std::isfinite(fAll.Xmin) || !std::isfinite(fAll.Xmax) || !std::isfinite(fAll.Ymin) ||
      !std::isfinite(fAll.Ymax)) {
    fAll = TGabarit{0, 0, 0, 0};
    fNx = fNy = 1;
  } else {
    // About one extent a cell, on a grid shaped like the whole extent.
    const double w = std::max(fAll.Xmax - fAll.Xmin, 1e-12), h = std::max(fAll.Ymax - fAll.Ymin, 1e-12);
    // For 100 extents over 20 x 5 the side is sqrt(100 / 100) = 1, giving 20 x 5 cells. The 1e-12
    // floor keeps a flat extent from dividing by zero, and the caps bound the memory.
    const double cells = std::clamp(double(fExt.size()), 1.0, 4.0e6);
    const double side = std::sqrt(w * h / cells);
    fNx = int32_t(std::clamp(std::ceil(w / side), 1.0, 4096.0));
    fNy = int32_t(std::clamp(std::ceil(h / side), 1.0, 4096.0));
  }
  fCx = std::max(fAll.Xmax - fAll.Xmin, 1e-12) / fNx;
  fCy = std::max(fAll.Ymax - fAll.Ymin, 1e-12) / fNy;
  std::vector<int32_t> count(size_t(fNx) * size_t(fNy) + 1, 0);
  auto each = [&](auto&& Fn) {
    for (int32_t i = 0; i < int32_t(fExt.size()); ++i) {
      int32_t x0, y0, x1, y1;
      if (!CellRange(fExt[size_t(i)], x0, y0, x1, y1)) {
        x0 = y0 = 0;  // not finite: filed everywhere, so it is never lost
        x1 = fNx - 1;
        y1 = fNy - 1;
      }
      for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) Fn(size_t(y) * size_t(fNx) + size_t(x), i);
    }
  };
  // Counts are stored one place ahead so that the running sum yields the starts: cells holding 2,
  // 0 and 1 items give 0, 2, 2, 3. fStart keeps that result, while count then serves as the write
  // position of each cell.
  each([&](size_t c, int32_t) { ++count[c + 1]; });
  for (size_t c = 1; c < count.size(); ++c) count[c] += count[c - 1];
  fStart = count;
  fItems.resize(size_t(count.back()));
  each([&](size_t c, int32_t i) { fItems[size_t(count[c]++)] = i; });
}

bool TExtentIndex::CellRange(const TGabarit& G, int32_t& X0, int32_t& Y0, int32_t& X1, int32_t& Y1) const {
  if (!(std::isfinite(G.Xmin) && std::isfinite(G.Xmax) && std::isfinite(G.Ymin) && std::isfinite(G.Ymax)))
    return false;
  auto cell = [](double V, double Lo, double C, int32_t N) {
    const double f = std::floor((V - Lo) / C);
    // Clamping puts the far border into the last cell (with 4 cells of 10, 40 gives 4, then 3) and
    // outside values into a border cell, where the overlap test decides.
    return int32_t(std::clamp(f, 0.0, double(N - 1)));
  };
  X0 = cell(G.Xmin, fAll.Xmin, fCx, fNx);
  X1 = cell(G.Xmax, fAll.Xmin, fCx, fNx);
  Y0 = cell(G.Ymin, fAll.Ymin, fCy, fNy);
  Y1 = cell(G.Ymax, fAll.Ymin, fCy, fNy);
  return true;
}

void TExtentIndex::Query(const TGabarit& G, std::vector<int32_t>& Out) {
  Out.clear();
  if (fExt.empty()) return;
  int32_t x0, y0, x1, y1;
  if (!CellRange(G, x0, y0, x1, y1)) {
    // A query extent that is not finite overlaps nothing by comparison;
    // the plain walk gives the same.
    for (int32_t i = 0; i < int32_t(fExt.size()); ++i)
      if (IsOverlapGabarits(G, fExt[size_t(i)])) Out.push_back(i);
    return;
  }
  // When the counter wraps to 0, old stamps could equal new query numbers, so they are wiped and
  // numbering restarts at 1.
  if (++fQuery == 0) {
    std::fill(fStamp.begin(), fStamp.end(), 0);
    fQuery = 1;
  }
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x) {
      const size_t c = size_t(y) * size_t(fNx) + size_t(x);
      for (int32_t k = fStart[c]; k < fStart[c + 1]; ++k) {
        const int32_t i = fItems[size_t(k)];
        // An extent spanning several cells is met several times; the stamp, set before the test,
        // lets it be tested once per query.
        if (fStamp[size_t(i)] == fQuery) continue;
        fStamp[size_t(i)] = fQuery;
        if (IsOverlapGabarits(G, fExt[size_t(i)])) Out.push_back(i);
      }
    }
  // Hits arrive in cell order, so extent 5 may come before extent 2; callers rely on list order.
  std::sort(Out.begin(), Out.end());
}
