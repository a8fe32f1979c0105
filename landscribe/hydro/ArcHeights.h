// Heights along the water courses of the network: the points of one link,
// of one arc of a group (GroupArc) or of a track are walked as one
// sequence (the arc), and the points without a known height between two
// known ones take a height interpolated by the length along the arc. Heights
// and height bounds also cross the joints of the links, water bodies of one
// level take one height at every point, and the places that cannot fall
// monotonically are reported in an error list (once each, through
// HydroPointIndex).
//
// The arc holds, per point: the coordinates, the height with its kind, the
// lower and upper bound, the link and the vertex the point comes from, and
// the record number of its object when that object is a water body of one
// level (AllHEq), else 0. Heights are written into the links, never only
// into the arc. Heights computed here have kind 4.
//
// A routine that gets a restart from InterpolateArc builds its arc anew and
// calls again: a restart means heights were written into points the arc
// holds (or into a water body of one level). Every restart adds at least
// one known height, so the repetition ends.
#pragma once
#include <cstdint>
#include <vector>

#include "landscribe/kernel/MyTypes.h"

class ISFFile;
class TSpisok;
class TIntCont;
class TLinkExt;
class TGroupLinkExt;
class TArrGroupLinkExt;

struct THydroArc {
  std::vector<TPointDouble> XY;
  std::vector<TDoubleInt> H;
  std::vector<double> Hmin, Hmax;
  std::vector<int32_t> Link, Vertex;
  std::vector<int32_t> LevelRec;  // record number of a one-level water body, else 0
  int32_t Count() const { return int32_t(XY.size()); }
};

// The arc the routines below build and walk (work state, emptied by the
// routines that use it).
THydroArc& HydroArc();
void ClearArc();

// Pads the height and bound lists of a link to its point count (no height,
// no bounds).
void PadLinkHeights(TLinkExt& Link);

// The whole link Link of Group in vertex order. False (arc empty) for a
// missing link or one without points.
[[nodiscard]] bool BuildLinkArc(TGroupLinkExt& Group, int32_t Link);
// The links of entry ArcNo of Group.GroupArc in order (see the walk rule in
// ArcHeights.cpp). False, arc empty, for a missing entry or when a link of
// it is not a line (LinesOnly: or was not cut from a line).
[[nodiscard]] bool BuildGroupArc(int32_t ArcNo, TGroupLinkExt& Group, bool LinesOnly);
// A track: (link, vertex) pairs, two per link walked (entry, exit); the
// vertices of each link from its entry to its exit vertex. False for an
// empty or odd track or a link outside the group.
[[nodiscard]] bool BuildTrackArc(const TIntCont& Track, TGroupLinkExt& Group);
// An areal link from vertex From to vertex To, past the last vertex round
// to 1 when To < From. False for a line link or vertices outside it.
[[nodiscard]] bool BuildBankArc(TGroupLinkExt& Group, int32_t Link, int32_t From, int32_t To);
// A closed arc (first point equal to the last) made to start and end at its
// first known height. False when it is open or has no known height.
[[nodiscard]] bool RotateArcToKnown();

// Interpolates between consecutive known heights of the arc (see the
// header). Count: heights written. Returns the restart flag.
[[nodiscard]] bool InterpolateArc(TGroupLinkExt& Group, int32_t& Count, bool SetDirection);
// InterpolateArc until it no longer restarts, the arc rebuilt by Rebuild
// before each repetition; the heights written by all calls.
template <class Fn>
int32_t InterpolateArcFully(TGroupLinkExt& Group, bool SetDirection, Fn Rebuild) {
  int32_t total = 0, n = 0;
  while (InterpolateArc(Group, n, SetDirection)) {
    total += n;
    if (!Rebuild()) return total;
  }
  return total + n;
}
// Errors of the current arc: strict pits and peaks among its known heights.
void CheckArcMonotonic(TGroupLinkExt& Group, TSpisok& ErrList);
// Bounds of the line points before the first and after the last known height
// of a rising or falling arc. Count: bounds tightened.
void BoundHeightsOutsideKnown(TGroupLinkExt& Group, int32_t& Count);

// Every point of the links of record Rec in Group without a known height
// takes H (kind 4). Count: points written.
int32_t FillWaterBodyLevel(TGroupLinkExt& Group, int32_t Rec, double H);
// Bounds across every joint of Group. Count: bounds changed.
void ExchangeBoundsAtJoints(TGroupLinkExt& Group, int32_t& Count);
// Heights across every joint of Group onto points without one.
void CopyHeightsAtJoints(TGroupLinkExt& Group, int32_t& Count);
// CopyHeightsAtJoints, then ExchangeBoundsAtJoints: what both changed.
int32_t CrossJoints(TGroupLinkExt& Group);
// Bounds over the whole network until the joints change nothing.
void PropagateBounds(TArrGroupLinkExt& Network);
// Pits, peaks and equal heights of one kind on the undirected single-part
// line links of the network (CheckCourseMonotonic: where a link runs
// through a water, one water body or several of one level that touch, its
// level where the link meets the outlines is one stretch); links falling
// (rising) twice or more without an error get Direct +1 (-1). Count:
// directions given.
void CheckLinksMonotonic(TArrGroupLinkExt& Network, TSpisok& ErrList, int32_t& Count);
// Areal links whose equal known heights lie on opposite shores become water
// bodies of one level (AllHEq). Count: links newly marked.
void DetectOneLevelAreas(TArrGroupLinkExt& Network, int32_t& Count);
// The repeated filling of one group along its arcs and links.
void FillGroupHeights(TGroupLinkExt& Group, TSpisok& ErrList);

// The whole interpolation on HydroGroups (map SF for the opposite banks and
// the frame). False, nothing changed, for an empty network. Count is set to
// 0.
[[nodiscard]] bool InterpolateAlongArcs(ISFFile* SF, TSpisok& ErrList, int32_t& Count, double Eps);
