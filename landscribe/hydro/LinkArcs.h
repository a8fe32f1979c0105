// Arcs of a river system: every link of a group is cut at its junctions
// into pieces that run from one junction (or free end) to the next, and
// the pieces are gathered into arcs (lists of link numbers of the group):
// the pieces of one water body or one unnamed water course form one arc,
// and the pieces of a named river are chained end to end along the links
// of the same name. The heights are later interpolated along the arcs.
#pragma once

class TGroupLinkExt;

// Rebuilds Group from the pieces of its links (made in HydroWorkGroup,
// which keeps them): a line link (localisation 2, or 8 taken by its first
// part) with joints is cut at the points of its joints and at both ends;
// an area link at its joints and its points of height kind 1 or 2, the
// last piece wrapping round the closing point; a link without joints stays
// whole. The pieces carry no joints. False for a missing or empty group.
[[nodiscard]] bool SplitLinksIntoArcs(TGroupLinkExt* Group);

// Appends to the arcs of Group the chains of pieces cut from named lines
// that join end to end under one name (names equal ignoring the case of
// A-Z); a piece of that name joined inside a chain stays out of it. False
// for a missing or empty group.
[[nodiscard]] bool BuildNamedArcs(TGroupLinkExt* Group);
