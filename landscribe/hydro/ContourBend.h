// The flow at a river's crossing with a contour, read from the bend of the
// contour there (see ContourCrossings.h): the contours that take part as
// the crossing finder holds them, where each is crossed and where the open
// ones end, and the readings of the bend.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "landscribe/hydro/HydroIndex.h"
#include "landscribe/kernel/MyTypes.h"

class TLinkExt;

// Values filed by record number: a table as long as the largest record
// filed, 0 for a record not filed. The records of a map are numbered from
// 1 with few gaps, and a table answers the crossings of a large map without
// a hash lookup per crossing.
class TByRecord {
 public:
  int32_t Get(int32_t Rec) const { return Rec > 0 && size_t(Rec) < fAt.size() ? fAt[size_t(Rec)] : 0; }
  void Set(int32_t Rec, int32_t V) {
    if (Rec <= 0) return;
    if (size_t(Rec) >= fAt.size()) fAt.resize(size_t(Rec) + 1, 0);
    fAt[size_t(Rec)] = V;
  }

 private:
  std::vector<int32_t> fAt;
};

// The contours of the map that take part, with where the finder keeps
// their points and the text of their height (converted only when one of
// them is crossed), in the order loaded.
struct TContours {
  struct TItem {
    int32_t First = 0;  // the finder's number of its first point
    int32_t Count = 0;  // vertices
    int32_t Kept = 0;   // the finder's points of it: Count, or one less when closed
    std::string HeightText;
    bool HasLevel = false;  // whether the text reads as a number: Level
    double Level = 0;
  };
  std::vector<TItem> Items;
  TByRecord Place;  // 1 + the place in Items of a record's contour

  // The contour of record Rec; null when it takes no part.
  const TItem* Find(int32_t Rec) const {
    const int32_t k = Place.Get(Rec);
    return k > 0 ? &Items[size_t(k) - 1] : nullptr;
  }
};

// Vertex V (1-based) of a contour as the finder holds it (a closed
// contour's last vertex is its first point); false when it is missing.
bool ContourPoint(const TContours::TItem& Item, int32_t V, TPointDouble& P);

// Where a contour crosses the rivers: the contour vertex ending the
// crossed edge, the river's record and the place, in the order of the
// vertices.
struct TContourCrossing {
  int32_t Edge = 0;
  int32_t River = 0;
  TPointDouble P{};
};
// The crossings of every contour with the rivers, each contour's in the
// order of its edges: the crossings of the contour at place k of the
// contours loaded are All[Start[k] .. Start[k + 1]).
struct TCrossingsByContour {
  std::vector<TContourCrossing> All;
  std::vector<int32_t> Start;
  std::span<const TContourCrossing> Of(int32_t Place) const {
    return {All.data() + Start[size_t(Place)], All.data() + Start[size_t(Place) + 1]};
  }
};

// Where the open contours end, for a reading that runs out of contour to
// go on across a gap to the next piece of the same level: a height label
// breaks a contour for a few millimetres of the sheet, and the contour
// goes on beyond it as another record. A piece of the level goes on from
// an end when one of its own ends lies at most a label's gap away (150 m)
// and the gap carries on the way the contour leaves its end, and the piece
// the way the gap leads, each within 45 degrees; the nearest such end is
// taken.
class TContourEnds {
 public:
  // Files the ends of the open contours whose height is a number.
  void Build(const TContours& Contours);
  // The piece that goes on from end vertex End (1 or its last) of the
  // contour at place Place (0-based), other than the places of Used:
  // Next and its end vertex there, NextEnd. False when none does, or when
  // the gap crosses river link River: a contour does not go on across the
  // river whose flow it is read for.
  [[nodiscard]] bool Next(const TContours& Contours, int32_t Place, int32_t End, const TLinkExt& River,
                          const std::vector<int32_t>& Used, int32_t& Next, int32_t& NextEnd);

 private:
  struct TEnd {
    int32_t Place, Vertex;
  };
  std::vector<TEnd> fEnds;
  THydroBoxGrid fIndex;  // end k is box k + 1
  std::vector<int32_t> fCand;
};

// The flow at one crossing of river link L, whose vertex V took the height
// of the contour at place Place there: +1, -1 or 0. At is the contour's
// point there (a vertex inserted at the crossing, or its own vertex near
// it), Before and After the contour's own numbers of the vertices before
// and after it; Crossings the contours' crossings with the rivers, Rec the
// river's record and X the crossing.
int32_t BendFlow(const TLinkExt& L, int32_t V, const TContours& Contours, TContourEnds& Ends, int32_t Place,
                 const TPointDouble& At, int32_t Before, int32_t After, const TCrossingsByContour& Crossings,
                 int32_t Rec, const TPointDouble& X, double Eps);
