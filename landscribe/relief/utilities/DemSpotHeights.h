// Spot heights for DEM building: point objects with heights ("141") added
// to the open maps so that a triangulation of the contours follows the
// relief inside closed contours (summits, depressions), over lakes and
// where contours are far apart. Two commands of the utilities window run
// these steps over every open map and save each map under a suffixed name.
//
// Every object with a non-empty "141" is height data. Maps are in plane
// metres or in degrees (X latitude, Y longitude), told apart by the size of
// the header's extent; distances in metres on a degree map are taken in
// Gauss-Krueger metres of one zone (that of the first point), so that a
// profile crossing a zone border keeps its true lengths.
//
// Every routine builds and frees its own indices; the only lasting effect
// is on the map (new point objects, heights of lakes, recoded lakes).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/ListsMatrices.h"
#include "landscribe/kernel/MyTypes.h"
#include "landscribe/kernel/SpatIndMod.h"
#include "landscribe/kernel/SpatInside.h"

class ISFFile;

// Codes the steps read and write.
inline constexpr const char* kSpotHeightCode = "12500000";
inline constexpr const char* kSummitPointCode = "34200000";
inline constexpr const char* kRecodedLakeCode = "34400000";
inline constexpr const char* kPlaneMapText = "Карты д.б. в координатах \"широта-долгота\"!";
// The grid step refused before anything changes.
inline constexpr const char* kBadGridStepText = " Неверный шаг сетки точек!";
inline constexpr const char* kBadProfilesText = " Кол-во профилей поиска д.б. больше 0!";
inline constexpr const char* kGridTooLargeText = " Слишком мелкий шаг сетки: узлов ";

// Node statuses of the height grid.
enum TGridNodeStatus : int32_t {
  kNodeAtNode = 1,
  kNodeShifted = 2,
  kNodeInWater = 11,
  kNodeNoFreePlace = 12,
  kNodeFewHeights = 13,
  kNodeFlat = 14,
  kNodeEqualMixed = 15,
  kNodeEqualOneContour = 16,
  kNodeInSummitBlock = 17,
};

// The most nodes one grid may have: a node costs a 32-byte record and its
// searches, and a grid beyond this is a mistyped step, not a DEM.
constexpr int64_t kMaxGridNodes = int64_t(1) << 24;

// The vertices of part 1 of every height object in a grid index (group =
// record number) with each object's height and kind.
class THeightIndex {
 public:
  // Clears the index and adds every object with a non-empty "141"; frames
  // of PointsPerFrame points. False when there is none (or no frame forms).
  [[nodiscard]] bool Build(ISFFile* SF, int32_t PointsPerFrame);
  // The height of a record; false when it has no "141" that is a number.
  [[nodiscard]] bool Height(int32_t Rec, double& H) const;
  // The record is a contour (code "2*").
  [[nodiscard]] bool IsContour(int32_t Rec) const;
  [[nodiscard]] bool Ready() const { return fReady; }

  TSpatIndMod Index;
  TIntCont Found;  // work list of the searches

 private:
  std::vector<double> fHeight;      // NaN: no number
  std::vector<uint8_t> fContour;
  bool fReady = false;
};

// The water areas (localisation 3 or 9, code mask) in a grid index over
// their part 1, and their outlines, read once when first needed.
class TAreaIndex {
 public:
  [[nodiscard]] bool Build(ISFFile* SF, const std::string& Mask, int32_t PointsPerFrame);
  // P lies inside or on the area owning the vertex nearest to P (searched
  // with Expansion); false without areas. Moves SF's current object.
  [[nodiscard]] bool InNearestArea(ISFFile* SF, const TPointDouble& P, int32_t Expansion);
  [[nodiscard]] bool Ready() const { return fReady; }

  TSpatIndMod Index;

 private:
  TArrSpatInside fOutlines;
  bool fReady = false;
};

// The header's extent is (Xmax - Xmin) + (Ymax - Ymin) >= 360: plane metres.
[[nodiscard]] bool IsPlaneMap(ISFFile* SF);
// Distance of two points in metres (degree points through Gauss-Krueger).
double GroundDistance(const TPointDouble& P, const TPointDouble& Q, bool Plane);
// The end of the ray of length D from P turned Angle degrees from the
// direction (P.X, P.Y + 1).
TPointDouble RayEnd(const TPointDouble& P, double Angle, double D);

// The height vertex nearest to Start among those in the frames along
// Start-End (Forward: ahead of End) within AngleTol degrees of the ray,
// objects ExcludeObj left out. V, Obj: the vertex and its record.
[[nodiscard]] bool FindNearestHeightOnRay(THeightIndex& HI, const TPointDouble& Start, const TPointDouble& End, int32_t Expansion,
                            bool Forward, int32_t ExcludeObj, double AngleTol, TPointDouble& V, int32_t& Obj);
// Crossings of the segment P..P + 100 (V - P) with Metric, Z the distance
// from P, nearest first; false without one.
[[nodiscard]] bool CrossRayContour(const TPointDouble& P, const TPointDouble& V, const TPolyMetric& Metric, T3DoubleCont& Cross);
// The height at C inside the closed contour ObjNo estimated from Profiles
// Bezier-smoothed profiles; Radius 0: from the contour's extent. True when
// more than one profile was kept.
[[nodiscard]] bool CalcSummitHeightByProfiles(ISFFile* SF, int32_t ObjNo, THeightIndex& HI, bool Plane, double Interval,
                                int32_t Profiles, double Radius, const TPointDouble& C, bool MustExceed,
                                double& Height);
// Inverse-distance weighted mean of (distance, height) pairs.
[[nodiscard]] bool CalcWeightedHeight(const TDoubleDoubleCont& Pairs, double& Height);
// A position near (X0, Y0) at least Eps (degrees) from every indexed vertex
// of its frame block: the node itself, or one of 16 trials at 0.5 Eps and
// 1.5 Eps; false when none is free or the index cannot answer.
[[nodiscard]] bool FindFreeGridPosition(THeightIndex& HI, double X0, double Y0, double Eps, double& X, double& Y);

// One spot height inside every closed contour without height data; the
// number of points added, -1 when the map cannot be read or the points
// cannot be added to it.
[[nodiscard]] int32_t CalcUndefinedVertexHeights(ISFFile* SF, double Interval);
// Lakes "31211*" without a height inside an area "325*" get the code
// "34400000"; Count := number recoded.
[[nodiscard]] bool RecodeLakesInsideAreas(ISFFile* SF, int32_t& Count);
// Heights of water bodies "312*" from the heights around them; Drop is
// taken off where the surroundings are flat. False on a plane map.
[[nodiscard]] bool CalcLakeHeights(ISFFile* SF, int32_t& Done, int32_t& Failed, double Drop);

// The node grid of a pass over an extent: false for a step that is not a
// positive number or a grid of more than kMaxGridNodes nodes.
[[nodiscard]] bool GridNodeCount(const TGabarit& Extent, double StepSec, int32_t& NX, int32_t& NY);
// What a grid pass did, for callers that look at the nodes.
struct THeightGridResult {
  int32_t NX = 0, NY = 0;
  TMatrAttrCont Nodes;  // eq: status, tag: contour of status 16
  int32_t Points = 0, Summits = 0;
};
// One grid pass (spot heights "12500000", with SummitPass the summit
// blocks "34200000"). False on a plane map and for a refused step.
[[nodiscard]] bool CalcHeightGrid(ISFFile* SF, int32_t Profiles, double Interval, bool SummitPass, int32_t PointsPerFrame,
                    double Spread, double EpsSec, double StepSec, THeightGridResult* Result = nullptr);

// The two commands of the tab " Отметки высот для DEM ", over every open
// map, each saved as its name + Suffix + ".sf"; a map saved under a suffix
// stays changed, and the files written are named to the person in one
// message. Both stop with false at a map whose result cannot be saved, the
// file named to the person.
[[nodiscard]] bool RunUndefinedVertexHeights(int32_t Interval, const std::string& Suffix);
struct TGridPassParams {
  double StepSec = 0, EpsSec = 0, Spread = 0;
  int32_t Profiles = 0;
  bool Summit = true;  // " Дополнит. Безье профиль ": the summit pass
};
// False, with a message and nothing changed, when a pass's step is refused
// for some open map.
[[nodiscard]] bool RunHeightGrid(int32_t Interval, const TGridPassParams& Coarse, const TGridPassParams& Fine,
                                 const std::string& Suffix);
