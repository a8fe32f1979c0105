// Mouths, sources and tracks of the river systems of the network: the mouth
// of a group is its lowest height, its sources are the links that hang on the
// network by one point, and a track is the shortest way upstream from the
// mouth to a source. Tracks are taken gentlest first and the heights are
// interpolated along them; what stays without a height is filled from the
// links that have heights. The simple chains are looked through for loops.
//
// Both walks (tracks over the links of a group, loops over the simple
// chains) keep their own stack instead of recursing once per link, so a long
// river cannot overflow the program's stack, and neither walks every simple
// path: the track search is a shortest-path search over (link, entry vertex)
// with the length of the links walked, and the loop search expands every
// (link, side entered) once.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class ISFFile;
class TSpisok;
class TIntCont;
class TGroupLinkExt;
class TGroupLink;

// Mouths and sources of every group of HydroGroups (and the source heights
// from HydroDem when "Расчитывать истоки" is checked). False for an empty
// network.
[[nodiscard]] bool FindMouthsAndSources(TSpisok& ErrList);
// Istok of every link of Group: 1 for a line link whose joints all sit at
// one of its points and for an areal link with one joint, else 0.
void MarkSources(TGroupLinkExt& Group);
// The free end of every source without a known height takes the DEM's
// height there (kind 4), unless the DEM has none (9999).
void SourceHeightsFromDem(TGroupLinkExt& Group);

// Tracks of every group with mouths and the heights along them. Mode: the
// division of large groups, 0 "Не делить" .. 3. False for an empty network.
[[nodiscard]] bool FormTracks(ISFFile* SF, TSpisok& ErrList, const std::string& AttrH, int32_t Mode);
void LockParallelLinks(TGroupLinkExt& Group);
void MarkExtraTrackStarts(TGroupLinkExt& Group, int32_t Mode);
void ClearSameNameMarks(TGroupLinkExt& Group, int32_t MouthLink);
// The tracks found upstream from (Link, Vertex): each source reached gets
// the track (Treck, DistTreck) when it is shorter than the one it has.
void SearchTracks(TGroupLinkExt& Group, int32_t Link, int32_t Vertex);
// The slopes (degrees) between the known heights along the track arc of
// Link, from the mouth upstream.
void CalcTrackSlopes(TGroupLinkExt& Group, int32_t Link, std::vector<double>& Slopes);
// A track to choose: the link that has it and its slopes.
struct TTrackCandidate {
  int32_t Link = 0;
  std::vector<double> Slopes;
};
// Of the candidates (in the order of their track lengths) the gentlest by
// its first slope, then its second, ... (slopes within 1e-5 degree count as
// equal; a negative slope drops a track): removed from Candidates and its
// link returned; 0 when none is left in play.
int32_t PickGentlestTrack(std::vector<TTrackCandidate>& Candidates);
void MarkKnownHeightLinks(TGroupLinkExt& Group);
[[nodiscard]] bool FindNextTrackStart(TGroupLinkExt& Group, int32_t& Link, int32_t& Vertex);
void FillNonMonotonicArcs(TGroupLinkExt& Group);
void PropagateGroupHeights(TGroupLinkExt& Group);

// The joints of the simple chain G: link M goes into link K's start list
// (SpisBeg) when one of M's end points lies within Eps of K's start point,
// into its end list (SpisEnd) likewise, and K into M's list of that end;
// every end pair counts, so two channels between the same two places are
// joined at both. The lists are made anew.
void JoinSimpleLinkEnds(TGroupLink& G, double Eps);

// Loops of the simple chains (HydroChains), walking their joints from link
// 1 and from every link no earlier walk reached, each link left by the
// sides it was not entered by (two links that meet at both ends are
// entered by the end at which the walk arrives); the first loop of each
// walk that finds one goes to ErrList. False without chains.
[[nodiscard]] bool AnalyseChainLoops(TSpisok& ErrList);
