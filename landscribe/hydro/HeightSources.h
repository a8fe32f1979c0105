// Heights of water: the reliable height sources of a map (water-edge marks
// and spot heights, seas, lakes and reservoirs, areal water bodies that
// carry a height) carried onto the water bodies and onto the points of the
// rivers, either the simple river chains (HydroChains) or the network
// (HydroGroups); the points of network links on the sheet frame or at a
// sea; and the check of the simple rivers for a monotonic fall.
//
// The routines work on one map through its ISFFile, use the hydrography
// work objects (GidroUnit.h) and write their progress and results into the
// hydrography status bar. A point lies on a contour within Eps when an edge
// of the contour crosses or lies in the point's search square (X +- Eps,
// Y +- Eps); a height is put on the end of that edge nearer to the point.
// A mark on a river link (network or chain) farther than Eps from that end
// gets a vertex of its own at its foot on the edge instead, and a river
// line crossing the outline of a water body with a height between its
// vertices gets one where it crosses, so that a height stays where it
// was measured however far apart the river's vertices are. An Eps of 0
// becomes 1.401298464324817e-45 so that the square is never empty. Marks
// and links are found through an index of their boxes, never by scanning
// every mark for every water body.
//
// A height attribute whose text is not a number stops the routine with
// EConvertError (what it changed so far stays); the command that started it
// shows the error. The routines show no message box themselves.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "landscribe/kernel/MyTypes.h"

class ISFFile;
class TSpisok;
class TIntCont;
class TDoubleIntCont;
class TDoubleDoubleCont;
class TArrGroupLink;
class TGroupLinkExt;
class TArrGroupLinkExt;
class TLink;

// The tolerance used in place of an Eps of 0.
constexpr double kHydroEpsMin = 1.401298464324817e-45;
// Eps, or kHydroEpsMin for an Eps of 0.
double HydroFixEps(double Eps);
// A height read from attribute text; a text that is not a number throws
// EConvertError.
double HydroHeightFromText(const std::string& Text);
// Default attribute names of a height and of a water-edge mark.
constexpr const char* kHydroAttrH = "141";
constexpr const char* kHydroAttrMark = "12";

// Appends to List the record numbers of the objects of code Code and
// localisation Loc1 or Loc2 (a value <= 0 takes no part): Mode 0 all,
// Mode < 0 those without attribute AttrName, Mode > 0 those with it. False
// when the map cannot be reset.
[[nodiscard]] bool CollectObjectsByCode(int32_t Code, int32_t Loc1, int32_t Loc2, TIntCont& List, ISFFile* SF,
                          const std::string& AttrName, int32_t Mode);
// Chains := one group with a link per open one-part line of List (at least
// two points, first and last point differ); other objects are skipped.
// False when List is empty.
[[nodiscard]] bool BuildSimpleLinks(const TIntCont& List, ISFFile* SF, TArrGroupLink& Chains);
// HydroChains := the simple links of the lines (localisation 2) whose code
// matches RiverMask. True when a chain group was formed.
[[nodiscard]] bool SelectRiversAndFormChains(ISFFile* SF, const std::string& RiverMask, const std::string& AttrName);
// Heights and Points := the water-edge marks and spot heights: point
// objects of exactly one point with a height in AttrH, or else in AttrMark.
// False when the map cannot be reset.
[[nodiscard]] bool CollectWaterEdgeMarks(ISFFile* SF, TDoubleIntCont& Heights, TDoubleDoubleCont& Points,
                           const std::string& AttrH, const std::string& AttrMark);
// Writes into AttrH of each water body of the three masks that has no
// height the height of the marks on its contour, when they all agree.
// Count: water bodies given a height.
[[nodiscard]] bool AssignLakeHeights(ISFFile* SF, const std::string& Mask1, const std::string& Mask2, const std::string& Mask3,
                       int32_t& Count, double Eps, const std::string& AttrH, const std::string& AttrMark);
// Gives every mark lying on a link of Group its height (kind 2) at the
// nearer end of the edge it lies on, or at a new vertex at its foot when
// that end is farther than Eps from it. Assigned (when given) receives the
// number of heights given. False when there is no mark or no link.
[[nodiscard]] bool AssignLinkHeightsFromMarks(const TDoubleIntCont& Heights, const TDoubleDoubleCont& Points, TGroupLinkExt& Group,
                                double Eps, int32_t* Assigned = nullptr);
// The marks of the map onto every group of Groups.
[[nodiscard]] bool AssignNetworkHeightsFromMarks(ISFFile* SF, TArrGroupLinkExt& Groups, const std::string& AttrH,
                                   const std::string& AttrMark, double Eps);
// The height of every areal "3*" object that has one (kind 1) onto the
// links built from it and the points of other links on its contour; a line
// link (localisation 2) crossing the contour farther than Eps from its
// vertices takes it at a new vertex on each crossing (joints kept). Each
// point keeps the water whose level it took (see TCourseHeight).
[[nodiscard]] bool AssignRiverHeightsFromAreal(ISFFile* SF, const std::string& AttrH, TArrGroupLinkExt& Groups, double Eps);
// SpisOnSea of every area link of HydroGroups := its points on the contour
// of an object of HydroKnownAreaList (other than its own).
[[nodiscard]] bool MarkSeaJunctions(ISFFile* SF, double Eps);
// OnFrame of every link of HydroGroups := its points on the first line of
// code 13000000. False, and nothing changed, without such a line.
[[nodiscard]] bool MarkFramePoints(ISFFile* SF, double Eps);
// The simple-river variant: lakes and reservoirs without a height take the
// first mark on their contour (each mark serves one water body), the river
// links of HydroChains the first mark on them (at its foot, as on the
// network), and, as on the network, the points of the links on the
// contour of a water body with a height take that level (kind 1), and a
// link crossing the contour farther than Eps from its vertices takes it at
// a new vertex on each crossing.
[[nodiscard]] bool AssignHeightsFromWaterEdges(ISFFile* SF, const std::string& LakeMask, const std::string& ReservoirMask,
                                 double Eps, const std::string& AttrH, const std::string& AttrMark);
// Count := the areas of Mask without AttrH; with Assign each gets H.
[[nodiscard]] bool AssignSeaHeights(ISFFile* SF, const std::string& Mask, bool Assign, int32_t& Count, double H,
                      const std::string& AttrH);
// A known height along a water course for the monotonic check: its vertex,
// the height with its kind and the water whose level it is (0: none): the
// record of the water body, or, for water bodies of one level whose
// outlines touch (a lake drawn as two records, cut at a bridge, a dam or
// the sheet frame), the least record of them, as they are one water.
struct TCourseHeight {
  int32_t Vertex = 0;
  TDoubleInt H{};
  int32_t Level = 0;
};
// The monotonic check of a water course's known heights in point order:
// equal heights of one kind are error points (both), and so is a pit or a
// peak, a height lower or higher than both its neighbours. Heights one
// after the other that are one water's level (kind 1, where the course
// meets the outline of that water: it runs at the level between them) are
// one stretch at the level: no error among them, and when the stretch is a
// pit or a peak both its ends are error points. Two waters of one level
// are two stretches: a river leaving one lake and entering another of the
// same level has equal heights of one kind there. Errors: the
// vertices in the order found (one may come twice); Rises, Falls: between
// consecutive heights (a stretch counting once).
void CheckCourseMonotonic(const std::vector<TCourseHeight>& Known, std::vector<int32_t>& Errors, int32_t& Rises,
                          int32_t& Falls);
// Walks the known heights along every link of HydroChains
// (CheckCourseMonotonic): the error points are added once each to ErrList;
// a link without error points whose heights only fall (only rise) twice
// or more gets Direct 1 (-1). CountNonMono: links with error points. False
// when there are no chains.
[[nodiscard]] bool CheckRiversMonotonic(TSpisok& ErrList, int32_t& CountNonMono);

// ind := the first point from ind on with a known height (kind 1 to 4).
[[nodiscard]] bool NextKnownHeight(const TLink& Link, int32_t& ind);
[[nodiscard]] bool NextKnownHeightInList(const TDoubleIntCont& List, int32_t& ind);
// ind := the first entry from ind on of kind 5 (waiting).
[[nodiscard]] bool NextPendingHeight(const TDoubleIntCont& List, int32_t& ind);
