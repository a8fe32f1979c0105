// Contour lines (isolines) drawn into a map from the map's own spot heights:
// the height points are triangulated in a work TTriangle, every triangle is
// cut by each level, the pieces are joined end to end into lines, optionally
// smoothed, and appended to the same map as line objects of a given code
// with the level in a given attribute.
//
// The levels of a run are 0, Step, 2 Step, ... up to Round(Hmax / Step) + 1
// steps; only those within [Hmin, Hmax] of the points are built. Rather
// than cutting every triangle for every level, each triangle is cut once by
// the levels its height span covers and its pieces filed by level in list
// order, which gives the same pieces in the same order; the pieces of a
// level are chained by their equal ends (TStrokeChains), where they meet in
// pairs, as the kernel's joining would chain them.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "landscribe/kernel/MyTypes.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/WorkBlocks.h"

class ISFFile;
class TTriangle;

// All isolines of the step. True when the work ran to its end, also when
// nothing was drawn because the map has fewer than 3 height points or the
// triangulation failed; false when SFFile is null, the step is not a finite
// positive number (or gives more levels than kMaxIsolineLevels), the height
// points cannot be read (a height that is not a number is shown as a
// message) or the triangulation gives no triangle.
[[nodiscard]] bool CreateAllIsolines(ISFFile* SFFile, const std::string& Code, const std::string& AttrName, bool Bezier,
                       double Step, double HEps);
// The one isoline of height H; nothing is written and true is returned when
// H lies outside the points' height range.
[[nodiscard]] bool CreateIsoline(ISFFile* SFFile, const std::string& Code, const std::string& AttrName, bool Bezier, double H,
                   double HEps);

// The part of CreateAllIsolines after the triangulation: Tin holds the
// triangulated spot heights (their heights are shifted in place) and Tris
// its triangle list (FormAndGetSpisTriangles).
[[nodiscard]] bool CreateAllIsolinesFromTin(TTriangle& Tin, TSpisTriangles* Tris, ISFFile* SFFile, const std::string& Code,
                              const std::string& AttrName, bool Bezier, double Step, double HEps);

// Metric := for every triangle in list order its section by the level H, a
// part of two distinct points; false (Metric empty) without triangles or
// points.
[[nodiscard]] bool CalcIsolineSegments(const TSpisPoints* SpisPoints, const TSpisTriangles* SpisTriangles, TPolyMetric& Metric,
                         double H);
// Deletes, from the last triangle to the first, every triangle with an angle
// below AngleMin degrees.
void RemoveSharpTriangles(TTriangle& Triangle, TSpisTriangles* SpisTriangles, double AngleMin);

// More levels than this is a step too small for the relief, refused like a
// step that is not a number.
constexpr int64_t kMaxIsolineLevels = 1000000;

// The levels a run announces (Count, levels Step * (i - 1) for i = 1..Count)
// and those of them it builds (within [Hmin, Hmax]). False for a step that
// is not finite and positive or a count beyond kMaxIsolineLevels.
[[nodiscard]] bool IsolineLevels(double Hmin, double Hmax, double Step, int32_t& Count, std::vector<double>& Built);
// The status line of level i of n.
std::string IsolineStepText(int32_t i, int32_t n, double L);
// The height shift before the sections: a height within HEps of its level L
// (and HEps > 0) moves 0.01 away from it, to the side it lies on.
double ShiftHeightOffLevel(double H, double L, double HEps);

// The pieces of every level, cut once: for the levels Step * (i - 1),
// i = 1..Count, the sections of the triangles whose vertices' height range
// holds the level, in list order. Each triangle is read once, for all its
// levels. Fill is false when the filing would take more than MaxEntries
// triangle-level pairs (the caller then cuts every triangle for every
// level). With SharpAngle > 0 the triangles with a corner below it are left
// out (as RemoveSharpTriangles decides); Sharp lists those that hold a
// level, ascending. Sharp triangles that hold no level give no piece either
// way.
class TIsolineLevelIndex {
 public:
  // Up to this many levels the points' codes take 16 bits.
  static constexpr int32_t kNarrowUpTo = 32766;
  [[nodiscard]] bool Fill(const TSpisPoints& Points, const TSpisTriangles& Tris, double Step, int32_t Count,
            int64_t MaxEntries, double SharpAngle = 0);
  const std::vector<int32_t>& Sharp() const { return fSharp; }
  // CodePoints takes eight points at a time where the processor has
  // AVX-512, with the same operations on the same numbers as its narrower
  // loops; Plain keeps it to those (for tests).
  void UsePlainCoding(bool Plain) { fPlainCodes = Plain; }
  // Codes the points by the levels of Step up to UpTo for a Fill to come
  // (one of no more levels, at the same step, on the same points) and
  // finds their height range (as std::min and std::max from the first
  // point) on the same pass.
  void CodePoints(const TSpisPoints& Points, double Step, int32_t UpTo, double& Hmin, double& Hmax);
  // The pieces of level i, Count of them, two points a piece: what
  // AppendIsolineSections gives for the whole list at the level's height.
  // The points stay until the next call of Pieces or Fill.
  const TPointDouble* Pieces(int32_t i, int64_t& Count);

 private:
  // A level's pieces are kept in chunks as they come, chained, and put
  // together when asked for: no more memory is touched than the pieces
  // take, and each is written once before it is joined. A chunk holds as
  // many pieces as keep most levels in one chunk, handed out as they lie,
  // while the chunks of all levels, one a level, stay within
  // kChunkBudget pieces.
  static constexpr int64_t kChunkPieces = 512, kMaxChunkPieces = 16384, kChunkBudget = int64_t(1) << 21;
  struct TChunk {
    TChunk* Next;
    int64_t Count;
    TPointDouble* P;  // room for 2 fChunkPieces points
  };
  // The chunks and their points come from slabs of the work-block pool,
  // each twice the one before: a run of this size a moment ago leaves its
  // pages mapped for the next, which then takes no page fault for them.
  [[nodiscard]] TChunk* NewChunk();
  int64_t fChunkPieces = kChunkPieces;
  std::vector<std::unique_ptr<workblocks::TWorkArray<TChunk>>> fSlabs;
  size_t fSlabUsed = 0, fSlabSize = 0;  // chunks of the last slab: taken, in all
  std::vector<std::unique_ptr<workblocks::TWorkArray<TPointDouble>>> fPointSlabs;
  size_t fPointsUsed = 0, fPointsSize = 0;  // points of the last point slab: taken, in all
  std::vector<TChunk*> fHead, fTail;  // by level i at i - 1
  std::vector<int64_t> fCount;
  std::vector<TPointDouble> fJoined;  // the last level asked for, when in several chunks
  std::vector<uint32_t> fCodes;    // by point: 2 g + on, see CodePoints
  std::vector<uint16_t> fCodes16;  // the same, when fNarrow
  // Up to this many levels the filing reads the codes held to kByteCode
  // (the code of a first level of kByteUpTo + 1, not on it).
  static constexpr int32_t kByteUpTo = 126;
  static constexpr uint32_t kByteCode = 2 * (kByteUpTo + 1);
  std::vector<uint8_t> fCodes8;    // by point: the code, held to kByteCode
  bool fNarrow = false;
  double fCodedStep = std::numeric_limits<double>::quiet_NaN();
  int32_t fCodedUpTo = 0;
  std::vector<int32_t> fSharp;
  bool fPlainCodes = false;
};

// Pieces of the level H from the listed triangles (1-based numbers), in the
// given order, appended as parts of two points to Pts (two points a piece).
void AppendIsolineSections(const TSpisPoints& Points, const TSpisTriangles& Tris, const int32_t* Numbers,
                           int64_t Count, double H, std::vector<TPointDouble>& Pts);
