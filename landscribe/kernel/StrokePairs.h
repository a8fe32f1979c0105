// Joining of strokes whose ends meet in pairs: every end lies within Eps of
// one other end (its twin) or of none, and never of the other end of its
// own stroke. The edges between land and water cells of a grid meet so, and
// so do most strokes traced from rasters, millions of them at a time.
//
// Then a line never has a choice at a point, and JoinStrokesToLines' walk
// reduces to following each end's twin: open chains first, from their free
// ends in end order, then rings. Its index of the ends near an end is
// needed for one question only: which way round a ring starts. It asks the
// block of 3 x 3 index frames about the ring's first end whether a free end
// lies near; that is the twin, unless the frames are narrower than Eps and
// the twin lies beyond the block. The twins are found on a grid of cells at
// least twice as wide as the reach of a query, the ends filed by counting:
// a few passes over the ends and a few bytes an end, where the general
// joining files every end with its coordinates, frame and steps.
#pragma once

#include <cstdint>
#include <vector>

#include "landscribe/kernel/MyTypes.h"
#include "landscribe/kernel/StrokeFrames.h"
#include "landscribe/kernel/WorkBlocks.h"

class TPairedStrokes {
 public:
  // Ends: 2 NStrokes points, stroke s from Ends[2 s] to Ends[2 s + 1].
  // True with the lines in Points and Counts (one count a line), exactly as
  // JoinStrokesToLines(Strokes, Lines, DelDbl, .., Eps) gives them; false,
  // with nothing joined, when the ends do not meet in pairs, a coordinate
  // or Eps is not finite, DelDbl would drop a stroke, or the memory cannot
  // be had: the general joining must then do it.
  [[nodiscard]] bool Join(const TPointDouble* Ends, int32_t NStrokes, double Eps, bool DelDbl);
  const TPointDouble* Points() const { return fPoints.get(); }
  const std::vector<int32_t>& Counts() const { return fCounts; }

 private:
  [[nodiscard]] bool Match(const TPointDouble* Ends, int32_t NEnds, double Eps);
  [[nodiscard]] bool Repeats(int32_t NEnds) const;
  [[nodiscard]] bool Walk(const TPointDouble* Ends, int32_t NEnds, double Eps);
  // Whether ends A and B lie in one block of 3 x 3 index frames.
  [[nodiscard]] bool InOneBlock(const TPointDouble& A, const TPointDouble& B) const;

  // The index's frames (fFrames false when it forms none).
  bool fFrames = false;
  strokeframes::TFrameGrid fFrameGrid;

  workblocks::TWorkArray<int32_t> fTwin;  // the twin of an end, -1 for none
  workblocks::TWorkArray<TPointDouble> fPoints;
  std::vector<int32_t> fCounts;
};
