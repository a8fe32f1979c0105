// A uniform grid of boxes for the hydrography's searches: which marks lie
// near a water body, which links may touch one another. Each box is filed
// in every cell it covers; a query gives, once each and in ascending order,
// the numbers of the boxes that overlap a box (touching counts), so a
// routine that walks them keeps the order of its list. Boxes that cannot be
// filed (an unbounded extent) are compared with every query; an empty box
// (min above max) is never found.
#pragma once
#include <cstdint>
#include <vector>

#include "landscribe/kernel/MyTypes.h"

class THydroBoxGrid {
 public:
  // Box i of Boxes is number i + 1.
  void Build(const std::vector<TGabarit>& Boxes);
  // The numbers of the live boxes overlapping G, ascending.
  void Query(const TGabarit& G, std::vector<int32_t>& Out);
  // Box Numb is no longer found.
  void Remove(int32_t Numb);
  int32_t Count() const { return int32_t(fBoxes.size()); }

 private:
  void CellRange(const TGabarit& G, int32_t& x1, int32_t& x2, int32_t& y1, int32_t& y2) const;
  std::vector<TGabarit> fBoxes;
  std::vector<uint8_t> fLive;
  std::vector<int32_t> fStamp;  // query number that last saw each box
  int32_t fQuery = 0;
  std::vector<int32_t> fEverywhere;
  double fX0 = 0, fY0 = 0, fCellX = 1, fCellY = 1;
  int32_t fNX = 0, fNY = 0;
  std::vector<int64_t> fStart;  // cell k holds fItems[fStart[k] .. fStart[k + 1] - 1]
  std::vector<int32_t> fItems;
};

// The box of a point widened by Eps on every side (the search square).
inline TGabarit SearchSquare(const TPointDouble& P, double Eps) {
  return TGabarit{P.X - Eps, P.Y - Eps, P.X + Eps, P.Y + Eps};
}
// G widened by Eps on every side.
inline TGabarit WidenBox(const TGabarit& G, double Eps) {
  return TGabarit{G.Xmin - Eps, G.Ymin - Eps, G.Xmax + Eps, G.Ymax + Eps};
}
