// A uniform grid over a fixed list of extents: the pairwise searches ask
// which extents overlap a given one (borders included) and get their list
// positions in ascending order, so a search that tries them in list order
// finds exactly what the plain walk over the whole list would, without
// touching the extents far away.
#pragma once
#include <cstdint>
#include <cstddef>
#include <vector>

#include "landscribe/kernel/MyTypes.h"

class TExtentIndex {
 public:
  void Build(const std::vector<TGabarit>& Extents);
  // Positions (0-based, ascending, once each) of the extents that overlap G.
  void Query(const TGabarit& G, std::vector<int32_t>& Out);
  const TGabarit& Extent(int32_t i) const { return fExt[size_t(i)]; }
  int32_t Count() const { return int32_t(fExt.size()); }

 private:
  [[nodiscard]] bool CellRange(const TGabarit& G, int32_t& X0, int32_t& Y0, int32_t& X1, int32_t& Y1) const;
  std::vector<TGabarit> fExt;
  TGabarit fAll{0, 0, 0, 0};
  int32_t fNx = 0, fNy = 0;
  double fCx = 1, fCy = 1;
  std::vector<int32_t> fStart, fItems;  // cell c holds fItems[fStart[c] .. fStart[c+1])
  std::vector<uint32_t> fStamp;
  uint32_t fQuery = 0;
};
