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

// A uniform grid over the points of lines that answers, for a point, the
// runs of consecutive vertex numbers of each line lying in the block of
// frames around it. A line's vertex lies in its own frame, and both ends of
// an edge lie in every frame the edge passes through. Each frame keeps its
// runs (not its vertices), so a query merges a few runs per line instead of
// sorting every vertex of the block.
class THydroRunGrid {
 public:
  struct TLine {
    int32_t Line;  // its number (> 0)
    int32_t Count;
    const TPointDouble* Points;
  };
  // Files the lines with about PointsPerFrame points a frame; false (and
  // empty) when the points span no area, are not finite or too many, or
  // memory was refused.
  [[nodiscard]] bool Build(const std::vector<TLine>& Lines, int32_t PointsPerFrame);
  // Runs (line, first, last) of the lines not marked in Skip (by line
  // number; numbers past its end are kept) in the block around (X, Y):
  // lines descending, runs ascending. Expansion >= 0: that many frames
  // round the point's frame; below 0: the point's frame and each neighbour
  // whose side lies within Eps frame widths. A query in the frame and
  // Expansion of the previous one leaves Out as it was (true), so lines
  // marked since may remain there; false when none is found.
  [[nodiscard]] bool Query(double X, double Y, int32_t Expansion, double Eps, const std::vector<uint8_t>& Skip,
                           std::vector<T3Int>& Out);
  double FrameSizeX() const { return fLX; }
  double FrameSizeY() const { return fLY; }
  int32_t FramesX() const { return fNX; }
  int32_t FramesY() const { return fNY; }

 private:
  [[nodiscard]] bool FrameOf(double X, double Y, int32_t& ix, int32_t& iy) const;
  void Clear();
  double fX0 = 0, fY0 = 0, fLX = 0, fLY = 0;
  int32_t fNX = 0, fNY = 0;
  int32_t fMemoFrame = 0, fMemoExp = 0;
  std::vector<int64_t> fStart;  // frame k (0-based) holds fRuns[fStart[k] .. fStart[k + 1] - 1]
  std::vector<T3Int> fRuns;
  std::vector<T3Int> fWork;
};
