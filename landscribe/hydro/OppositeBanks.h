// Opposite banks of areal rivers: a wide river is one closed outline whose
// two long sides are its banks. Each vertex is paired with the vertex
// straight across (the pairs go to HydroStageWork->EqCoast), the pairs
// become bank equivalences of the network links (a height on one side is
// the height of the other), and the two banks of each areal river are
// found (by its highest and lowest reliable heights, or by the stretches
// already taken by seas, the frame and joints) and interpolated from end to
// end. Areal links that end up with heights on (nearly) every point leave
// the groups for the removed links of the network.
//
// The pairing looks only at the vertices of the frames around a vertex (a
// grid of square frames of about 20 vertices an occupied frame: ten mean
// edges a side) and tests the crossings of a pair with the outline through
// an index of its edges; the all-pairs twin looks at every vertex and every
// edge, and serves as the plain reference. (The kernel's point index makes
// at least 50 x 50 frames over the extent of more than 1000 points: over a
// long river they come out narrower than the river and nothing would be
// paired.)
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "landscribe/kernel/MyTypes.h"

class ISFFile;
class TIntCont;
class TLinkExt;
class TGroupLinkExt;

// The pairs of one outline Pts (m vertices, no closing point): Own[k] and
// Opp[k] are vertex numbers from 1, crossing pairs already removed.
void PairOppositeVertices(const std::vector<TPointDouble>& Pts, bool AllPairs, std::vector<int32_t>& Own,
                          std::vector<int32_t>& Opp);
// Of two pairs (Own[k], Opp[k]) of the outline Pts whose segments cross
// inside both, the longer is dropped (walking the pairs in order). Pairs
// naming no vertex of Pts are dropped too.
void RemoveCrossingPairs(const std::vector<TPointDouble>& Pts, std::vector<int32_t>& Own, std::vector<int32_t>& Opp);

// Fills HydroStageWork->EqCoast from the elongated areas of CodeMask without
// AttrH (compactness 0..FormFactor, more than 4 points). False, nothing
// listed, when no object matches or the map cannot be rewound.
[[nodiscard]] bool CalcOppositeBanks(ISFFile* SF, const std::string& CodeMask, const std::string& AttrH, double FormFactor);
[[nodiscard]] bool CalcOppositeBanksAllPairs(ISFFile* SF, const std::string& CodeMask, const std::string& AttrH,
                               double FormFactor);

// The pairs into the bank equivalences of the links of HydroGroups, and
// heights across them. False when the map cannot be rewound or there are
// no pairs.
[[nodiscard]] bool FillOppositeBanks(ISFFile* SF);

// The inflow points (SpisIstUst) of the areal links with more than 3
// equivalences. False when the debugging viewer was closed with
// "Закончить".
[[nodiscard]] bool SetInflowPoints();

// The two banks of an areal link as vertex ranges walked forward (round
// past the last vertex), by its reliable heights or by runs of taken
// vertices (run k from Starts[k] to Ends[k]). False when the ends are not
// clear.
struct TBankEnds {
  int32_t From1 = 0, To1 = 0, From2 = 0, To2 = 0;
};
[[nodiscard]] bool FindBankEndsByHeights(const TLinkExt& Link, TBankEnds& Ends);
[[nodiscard]] bool FindBankEndsByRuns(const TLinkExt& Link, const std::vector<int32_t>& Starts, const std::vector<int32_t>& Ends,
                        TBankEnds& Banks);
// Runs of vertices at a sea and on the frame; runs of vertices joined to
// other areal links (appended to Starts and Ends).
void CollectSeaFrameRuns(const TLinkExt& Link, std::vector<int32_t>& Starts, std::vector<int32_t>& Ends);
void CollectAreaJointRuns(const TGroupLinkExt& Group, const TLinkExt& Link, std::vector<int32_t>& Starts,
                          std::vector<int32_t>& Ends);

// Both banks of link Link of Group interpolated, the bank with more known
// heights first, until a round writes nothing. Count: heights written.
void InterpolateBanks(TGroupLinkExt& Group, int32_t Link, const TBankEnds& Ends, int32_t& Count);
void AlignBanksByHeights();
void AlignBanksByRuns();

// The whole alignment on HydroGroups. False for an empty network.
[[nodiscard]] bool TransferBankInfo(ISFFile* SF, double Eps);
