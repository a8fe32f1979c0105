// The sample maps: the legend with a labelled cell per graph, a second map
// lying over part of it, a map in degrees, and the map of both generations
// of the file set.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "landscribe/mapstore/SfFile.h"
#include "samples/SampleData.h"
#include "samples/SampleSheet.h"

const char* const kSampleMapNames[kSampleMapCount] = {"legend.sf",     "overlap.sf",    "degrees.sf",
                                                      "sample_new.sf", "sample_old.sf", "sample_sheet.sf"};

namespace {

// Points given as (easting offset, northing offset) from a corner.
struct TUV {
  double U, V;
};

class TMapBuilder {
 public:
  std::vector<TSfRawObject> Objs;

  // The corner (northing X0, easting Y0) and the size of one unit (metres or degrees).
  TMapBuilder(double X0, double Y0, double Unit = 1) : fX0(X0), fY0(Y0), fUnit(Unit) {}
  void SetCorner(double X0, double Y0) { fX0 = X0, fY0 = Y0; }

  void Add(const std::string& Code, int32_t Loc, const std::vector<TUV>& Pts, std::vector<int32_t> Parts = {},
           const std::string& Attribs = "") {
    TSfRawObject o;
    o.Code = Code;
    o.Loc = char('0' + Loc);
    for (const TUV& p : Pts) o.Points.push_back(TXYZ{fX0 + p.V * fUnit, fY0 + p.U * fUnit, 0});
    o.Parts = std::move(Parts);
    o.AttribLine = Attribs;
    Objs.push_back(std::move(o));
  }
  void Ring(std::vector<TUV>& Pts, double U1, double V1, double U2, double V2) {
    Pts.insert(Pts.end(), {{U1, V1}, {U2, V1}, {U2, V2}, {U1, V2}, {U1, V1}});
  }
  void Rect(const std::string& Code, int32_t Loc, double U1, double V1, double U2, double V2,
            const std::string& Attribs = "") {
    std::vector<TUV> p;
    Ring(p, U1, V1, U2, V2);
    Add(Code, Loc, p, {}, Attribs);
  }

 private:
  double fX0, fY0, fUnit;
};

std::string Text(const std::string& t) { return "9:" + t + "/"; }

// The object of a cell, in cell units (metres from its lower left corner).
void AddCellObject(TMapBuilder& b, const TSampleCell& c) {
  using S = TCellShape;
  switch (c.Shape) {
    case S::Point:
      b.Add(c.Code, c.Loc, {{600, 520}}, {}, c.Attribs);
      break;
    case S::PointTurnedEast:
      b.Add(c.Code, c.Loc, {{450, 520}, {750, 520}}, {}, c.Attribs);
      break;
    case S::PointTurnedNorth:
      b.Add(c.Code, c.Loc, {{600, 380}, {600, 700}}, {}, c.Attribs);
      break;
    case S::Line:
      b.Add(c.Code, c.Loc, {{100, 330}, {400, 740}, {800, 380}, {1100, 700}}, {}, c.Attribs);
      break;
    case S::Area:
      b.Rect(c.Code, c.Loc, 100, 320, 1100, 760, c.Attribs);
      break;
    case S::AreaHoles: {
      std::vector<TUV> p;
      b.Ring(p, 100, 320, 1100, 760);
      b.Ring(p, 250, 420, 500, 660);
      b.Ring(p, 700, 420, 950, 660);
      b.Add(c.Code, c.Loc, p, {5, 5, 5}, c.Attribs);
      break;
    }
    case S::CaptionStraight:
      b.Add(c.Code, c.Loc, {{150, 500}}, {}, c.Attribs);
      break;
    case S::CaptionTurned:
      b.Add(c.Code, c.Loc, {{150, 330}, {1050, 740}}, {}, c.Attribs);
      break;
    case S::CaptionCurve: {
      std::vector<TUV> p;
      for (int i = 0; i <= 6; ++i)
        p.push_back({100 + 1000.0 * i / 6, 380 + 320 * std::sin(std::numbers::pi * i / 6)});
      b.Add(c.Code, c.Loc, p, {}, c.Attribs);
      break;
    }
  }
}

int32_t LegendRows(size_t Cells) { return int32_t((Cells + kLegendColumns - 1) / kLegendColumns); }

// The code of the legend cell with that label.
std::string CellCode(const std::vector<TSampleCell>& Cells, const char* Label) {
  for (const TSampleCell& c : Cells)
    if (c.Label == Label) return c.Code;
  return kUnclassifiedCode;
}

BaseSFType Header(const char* Name) {
  BaseSFType h{};
  std::strncpy(h.Name, Name, sizeof h.Name);
  std::strncpy(h.NameSity, "Landscribe", sizeof h.NameSity);
  h.Scale = kSampleScale;
  return h;
}

}  // namespace

std::vector<TSfRawObject> LegendMapObjects() {
  const std::vector<TSampleCell> cells = SampleLegendCells();
  const int32_t rows = LegendRows(cells.size());
  TMapBuilder b(0, 0);
  for (size_t i = 0; i < cells.size(); ++i) {
    const int32_t row = int32_t(i) / kLegendColumns, col = int32_t(i) % kLegendColumns;
    b.SetCorner(kLegendX0 + (rows - 1 - row) * kCellH, kLegendY0 + col * kCellW);
    b.Rect(kFrameCode, 2, 0, 0, kCellW, kCellH);
    b.Add(kLabelCode, 4, {{60, 150}}, {}, Text(cells[i].Label));
    AddCellObject(b, cells[i]);
  }
  return b.Objs;
}

std::vector<TSfRawObject> OverlapMapObjects() {
  const std::vector<TSampleCell> cells = SampleLegendCells();
  const int32_t rows = LegendRows(cells.size());
  // Over the lower right quarter of the legend, inside its extent.
  TMapBuilder b(kLegendX0, kLegendY0 + 5 * kCellW);
  const double w = 5 * kCellW, h = (rows / 2) * kCellH;
  b.Rect(CellCode(cells, "Кисть DiagCross"), 3, 300, 300, w - 300, h - 300);
  b.Add(CellCode(cells, "Толщина 6"), 2, {{0, 0}, {w, h}});
  b.Add(CellCode(cells, "Кайма"), 2, {{0, h}, {w, 0}});
  for (int i = 1; i < 5; ++i) b.Add(CellCode(cells, "pgm 2"), 1, {{w * i / 5, h / 2}});
  b.Add(kNoteCode, 4, {{w / 2 - 1500, h / 2 + 200}}, {}, Text("Вторая карта"));
  return b.Objs;
}

std::vector<TSfRawObject> DegreeMapObjects() {
  const std::vector<TSampleCell> cells = SampleLegendCells();
  // Units of 0.0001 degree from 55.45 N, 37.4 E.
  TMapBuilder b(55.45, 37.4, 0.0001);
  b.Rect(kFrameCode, 2, 0, 0, 2000, 1000);
  {
    std::vector<TUV> p;
    b.Ring(p, 200, 100, 900, 800);
    b.Ring(p, 400, 300, 700, 600);
    b.Add(CellCode(cells, "Дыры"), 3, p, {5, 5});
  }
  b.Add(CellCode(cells, "Dash 3 кайма"), 2, {{100, 900}, {1000, 500}, {1900, 900}});
  b.Add(CellCode(cells, "vgm 1"), 1, {{1000, 500}});
  b.Add(CellCode(cells, "vgm 2 восток"), 1, {{1400, 300}, {1700, 300}});
  b.Add(kNoteCode, 4, {{1100, 150}}, {}, Text("Карта в градусах"));
  return b.Objs;
}

// The sample sheets lie in the common plane as in their own coordinates:
// the plane frame repeats the own frame (metres, or degrees for the map in
// degrees), which the map window needs to place and open a map.
static bool SetPlaneFrame(const std::string& FileName) {
  ISFFile* sf = nullptr;
  CreateSFFile(sf);
  int32_t err = 0;
  BaseSFType h{};
  bool ok = sf->Open(FileName.c_str(), false, err) && sf->GetSFHdr(h);
  if (ok) {
    h.RectGaussD = h.AngleLocD;
    h.GaussUnit = 1;
    ok = sf->SetSFHdr(h) && sf->SaveToFile("");
  }
  FreeSFFile(sf);
  return ok;
}

bool MakeSampleMaps(const std::string& Dir) {
  const BaseSFType legend = Header("Legend"), overlap = Header("Overlap"), degrees = Header("Degrees");
  bool ok = WriteMapThroughSF(Dir + "/legend.sf", LegendMapObjects(), &legend) &&
            WriteMapThroughSF(Dir + "/overlap.sf", OverlapMapObjects(), &overlap) &&
            WriteMapThroughSF(Dir + "/degrees.sf", DegreeMapObjects(), &degrees);
  for (const char* name : {"/legend.sf", "/overlap.sf", "/degrees.sf"}) ok = ok && SetPlaneFrame(Dir + name);
  ok = ok && WriteSampleMap(Dir + "/sample_new.sf", true);
  ok = ok && WriteSampleMap(Dir + "/sample_old.sf", false);
  ok = ok && MakeSampleSheet(Dir + "/sample_sheet.sf");
  if (!ok) std::fprintf(stderr, "make_samples: the sample maps could not be written in %s\n", Dir.c_str());
  return ok;
}
