// Every command of the program that writes a map or a raster, given with
// unsaved edits in the open maps and with the writing refused: at each of
// its steps in turn (a file made, bytes written, a length set, a rename, a
// flush), under a file-size limit, and in a folder that cannot be written.
// Afterwards the open maps hold exactly what they held before the command,
// unsaved edits included; the files are byte for byte as before; a message
// names the file; no success is shown (write_refused_fixture.h). The
// commands are given through the program's own windows and buttons.
//
// The commands and where they are held to it:
//   the utilities window ("Утилиты"): the recalculation of coordinates
//     (under a suffix and over the files), the vertex heights and the
//     height grid (under a suffix and in the map), the transformation by
//     special objects, the sheet frame, strokes and their assembly, the
//     picket and isoline imports, the union of the open maps, the cuts into
//     degree sheets and with overlap, the tidy of the open maps, the basin
//     steps and stages: here.
//   the map window: group deletion, the buffer zone, undo and redo, the
//     code change of the tools window, object split and merge, the commit
//     of a drawn and of an edited line: here.
#include "landscribe/relief/utilities/CoordRecalc.h"
#include "samples/HydroSample.h"
#include "landscribe/mapstore/sxf_writer.h"
#include "landscribe/mapview/dialogs/SaveForm.h"
#include "landscribe/raster/colorsep/CDivForm.h"
#include "landscribe/raster/raster_test_util.h"
#include "geokern/raster/taws_writer.h"
#include "landscribe/raster/utils/TawsTiles.h"
#include "landscribe/raster/utils/dem/OsrForm.h"
#include "geokern/api/spatial.h"
#include "landscribe/mapstore/UnDo.h"
#include "landscribe/mapview/MouseState.h"
#include "landscribe/mapview/OptionEditUnit.h"
#include "landscribe/mapview/Tools.h"
#include "landscribe/mapview/edit/CodeForm.h"
#include "landscribe/mapview/edit/LineEditing.h"
#include "landscribe/mapview/tools/BufZoneForm.h"
#include "landscribe/mapview/tools/ToolsForm.h"
#include "landscribe/mapview/view/MapView.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/kernel/EditPolyline.h"
#include "platform/ui/synthetic.h"
#include "write_refused_fixture.h"

#include <cmath>

namespace wrtest {
namespace {

constexpr double kPi = 3.14159265358979323846;

class UtilitiesRefused : public WriteRefusedTable {
 protected:
  // A B,L map (SK-42) with a contour line and a spot height.
  void BLMap(const std::string& Name) {
    std::vector<TSfRawObject> objs{Obj("21210000", '2', {{55.01, 38.01, 0}, {55.05, 38.1, 0}}, "141:120/"),
                                   Obj("12500000", '1', {{55.03, 38.05, 0}}, "141:125/")};
    for (int i = 0; i < 6; ++i)
      objs.push_back(Obj("61000000", '2', {{55.02 + i * 0.001, 38.02, 0}, {55.02 + i * 0.001, 38.03, 0}}));
    WriteMap(Name, objs, {Frame(55, 38, 55.1, 38.2), 3, 1});
  }
  // Closed contours of a cone in B,L.
  void ConeMap(const std::string& Name) {
    std::vector<TSfRawObject> cone;
    const double lat = 55.05, lon = 37.1;
    for (int h = 120; h >= 40; h -= 20) {
      const double r = (130.0 - h) / 0.04;
      const double kx = r / 111320.0, ky = r / (111320.0 * std::cos(lat * kPi / 180));
      std::vector<TXYZ> p;
      for (int i = 0; i <= 24; ++i) {
        const double a = 2 * kPi * (i % 24) / 24 + 0.12;
        p.push_back(TXYZ{lat + kx * std::cos(a), lon + ky * std::sin(a), 0});
      }
      cone.push_back(Obj("21100000", '2', p, "141:" + std::to_string(h) + "/"));
    }
    WriteMap(Name, cone, {Frame(55.0, 37.0, 55.1, 37.2), 3, 1});
  }
  // A plane map with three pairs of special objects.
  void PairsMap(const std::string& Name) {
    std::vector<TSfRawObject> objs{Obj("61000000", '2', {{100, 100, 0}, {900, 500, 0}})};
    for (TPointDouble p : {TPointDouble{0, 0}, {1000, 0}, {0, 1000}})
      objs.push_back(Obj("31350000", '2', {{p.X, p.Y, 0}, {p.X + 10, p.Y - 20, 0}}));
    WriteMap(Name, objs, {Frame(0, 0, 1000, 1000), 1, 1});
  }
  // A B,L map at 1:1 000 000 with its frame object a little off the grid.
  void FrameMap(const std::string& Name) {
    std::vector<TSfRawObject> objs{Obj(
        "13000000", '2', {{55.01, 37.02, 0}, {55.98, 36.99, 0}, {56.02, 38.01, 0}, {54.99, 37.97, 0}, {55.01, 37.02, 0}})};
    for (int i = 0; i < 4; ++i)
      objs.push_back(Obj("61000000", '2', {{55.2 + i * 0.01, 37.2, 0}, {55.2 + i * 0.01, 37.21, 0}}));
    WriteMap(Name, objs, {Frame(54.5, 36.5, 56.5, 38.5), 3, 1, 1000000});
  }
  // A plane map of lines in metres.
  void PlaneMap(const std::string& Name, double X0 = 0) {
    std::vector<TSfRawObject> objs{Obj("61000000", '2', {{X0 + 100, 100, 0}, {X0 + 400, 300, 0}, {X0 + 600, 200, 0}}),
                                   Obj("31100000", '3',
                                       {{X0 + 500, 500, 0}, {X0 + 700, 500, 0}, {X0 + 700, 700, 0}, {X0 + 500, 500, 0}}),
                                   Obj("11000000", '1', {{X0 + 300, 800, 0}}, "141:10/")};
    WriteMap(Name, objs, {Frame(X0, 0, X0 + 1000, 1000), 1, 1});
  }
  void Open(const std::string& Name, TPointDouble A, TPointDouble B) {
    OpenMaps({Name});
    EditUnsaved(1, A, B);
  }
};

TEST_F(UtilitiesRefused, TransformationsAndHeights) {
  auto recalc = [](int Result) {
    return [Result] {
      UtilsForm->ComboBox1->SetItemIndex(RecalcBLToGauss);
      UtilsForm->RadioGroup1->SetItemIndex(Result);
      UtilsForm->LabeledEdit21->SetText("_tr");
      UtilsForm->SpeedButton1->Click();
    };
  };
  const TRow rows[] = {
      {"recalculation under a suffix",
       [&] {
         BLMap("a.sf");
         Open("a.sf", {55.03, 38.03}, {55.06, 38.15});
       },
       recalc(1), {kWrittenFileText}, {"a_tr.sf", "a.sf"}},
      {"recalculation over the files",
       [&] {
         BLMap("a.sf");
         Open("a.sf", {55.03, 38.03}, {55.06, 38.15});
       },
       recalc(0), {" Выполнено "}, {"a.sf"}},
      {"vertex heights under a suffix",
       [&] {
         ConeMap("a.sf");
         Open("a.sf", {55.01, 37.01}, {55.02, 37.02});
       },
       [] { UtilsForm->SpeedButton27->Click(); }, {"Расчет высот вершин завершен"}, {"a_summ.sf", "a.sf"}},
      {"height grid under a suffix",
       [&] {
         ConeMap("a.sf");
         Open("a.sf", {55.01, 37.01}, {55.02, 37.02});
       },
       [] { UtilsForm->SpeedButton26->Click(); }, {"Расчет сетки точек завершен"}, {"a_mesh.sf", "a.sf"}},
      {"special objects",
       [&] {
         PairsMap("a.sf");
         Open("a.sf", {300, 300}, {400, 450});
       },
       [] { UtilsForm->SpeedButton55->Click(); }, {"Выполнено"}, {"a.sf"}},
      {"sheet frame",
       [&] {
         FrameMap("a.sf");
         Open("a.sf", {55.5, 37.5}, {55.6, 37.6});
       },
       [] { UtilsForm->SpeedButton22->Click(); }, {"Выполнено"}, {"a.sf"}},
  };
  for (const TRow& r : rows) RunRow(r);
}

TEST_F(UtilitiesRefused, ResultsBesideTheMaps) {
  const std::string picketText = "1 2 3\n4 5 6 name\n7 1 2\n";
  const std::string isoText = "Z= 100 top\n1 2\n3 4\n5 6\nZ= 110\n2 2\n4 4\n";
  auto bl = [&] {
    BLMap("a.sf");
    Open("a.sf", {55.03, 38.03}, {55.06, 38.15});
  };
  const TRow rows[] = {
      {"strokes", bl,
       [] {
         UtilsForm->CheckBoxStrokeOpen->SetChecked(false);
         UtilsForm->SpeedButton30->Click();
       },
       {" Выполнено "}, {"a_sh.sf"}},
      {"stroke assembly", bl,
       [] {
         UtilsForm->CheckBoxAssembleOpen->SetChecked(false);
         UtilsForm->SpeedButton48->Click();
       },
       {" Выполнено "}, {"a_sb.sf"}},
      {"picket import",
       [&] {
         bl();
         ASSERT_TRUE(WriteText("p.txt", picketText));
         Person().AnswerOpen({Path("p.txt")});
         Person().AnswerSave(Path("p.sf"));
       },
       [] { UtilsForm->SpeedButton102->Click(); }, {" Выполнено "}, {"p.sf"}},
      {"isoline import",
       [&] {
         bl();
         ASSERT_TRUE(WriteText("i.txt", isoText));
         Person().AnswerOpen({Path("i.txt")});
         Person().AnswerSave(Path("i.sf"));
       },
       [] { UtilsForm->SpeedButton103->Click(); }, {" Выполнено "}, {"i.sf"}},
      {"union of the open maps",
       [&] {
         PlaneMap("a.sf");
         PlaneMap("b.sf", 1000);
         OpenMaps({"a.sf", "b.sf"});
         EditUnsaved(1, {200, 200}, {250, 300});
         EditUnsaved(2, {1200, 200}, {1250, 300});
         // The save prompt first: the maps are taken as they are open.
         Person().AnswerSave(Path("u.sf"));
         Person().AnswerModal(kSaveAnswerDiscard);
       },
       [] { UtilsForm->SpeedButton4->Click(); }, {" Выполнено"}, {"u.sf"}},
      {"cut into degree sheets", bl,
       [] {
         UtilsForm->LabeledEditSheetN->SetText("1");
         UtilsForm->SpeedButton100->Click();
       },
       {" Выполнено "}, {"a_1_1.sf", "a_1_2.sf", "a_2_1.sf", "a_2_2.sf"}},
      {"cut with overlap",
       [&] {
         PlaneMap("a.sf");
         PlaneMap("b.sf", 1000);
         OpenMaps({"a.sf", "b.sf"});
         EditUnsaved(1, {200, 200}, {250, 300});
       },
       [] { UtilsForm->SpeedButton28->Click(); }, {"Расчет завершен"}, {"a_exp.sf", "b_exp.sf"}},
  };
  for (const TRow& r : rows) RunRow(r);
}

TEST_F(UtilitiesRefused, EditsOfTheOpenMaps) {
  // A plane map with line pieces that meet, an area of one part stored as
  // several, a line of one point, a line with repeated points, spot heights
  // inside and beside water.
  auto plane = [&] {
    std::vector<TSfRawObject> objs{
        Obj("61000000", '2', {{100, 100, 0}, {200, 200, 0}}),
        Obj("61000000", '2', {{200, 200, 0}, {300, 100, 0}}),
        Obj("71000000", '9', {{400, 400, 0}, {500, 400, 0}, {500, 500, 0}, {400, 400, 0}}, "", {4}),
        Obj("62000000", '2', {{600, 600, 0}}),
        Obj("63000000", '2', {{700, 100, 0}, {700, 100, 0}, {800, 150, 0}, {800, 150, 0}, {900, 100, 0}}),
        Obj("31100000", '3', {{100, 600, 0}, {300, 600, 0}, {300, 800, 0}, {100, 800, 0}, {100, 600, 0}}),
        Obj("12500000", '1', {{200, 700, 0}}, "141:10/"),
        Obj("12500000", '1', {{150, 300, 0}}, "141:20/"),
        Obj("12500000", '1', {{800, 800, 0}}, "141:35/"),
        Obj("12500000", '1', {{900, 300, 0}}, "141:25/"),
        Obj("12500000", '1', {{500, 950, 0}}, "141:15/"),
    };
    WriteMap("a.sf", objs, {Frame(0, 0, 1000, 1000), 1, 1});
    Open("a.sf", {50, 900}, {60, 950});
  };
  const TRow rows[] = {
      {"line joining", plane,
       [] {
         UtilsForm->MaskEditJoin->SetText("61*");
         UtilsForm->SpeedButton3->Click();
       },
       {" Выполнено!"}, {"a.sf"}},
      {"localisation 9 to 3", plane, [] { UtilsForm->SpeedButton5->Click(); }, {" Исправлено "}, {"a.sf"}},
      {"metric repair", plane, [] { UtilsForm->SpeedButton63->Click(); }, {"Испр."}, {"a.sf"}},
      {"repeated points", plane, [] { UtilsForm->SpeedButton6->Click(); }, {"Удалено дублир. точек"}, {"a.sf"}},
      {"spot heights near water", plane, [] { UtilsForm->SpeedButton33->Click(); }, {"Удалено "}, {"a.sf"}},
      {"isolines of every level", plane,
       [] {
         UtilsForm->LabeledEditIsoStep->SetText("5");
         UtilsForm->SpeedButton90->Click();
       },
       {" Выполнено "}, {"a.sf"}},
      {"isoline of one level", plane,
       [] {
         UtilsForm->LabeledEditIso1Height->SetText("17");
         UtilsForm->SpeedButton23->Click();
       },
       {" Выполнено "}, {"a.sf"}},
  };
  for (const TRow& r : rows) RunRow(r);
}

}  // namespace
}  // namespace wrtest

namespace wrtest {
namespace {

// The batch operations of the selected-objects window over every object
// of a plane map, all selected.
class SelectedObjectsRefused : public WriteRefusedTable {
 protected:
  void Map(const std::string& Name, double X0 = 0) {
    std::vector<TXYZ> holed{{X0 + 300, 300, 0}, {X0 + 450, 300, 0}, {X0 + 450, 450, 0}, {X0 + 300, 450, 0},
                            {X0 + 300, 300, 0}, {X0 + 350, 350, 0}, {X0 + 400, 350, 0}, {X0 + 400, 400, 0},
                            {X0 + 350, 400, 0}, {X0 + 350, 350, 0}};
    std::vector<TSfRawObject> objs{
        Obj("61000000", '2',
            {{X0 + 100, 100, 0}, {X0 + 150, 176, 0}, {X0 + 200, 250, 0}, {X0 + 300, 120, 0}, {X0 + 400, 260, 0}},
            "141:10/399:a\\b/"),
        Obj("31100000", '3',
            {{X0 + 500, 500, 0}, {X0 + 700, 500, 0}, {X0 + 700, 700, 0}, {X0 + 500, 700, 0}, {X0 + 500, 500, 0}},
            "141:20/"),
        Obj("31400000", '9', holed, "", {5, 5}),
        Obj("62000000", '8', {{X0 + 800, 100, 0}, {X0 + 900, 100, 0}, {X0 + 800, 200, 0}, {X0 + 900, 200, 0}}, "",
            {2, 2}),
        Obj("11000000", '1', {{X0 + 300, 800, 0}}, "141:30/"),
    };
    WriteMap(Name, objs, {Frame(X0, 0, X0 + 1000, 1000), 1, 1});
  }
  void OpenAll() {
    Map("a.sf");
    OpenMaps({"a.sf"});
    EditUnsaved(1, {50, 900}, {150, 950});
    SelectedWorkForm->Conditions.ButtonAll->Click();
  }
};

TEST_F(SelectedObjectsRefused, BatchOperations) {
  TSelectedWorkForm*& w = SelectedWorkForm;
  auto all = [&] { OpenAll(); };
  const TRow rows[] = {
      {"delete the selected", all, [&] { w->Objects.ButtonDelete->Click(); }, {"Из карты удалено "}, {"a.sf"}},
      {"close the selected", all, [&] { w->Objects.ButtonClose->Click(); }, {"Замкнуто "}, {"a.sf"}},
      {"new code", all,
       [&] {
         w->Objects.EditNewCode->SetText("71000000");
         w->Objects.ButtonRecode->Click();
       },
       {" Перекодировано "}, {"a.sf"}},
      {"points inserted", all,
       [&] {
         w->Objects.EditDensify->SetText("20");
         w->Objects.ButtonDensify->Click();
       },
       {" Обработано "}, {"a.sf"}},
      {"points thinned", all,
       [&] {
         w->Objects.EditThin->SetText("30");
         w->Objects.ButtonThin->Click();
       },
       {" Обработано "}, {"a.sf"}},
      {"shift", all, [&] { w->Objects.ButtonShift->Click(); }, {" Выполнено"}, {"a.sf"}},
      {"reverse", all, [&] { w->Objects.ButtonReverse->Click(); }, {" Обработано "}, {"a.sf"}},
      {"Bezier smoothing", all, [&] { w->Objects.ButtonBezier->Click(); }, {" Обработано "}, {"a.sf"}},
      {"split into pieces", all,
       [&] {
         w->Objects.EditSplit->SetText("2");
         w->Objects.ButtonSplit->Click();
       },
       {" Выполнено"}, {"a.sf"}},
      {"attribute replaced", all,
       [&] {
         w->Attrs.EditReplName->SetText("141");
         w->Attrs.EditReplOld->SetText("10");
         w->Attrs.EditReplNew->SetText("11");
         w->Attrs.ButtonReplace->Click();
       },
       {"Атрибут заменен у "}, {"a.sf"}},
      {"attribute copied", all,
       [&] {
         w->Attrs.EditCopyFrom->SetText("141");
         w->Attrs.EditCopyTo->SetText("142");
         w->Attrs.ButtonCopy->Click();
       },
       {"Атрибут откопирован у "}, {"a.sf"}},
      {"attributes deleted", all, [&] { w->Attrs.ButtonDelAll->Click(); }, {"Все атрибуты удалены"}, {"a.sf"}},
      {"part of a value cut", all, [&] { w->Attrs.ButtonCut->Click(); }, {"Атрибут откорректирован у "}, {"a.sf"}},
      {"multi-part lines split", all, [&] { w->Special.ButtonSplit->Click(); }, {"Разобрано "}, {"a.sf"}},
      {"area into an attribute", all,
       [&] {
         w->Special.CheckArea->SetChecked(true);
         w->Special.EditAreaAttr->SetText("150");
         w->Special.ButtonCompute->Click();
       },
       {" Выполнено "}, {"a.sf"}},
      {"selected holes deleted",
       [&] {
         OpenAll();
         w->Holes.ButtonSelectAll->Click();
       },
       [&] { w->Holes.ButtonDelete->Click(); }, {"Из карты удалено "}, {"a.sf"}},
      {"selection into a new map",
       [&] {
         OpenAll();
         Person().AnswerSave(Path("n.sf"));
       },
       [&] { w->General.ButtonWriteNew->Click(); }, {" Выполнено "}, {"n.sf"}},
      {"selection appended to a map",
       [&] {
         Map("b.sf", 1000);
         OpenAll();
         Person().AnswerSave(Path("b.sf"));
       },
       [&] { w->General.ButtonAppend->Click(); }, {" Выполнено "}, {"b.sf"}},
      // The KML page: a reading into an earlier map of its name, left
      // closed, and the lines and points written over an earlier file.
      {"KML read over an earlier map",
       [&] {
         Map("k.sf", 1000);
         OpenAll();
         ASSERT_TRUE(sys::WriteWholeFile(Path("in.kml"),
                                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                         "<Placemark><Point>\n<coordinates>37.6,55.7,0</coordinates>\n</Point>\n"
                                         "<LineString><coordinates>30,50 31,51 32,50</coordinates></LineString>\n"));
         w->Kml.EditPointCode->SetText("11");
         w->Kml.EditLineCode->SetText("61");
         w->Kml.CheckOpenMap->SetChecked(false);
         Person().AnswerOpen({Path("in.kml")});
         Person().AnswerSave(Path("k.sf"));
       },
       [&] { w->Kml.ButtonRead->Click(); }, {" Выполнено "}, {"k.sf"}},
      {"KML lines written over an earlier file",
       [&] {
         OpenAll();
         ASSERT_TRUE(sys::WriteWholeFile(Path("out.KML"), "earlier"));
         w->Kml.CheckNameByMap->SetChecked(false);
         w->Kml.EditName->SetText("out");
       },
       [&] { w->Kml.ButtonWriteLines->Click(); }, {" Выполнено "}, {"out.KML"}},
      {"KML points written over an earlier file",
       [&] {
         OpenAll();
         ASSERT_TRUE(sys::WriteWholeFile(Path("out.KML"), "earlier"));
         w->Kml.CheckNameByMap->SetChecked(false);
         w->Kml.EditName->SetText("out");
       },
       [&] { w->Kml.ButtonWritePoints->Click(); }, {" Выполнено "}, {"out.KML"}},
  };
  for (const TRow& r : rows) RunRow(r);
}

}  // namespace
}  // namespace wrtest

namespace wrtest {
namespace {

// The basin steps and stages over a generated map of rivers, lakes, a sea,
// contours and spot heights.
class BasinRefused : public WriteRefusedTable {
 protected:
  void Open() {
    THydroSampleParams p;
    p.Rivers = 1;
    p.LinksPerRiver = 2;
    p.Tributaries = 1;
    p.LakesPerRiver = 1;
    p.AreaRiverStep = 50;
    THydroSample truth;
    ASSERT_TRUE(MakeHydroSampleMap(Path("raw.sf"), p, truth));
    // Written again with its frame in both systems, as a sheet has it.
    ISFFile* sf = nullptr;
    CreateSFFile(sf);
    int32_t err = 0;
    BaseSFType h{};
    ASSERT_TRUE(sf->Open(Path("raw.sf").c_str(), false, err) && sf->GetSFHdr(h));
    std::vector<TSfRawObject> objs;
    for (const TReadObj& o : ReadObjects(sf)) {
      objs.push_back(Obj(o.Code, char('0' + o.Loc), o.Points, o.Attr, o.Parts));
    }
    FreeSFFile(sf);
    ASSERT_TRUE(DeleteMapFiles(Path("raw.sf")));
    // A water line digitised with points repeated, for the metric filter.
    const double x = kHydroX0 + 20, y = kHydroY0 + 20;
    objs.push_back(Obj("31310000", '2', {{x, y, 0}, {x + 0.3, y, 0}, {x + 30, y + 10, 0}, {x + 30.2, y + 10, 0}}));
    const TGabarit g = h.GabaritList;
    WriteMap("gen.sf", objs, {Frame(g.Xmin, g.Ymin, g.Xmax, g.Ymax), 1, 1, 25000});
    OpenMaps({"gen.sf"});
    EditUnsaved(1, {kHydroX0 + 10, kHydroY0 + 10}, {kHydroX0 + 60, kHydroY0 + 40});
  }
};

TEST_F(BasinRefused, StepsAndStages) {
  TUtilsForm*& u = UtilsForm;
  const auto open = [&] { Open(); };
  const TRow rows[] = {
      {"step 1, the metric filtered", open, [&] { u->SpeedButton10->Click(); }, {"Профильтровано "}, {"gen.sf"}},
      {"step 2, the seas", open, [&] { u->SpeedButton8->Click(); }, {"Присвоена высота "}, {"gen.sf"}},
      {"step 3, the lakes", open, [&] { u->SpeedButton7->Click(); }, {"Присвоена высота "}, {"gen.sf"}},
      {"step 4, areas by contours", open, [&] { u->SpeedButton9->Click(); }, {"Присвоена высота "}, {"gen.sf"}},
      {"stage 1", open, [&] { u->SpeedButton14->Click(); }, {kWrittenFileText}, {"gen.txt", "gen.sf"}},
      {"stages 1 and 2", open, [&] { u->SpeedButton12->Click(); }, {kWrittenFilesText},
       {"gen_hydro.sf", "gen.txt", "gen.sf"}, 14, {"otl.spi", "otl.cross"}},
      {"stages 1 to 3", open, [&] { u->SpeedButton13->Click(); }, {kWrittenFilesText},
       {"gen_hydro.sf", "gen.txt", "gen_hydro.spi", "gen.sf"}, 14, {"otl.spi", "otl.cross"}},
      {"the whole basin", open, [&] { u->SpeedButtonAll->Click(); }, {kWrittenFilesText},
       {"gen_hydro.sf", "gen.txt", "gen_hydro.spi", "gen.sf"}, 14, {"otl.spi", "otl.cross"}},
  };
  for (const TRow& r : rows) RunRow(r);
}

}  // namespace
}  // namespace wrtest

namespace wrtest {
namespace {

// The main window's commands that write maps: the save, the close that
// saves (under the map's name or a suffix), the new map, the import of
// exchange files and the export into them.
class MainWindowRefused : public WriteRefusedTable {
 protected:
  void Map(const std::string& Name) {
    WriteMap(Name,
             {Obj("61000000", '2', {{100, 100, 0}, {400, 300, 0}}, "141:5/"),
              Obj("31100000", '3', {{500, 500, 0}, {700, 500, 0}, {700, 700, 0}, {500, 500, 0}}),
              Obj("11000000", '1', {{300, 800, 0}}, "141:10/")},
             {Frame(0, 0, 1000, 1000), 1, 1});
  }
  void OpenEdited() {
    Map("a.sf");
    OpenMaps({"a.sf"});
    EditUnsaved(1, {200, 200}, {250, 300});
  }
  static void Menu(const char* Caption) { SF_Form->MainMenu1->Items().Find(Caption)->Click(); }
  // A text Spatial data set Base (".spatial", ".attribute") of Lines line
  // records of two points each.
  void WriteLineSet(const std::string& Base, int Lines) {
    void* s = CreateExSW(Path(Base + ".spatial").c_str(), false);
    void* a = CreateExAW(Path(Base + ".attribute").c_str(), false);
    ASSERT_TRUE(s != nullptr && a != nullptr);
    const int32_t two = 2;
    for (int i = 1; i <= Lines; ++i) {
      const base::VERTEX line[] = {{100.0 + i, 50}, {400.0 + i, 450}};
      EXPECT_GE(AddRecordSW(s, i, 2, &two, line, 1), 0);
      EXPECT_GE(AddRecordAW(a, i, i, "311100002"), 0);
    }
    FreeSW(s);
    FreeAW(a);
  }
};

TEST_F(MainWindowRefused, SavesNewMapsAndExchange) {
  const std::string sxf = [] {
    sxftest::File f;
    f.Objs.push_back(sxftest::MakeSxfObj(31410000, 0, {{{100, 100}, {200, 300}, {300, 500}}}));
    f.Objs.push_back(sxftest::MakeSxfObj(100, 2, {{{500, 600}}}, 2));
    const sxftest::Bytes b = sxftest::Build(f);
    return std::string(reinterpret_cast<const char*>(b.data()), b.size());
  }();
  const TRow rows[] = {
      {"save", [&] { OpenEdited(); }, [] { Menu("Сохранить"); }, {}, {"a.sf"}},
      {"close, saving the maps",
       [&] {
         OpenEdited();
         Person().AnswerModal(kSaveAnswerSave);
       },
       [] { Menu("Закрыть"); }, {}, {"a.sf"}},
      {"close, saving under a suffix over an earlier map",
       [&] {
         Map("a_1.sf");
         OpenEdited();
         Person().AnswerModal(kSaveAnswerSaveAs, [](ui::Form& f) { static_cast<TSaveForm&>(f).Edit1->SetText("_1"); });
       },
       [] { Menu("Закрыть"); }, {kWrittenFileText}, {"a_1.sf", "a.sf"}},
      // The commands that close the open maps for their result are given
      // over a map without unsaved edits: those are the prompt's to keep or
      // to discard, and a map that cannot be made never gets that far.
      {"new map over an earlier one",
       [&] {
         Map("a.sf");
         Map("n.sf");
         OpenMaps({"a.sf"});
         Person().AnswerModal(ui::mrOk);
         Person().AnswerSave(Path("n.sf"));
       },
       [] { Menu("Новая карта"); }, {}, {"n.sf", "n$$$.sf", "n$$$.mf", "n$$$.hf"}, 14,
       {}, {"n.sf", "n.mf", "n.hf"}},
      {"import of an exchange file",
       [&] {
         Map("a.sf");
         OpenMaps({"a.sf"});
         ASSERT_TRUE(sys::WriteWholeFile(Path("c.sxf"), sxf));
         Person().AnswerOpen({Path("c.sxf")});
       },
       [] { Menu("Импортировать из SXF и открыть"); }, {}, {"c.sf", "c.sxf", "c$$$.sf", "c$$$.mf", "c$$$.hf"}, 14,
       {}, {"c.sf", "c.mf", "c.hf"}},
      {"export into TXF", [&] { OpenEdited(); }, [] { Menu("Экспорт в TXF"); }, {kWrittenFileText}, {"a.txf"}},
      // A Spatial data set opened again over the map an earlier opening
      // made of it.
      {"Spatial data set opened over its earlier map",
       [&] {
         Map("a.sf");
         WriteLineSet("rivers", 2);
         OpenMaps({"rivers.spatial"});
         WriteLineSet("rivers", 3);
         OpenMaps({"a.sf"});
         Person().AnswerOpen({Path("rivers.spatial")});
       },
       [] { SF_Form->OpenMaps->Click(); }, {}, {"rivers###.sf", "rivers###$$$.sf", "rivers###$$$.mf", "rivers###$$$.hf"},
       14, {}, {"rivers###.sf", "rivers###.mf", "rivers###.hf"}},
  };
  for (const TRow& r : rows) RunRow(r);
}

}  // namespace
}  // namespace wrtest

namespace wrtest {
namespace {

// The raster commands that write rasters or maps beside the open raster,
// those that change a DEM in place, and the raster's frame added to the
// open map, over an open map with unsaved edits (its spot heights are what
// goes into the DEM).
class RastersRefused : public WriteRefusedTable {
 protected:
  std::string Raster(const std::string& Name, int Bpp, uint32_t W, uint32_t H,
                     const std::function<void(uint32_t, uint32_t, uint8_t*)>& V) {
    EXPECT_TRUE(rtest::WriteRaster(Path(Name), Bpp, W, H, V, 64));
    EXPECT_TRUE(rtest::WriteCorners(Path(Name), W, H, 1000, 2000, 1));
    return Path(Name);
  }
  std::string Dem(const std::string& Name, const std::function<int16_t(uint32_t, uint32_t)>& V) {
    return Raster(Name, 2, 20, 20, [&](uint32_t c, uint32_t r, uint8_t* px) {
      const int16_t z = V(c, r);
      std::memcpy(px, &z, 2);
    });
  }
  // An earlier result of the name, a raster of its own.
  void Earlier(const std::string& Name) {
    (void)Raster(Name, 1, 8, 8, [](uint32_t, uint32_t, uint8_t* px) { *px = 7; });
  }
  // The map of spot heights over the DEM's cells, open with unsaved edits.
  void SpotMap() {
    WriteMap("a.sf",
             {Obj("12500000", '1', {{1995, 1003, 0}}, "141:11/"), Obj("12500000", '1', {{1990, 1010, 0}}, "141:12/"),
              Obj("12500000", '1', {{1985, 1001, 0}}, "141:13/")},
             {Frame(1980, 1000, 2000, 1020), 1, 1});
    OpenMaps({"a.sf"});
    EditUnsaved(1, {1982, 1002}, {1984, 1012});
  }
  static void OpenRaster(const std::string& File) { ASSERT_TRUE(OpenRasterList(std::vector<std::string>{File})); }
  // Two terrain tiles side by side (with a few holes) and their list, open
  // as one raster, and a B,L map of spot heights over both, open with
  // unsaved edits.
  void TileList() {
    for (int32_t west : {37, 38})
      ASSERT_TRUE(WriteText("E0" + std::to_string(west) + "N56.taws",
                            tawstest::TileBytes(11, west, 56, [](int32_t c, int32_t r) {
                              return int16_t((c + 2 * r) % 7 == 0 ? 9999 : 100 + c + r);
                            })));
    ASSERT_TRUE(WriteText("two.tawses", "tiles\r\n1, 38, 56, 37, 55,E037N56\r\n2, 39, 56, 38, 55,E038N56\r\n"));
    WriteMap("p.sf",
             {Obj("12500000", '1', {{55.5, 37.5, 0}}, "141:11/"), Obj("12500000", '1', {{55.4, 38.4, 0}}, "141:12/")},
             {Frame(55, 37, 56, 39), 3, 1});
    OpenMaps({"p.sf"});
    EditUnsaved(1, {55.2, 37.2}, {55.3, 38.6});
    OpenRaster(Path("two.tawses"));
  }
};

TEST_F(RastersRefused, ResultsAndDems) {
  TRastrUtilsForm*& u = RastrUtilsForm;
  const auto gray = [&] {
    SpotMap();
    OpenRaster(Raster("g.raster", 1, 100, 80, [](uint32_t c, uint32_t r, uint8_t* px) { *px = uint8_t(c + r); }));
  };
  const TRow rows[] = {
      {"skeleton over an earlier one",
       [&] {
         SpotMap();
         OpenRaster(Raster("b.raster", 1, 40, 40, [](uint32_t c, uint32_t, uint8_t* px) { *px = c == 5 ? 0 : 255; }));
         Earlier("b_sk.raster");
       },
       [] {
         CDivForm->CheckBox5->SetChecked(false);
         CDivForm->SpeedButton9->Click();
       },
       {}, {"b_sk.raster", "b_sk.corners"}, 14},
      {"tile size over an earlier one",
       [&] {
         gray();
         Earlier("g_tile.raster");
       },
       [&] {
         u->TileWidthEdit->SetText("32");
         u->TileHeightEdit->SetText("32");
         u->TileSizeBtn->Click();
       },
       {}, {"g_tile.raster", "g_tile.corners"}, 14},
      {"turn over an earlier one",
       [&] {
         gray();
         ASSERT_TRUE(WriteText("g_Rot.frm", "earlier"));
       },
       [&] { u->RotateBtn->Click(); }, {}, {"g_Rot.frm"}, 14},
      {"resize over an earlier one",
       [&] {
         gray();
         Earlier("g_resize.raster");
       },
       [&] {
         u->FactorX->SetText("0.5");
         u->FactorY->SetText("0.5");
         u->ResizeFloatBtn->Click();
       },
       {}, {"g_resize.raster"}, 14},
      {"spot heights from the DEM over an earlier map",
       [&] {
         SpotMap();
         OpenRaster(Dem("w.raster", [](uint32_t c, uint32_t r) { return int16_t(c + 100 * r); }));
         WriteMap("w.sf", {Obj("12500000", '1', {{1990, 1005, 0}}, "141:1/")}, {Frame(1980, 1000, 2000, 1020), 1, 1});
         Person().AnswerModal(ui::mrOk, [](ui::Form&) {
           OsrForm->Edit2->SetText("2");
           OsrForm->RadioGroup1->SetItemIndex(3);
         });
       },
       [&] { u->SpotsFromDemBtn->Click(); }, {" Сформирована карта высотных отметок "}, {"w.sf"}, 14},
      {"spot heights into the DEM",
       [&] {
         SpotMap();
         OpenRaster(Dem("i.raster", [](uint32_t, uint32_t) { return int16_t(0); }));
       },
       [&] { u->SpotsIntoDemBtn->Click(); }, {" Вписано "}, {"i.raster"}, 14},
      {"holes of the DEM mended",
       [&] {
         SpotMap();
         OpenRaster(Dem("h.raster", [](uint32_t c, uint32_t r) { return int16_t(c == 7 && r == 5 ? 9999 : 10); }));
       },
       [&] { u->MendDemBtn->Click(); }, {"Заштопано"}, {"h_noVal.sf", "h.raster"}, 14},
      // The tiles are written by the shared library's own file layer.
      {"spot heights into a tile list", [&] { TileList(); }, [&] { u->SpotsIntoDemBtn->Click(); }, {" Вписано "},
       {"two.tawses", "E037N56.taws", "E038N56.taws"}, 0, {}, {},
       "every write of the tiles goes through the shared library's own file layer, which the test cannot refuse "
       "step by step: the file-size limit and the full disk reach them"},
      {"holes of a tile list mended", [&] { TileList(); }, [&] { u->MendDemBtn->Click(); }, {"Заштопано"},
       {"two_noVal.sf", "two.tawses", "E037N56.taws", "E038N56.taws"}, 14},
      {"map of the unset cells",
       [&] {
         SpotMap();
         OpenRaster(Dem("h.raster", [](uint32_t c, uint32_t r) { return int16_t(c == 7 && r == 5 ? 9999 : 10); }));
         Person().AnswerMessage(ui::mrOk);
       },
       [&] {
         u->UnsetMapCheck->SetChecked(true);
         u->FindUnsetBtn->Click();
       },
       {"Сформирована вект. карта отметок"}, {"h_noVal.sf"}, 14},
      {"the raster's frame into the open map",
       [&] {
         SpotMap();
         OpenRaster(Dem("f.raster", [](uint32_t c, uint32_t r) { return int16_t(c + r); }));
       },
       [&] { u->RasterFrameBtn->Click(); }, {kFrameMade}, {"a.sf"}, 14},
  };
  for (const TRow& r : rows) RunRow(r);
}

}  // namespace
}  // namespace wrtest

namespace wrtest {
namespace {

// The edits the person makes in the map window with the mouse, the tool
// palette and the undo buttons, each given as the person gives it (clicks
// and drags on the map surface, buttons pressed, dialogs answered), over a
// plane map with unsaved edits shown at 0.5 pixels a metre (screen x =
// Y / 2 + 20, y = 540 - X / 2).
class MapWindowEditsRefused : public WriteRefusedTable {
 protected:
  void Open() {
    WriteMap("a.sf",
             {Obj("61000000", '2', {{100, 100, 0}, {100, 400, 0}, {100, 700, 0}}, "141:1/"),  // 1
              Obj("61000000", '2', {{100, 700, 0}, {400, 900, 0}}, "141:2/"),                  // 2: joins 1
              Obj("31100000", '3', {{500, 500, 0}, {700, 500, 0}, {700, 700, 0}, {500, 700, 0}, {500, 500, 0}},
                  "141:3/"),                                             // 3
              Obj("11000000", '1', {{800, 200, 0}}, "141:4/")},            // 4
             {Frame(0, 0, 1000, 1000), 1, 1});
    OpenMaps({"a.sf"});
    EditUnsaved(1, {900, 900}, {950, 950});
    SF_Form->SetClientSize(700, 640);
    SF_Form->FormResize();
    const KoefAfType k{0, 0.5, 20, -0.5, 0, 540};
    Project.KoefGaussScr = k;
    Project.ElProject[1].KoefLocScr = k;
    KtekB = 0.5;
    RedrawState = 0;
    RedrawMap();
    // The tools as at the program's start: no edit going, no step to undo.
    EditLine->ClearAll();
    CreatingLine = VertexCaptureOn = InsertPointsOn = VertexDragging = NoCodeDialog = false;
    ToolsForm->ReleaseAll(true);
    ToolsChanged = 2;
    PollToolModes();
    MapUnDo->Clear();
    ClearSelection();
    Project.ActiveMap = 1;
  }
  static void Press(const char* Name) {
    ToolsForm->Button(Name)->Click();
    PollToolModes();
  }
  static int SX(double Y) { return int(std::lround(Y / 2 + 20)); }
  static int SY(double X) { return int(std::lround(540 - X / 2)); }
  static void Down(double X, double Y, ui::MouseButton B = ui::MouseButton::Left) {
    ui::SendMouseDown(*SF_Form->PaintBox, B, SX(Y), SY(X));
  }
  static void Up(double X, double Y, ui::MouseButton B = ui::MouseButton::Left) {
    ui::SendMouseUp(*SF_Form->PaintBox, B, SX(Y), SY(X));
  }
  static void MoveTo(double X, double Y) { ui::SendMouseMove(*SF_Form->PaintBox, SX(Y), SY(X)); }
  static void At(double X, double Y, ui::MouseButton B = ui::MouseButton::Left) {
    MoveTo(X, Y);
    Down(X, Y, B);
    Up(X, Y, B);
  }
  // Line 1 picked for editing and a point added after its last vertex,
  // not yet written back.
  void StartEditLine1() {
    Press("ToolButtonRed");
    At(100, 250);
    ASSERT_TRUE(VertexCaptureOn);
    MoveTo(100, 700);
    At(100, 700);
    At(150, 800);
  }
  // The same, written back by the right button: an undo step of kind 2.
  void EditLine1() {
    StartEditLine1();
    At(150, 800, ui::MouseButton::Right);
    ASSERT_FALSE(VertexCaptureOn);
    ASSERT_TRUE(SF_Form->sbUnDo->Enabled());
  }
};

TEST_F(MapWindowEditsRefused, EditsOfTheMapWindow) {
  const TRow rows[] = {
      {"group deletion",
       [&] {
         Open();
         Press("ToolButtonDelGroup");
         Person().AnswerMessage(ui::mrOk);  // "Удалить объекты?"
       },
       [&] {
         // A rectangle over lines 1 and 2 and the area.
         MoveTo(50, 50);
         Down(50, 50);
         MoveTo(400, 500);
         MoveTo(750, 950);
         Up(750, 950);
       },
       {}, {"a.sf"}},
      {"buffer zone",
       [&] {
         Open();
         Press("ToolButtonRed");
         At(100, 250);
         ASSERT_TRUE(VertexCaptureOn);
         Person().AnswerModal(ui::mrOk, [](ui::Form&) { BufZoneForm->Edit1->SetText("20"); });
       },
       [] { ToolsForm->Button("ToolButtonBufZone")->Click(); }, {}, {"a.sf"}},
      {"undo",
       [&] {
         Open();
         EditLine1();
       },
       [] { SF_Form->sbUnDo->Click(); }, {}, {"a.sf"}},
      {"redo",
       [&] {
         Open();
         EditLine1();
         SF_Form->sbUnDo->Click();
         ASSERT_TRUE(SF_Form->sbReDo->Enabled());
       },
       [] { SF_Form->sbReDo->Click(); }, {}, {"a.sf"}},
      {"code change of the tools window",
       [&] {
         Open();
         Press("ToolButtonRed");
         At(600, 500);  // the area's border
         ASSERT_TRUE(VertexCaptureOn);
         Person().AnswerModal(ui::mrOk, [](ui::Form& f) {
           auto& c = static_cast<TCodeForm&>(f);
           c.Edit1->SetText("62000000");
           c.ComboBox1->SetItemIndex(1);  // a line
         });
       },
       [] { ToolsForm->Button("ToolButtonChangeCode")->Click(); }, {}, {"a.sf"}},
      {"object split",
       [&] {
         Open();
         Press("ToolButtonRed");
         At(100, 250);
         ASSERT_TRUE(VertexCaptureOn);
         Press("ToolButtonCut");
         MoveTo(100, 400);  // the middle vertex becomes active
         Person().AnswerMessage(ui::mrOk);  // the cut confirmed
       },
       [&] { At(100, 400); }, {}, {"a.sf"}},
      {"object merge",
       [&] {
         Open();
         Press("ToolButtonUnion");
       },
       [&] { At(100, 700); }, {}, {"a.sf"}},
      {"commit of a drawn line",
       [&] {
         Open();
         CodeForm->Edit1->SetText("62000000");
         CodeForm->ComboBox1->SetItemIndex(1);
         NoCodeDialog = true;
         Press("ToolButtonCreate");
       },
       [&] {
         At(300, 100);
         At(300, 300);
         At(350, 500);
         At(350, 500, ui::MouseButton::Right);
       },
       {}, {"a.sf"}},
      {"commit of an edited line",
       [&] {
         Open();
         StartEditLine1();
       },
       [&] { At(150, 800, ui::MouseButton::Right); }, {}, {"a.sf"}},
  };
  for (const TRow& r : rows) RunRow(r);
}

}  // namespace
}  // namespace wrtest
