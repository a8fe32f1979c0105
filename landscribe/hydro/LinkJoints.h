// Joints between the links of a group: finding them (points of two links
// within Eps of each other), cleaning them (repeated joints, and the inner
// joints of a stretch two links share), and the runs of point numbers on an
// area link that the bank pairing reads.
#pragma once
#include <cstdint>

class TGroupLinkExt;
class TLinkExt;
class TIntCont;
class THydroBoxGrid;

// Adds a joint to both links for every pair of points, one of link
// NumbLink and one of a candidate link, with dX^2 + dY^2 <= Eps^2. The
// candidates are the links after NumbLink (LaterOnly) or all others, in
// order; a candidate is compared only when the stored extents of the two
// links overlap (touching counts; they are not widened by Eps), and the
// last point of a closed area link (the first again) takes no part.
// Index, when given, is an index of the group's link extents
// (BuildLinkExtentIndex) and only saves time. False when the link's slot is
// empty, the group has no link or there is no candidate.
[[nodiscard]] bool FindLinkJoints(int32_t NumbLink, TGroupLinkExt& Group, bool LaterOnly, double Eps,
                    THydroBoxGrid* Index = nullptr);
// Files the stored extents of the links of Group (link i is box i).
void BuildLinkExtentIndex(const TGroupLinkExt& Group, THydroBoxGrid& Index);
// FindLinkJoints with LaterOnly for every link, through one index.
void FindAllLinkJoints(TGroupLinkExt& Group, double Eps);

// Cleans the joints of link Index of Group: repeated joints go (and, for a
// repeat one point aside, the joined link's joints back to it at that
// point); on an area link a run of joints that passes the closing point is
// made contiguous; every run of four or more adjacent joints (same joined
// link, consecutive points on both links) keeps only its two ends, and the
// joined link loses its joints back to the inner points. False when the
// link has no point.
[[nodiscard]] bool CleanLinkJoints(TGroupLinkExt& Group, int32_t Index);

// The runs of point numbers on an area link: Points is sorted, then Runs
// gets the start and end of each run of numbers that follow one another
// (equal, one higher, or from the last point, or on a closed link the last
// distinct point, round to point 1); a run through the closing point is one
// run. Returns the number of runs; 0 (Runs empty) for a line link or fewer
// than two numbers.
int32_t SplitPointRuns(const TLinkExt& Link, TIntCont& Points, TIntCont& Runs);
