// The sample sheet's hydrography as the conditioning left it, held against
// the same sheet digitised another way and against the sheet's relief: the
// hydrography tests and the end-to-end scenario (scenario_data) read a
// conditioned map M_hydro.sf and its report M.txt with these.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/SfFile.h"
#include "platform/sys/file.h"
#include "samples/SampleSheet.h"

namespace sheethydro {

// A water course of a conditioned map: its code, its points, and the
// heights written on it, each with its place along the course.
struct TCourse {
  std::string Code;
  std::vector<TPointDouble> Points;
  struct TSpot {
    TPointDouble P;
    double H = 0;
    double Along = 0;
  };
  std::vector<TSpot> Spots;
};

// A conditioned map: its water courses by record, per record the
// directions of its sections in the report, and the report's groups and
// mouths.
struct TConditioned {
  std::map<int32_t, TCourse> Courses;
  std::map<int32_t, std::vector<int32_t>> Directions;
  int32_t Groups = 0, Mouths = 0;
};

// The place of P along polyline L: the length up to the point of L nearest
// to P.
inline double AlongLine(const std::vector<TPointDouble>& L, const TPointDouble& P) {
  double best = 1e300, at = 0, walked = 0;
  for (size_t i = 1; i < L.size(); ++i) {
    const TPointDouble a = L[i - 1], b = L[i];
    const double ex = b.X - a.X, ey = b.Y - a.Y, len = std::hypot(ex, ey);
    if (len == 0) continue;
    const double t = std::clamp(((P.X - a.X) * ex + (P.Y - a.Y) * ey) / (len * len), 0.0, 1.0);
    const double d = std::hypot(P.X - a.X - t * ex, P.Y - a.Y - t * ey);
    if (d < best) best = d, at = walked + t * len;
    walked += len;
  }
  return at;
}

// The height a course's spots give at place S along it (linear between the
// two around it); false outside them.
inline bool HeightAt(const TCourse& C, double S, double& H) {
  for (size_t i = 1; i < C.Spots.size(); ++i) {
    const TCourse::TSpot &a = C.Spots[i - 1], &b = C.Spots[i];
    if (S < a.Along || S > b.Along) continue;
    H = b.Along > a.Along ? a.H + (b.H - a.H) * (S - a.Along) / (b.Along - a.Along) : a.H;
    return true;
  }
  return false;
}

// The distance from P to polyline L.
inline double DistanceToLine(const std::vector<TPointDouble>& L, const TPointDouble& P) {
  double best = 1e300;
  for (size_t i = 1; i < L.size(); ++i) {
    const TPointDouble a = L[i - 1], b = L[i];
    const double ex = b.X - a.X, ey = b.Y - a.Y, len2 = ex * ex + ey * ey;
    const double t = len2 > 0 ? std::clamp(((P.X - a.X) * ex + (P.Y - a.Y) * ey) / len2, 0.0, 1.0) : 0;
    best = std::min(best, std::hypot(P.X - a.X - t * ex, P.Y - a.Y - t * ey));
  }
  return best;
}

// Reads the water courses (codes 3111*, lines) of Map with the spot heights
// the conditioning wrote on them (those after the Original map's last
// record, each on the course it lies on within a centimetre), in order
// along each, and the directions and mouths of Report. False when one
// cannot be read.
inline bool ReadConditioned(const std::string& Original, const std::string& Map, const std::string& Report,
                            TConditioned& Out) {
  Out = TConditioned{};
  ISFFile* sf = nullptr;
  CreateSFFile(sf);
  int32_t err = 0, last = 0;
  bool ok = sf->Open(Original.c_str(), false, err) && sf->Reset();
  while (ok && sf->GetNextObject()) last = std::max(last, sf->GetNumbZap());
  sf->Close();
  ok = ok && sf->Open(Map.c_str(), false, err) && sf->Reset();
  TPolyMetric m;
  std::string h;
  std::vector<TCourse::TSpot> spots;
  while (ok && sf->GetNextObject()) {
    const std::string code = sf->GetCharCode();
    if (!GetObjMetric(sf, m) || m.CountPoints() == 0) continue;
    if (sf->GetLoc() == 2 && code.rfind("3111", 0) == 0) {
      TCourse& c = Out.Courses[sf->GetNumbZap()];
      c.Code = code;
      for (int32_t i = 1; i <= m.CountPoints(); ++i) c.Points.push_back(m.GetMetricVal(i));
    } else if (code == "12500000" && sf->GetNumbZap() > last && GetAttrValueByName(sf, "141", h)) {
      spots.push_back({m.GetMetricVal(1), std::atof(h.c_str()), 0});
    }
  }
  FreeSFFile(sf);
  for (TCourse::TSpot& s : spots)
    for (auto& [rec, c] : Out.Courses)
      if (DistanceToLine(c.Points, s.P) < 0.01) {
        s.Along = AlongLine(c.Points, s.P);
        c.Spots.push_back(s);
      }
  for (auto& [rec, c] : Out.Courses)
    std::stable_sort(c.Spots.begin(), c.Spots.end(), [](const auto& a, const auto& b) { return a.Along < b.Along; });
  // The report: per group its mouths on the line after their title, per
  // section "NumbZap = N" and then "Direct = D".
  std::string text;
  if (!ok || !sys::ReadWholeFile(Report, text)) return false;
  std::istringstream in(text);
  std::string line;
  int32_t rec = 0;
  bool mouthsNext = false;
  while (std::getline(in, line)) {
    if (mouthsNext) {
      std::istringstream words(line);
      std::string w;
      while (words >> w) ++Out.Mouths;
      mouthsNext = false;
    }
    if (line.find("******** группа ") != std::string::npos) ++Out.Groups;
    if (line.find("список устьев") != std::string::npos) mouthsNext = true;
    if (const size_t k = line.find("NumbZap = "); k != std::string::npos) rec = std::atoi(line.c_str() + k + 10);
    if (const size_t k = line.find("Direct = "); k != std::string::npos)
      Out.Directions[rec].push_back(std::atoi(line.c_str() + k + 9));
  }
  return true;
}

// How two conditionings of the sheet agree: the courses matched (by code
// and source), the fewest heights on a course, the courses whose heights
// rise towards the mouth or whose sections run against their digitising
// (every course is digitised from source to mouth) or differ in direction
// between the two, the worst difference of a height from the relief and
// from the other map's heights along the same course, and the lowest
// height of each with its place (the mouth).
struct TAgreement {
  int32_t Matched = 0, FewestSpots = 1 << 30, Compared = 0;
  std::vector<std::string> Rising, Against, DirectionsDiffer;
  double WorstRelief = 0, WorstBetween = 0;
  double Lowest[2] = {1e300, 1e300};
  TPointDouble Mouth[2]{};
  double MouthDistance() const { return std::hypot(Mouth[0].X - Mouth[1].X, Mouth[0].Y - Mouth[1].Y); }
};

inline TAgreement Compare(const TConditioned& A, const TConditioned& B) {
  TAgreement r;
  std::map<int32_t, int32_t> twin;
  for (const auto& [ra, ca] : A.Courses)
    for (const auto& [rb, cb] : B.Courses)
      if (ca.Code == cb.Code && !ca.Points.empty() && !cb.Points.empty() &&
          std::hypot(ca.Points[0].X - cb.Points[0].X, ca.Points[0].Y - cb.Points[0].Y) < 20)
        twin[ra] = rb;
  r.Matched = int32_t(twin.size());
  const TConditioned* maps[2] = {&A, &B};
  for (int k = 0; k < 2; ++k)
    for (const auto& [rec, c] : maps[k]->Courses) {
      const std::string name = (k == 0 ? "first " : "second ") + std::to_string(rec);
      r.FewestSpots = std::min(r.FewestSpots, int32_t(c.Spots.size()));
      bool rising = false;
      for (size_t i = 1; i < c.Spots.size(); ++i) rising = rising || c.Spots[i].H > c.Spots[i - 1].H + 1e-6;
      if (rising) r.Rising.push_back(name);
      for (const TCourse::TSpot& s : c.Spots) {
        r.WorstRelief = std::max(r.WorstRelief, std::fabs(s.H - SampleSheetHeight(s.P.X, s.P.Y)));
        if (s.H < r.Lowest[k]) r.Lowest[k] = s.H, r.Mouth[k] = s.P;
      }
      auto d = maps[k]->Directions.find(rec);
      if (d != maps[k]->Directions.end() && std::count(d->second.begin(), d->second.end(), -1) > 0)
        r.Against.push_back(name);
    }
  for (const auto& [ra, rb] : twin) {
    const TCourse &ca = A.Courses.at(ra), &cb = B.Courses.at(rb);
    for (const auto& [x, y] : {std::pair{&ca, &cb}, std::pair{&cb, &ca}})
      for (const TCourse::TSpot& s : x->Spots) {
        double h = 0;
        if (!HeightAt(*y, AlongLine(y->Points, s.P), h)) continue;
        r.WorstBetween = std::max(r.WorstBetween, std::fabs(s.H - h));
        ++r.Compared;
      }
    const auto da = A.Directions.find(ra), db = B.Directions.find(rb);
    if (da == A.Directions.end() || db == B.Directions.end() || da->second != db->second)
      r.DirectionsDiffer.push_back(std::to_string(ra));
  }
  return r;
}

}  // namespace sheethydro
