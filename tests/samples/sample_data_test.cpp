// The sample classification and maps: the classification loads without a
// protocol text, every graph a feature names exists, every map opens and
// finds a style for each object except the deliberately unclassified ones.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "landscribe/kernel/ViewHelpers.h"
#include "landscribe/mapstore/AttribLine.h"
#include "landscribe/mapstore/GraphData.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapstore/ZClassification.h"
#include "landscribe/mapstore/map_fixture.h"
#include "landscribe/mapview/symbols/SampleSymbols.h"
#include "platform/sys/file.h"
#include "platform/sys/path.h"
#include "samples/HydroSample.h"
#include "samples/SampleData.h"
#include "samples/SampleSheet.h"

namespace {

class SampleDataTest : public MapDirTest {
 protected:
  // The classification written and loaded back, its style table built.
  void LoadClassification() {
    ASSERT_TRUE(MakeSampleClassification(dir_));
    ASSERT_TRUE(cls_.Load(Path("main_RSC.cls")));
    ASSERT_TRUE(styles_.LoadFromClassif(&cls_));
  }

  TZClassification cls_;
  TGraphData styles_;
};

TEST_F(SampleDataTest, ClassificationLoadsEveryGraphWithoutProtocol) {
  LoadClassification();
  EXPECT_EQ(styles_.GetCountLinesProt(), 0);
  for (int32_t i = 1; i <= styles_.GetCountLinesProt(); ++i) ADD_FAILURE() << styles_.GetStringsProt().GetVal(i);

  const std::vector<TSampleCell> cells = SampleLegendCells();
  int32_t classified = 0;
  for (const TSampleCell& c : cells) classified += !c.GraphId.empty();
  // The cells' graphs, the label, the frame, the second map's note and the
  // topographic features of the other samples.
  const int32_t topo = SampleTopoClassCount();
  EXPECT_GE(topo, 20);
  EXPECT_EQ(cls_.Graphs().Count(), classified + 3 + topo);
  EXPECT_EQ(styles_.ListGraph.NumbStroke, classified + 3 + topo);

  // Every feature names a graph that the table holds, for its own
  // localisation (a point feature may use a line style), and attributes
  // the classification defines.
  TZFeatures& features = cls_.Features();
  ASSERT_EQ(features.Count(), classified + 3 + topo);
  for (int32_t i = 0; i < features.Count(); ++i) {
    const TZFeature* f = features.GetFeatures(i);
    TStrokeGraph s;
    ASSERT_TRUE(styles_.Get(f->GetGraphId(), s)) << f->GetId();
    ASSERT_NE(cls_.Graphs().Find(f->GetGraphId()), nullptr) << f->GetId();
    if (s.Loc != f->GetLocal()) {
      EXPECT_TRUE(f->GetLocal() == 1 && s.Loc == 2) << f->GetId();
    }
    for (int32_t k = 0; k < f->AttributeCount(); ++k)
      EXPECT_NE(cls_.Attributes().Find(f->GetAttributeId(k)), nullptr) << f->GetId() << " " << f->GetAttributeId(k);
  }
  // Every attribute has its name, which the object windows show, and the
  // heights their unit.
  TZAttributes& attrs = cls_.Attributes();
  EXPECT_GE(attrs.Count(), 10);
  for (int32_t i = 0; i < attrs.Count(); ++i) {
    const TZAttribute* a = attrs.GetAttributes(i);
    EXPECT_FALSE(a->GetAnno().empty()) << a->GetId();
    EXPECT_EQ(a->GetName(), a->GetAnno()) << a->GetId();
  }
  for (const char* id : {"141", "12"}) {
    ASSERT_NE(attrs.Find(id), nullptr) << id;
    EXPECT_EQ(attrs.Find(id)->GetUnitName(), "м") << id;
  }
}

TEST_F(SampleDataTest, StylesCoverEveryPenBrushAndLibraryEntry) {
  LoadClassification();
  std::set<int32_t> pens, brushes, fonts;
  std::map<std::string, std::set<int32_t>> entries;
  std::set<std::string> annos;
  for (const TSampleCell& c : SampleLegendCells()) {
    if (c.GraphId.empty()) continue;
    TStrokeGraph s;
    ASSERT_TRUE(styles_.Get(c.GraphId, s)) << c.GraphId;
    EXPECT_EQ(std::string(s.NameObj.View()), c.Anno.substr(0, TShortStr::kMax));
    annos.insert(c.Anno);
    if (s.Loc == 2 && s.LineGraph.Key == 1) entries[".lin"].insert(s.LineGraph.Numb);
    if (s.Loc == 2 && s.LineGraph.Key == 2) pens.insert(s.LineGraph.Style);
    if (s.Loc == 3 && s.PolygonGraph.Key == 1) entries[".plg"].insert(s.PolygonGraph.Numb);
    if (s.Loc == 3 && s.PolygonGraph.Key == 2) brushes.insert(s.PolygonGraph.StyleBrush);
    if (s.Loc == 1) entries[s.DiscrGraph.Key ? ".vgm" : ".pgm"].insert(s.DiscrGraph.Numb);
  }
  EXPECT_EQ(pens.size(), 7u);
  EXPECT_EQ(brushes.size(), 8u);
  // The legend shows its entries; the signs of the sample sheet alone are
  // used by the classification's other styles.
  std::map<std::string, std::set<int32_t>> used;
  for (int32_t i = 0; i < styles_.ListGraph.NumbStroke; ++i) {
    const TStrokeGraph& s = styles_.ListGraph.pStrokeArr[size_t(i)];
    if (s.Loc == 1) used[s.DiscrGraph.Key ? ".vgm" : ".pgm"].insert(s.DiscrGraph.Numb);
  }
  const std::vector<TSampleSymbol> all = MakeSampleSymbolLibraries().Entries;
  for (const TSampleSymbol& e : all)
    EXPECT_TRUE((e.InLegend ? entries : used)[e.Library].count(e.Number)) << e.Library << " " << e.Number;

  // A few styles read exactly: a bordered line, Vid, a caption font without
  // a name, a caption at height 0.
  TStrokeGraph s;
  auto byLabel = [&](const char* label) {
    for (const TSampleCell& c : SampleLegendCells())
      if (c.Label == label) return c.GraphId;
    return std::string();
  };
  ASSERT_TRUE(styles_.Get(byLabel("Кайма"), s));
  EXPECT_EQ(s.LineGraph.Border, 1);
  EXPECT_EQ(s.LineGraph.Width, 3);
  EXPECT_EQ(s.LineGraph.Color, 0x00FFFFu);
  ASSERT_TRUE(styles_.Get(byLabel("Vid 2"), s));
  EXPECT_EQ(s.Vid, 2.0);
  ASSERT_TRUE(styles_.Get(byLabel("Шрифт 0"), s));
  EXPECT_TRUE(s.TextGraph.Name.Empty());
  EXPECT_EQ(s.TextGraph.Color, 0x0000FFu);
  ASSERT_TRUE(styles_.Get(byLabel("Высота 0"), s));
  EXPECT_EQ(s.TextGraph.Height, 0);
}

// Every object of every sample map finds a style, except the objects of
// the code no feature has; the legend has one label per cell.
TEST_F(SampleDataTest, EveryMapObjectFindsItsStyle) {
  LoadClassification();
  ASSERT_TRUE(MakeSampleMaps(dir_));
  const size_t cells = SampleLegendCells().size();
  ISFFile* sf = sf_;
  for (int32_t m = 0; m < 3; ++m) {
    SCOPED_TRACE(kSampleMapNames[m]);
    int32_t err = -1;
    ASSERT_TRUE(sf->Open(Path(kSampleMapNames[m]).c_str(), false, err)) << err;
    BaseSFType h;
    ASSERT_TRUE(sf->GetSFHdr(h));
    // Fields of the packed header, copied before use.
    const int32_t scale = h.Scale, count = h.Count;
    const TGabarit g = h.GabaritList;
    EXPECT_EQ(scale, kSampleScale);
    // The map in degrees is known by its extent.
    EXPECT_EQ(g.Xmax <= 360, m == 2);
    int32_t objects = 0, unclassified = 0, labels = 0;
    std::set<std::string> labelTexts;
    ASSERT_TRUE(sf->Reset());
    while (sf->GetNextObject()) {
      ++objects;
      const std::string code = sf->GetCharCode();
      TStrokeGraph s;
      const bool found = styles_.FindObjectStyle(cls_, code, sf->GetLoc(), s);
      if (code == kUnclassifiedCode) {
        EXPECT_FALSE(found);
        ++unclassified;
      } else {
        EXPECT_TRUE(found) << code << " " << sf->GetLoc();
      }
      if (code == kLabelCode) {
        ++labels;
        std::string line(size_t(sf->GetSizeAttribLine()) + 1, '\0');
        ASSERT_TRUE(sf->GetAttribLine(line.data()));
        std::string_view text;
        ASSERT_TRUE(FindAttrValue(line.c_str(), "9", text));
        labelTexts.insert(std::string(text));
      }
    }
    EXPECT_EQ(objects, count);
    if (m == 0) {
      EXPECT_EQ(unclassified, 4);
      EXPECT_EQ(size_t(labels), cells);
      // Each cell is named by its own label.
      EXPECT_EQ(labelTexts.size(), cells);
      EXPECT_NEAR(g.Xmin, kLegendX0, 1e-6);
      EXPECT_NEAR(g.Ymin, kLegendY0, 1e-6);
      EXPECT_NEAR(g.Ymax, kLegendY0 + kLegendColumns * kCellW, 1e-6);
    } else {
      EXPECT_EQ(unclassified, 0);
    }
    sf->Close();
  }
  // The other sample maps open too.
  for (int32_t m = 3; m < kSampleMapCount; ++m) {
    EXPECT_TRUE(OpenMap(kSampleMapNames[m])) << kSampleMapNames[m];
    sf->Close();
  }
}

// No object of any sample map, nor of the hydrography and relief samples the
// scenarios open, is drawn in the style of "no class": the code no feature
// has appears only where it is shown on purpose (the legend's four cells and
// the one object of the map of both generations that tries the unknown
// code), and every classified code has a style of its own localisation.
TEST_F(SampleDataTest, EverySampleMapIsDrawnInItsClassStyles) {
  LoadClassification();
  ASSERT_TRUE(MakeSampleMaps(dir_));
  std::vector<std::string> maps(kSampleMapNames, kSampleMapNames + kSampleMapCount);
  for (const int32_t points : {25, 7}) {
    THydroSampleParams p;
    p.Rivers = 4;
    p.LinksPerRiver = 4;
    p.Tributaries = 2;
    p.LakesPerRiver = 2;
    p.PointsPerLink = points;
    THydroSample truth;
    const std::string name = "hydro" + std::to_string(points) + ".sf";
    ASSERT_TRUE(MakeHydroSampleMap(Path(name), p, truth));
    maps.push_back(name);
  }
  const std::map<std::string, int32_t> onPurpose = {{"legend.sf", 4}, {"sample_new.sf", 1}, {"sample_old.sf", 1}};
  std::set<std::string> codes;
  for (const std::string& name : maps) {
    SCOPED_TRACE(name);
    int32_t err = -1;
    ASSERT_TRUE(sf_->Open(Path(name).c_str(), false, err)) << err;
    int32_t unclassified = 0, objects = 0;
    ASSERT_TRUE(sf_->Reset());
    while (sf_->GetNextObject()) {
      ++objects;
      const std::string code = sf_->GetCharCode();
      TStrokeGraph s;
      if (!styles_.FindObjectStyle(cls_, code, sf_->GetLoc(), s)) {
        EXPECT_EQ(code, kUnclassifiedCode) << sf_->GetLoc();
        ++unclassified;
        continue;
      }
      codes.insert(code);
      // The style serves the object's localisation (a point may be drawn
      // with a line style).
      int32_t loc = sf_->GetLoc();
      ConvertLocToBase(loc);
      EXPECT_TRUE(s.Loc == loc || (loc == 1 && s.Loc == 2)) << code << " " << loc;
    }
    EXPECT_GT(objects, 0);
    const auto want = onPurpose.find(name);
    EXPECT_EQ(unclassified, want == onPurpose.end() ? 0 : want->second);
    sf_->Close();
  }
  // The topographic codes are among them: water, relief, roads, forest,
  // buildings, the frame.
  for (const char* code :
       {kHydroRiverCode, kSheetRiverCode3, kHydroLakeCode, kHydroSeaCode, kHydroContourCode, kSheetIndexContourCode,
        kHydroSpotCode, kSheetHighwayCode, kSheetForestCode, kSheetBuildingCode, kSheetPlaceNameCode, kHydroFrameCode})
    EXPECT_TRUE(codes.count(code)) << code;
}

// The overlapping map lies inside the legend's extent.
TEST_F(SampleDataTest, OverlapMapLiesInsideTheLegend) {
  ASSERT_TRUE(MakeSampleMaps(dir_));
  ISFFile* sf = sf_;
  BaseSFType legend, overlap;
  int32_t err = -1;
  ASSERT_TRUE(sf->Open(Path("legend.sf").c_str(), false, err));
  ASSERT_TRUE(sf->GetSFHdr(legend));
  sf->Close();
  ASSERT_TRUE(sf->Open(Path("overlap.sf").c_str(), false, err));
  ASSERT_TRUE(sf->GetSFHdr(overlap));
  sf->Close();
  const TGabarit l = legend.GabaritList, o = overlap.GabaritList;
  EXPECT_GE(o.Xmin, l.Xmin);
  EXPECT_LE(o.Xmax, l.Xmax);
  EXPECT_GE(o.Ymin, l.Ymin);
  EXPECT_LE(o.Ymax, l.Ymax);
}

// The generator writes the classification and the libraries next to itself
// also when it is given the maps' folder.
TEST_F(SampleDataTest, GeneratorWritesClassificationNextToItself) {
  const char* bin = std::getenv("LS_BIN_DIR");
  ASSERT_NE(bin, nullptr) << "LS_BIN_DIR is not set (CTest sets it to the build's bin folder)";
  const std::string exe = std::string(bin) + "/make_samples";
  ASSERT_TRUE(sys::FileExists(exe)) << exe << " is not built";
  const std::string cmd = "'" + exe + "' '" + sys::ToSystemPath(Path("maps")) + "' >/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  for (const char* f : {"/main_RSC.cls", "/Landscribe.pgm", "/Landscribe.vgm", "/Landscribe.lin", "/Landscribe.plg"})
    EXPECT_TRUE(sys::FileExists(std::string(bin) + f)) << f;
  for (int32_t m = 0; m < kSampleMapCount; ++m) EXPECT_TRUE(sys::FileExists(Path("maps/") + kSampleMapNames[m]));
  EXPECT_FALSE(sys::FileExists(Path("maps/main_RSC.cls")));
}

}  // namespace
