// A map's objects read back as plain records, for the tests of whatever
// writes or edits maps.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/mapstore/SfFile.h"

// One object as read back.
struct TReadObj {
  std::string Code;
  int32_t Loc = 0;
  std::vector<int32_t> Parts;
  std::vector<TXYZ> Points;
  std::string Attr;  // the whole attribute line

  // The points without their heights.
  std::vector<TPointDouble> PlanePoints() const {
    std::vector<TPointDouble> out;
    out.reserve(Points.size());
    for (const TXYZ& p : Points) out.push_back({p.X, p.Y});
    return out;
  }
};

// Every undeleted object of an open map, in record order (heights of 3-D
// metrics kept, 0 for plane ones).
inline std::vector<TReadObj> ReadObjects(ISFFile* sf) {
  std::vector<TReadObj> out;
  if (sf == nullptr || !sf->Reset()) return out;
  TObjGeom g;
  while (sf->GetNextObject()) {
    TReadObj o;
    o.Code = sf->GetCharCode();
    o.Loc = sf->GetLoc();
    (void)GetAttribLineStr(sf, o.Attr);  // an object without attributes reads an empty line
    if (g.Read(sf)) {
      for (int k = 1; k <= g.Metric.CountPoly(); ++k) o.Parts.push_back(g.Metric.GetArrCountVal(k));
      for (int i = 1; i <= g.Metric.CountPoints(); ++i) {
        const TPointDouble p = g.Metric.GetMetricVal(i);
        o.Points.push_back({p.X, p.Y, g.Is3D ? g.Metric3D.GetMetricVal(i).Z : 0.0});
      }
    }
    out.push_back(o);
  }
  return out;
}
