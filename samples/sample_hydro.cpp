// The hydrography test map: see HydroSample.h.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <numbers>

#include "landscribe/hydro/HydroGroups.h"
#include "landscribe/mapstore/SfRawWriter.h"
#include "samples/HydroSample.h"

namespace {

// Contour interval, metres.
constexpr double kContourStep = 20;
// Lake radius and the ridge offset of lakes and spot heights.
constexpr double kLakeRadius = 60;

// A small deterministic generator (the standard distributions differ
// between libraries).
struct TLcg {
  uint32_t s;
  uint32_t Next() { return s = s * 1664525u + 1013904223u; }
};

std::string Height(const char* name, double h) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s:%.17g/", name, h);
  return buf;
}

class THydroWriter {
 public:
  explicit THydroWriter(TSfRawWriter& W) : fW(W) {}
  double DX = 0;  // northing offset of the row of valleys being written
  int32_t Add(const char* Code, char Loc, const std::vector<TPointDouble>& P, const std::string& Attr = "",
              std::vector<int32_t> Parts = {}) {
    TSfRawObject o;
    o.Code = Code;
    o.Loc = Loc;
    for (const TPointDouble& p : P) o.Points.push_back(TXYZ{kHydroX0 + DX + p.X, kHydroY0 + p.Y, 0});
    o.Parts = std::move(Parts);
    o.AttribLine = Attr;
    return fW.Add(o).NumbZap;
  }

 private:
  TSfRawWriter& fW;
};

std::vector<TPointDouble> Ring(double xc, double yc, double r, int32_t n) {
  std::vector<TPointDouble> p;
  for (int32_t i = 0; i < n; ++i) {
    const double a = 2 * std::numbers::pi * i / n;
    p.push_back(TPointDouble{xc + r * std::cos(a), yc + r * std::sin(a)});
  }
  p.push_back(p.front());
  return p;
}

}  // namespace

double HydroSampleHeight(double x, double y) {
  const double D = kHydroValley;
  const double dy = y - (std::floor(y / D) + 0.5) * D;
  return kHydroSlope * x + kHydroRidge * (1 - std::cos(2 * std::numbers::pi * dy / D));
}

bool MakeHydroSampleMap(const std::string& FileName, const THydroSampleParams& Params, THydroSample& Truth) {
  Truth = THydroSample{};
  TSfRawWriter w;
  if (!w.Create(FileName, true)) return false;
  std::strncpy(w.Header().Name, "Hydro", sizeof w.Header().Name);
  w.Header().Scale = 50000;
  // SK-42 in Gauss-Krueger, Baltic heights, like the sample sheet.
  w.Header().SistKoord = 1;
  w.Header().Projection = 1;
  w.Header().SistHeight = 1;
  THydroWriter out(w);
  TLcg rnd{Params.Seed * 2654435761u + 1};
  const int32_t R = std::max(1, Params.Rivers), P = std::max(5, Params.PointsPerLink);
  const int32_t L = std::max(1, Params.LinksPerRiver);
  const double D = kHydroValley, width = R * D, sea = 500;

  auto addLink = [&](int32_t river, bool trib, std::vector<TPointDouble> pts, int32_t marks) {
    THydroSampleLink l;
    l.River = river;
    l.Tributary = trib;
    l.Direct = (rnd.Next() >> 16) % 3 == 0 ? -1 : 1;
    if (l.Direct < 0) std::reverse(pts.begin(), pts.end());
    for (const TPointDouble& p : pts) l.Heights.push_back(HydroSampleHeight(p.X, p.Y));
    for (const TPointDouble& p : pts) l.Points.push_back(TPointDouble{kHydroX0 + out.DX + p.X, kHydroY0 + p.Y});
    // Marks on inner vertices only, clear of the junctions (vertex 3 of a
    // main link, counted along the flow).
    const int32_t n = int32_t(pts.size());
    for (int32_t v = 2; v < n && int32_t(l.MarkVertices.size()) < marks; ++v) {
      const int32_t along = l.Direct > 0 ? v : n + 1 - v;
      if (!trib && along == 3) continue;
      l.MarkVertices.push_back(v);
    }
    l.NumbZap = out.Add(kHydroRiverCode, '2', pts);
    for (int32_t v : l.MarkVertices) {
      out.Add(kHydroMarkCode, '1', {pts[size_t(v) - 1]}, Height("12", l.Heights[size_t(v) - 1]));
      ++Truth.Marks;
    }
    Truth.Links.push_back(std::move(l));
  };

  int32_t linkNo = 0;
  for (int32_t row = 0; row < std::max(1, Params.Rows); ++row) {
  out.DX = row * (kHydroTop + 2 * sea);
  const bool firstRow = row == 0;
  for (int32_t k = 0; k < R; ++k) {
    const double yv = (k + 0.5) * D;
    // The main river, from the top down to the coast, link by link.
    const int32_t verts = L * (P - 1) + 1;
    std::vector<TPointDouble> main;
    for (int32_t i = 0; i < verts; ++i) main.push_back(TPointDouble{kHydroTop * (1 - double(i) / (verts - 1)), yv});
    for (int32_t j = 0; j < L; ++j) {
      std::vector<TPointDouble> pts(main.begin() + j * (P - 1), main.begin() + (j + 1) * (P - 1) + 1);
      addLink(row * R + k, false, pts, linkNo++ % 4);
    }
    // Tributaries from the valley sides down to vertex 3 of a main link.
    for (int32_t t = 0; t < Params.Tributaries; ++t) {
      const int32_t j = t % L;
      const TPointDouble mouth = main[size_t(j * (P - 1) + 2)];
      const double side = (t % 2 == 0 ? 1 : -1) * 0.3 * D;
      const TPointDouble src{std::min(kHydroTop, mouth.X + 0.15 * kHydroTop), yv + side};
      std::vector<TPointDouble> pts;
      for (int32_t i = 0; i < P; ++i) {
        const double f = double(i) / (P - 1);
        pts.push_back(TPointDouble{src.X + (mouth.X - src.X) * f, src.Y + (mouth.Y - src.Y) * f});
      }
      pts.back() = mouth;
      addLink(row * R + k, true, pts, 3);
    }
    // Lakes on the ridge to the right of the valley, with marks on their
    // contour; every third lake has none.
    for (int32_t q = 0; q < Params.LakesPerRiver; ++q) {
      const double xc = kHydroTop * (q + 1) / (Params.LakesPerRiver + 1), yc = (k + 1) * D - 200;
      THydroSampleLake lake;
      lake.Level = std::round(HydroSampleHeight(xc, yc) * 10) / 10;
      std::vector<TPointDouble> ring = Ring(xc, yc, kLakeRadius, 12);
      lake.NumbZap = out.Add(kHydroLakeCode, '3', ring);
      lake.Marks = (q + k) % 3 == 2 ? 0 : 1 + (q + k) % 2;
      for (int32_t m = 0; m < lake.Marks; ++m) {
        out.Add(kHydroMarkCode, '1', {ring[size_t(m) * 6]}, Height("12", lake.Level));
        ++Truth.Marks;
      }
      Truth.Lakes.push_back(lake);
      // A spot height on the ridge crest beside the lake.
      const TPointDouble spot{xc + 300, (k + 1) * D};
      out.Add(kHydroSpotCode, '1', {spot}, Height("141", HydroSampleHeight(spot.X, spot.Y)));
      ++Truth.SpotHeights;
    }
  }
  // The sea along the coast, the long narrow areal river in a valley of its
  // own beyond the last one, and a water body with two islands.
  const int32_t seaRec = out.Add(kHydroSeaCode, '3', {{0, 0}, {-sea, 0}, {-sea, width + D}, {0, width + D}, {0, 0}});
  if (firstRow) Truth.SeaNumbZap = seaRec;
  const double ya = width + 0.5 * D;
  std::vector<TPointDouble> areaRiver{{0, ya - 10}, {0, ya + 10}, {0.8 * kHydroTop, ya + 10}, {0.8 * kHydroTop, ya - 10},
                                       {0, ya - 10}};
  if (Params.AreaRiverStep > 0) {
    // The same outline with vertices along both banks.
    const int32_t steps = int32_t(std::ceil(0.8 * kHydroTop / Params.AreaRiverStep));
    areaRiver.clear();
    for (int32_t i = 0; i <= steps; ++i) areaRiver.push_back({0.8 * kHydroTop * i / steps, ya + 10});
    for (int32_t i = steps; i >= 0; --i) areaRiver.push_back({0.8 * kHydroTop * i / steps, ya - 10});
    areaRiver.push_back(areaRiver.front());
  }
  const int32_t areaRiverRec = out.Add(kHydroAreaRiverCode, '3', areaRiver);
  if (firstRow) Truth.AreaRiverNumbZap = areaRiverRec;
  {
    std::vector<TPointDouble> p = Ring(0.5 * kHydroTop, width + D - 300, 200, 16);
    const size_t outer = p.size();
    std::vector<TPointDouble> i1 = Ring(0.5 * kHydroTop + 80, width + D - 300, 30, 8);
    std::vector<TPointDouble> i2 = Ring(0.5 * kHydroTop - 80, width + D - 300, 30, 8);
    std::reverse(i1.begin(), i1.end());
    std::reverse(i2.begin(), i2.end());
    p.insert(p.end(), i1.begin(), i1.end());
    p.insert(p.end(), i2.begin(), i2.end());
    const int32_t islandRec = out.Add(kHydroLakeCode, '9', p, "141:55.5/",
                                      {int32_t(outer), int32_t(i1.size()), int32_t(i2.size())});
    if (firstRow) Truth.IslandLakeNumbZap = islandRec;
  }
  // Contours: the level lines of the relief, x(y) solved over the width.
  const int32_t samples = R * 32 + 32;
  for (double h = kContourStep; h < kHydroSlope * kHydroTop + 2 * kHydroRidge; h += kContourStep) {
    std::vector<TPointDouble> run;
    auto flush = [&] {
      if (run.size() >= 2) {
        out.Add(kHydroContourCode, '2', run, Height("141", h));
        ++Truth.Contours;
      }
      run.clear();
    };
    for (int32_t i = 0; i <= samples; ++i) {
      const double y = (width + D) * i / samples;
      const double x = (h - (HydroSampleHeight(0, y))) / kHydroSlope;
      if (x >= 0 && x <= kHydroTop)
        run.push_back(TPointDouble{x, y});
      else
        flush();
    }
    flush();
  }
  }
  // The frame round every row.
  const double top = out.DX + kHydroTop;
  out.DX = 0;
  Truth.FrameNumbZap =
      out.Add(kHydroFrameCode, '2', {{-sea, 0}, {top, 0}, {top, width + D}, {-sea, width + D}, {-sea, 0}});
  return w.Finish();
}

void AddHydroSampleNetwork(const THydroSample& Truth, TArrGroupLinkExt& Network) {
  std::map<int32_t, TGroupLinkExt*> valley;
  for (const THydroSampleLink& t : Truth.Links) {
    TGroupLinkExt*& g = valley[t.River];
    if (g == nullptr) g = Network.AddEmptyGroup();
    TLinkExt* l = g->AddEmptyLink();
    // Refused memory (the user told) ends the network there, short of the
    // truth it is checked against.
    if (!l->SetMetric(t.Points.data(), int32_t(t.Points.size()))) return;
    l->LinkData.Loc = 2;
    l->LinkData.NumbZap = t.NumbZap;
  }
}
