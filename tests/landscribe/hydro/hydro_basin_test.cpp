// The hydro-basin tabs of the utilities window driven through their
// buttons on generated river maps opened in the project: the whole run end
// to end, the single steps and their totals, the files written beside the
// map, and the busy guard.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "landscribe/hydro/GidroUnit.h"
#include "landscribe/hydro/HydroBasin.h"
#include "landscribe/hydro/HydroResults.h"
#include "landscribe/hydro/HydroTools.h"
#include "landscribe/kernel/SpisokUnit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/read_objects.h"
#include "landscribe/relief/utilities/UtilsUnit.h"
#include "landscribe/relief/utils_fixture.h"
#include "platform/sys/file.h"
#include "platform/sys/path.h"
#include "samples/HydroSample.h"

#include "basin_tabs_fixture.h"
#include "folder_snapshot.h"
#include "command_guard.h"

namespace {

struct TSpot {
  TPointDouble P;
  double H;
};

TSfRawObject Raw(const char* Code, char Loc, const std::vector<TPointDouble>& Pts, std::string Attr,
                 std::vector<int32_t> Parts = {}) {
  TSfRawObject o;
  o.Code = Code;
  o.Loc = Loc;
  for (const TPointDouble& p : Pts) o.Points.push_back(TXYZ{p.X, p.Y, 0});
  o.AttribLine = std::move(Attr);
  o.Parts = std::move(Parts);
  return o;
}

class Basin : public BasinTabsTest {
 protected:
  // A generated map of rivers with tributaries, lakes with marks, a sea,
  // an areal river, a lake with islands, contours, spot heights and the
  // frame.
  std::string Generate(const std::string& name, THydroSample& truth) {
    THydroSampleParams p;
    p.Rivers = 2;
    p.LinksPerRiver = 3;
    p.Tributaries = 1;
    p.LakesPerRiver = 1;
    p.AreaRiverStep = 50;
    EXPECT_TRUE(MakeHydroSampleMap(Path(name), p, truth));
    return Path(name);
  }
  static int32_t LastRecord(const std::string& file) {
    ISFFile* sf = nullptr;
    CreateSFFile(sf);
    int32_t err = 0, last = 0;
    if (sf->Open(file.c_str(), false, err) && sf->Reset())
      while (sf->GetNextObject()) last = std::max(last, sf->GetNumbZap());
    FreeSFFile(sf);
    return last;
  }
  // Spot heights of records from FirstNew on, and attribute 141 by record.
  static void ReadResult(const std::string& file, int32_t FirstNew, std::vector<TSpot>& Spots,
                         std::map<int32_t, std::string>& H) {
    ISFFile* sf = nullptr;
    CreateSFFile(sf);
    int32_t err = 0;
    ASSERT_TRUE(sf->Open(file.c_str(), false, err)) << file;
    ASSERT_TRUE(sf->Reset());
    TObjGeom g;
    std::string v;
    while (sf->GetNextObject()) {
      const bool has = GetAttrValueByName(sf, "141", v);
      if (has) H[sf->GetNumbZap()] = v;
      if (sf->GetNumbZap() >= FirstNew && sf->GetCode() == 12500000 && has && g.Read(sf))
        Spots.push_back({g.Metric.GetMetricVal(1), std::stod(v)});
    }
    FreeSFFile(sf);
  }
  // Spot heights matched to the river's points by place (Scale: map units
  // per metre), in the direction of flow, never rise.
  static int32_t CheckFall(const THydroSample& truth, const std::vector<TSpot>& spots, double Scale) {
    int32_t checked = 0;
    for (const THydroSampleLink& l : truth.Links) {
      std::vector<TPointDouble> pts = l.Points;
      if (l.Direct < 0) std::reverse(pts.begin(), pts.end());
      double prev = 1e300;
      for (const TPointDouble& q : pts)
        for (const TSpot& s : spots)
          if (std::hypot(s.P.X - q.X * Scale, s.P.Y - q.Y * Scale) < 1e-3 * Scale) {
            EXPECT_LE(s.H, prev + 1e-9) << "river " << l.NumbZap << " at " << q.X << " " << q.Y;
            prev = s.H;
            ++checked;
            break;
          }
    }
    return checked;
  }

  // Rewrites map Src as Dst with every coordinate times Scale, and Extra
  // objects (in metres, scaled too) after the others; the record numbers of
  // Src stay.
  void CopyMap(const std::string& Src, const std::string& Dst, double Scale,
               const std::vector<TSfRawObject>& Extra = {}, int Projection = -1) {
    ISFFile* sf = nullptr;
    CreateSFFile(sf);
    int32_t err = 0;
    ASSERT_TRUE(sf->Open(Src.c_str(), false, err));
    BaseSFType hdr{};
    ASSERT_TRUE(sf->GetSFHdr(hdr));
    TSfRawWriter w;
    ASSERT_TRUE(w.Create(Dst, true));
    TObjGeom g;
    ASSERT_TRUE(sf->Reset());
    auto add = [&](TSfRawObject o) {
      for (TXYZ& q : o.Points) q.X *= Scale, q.Y *= Scale;
      w.Add(o);
    };
    while (sf->GetNextObject()) {
      TSfRawObject o;
      o.Code = sf->GetCharCode();
      o.Loc = char('0' + sf->GetLoc());
      std::string line(size_t(std::max(sf->GetSizeAttribLine(), 0)) + 1, '\0');
      if (sf->GetAttribLine(line.data())) o.AttribLine = line.c_str();
      ASSERT_TRUE(g.Read(sf));
      for (int k = 1; k <= g.Metric.CountPoly(); ++k) o.Parts.push_back(g.Metric.GetArrCountVal(k));
      for (int i = 1; i <= g.Metric.CountPoints(); ++i)
        o.Points.push_back(TXYZ{g.Metric.GetMetricVal(i).X, g.Metric.GetMetricVal(i).Y, 0});
      add(o);
    }
    for (const TSfRawObject& o : Extra) add(o);
    BaseSFType& h = w.Header();
    h.GaussUnit = hdr.GaussUnit;
    h.Projection = Projection >= 0 ? uint16_t(Projection) : hdr.Projection;
    h.SistKoord = hdr.SistKoord;
    h.Scale = hdr.Scale;
    auto scaled = [Scale](TFrameDouble f) {
      for (double* v : {&f.X1, &f.Y1, &f.X2, &f.Y2, &f.X3, &f.Y3, &f.X4, &f.Y4}) *v *= Scale;
      return f;
    };
    h.AngleLocD = scaled(hdr.AngleLocD);
    h.RectGaussD = scaled(hdr.RectGaussD);
    h.GabaritList = TGabarit{hdr.GabaritList.Xmin * Scale, hdr.GabaritList.Ymin * Scale,
                             hdr.GabaritList.Xmax * Scale, hdr.GabaritList.Ymax * Scale};
    ASSERT_TRUE(w.Finish());
    FreeSFFile(sf);
  }
};

TEST_F(Basin, TheWholeRunConditionsTheMapAndSavesItBesideItsFiles) {
  THydroSample truth;
  Generate("raw.sf", truth);
  // A narrow water body without a height, with an island, spot heights on
  // its outline and one on an island corner.
  const double bx = kHydroX0 + 3000, by = kHydroY0 - 800;
  const double islandX = bx + 15, islandY = by + 190;
  std::vector<TPointDouble> body{{bx, by}, {bx, by + 400}, {bx + 40, by + 400}, {bx + 40, by}, {bx, by}};
  const std::vector<TPointDouble> island{{islandX, islandY}, {islandX + 10, islandY}, {islandX + 10, islandY + 20},
                                         {islandX, islandY + 20}, {islandX, islandY}};
  body.insert(body.end(), island.begin(), island.end());
  std::vector<TSfRawObject> extra{Raw("31210000", '9', body, "", {5, 5})};
  for (size_t k = 0; k < 4; ++k) extra.push_back(Raw("12500000", '1', {body[k]}, "141:50/"));
  extra.push_back(Raw("12500000", '1', {island[0]}, "141:51.5/"));
  const std::string file = Path("gen.sf");
  CopyMap(Path("raw.sf"), file, 1, extra);
  const std::string before = SetBytes(file);
  const int32_t firstNew = LastRecord(file) + 1;
  ASSERT_EQ(firstNew, LastRecord(Path("raw.sf")) + 1 + int32_t(extra.size()));
  OpenRaw(file, true);
  // The seas get H whatever step 2's check box says.
  form_->CheckBoxSeaAssign->SetChecked(false);
  form_->LabeledEditSeaH->SetText("-2");
  form_->SpeedButtonAll->Click();
  EXPECT_EQ(UtilsStatus(), "Выполнено");
  // One message names the files written beside the map.
  EXPECT_EQ(Messages(), std::vector<std::string>{WrittenFilesText(
                            {Path("gen.txt"), Path("gen_hydro.spi"), Path("gen_hydro.sf")})});
  EXPECT_FALSE(HydroWorkBusy());
  // Its own files lack the conditioning: the map stays changed, so that
  // closing it still asks.
  EXPECT_TRUE(Project.ElProject[1].SFFile->GetChanged());

  EXPECT_TRUE(Exists(Path("gen.txt")));
  ASSERT_TRUE(Exists(Path("gen_hydro.spi")));
  TSpisok tracks;
  ASSERT_TRUE(tracks.LoadFromFile(Path("gen_hydro.spi")));
  EXPECT_EQ(tracks.Count(), 0);
  ASSERT_TRUE(Exists(Path("gen_hydro.sf")));
  // On work copies the map's own files stay as they were.
  EXPECT_EQ(SetBytes(file), before);

  std::vector<TSpot> spots;
  std::map<int32_t, std::string> h;
  ReadResult(Path("gen_hydro.sf"), firstNew, spots, h);
  ASSERT_GT(spots.size(), 40u);
  EXPECT_GT(CheckFall(truth, spots, 1), int32_t(truth.Links.size()) * 3);
  EXPECT_EQ(h[truth.SeaNumbZap], "-2");
  for (const THydroSampleLake& l : truth.Lakes)
    if (l.Marks > 0) {
      ASSERT_TRUE(h.count(l.NumbZap)) << l.NumbZap;
      EXPECT_NEAR(std::stod(h[l.NumbZap]), l.Level, 0.01) << l.NumbZap;
    }
  // The island of the water body without a height gets spot heights from
  // the one on its corner.
  int32_t onIsland = 0;
  for (const TSpot& s : spots)
    if (s.P.X >= islandX - 1e-6 && s.P.X <= islandX + 10 + 1e-6 && s.P.Y >= islandY - 1e-6 &&
        s.P.Y <= islandY + 20 + 1e-6) {
      EXPECT_EQ(s.H, 51.5);
      ++onIsland;
    }
  EXPECT_GE(onIsland, 3);
}

// A copy of the map in geodetic degrees (one metre taken as 1/108000
// degree) conditions the same way with an Eps of 1 m.
TEST_F(Basin, AGeodeticMapTakesEpsInDegrees) {
  THydroSample truth;
  Generate("raw.sf", truth);
  const double k = 1.0 / 108000;
  CopyMap(Path("raw.sf"), Path("geo.sf"), k);
  const int32_t firstNew = LastRecord(Path("geo.sf")) + 1;
  MetricCoords = false;
  OpenRaw(Path("geo.sf"), true);
  form_->SpeedButtonAll->Click();
  EXPECT_EQ(UtilsStatus(), "Выполнено");
  EXPECT_EQ(Messages(), std::vector<std::string>{WrittenFilesText(
                            {Path("geo.txt"), Path("geo_hydro.spi"), Path("geo_hydro.sf")})});
  std::vector<TSpot> spots;
  std::map<int32_t, std::string> h;
  ReadResult(Path("geo_hydro.sf"), firstNew, spots, h);
  ASSERT_GT(spots.size(), 40u);
  EXPECT_GT(CheckFall(truth, spots, k), int32_t(truth.Links.size()) * 3);
}

// A contour height that is not a number, met in the second map: the error
// is shown, the run ends, the first map's files stay and the next run is
// not refused.
TEST_F(Basin, AHeightThatIsNotANumberEndsTheRunCleanly) {
  THydroSample truth;
  Generate("good.sf", truth);
  const std::vector<TSfRawObject> extra{Raw(kHydroContourCode, '2',
                                            {{kHydroX0 + 5000, kHydroY0 + 10}, {kHydroX0 + 5000, kHydroY0 + 3990}},
                                            "141:4o/")};
  CopyMap(Path("good.sf"), Path("bad.sf"), 1, extra);
  OpenRaw(Path("good.sf"), true);
  OpenRaw(Path("bad.sf"), true);
  form_->SpeedButtonAll->Click();
  // The files of the first map are named, then the error.
  ASSERT_EQ(Messages().size(), 2u);
  EXPECT_EQ(Messages()[0], WrittenFilesText({Path("good.txt"), Path("good_hydro.spi"), Path("good_hydro.sf")}));
  EXPECT_NE(Messages()[1].find("'4o'"), std::string::npos) << Messages()[1];
  EXPECT_NE(UtilsStatus(), "Выполнено");
  EXPECT_FALSE(HydroWorkBusy());
  EXPECT_TRUE(Exists(Path("good_hydro.sf")));
  EXPECT_TRUE(Exists(Path("good.txt")));
  EXPECT_FALSE(Exists(Path("bad_hydro.sf")));
  EXPECT_EQ(HydroGroups->Count, 0);
  Project.Count = 1;
  Project.ElProject[2].SFFile->Close();
  Project.ElProject[2].SFFileOpen = false;
  form_->SpeedButton13->Click();
  EXPECT_EQ(UtilsStatus(), "Выполнено");
}

// With no open map every handler ends with its final text and zero totals.
TEST_F(Basin, WithoutMapsTheHandlersEndWithZeroTotals) {
  struct TCase {
    ui::SpeedButton* Button;
    const char* Text;
  };
  const TCase cases[] = {
      {form_->SpeedButton10, "Профильтровано 0 объектов;    Удалено вырожденных объектов 0"},
      {form_->SpeedButton8, "Присвоена высота 0 объектам"},
      {form_->SpeedButton7, "Присвоена высота 0 объектам"},
      {form_->SpeedButton9, "Присвоена высота 0 объектам"},
      {form_->SpeedButton14, "Выполнено"},
      {form_->SpeedButton12, "Выполнено"},
      {form_->SpeedButton13, "Выполнено"},
      {form_->SpeedButtonAll, "Выполнено"},
  };
  for (const TCase& c : cases) {
    SetUtilsStatus("");
    c.Button->Click();
    EXPECT_EQ(UtilsStatus(), c.Text) << c.Button->Caption();
  }
  form_->CheckBoxSeaAssign->SetChecked(false);
  form_->SpeedButton8->Click();
  EXPECT_EQ(UtilsStatus(), "Найдено 0 объектов с не заданной высотой");
}

// An Eps, a form factor or an H that is not a number: nothing is done and
// no text changes.
TEST_F(Basin, ANumberThatDoesNotConvertDoesNothing) {
  THydroSample truth;
  const std::string file = Generate("gen.sf", truth);
  OpenRaw(file, true);
  struct TCase {
    ui::LabeledEdit* Edit;
    ui::SpeedButton* Button;
  };
  const TCase cases[] = {
      {form_->LabeledEditStep1Eps, form_->SpeedButton10}, {form_->LabeledEditSeaH, form_->SpeedButton8},
      {form_->LabeledEditStep3Eps, form_->SpeedButton7},  {form_->LabeledEditStep4Eps, form_->SpeedButton9},
      {form_->LabeledEditStep4Form, form_->SpeedButton9}, {form_->LabeledEditCommonEps, form_->SpeedButton14},
      {form_->LabeledEditCommonEps, form_->SpeedButton12}, {form_->LabeledEditCommonEps, form_->SpeedButton13},
      {form_->LabeledEditCommonEps, form_->SpeedButtonAll}, {form_->LabeledEditFormFactor, form_->SpeedButtonAll},
      {form_->LabeledEditSeaH, form_->SpeedButtonAll},
  };
  const int32_t objects = Project.ElProject[1].SFFile->GetNumbObj();
  for (const TCase& c : cases) {
    const std::string was = c.Edit->Text();
    c.Edit->SetText("1x");
    SetUtilsStatus("untouched");
    c.Button->Click();
    EXPECT_EQ(UtilsStatus(), "untouched") << c.Button->Caption();
    c.Edit->SetText(was);
  }
  EXPECT_FALSE(Exists(Path("gen.txt")));
  EXPECT_FALSE(Exists(Path("gen_hydro.sf")));
  EXPECT_EQ(Project.ElProject[1].SFFile->GetNumbObj(), objects);
}

// Step 2 with the check box off only counts the seas without a height.
TEST_F(Basin, SeaStepCountsOrAssigns) {
  THydroSample truth;
  const std::string file = Generate("gen.sf", truth);
  const int32_t k = OpenRaw(file, true);
  ISFFile* sf = Project.ElProject[k].SFFile;
  std::string v;
  form_->CheckBoxSeaAssign->SetChecked(false);
  form_->SpeedButton8->Click();
  EXPECT_EQ(UtilsStatus(), "Найдено 1 объектов с не заданной высотой");
  ASSERT_TRUE(sf->GetNumbObject(truth.SeaNumbZap));
  EXPECT_FALSE(GetAttrValueByName(sf, "141", v));
  form_->CheckBoxSeaAssign->SetChecked(true);
  form_->LabeledEditSeaH->SetText("3");
  form_->SpeedButton8->Click();
  EXPECT_EQ(UtilsStatus(), "Присвоена высота 1 объектам");
  ASSERT_TRUE(sf->GetNumbObject(truth.SeaNumbZap));
  ASSERT_TRUE(GetAttrValueByName(sf, "141", v));
  EXPECT_EQ(std::stod(v), 3);
}

// A map opened without work copies (as the program opens maps) keeps the
// changes in its own files; no "_hydro.sf" copy of them is written, by the
// whole run nor by the stage runs that save the map, while the report and
// the track list are written beside it as for any map.
TEST_F(Basin, AMapWithoutWorkCopiesIsConditionedInPlace) {
  const struct {
    const char* What;
    std::function<void(TUtilsForm&)> Run;
    bool Tracks;  // the run writes the track list
    std::vector<std::string> Written;  // the files the run names
  } runs[] = {
      {"whole run", [](TUtilsForm& F) { F.SpeedButtonAll->Click(); }, true,
       {Path("gen.txt"), Path("gen_hydro.spi"), Path("gen.sf")}},
      {"stages 1-3", [](TUtilsForm& F) { F.SpeedButton13->Click(); }, true,
       {Path("gen.txt"), Path("gen_hydro.spi"), Path("gen.sf")}},
      {"stages 1-2", [](TUtilsForm& F) { F.SpeedButton12->Click(); }, false, {Path("gen.sf"), Path("gen.txt")}},
  };
  for (const auto& r : runs) {
    SCOPED_TRACE(r.What);
    THydroSample truth;
    const std::string file = Generate("gen.sf", truth);
    const int32_t firstNew = LastRecord(file) + 1;
    const std::string before = SetBytes(file);
    OpenRaw(file, false);
    const size_t asked = Messages().size();
    r.Run(*form_);
    EXPECT_EQ(UtilsStatus(), "Выполнено");
    const std::vector<std::string> told = Messages();
    EXPECT_EQ(std::vector<std::string>(told.begin() + long(asked), told.end()),
              std::vector<std::string>{WrittenFilesText(r.Written)});
    // Saved in its own files, the map holds nothing unsaved.
    EXPECT_FALSE(Project.ElProject[1].SFFile->GetChanged());
    EXPECT_TRUE(Exists(Path("gen.txt")));
    EXPECT_EQ(Exists(Path("gen_hydro.spi")), r.Tracks);
    Project.ElProject[1].SFFile->Close();
    Project.ElProject[1].SFFileOpen = false;
    Project.Count = 0;
    EXPECT_FALSE(Exists(Path("gen_hydro.sf")));
    EXPECT_FALSE(Exists(Path("gen_hydro.mf")));
    EXPECT_FALSE(Exists(Path("gen_hydro.hf")));
    // The conditioned heights are in the map's own files.
    EXPECT_NE(SetBytes(file), before);
    std::vector<TSpot> spots;
    std::map<int32_t, std::string> h;
    ReadResult(file, firstNew, spots, h);
    if (r.Tracks) {
      EXPECT_GT(spots.size(), 40u);
      EXPECT_GT(CheckFall(truth, spots, 1), int32_t(truth.Links.size()) * 3);
    }
    for (const char* f : {"gen.sf", "gen.mf", "gen.hf", "gen.txt"}) EXPECT_TRUE(sys::DeleteFile(Path(f))) << f;
    EXPECT_EQ(sys::DeleteFile(Path("gen_hydro.spi")), r.Tracks);
  }
}

// While a run goes on (the routines pump messages) another click is
// refused: the work state is not started on twice.
TEST_F(Basin, ASecondRunIsRefusedWhileOneRuns) {
  bool inner = true;
  ASSERT_TRUE(RunHydroCommand([&] {
    SetUtilsStatus("first");
    form_->SpeedButtonAll->Click();
    form_->SpeedButton10->Click();
    inner = UtilsStatus() == "first";
  }));
  EXPECT_TRUE(inner);
}

// The hydrography window's batch run over the map files of AttrNames: a
// file that does not open is skipped and named, a geographic map takes Eps
// 1 as 1/108000 degree, each map is saved beside itself with its track
// list.
TEST_F(Basin, TheExtRunConditionsEveryFileOfTheList) {
  THydroSample truth;
  Generate("raw.sf", truth);
  const double k = 1.0 / 108000;
  CopyMap(Path("raw.sf"), Path("plane.sf"), 1, {}, 1);
  CopyMap(Path("raw.sf"), Path("geo.sf"), k, {}, 3);
  const int32_t firstNew = LastRecord(Path("plane.sf")) + 1;
  AttrNames->Clear();
  for (const char* f : {"plane.sf", "missing.sf", "geo.sf"}) AttrNames->AddVal(Path(f));
  GidroForm->Button23->Click();
  EXPECT_EQ(HydroStatusText(), std::string(kHydroBatchIncompleteText) + "2/3");
  EXPECT_EQ(Messages(), std::vector<std::string>{kHydroCantOpenFilesText + ("\n" + Path("missing.sf"))});
  for (const auto& [name, scale] : {std::pair<std::string, double>{"plane", 1}, {"geo", k}}) {
    EXPECT_TRUE(Exists(Path(name + "_hydro.spi"))) << name;
    std::vector<TSpot> spots;
    std::map<int32_t, std::string> h;
    ReadResult(Path(name + "_hydro.sf"), firstNew, spots, h);
    ASSERT_GT(spots.size(), 40u) << name;
    EXPECT_GT(CheckFall(truth, spots, scale), int32_t(truth.Links.size()) * 3) << name;
  }
  EXPECT_FALSE(Exists(Path("missing_hydro.sf")));
  AttrNames->Clear();
}

// "Прервать после площ. объектов": the map is written after the banks and
// no track list is made.
TEST_F(Basin, TheExtRunCanStopAfterTheAreas) {
  THydroSample truth;
  Generate("raw.sf", truth);
  CopyMap(Path("raw.sf"), Path("plane.sf"), 1, {}, 1);
  AttrNames->Clear();
  AttrNames->AddVal(Path("plane.sf"));
  GidroForm->CheckBox1->SetChecked(true);
  GidroForm->Button23->Click();
  GidroForm->CheckBox1->SetChecked(false);
  EXPECT_EQ(HydroStatusText(), "Закончено");
  EXPECT_TRUE(Exists(Path("plane_hydro.sf")));
  EXPECT_FALSE(Exists(Path("plane_hydro.spi")));
  AttrNames->Clear();
}

// A map of unknown projection stops the whole run with a message; an Eps
// that is not a number does nothing.
TEST_F(Basin, TheExtRunStopsAtAMapOfUnknownProjection) {
  THydroSample truth;
  Generate("raw.sf", truth);
  CopyMap(Path("raw.sf"), Path("unknown.sf"), 1, {}, 0);
  CopyMap(Path("raw.sf"), Path("plane.sf"), 1, {}, 1);
  AttrNames->Clear();
  AttrNames->AddVal(Path("plane.sf"));
  GidroForm->Edit2->SetText("x");
  GidroForm->Button23->Click();
  GidroForm->Edit2->SetText("1");
  EXPECT_FALSE(Exists(Path("plane_hydro.sf")));
  AttrNames->Clear();
  AttrNames->AddVal(Path("unknown.sf"));
  AttrNames->AddVal(Path("plane.sf"));
  GidroForm->Button23->Click();
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "Неизвестная проекция карты!");
  EXPECT_FALSE(Exists(Path("unknown_hydro.sf")));
  EXPECT_FALSE(Exists(Path("plane_hydro.sf")));
  EXPECT_FALSE(HydroWorkBusy());
  AttrNames->Clear();
}

// The hydrography window's buttons are refused while a run of either
// window goes on.
TEST_F(Basin, TheWindowsRefuseEachOthersRuns) {
  THydroSample truth;
  Generate("raw.sf", truth);
  CopyMap(Path("raw.sf"), Path("plane.sf"), 1, {}, 1);
  AttrNames->Clear();
  AttrNames->AddVal(Path("plane.sf"));
  ASSERT_TRUE(RunHydroCommand([&] { GidroForm->Button23->Click(); }));
  EXPECT_FALSE(Exists(Path("plane_hydro.sf")));
  AttrNames->Clear();
}

// The step buttons one after another on the work map, in the order of the
// conditioning: the network is selected, and the reports land in the
// current folder.
TEST_F(Basin, TheStepButtonsRunInPipelineOrder) {
  THydroSample truth;
  Generate("raw.sf", truth);
  CopyMap(Path("raw.sf"), Path("plane.sf"), 1, {}, 1);
  WorkMap->Close();
  int32_t err = 0;
  ASSERT_TRUE(WorkMap->Open(Path("plane.sf").c_str(), true, err));
  GidroForm->Button18->Click();
  GidroForm->Button17->Click();
  ASSERT_GT(HydroGroups->Count, 0);
  for (ui::Button* b : {GidroForm->Button19, GidroForm->Button20, GidroForm->Button1, GidroForm->Button24,
                        GidroForm->Button21, GidroForm->Button22})
    b->Click();
  EXPECT_TRUE(Messages().empty());
  EXPECT_TRUE(Exists(Path("otl.spi")));
  EXPECT_TRUE(Exists(Path("otl.txt")));
  EXPECT_FALSE(HydroWorkBusy());
  WorkMap->Close();
  ClearHydroWork();
}

// "Монотонность по Contours" saves every map of the list, skipping one
// that does not open and naming it.
TEST_F(Basin, TheContourRunSavesEveryMap) {
  THydroSample truth;
  Generate("raw.sf", truth);
  CopyMap(Path("raw.sf"), Path("plane.sf"), 1, {}, 1);
  AttrNames->Clear();
  AttrNames->AddVal(Path("missing.sf"));
  AttrNames->AddVal(Path("plane.sf"));
  GidroForm->SpeedButton1->Click();
  EXPECT_EQ(HydroStatusText(), std::string(kHydroBatchIncompleteText) + "1/2");
  EXPECT_TRUE(Exists(Path("plane_hydro.sf")));
  EXPECT_FALSE(Exists(Path("missing_hydro.sf")));
  EXPECT_EQ(Messages(), std::vector<std::string>{kHydroCantOpenFilesText + ("\n" + Path("missing.sf"))});
  AttrNames->Clear();
}

// Both batch runs over a list whose files all fail to open (missing, not a
// map, a truncated map): one message names each, the status counts none
// processed, never "Закончено", and nothing is written beside them.
TEST_F(Basin, ABatchNamesEveryFileItCouldNotOpen) {
  THydroSample truth;
  Generate("raw.sf", truth);
  ASSERT_TRUE(sys::WriteWholeFile(Path("text.sf"), "not a map"));
  CopyMap(Path("raw.sf"), Path("cut.sf"), 1, {}, 1);
  ASSERT_EQ(truncate(sys::ToSystemPath(Path("cut.sf")).c_str(), 100), 0);
  const struct {
    const char* Name;
    std::function<void()> Run;
  } runs[] = {{"ext run", [] { GidroForm->Button23->Click(); }},
              {"contour run", [] { GidroForm->SpeedButton1->Click(); }}};
  const std::vector<std::string> files = {Path("missing.sf"), Path("text.sf"), Path("cut.sf")};
  for (const auto& r : runs) {
    SCOPED_TRACE(r.Name);
    msgBase_ = answers_.Questions().size();
    AttrNames->Clear();
    std::string named = kHydroCantOpenFilesText;
    for (const std::string& f : files) {
      AttrNames->AddVal(f);
      named += "\n" + f;
    }
    r.Run();
    EXPECT_EQ(HydroStatusText(), std::string(kHydroBatchIncompleteText) + "0/3");
    EXPECT_EQ(Messages(), std::vector<std::string>{named});
    for (const char* f : {"missing_hydro.sf", "text_hydro.sf", "cut_hydro.sf", "cut_hydro.spi"})
      EXPECT_FALSE(Exists(Path(f))) << f;
    EXPECT_FALSE(HydroWorkBusy());
  }
  AttrNames->Clear();
}

// Every run of both windows with its writes refused (no byte may be
// written, as on a full disk): the person is told the file, no success is
// shown, nothing half written is left, the report of an earlier run stays,
// and the open map is the one on disk.
TEST_F(Basin, ARefusedWriteIsToldAndLeavesNoHalfResult) {
  struct TCase {
    const char* Name;
    std::function<void()> Click;
    std::vector<std::string> Files;  // the files named, in order: the crossings' check list goes on
                                     // ("otl.*", in the current folder; the others in the scratch one)
    bool Batch;           // the hydrography window's run over AttrNames (else the open map)
    std::vector<int> Unwritten = {};  // the counts of heights told as not written, before the files
  };
  const TCase cases[] = {
      {"stage 1", [&] { form_->SpeedButton14->Click(); }, {"gen.txt"}, false},
      {"stages 1-2", [&] { form_->SpeedButton12->Click(); }, {"otl.spi", "gen_hydro.sf"}, false},
      {"stages 1-3", [&] { form_->SpeedButton13->Click(); }, {"otl.spi", "gen.txt"}, false},
      // The heights its steps could not write end the map's turn with the
      // file that failed, rather than each step telling its count.
      {"whole basin", [&] { form_->SpeedButtonAll->Click(); }, {"otl.spi", "gen.txt"}, false},
      {"ext run", [&] { GidroForm->Button23->Click(); }, {"gen_hydro.sf"}, true},
      {"ext run to the areas",
       [&] {
         GidroForm->CheckBox1->SetChecked(true);
         GidroForm->Button23->Click();
         GidroForm->CheckBox1->SetChecked(false);
       },
       {"gen_hydro.sf"}, true},
  };
  // Record, code, height and point count of every object of a map.
  auto content = [](ISFFile* SF) {
    std::vector<std::string> out;
    TObjGeom g;
    std::string v;
    if (SF->Reset())
      while (SF->GetNextObject()) {
        const bool has = GetAttrValueByName(SF, "141", v);
        out.push_back(std::to_string(SF->GetNumbZap()) + " " + SF->GetCharCode() + " " + (has ? v : "-") + " " +
                      std::to_string(g.Read(SF) ? g.Metric.CountPoints() : -1));
      }
    return out;
  };
  THydroSample truth;
  Generate("raw.sf", truth);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = Path("gen.sf");
    CopyMap(Path("raw.sf"), file, 1, {}, 1);
    ASSERT_TRUE(sys::WriteWholeFile(Path("gen.txt"), "the earlier report"));
    ASSERT_TRUE(sys::WriteWholeFile(Path("otl.txt"), "the earlier check list"));
    ASSERT_TRUE(sys::WriteWholeFile(Path("otl.spi"), "the earlier points"));
    const std::string before = SetBytes(file);
    std::vector<std::string> shown;
    if (c.Batch) {
      AttrNames->Clear();
      AttrNames->AddVal(file);
    } else {
      OpenRaw(file, true);
      shown = content(Project.ElProject[1].SFFile);
    }
    HydroStatus("");
    struct rlimit old;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldSig = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim = old;
    // The batch runs make their work copies of the map first: those may be
    // as large as the map's files, nothing larger.
    lim.rlim_cur = 1;
    if (c.Batch)
      for (const char* f : {"gen.sf", "gen.mf", "gen.hf"}) lim.rlim_cur = std::max<rlim_t>(lim.rlim_cur, Bytes(Path(f)).size());
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lim), 0);
    c.Click();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSig);

    std::vector<std::string> told;
    for (int n : c.Unwritten) told.push_back("Не могу записать высоту " + std::to_string(n) + " объектам");
    for (const std::string& f : c.Files)
      told.push_back("Не могу записать файл " + (f.rfind("otl.", 0) == 0 ? f : Path(f)));
    // A map not written over the open map names the file of the open map
    // that refused (its work copy or journal, over the limit) and why.
    std::vector<std::string> said = Messages();
    const std::string why = " — файл слишком велик";
    for (size_t i = 0; !c.Batch && i < said.size() && i < told.size(); ++i) {
      const std::string head = told[i] + ": " + dir_ + "/";
      if (told[i].size() < 3 || told[i].compare(told[i].size() - 3, 3, ".sf") != 0) continue;
      const std::string& m = said[i];
      EXPECT_TRUE(m.size() > head.size() + why.size() && m.rfind(head, 0) == 0 &&
                  m.compare(m.size() - why.size(), why.size(), why) == 0 &&
                  m.find('/', head.size()) == std::string::npos)
          << m;
      said[i] = told[i];
    }
    EXPECT_EQ(said, told);
    EXPECT_NE(UtilsStatus(), "Выполнено");
    EXPECT_NE(HydroStatusText(), "Закончено");
    EXPECT_FALSE(HydroWorkBusy());
    for (const char* f : {"gen_hydro.sf", "gen_hydro.mf", "gen_hydro.hf", "gen_hydro.spi", "gen_hydro.txt"})
      EXPECT_FALSE(Exists(Path(f))) << f;
    // The reports are written whole before the map or not at all.
    if (!c.Batch) {
      EXPECT_EQ(Bytes(Path("gen.txt")), "the earlier report");
      EXPECT_EQ(Bytes(Path("otl.txt")), "the earlier check list");
      EXPECT_EQ(Bytes(Path("otl.spi")), "the earlier points");
    }
    // No temporary is left; the lock file and the idle journal of the map
    // that stays open are the map's while it is open (ones left after a
    // batch run are not).
    for (const auto& e : std::filesystem::directory_iterator(sys::ToSystemPath(Path(""))))
      EXPECT_TRUE(testfolder::IsOpenMapsOwn(e.path()) || e.path().string().find("~") == std::string::npos) << e.path();
    EXPECT_EQ(SetBytes(file), before);
    if (!c.Batch) {
      ASSERT_TRUE(Project.ElProject[1].SFFileOpen);
      EXPECT_EQ(content(Project.ElProject[1].SFFile), shown);
      EXPECT_FALSE(Project.ElProject[1].SFFile->GetChanged());
    }
    AttrNames->Clear();
    TearDown();
    SetUp();
    Generate("raw.sf", truth);
  }
}

// A run that fails on the open map (its report or its conditioned map
// cannot be written: a folder stands where the file goes) after it has
// worked the map over: the map keeps exactly what it held before the run,
// its unsaved edits included, on its work copy; its own files are as they
// were; the person is told the file; no success is shown.
TEST_F(Basin, AFailedRunLeavesTheOpenMapWithItsUnsavedEdits) {
  const struct {
    const char* Name;
    std::function<void()> Click;
    const char* Blocked;  // where the folder stands
    const char* Told;     // the file named
  } cases[] = {
      {"stage 1", [&] { form_->SpeedButton14->Click(); }, "gen.txt", "gen.txt"},
      {"stages 1-2", [&] { form_->SpeedButton12->Click(); }, "gen_hydro.sf.sav~", "gen_hydro.sf"},
      {"stages 1-3", [&] { form_->SpeedButton13->Click(); }, "gen_hydro.sf.sav~", "gen_hydro.sf"},
      {"whole basin", [&] { form_->SpeedButtonAll->Click(); }, "gen_hydro.sf.sav~", "gen_hydro.sf"},
  };
  auto same = [](const std::vector<TReadObj>& A, const std::vector<TReadObj>& B) {
    if (A.size() != B.size()) return false;
    for (size_t i = 0; i < A.size(); ++i)
      if (A[i].Code != B[i].Code || A[i].Attr != B[i].Attr || A[i].Parts != B[i].Parts ||
          A[i].PlanePoints().size() != B[i].PlanePoints().size())
        return false;
      else
        for (size_t j = 0; j < A[i].Points.size(); ++j)
          if (A[i].Points[j].X != B[i].Points[j].X || A[i].Points[j].Y != B[i].Points[j].Y) return false;
    return true;
  };
  THydroSample truth;
  Generate("raw.sf", truth);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = Path("gen.sf");
    CopyMap(Path("raw.sf"), file, 1, {}, 1);
    const std::string before = SetBytes(file);
    OpenRaw(file, true);
    ISFFile* SF = Project.ElProject[1].SFFile;
    // Unsaved edits: an attribute changed, a line added.
    const TPointDouble line[2] = {{kHydroX0 + 10, kHydroY0 + 10}, {kHydroX0 + 60, kHydroY0 + 40}};
    int32_t n[1] = {2};
    ASSERT_TRUE(testguard::AsCommand([&] {
      return SF->GetNumbObject(1) && SF->SetHaracterByName("unsaved", "9") && SF->AddNewObject(0) &&
             SF->SetCharCode("62000000") && SF->SetLoc(2) && SF->SetMetric(line, n, 1);
    }));
    const std::vector<TReadObj> shown = ReadObjects(SF);
    ASSERT_TRUE(sys::CreateDir(Path(c.Blocked)));
    c.Click();
    EXPECT_EQ(Messages(), std::vector<std::string>{"Не могу записать файл " + Path(c.Told)});
    EXPECT_NE(UtilsStatus(), "Выполнено");
    EXPECT_FALSE(HydroWorkBusy());
    EXPECT_EQ(SetBytes(file), before);
    ASSERT_TRUE(Project.ElProject[1].SFFileOpen);
    ASSERT_EQ(Project.ElProject[1].SFFile, SF);
    EXPECT_TRUE(static_cast<TSFFile*>(SF)->OnWorkCopies());
    EXPECT_TRUE(same(ReadObjects(SF), shown));
    EXPECT_TRUE(SF->GetChanged());
    // The edits are still the map's to save.
    ASSERT_TRUE(SF->SaveToFile(file.c_str()));
    ISFFile* saved = nullptr;
    CreateSFFile(saved);
    int32_t err = 0;
    ASSERT_TRUE(saved->Open(file.c_str(), false, err));
    EXPECT_TRUE(same(ReadObjects(saved), shown));
    FreeSFFile(saved);
    TearDown();
    SetUp();
    Generate("raw.sf", truth);
  }
}

// A single step over the open maps whose heights one map refuses to take:
// that map is named, no total is shown, and every open map, the one that
// took its heights too, holds exactly what it held before the step, the
// refusing map's unsaved edit included.
TEST_F(Basin, AStepWithHeightsRefusedPutsEveryMapBack) {
  const struct {
    const char* Name;
    ui::SpeedButton* TUtilsForm::*Button;  // the form is made again for each case
  } cases[] = {{"seas", &TUtilsForm::SpeedButton8},
               {"lakes", &TUtilsForm::SpeedButton7},
               {"adjacency", &TUtilsForm::SpeedButton9}};
  auto objects = [](ISFFile* SF) {
    std::vector<std::string> out;
    for (const TReadObj& o : ReadObjects(SF))
      out.push_back(o.Code + " " + o.Attr + " " + std::to_string(o.Points.size()));
    return out;
  };
  THydroSample truth;
  Generate("raw.sf", truth);
  form_->CheckBoxSeaAssign->SetChecked(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string took = Path("took.sf"), refused = Path("refused.sf");
    CopyMap(Path("raw.sf"), took, 1, {}, 1);
    CopyMap(Path("raw.sf"), refused, 1, {}, 1);
    OpenRaw(took, true);
    ISFFile* tookSF = Project.ElProject[1].SFFile;
    testmap::TRefusingSF sf;
    int32_t err = 0;
    ASSERT_TRUE(sf.Open(refused.c_str(), true, err));
    ASSERT_TRUE(sf.GetNumbObject(1) && sf.SetHaracterByName("unsaved", "9"));
    sf.Refused = "SetHaracterByName";
    const std::vector<std::string> tookBefore = objects(tookSF), refusedBefore = objects(&sf);
    const size_t asked = Messages().size();
    {
      const testmap::TStandInMap open(&sf, refused);
      SetUtilsStatus("");
      ((*form_).*c.Button)->Click();
    }
    EXPECT_GT(sf.Refusals, 0);
    const std::vector<std::string> all = Messages();
    EXPECT_EQ(std::vector<std::string>(all.begin() + std::ptrdiff_t(asked), all.end()),
              std::vector<std::string>{"Не могу записать изменения карты " + refused});
    EXPECT_EQ(UtilsStatus(), " Не выполнено ");
    EXPECT_EQ(objects(tookSF), tookBefore);
    EXPECT_EQ(objects(&sf), refusedBefore);
    sf.Close();
    TearDown();
    SetUp();
    Generate("raw.sf", truth);
    form_->CheckBoxSeaAssign->SetChecked(true);
  }
}

}  // namespace
