// Reads everything of a map's current object: shared by the damaged-map
// tests and the fuzz target of map files.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/mapstore/SfFile.h"

// Reads everything of the current object through the interface, with
// buffers of exactly the sizes the map object reports, so that the
// sanitizers see any write past them. False when the metric handed out more
// parts than the object reports.
inline bool ReadSfObject(ISFFile* sf) {
  bool inside = true;
  sf->GetNumbObj();
  sf->GetCode();
  const char* code = sf->GetCharCode();
  if (code) (void)std::string(code);
  sf->GetLoc();
  TRectDouble g;
  sf->GetGabarit(g);
  int32_t bytes = 0, points = 0, polyBytes = 0, polys = 0;
  sf->GetSizeMetric(bytes, points);
  const bool sized = sf->GetSizePoly(polyBytes, polys);
  if (sized && points >= 0 && points < 1000000 && polys >= 0 && polys < 1000000) {
    std::vector<TPointDouble> p(size_t(std::max(points, 1)));
    std::vector<TXYZ> p3(size_t(std::max(points, 1)));
    std::vector<int32_t> counts(size_t(std::max(polys, 1)));
    int32_t n = 0;
    if (sf->GetMetric(p.data(), counts.data(), n)) inside &= n <= std::max(polys, 1);
    if (sf->GetMetric3D(p3.data(), counts.data(), n)) inside &= n <= std::max(polys, 1);
  }
  sf->GetMetricDimension();
  double x, y;
  (void)!sf->GetMetricCenter(x, y);  // a damaged record may refuse: only reading through it counts
  TPolyMetric m;
  TPolyMetric3D m3;
  // Damaged records may refuse any of these: only reading through them counts.
  (void)GetObjMetric(sf, m);
  (void)GetObjMetric2D3D(sf, m, m3);
  std::string line, value;
  (void)GetAttribLineStr(sf, line);
  TStringCont names, values;
  (void)GetAttribLists(sf, names, values);
  (void)GetAttrValueByName(sf, "9", value);
  (void)GetAttrValueByName(sf, "", value);
  int32_t count = 0;
  (void)!sf->GetCountListHar(count);  // a damaged record may refuse: only reading through it counts
  TListHar list;
  // Each list keeps its own count: the numeric names are fewer than all names.
  int32_t numbered = 0;
  (void)!sf->GetListHar(list, numbered);  // a damaged record may refuse: only reading through it counts
  TListCharHar chars;
  (void)!sf->GetListCharHar(chars, count);  // a damaged record may refuse: only reading through it counts
  // The value of every name the line lists, into a buffer of exactly the
  // line's size, as the unit routine sizes it.
  std::vector<std::string> listed;
  for (int32_t i = 0; i < count && i < kMaxListHar; ++i)
    if (chars[i]) listed.emplace_back(chars[i]);
  for (const std::string& name : listed) (void)GetAttrValueByName(sf, name.c_str(), value);
  for (int32_t i = 0; i < numbered && i < kMaxListHar; ++i)
    (void)GetAttrValueByName(sf, std::to_string(list[i]).c_str(), value);
  return inside;
}
