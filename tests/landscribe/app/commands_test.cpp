// The main window's commands on the off-screen window over generated maps,
// every question answered and recorded by the scripted interaction.
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <functional>

#include "commands_fixture.h"
#include "file_limit.h"
#include "geokern/api/indices.h"
#include "landscribe/mapstore/ExchangeForms.h"
#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/mapstore/SpatialComponents.h"
#include "landscribe/mapstore/SpatialSet.h"
#include "landscribe/mapstore/read_objects.h"
#include "landscribe/mapstore/sxf_writer.h"
#include "landscribe/mapstore/Txf.h"
#include "landscribe/mapstore/UnDo.h"
#include "platform/sys/numtext.h"
#include "landscribe/mapstore/ClassifierChecks.h"
#include "landscribe/mapview/pick/ObjectSearch.h"
#include "landscribe/mapview/tools/ToolsForm.h"
#include "command_guard.h"

namespace mwtest {
namespace {

using Pairs = std::vector<std::pair<int, int>>;

void FindFields(const char* Code, const char* Zap, int Layer = -1) {
  SF_Find_Form->Button1Click();
  SF_Find_Form->RadioGroupFind->SetItemIndex(Layer);
  SF_Find_Form->EditCode->SetText(Code);
  SF_Find_Form->EditLoc->SetText("*");
  SF_Find_Form->EditNumbZap->SetText(Zap);
}

// A record number alone searches nothing (the layer does not matter) and
// lists that record in every open map; the button "Поиск" shows the object
// window over what it found.
TEST_F(CommandsTest, RecordNumberAloneListsItInEveryMap) {
  OpenTwo();
  answers_.AnswerModal(ui::mrOk, [](ui::Form&) { FindFields("", "2", 2); });
  std::vector<TObjectRow> rows;
  AnswerObjectWindow(&rows);
  form_->Find->Click();
  EXPECT_EQ(Found(), (Pairs{{1, 2}, {2, 2}}));
  EXPECT_EQ(ObjectWindows(), 1u);
  EXPECT_EQ(rows, (std::vector<TObjectRow>{{1, 2, "11110000(1)"}, {2, 2, "61110000(1)"}}));
  EXPECT_EQ(answers_.Pending(), 0u);
  EXPECT_FALSE(DrawBusy);
}

// "Показать на карте" in the object window makes its row's object the
// active one and centres the view on it when it lies far from the centre.
TEST_F(CommandsTest, ShowOnMapFromTheObjectWindowCentresTheFoundObject) {
  OpenTwo();
  ScrollMapBy(300, 0);
  double x0 = 0, y0 = 0;
  TransPointAf(Project.KoefGaussScr, 260, 710, x0, y0);
  ASSERT_GT(std::abs(x0 - ViewWidth / 2.0), ViewWidth / 4.0);
  answers_.AnswerModal(ui::mrOk, [](ui::Form&) { FindFields("4*", ""); });
  answers_.AnswerModal(ui::mrYes, [](ui::Form& f) {
    auto& w = static_cast<TSFInfoFormNew&>(f);
    ASSERT_EQ(w.ListObjects->Count(), 1);
    w.ListObjects->SetItemIndex(0);
    w.ButtonShow->Click();
  });
  FindCommand();
  EXPECT_EQ(ObjectWindows(), 1u);
  EXPECT_EQ(Project.ActiveMap, 2);
  EXPECT_EQ(Project.ActiveObject, 3);
  double sx = 0, sy = 0;
  TransPointAf(Project.KoefGaussScr, 260, 710, sx, sy);
  EXPECT_NEAR(sx, ViewWidth / 2.0, 1);
  EXPECT_NEAR(sy, ViewHeight / 2.0, 1);
}

// A code mask with no layer chosen searches all ten layers.
TEST_F(CommandsTest, CodeMaskWithoutALayerSearchesAllLayers) {
  OpenTwo();
  answers_.AnswerModal(ui::mrOk, [](ui::Form&) { FindFields("6*", ""); });
  std::vector<TObjectRow> rows;
  AnswerObjectWindow(&rows);
  FindCommand();
  EXPECT_EQ(Found(), (Pairs{{1, 1}, {1, 3}, {2, 2}}));
  EXPECT_EQ(rows, (std::vector<TObjectRow>{{1, 1, "61110000(2)"}, {1, 3, "61120000(2)"}, {2, 2, "61110000(1)"}}));
  for (int l = 1; l <= 10; ++l) EXPECT_TRUE(SearchLayers[l]) << l;
  // A chosen layer is the only one searched: roads hold no code 4.
  answers_.AnswerModal(ui::mrOk, [](ui::Form&) { FindFields("4*", "", 5); });
  FindCommand();
  EXPECT_TRUE(Found().empty());
  EXPECT_EQ(ObjectWindows(), 1u);  // nothing found: no window, and it is said
  EXPECT_EQ(Asked("message"), 1u);
  EXPECT_EQ(Messages(kSearchNothingFoundText), 1u);
  // Found objects join the selection once each when the option asks.
  SelectOnSearch = 2;
  SelObjects->Clear();
  ClearII64(SelObjectsIndex);
  for (int i = 0; i < 2; ++i) {
    answers_.AnswerModal(ui::mrOk, [](ui::Form&) { FindFields("6*", ""); });
    AnswerObjectWindow();
    FindCommand();
  }
  EXPECT_EQ(ObjectWindows(), 3u);
  ASSERT_EQ(SelObjects->Count(), 3);
  EXPECT_EQ(SelObjects->GetVal(3).X, 2);  // record 2 of map 2
  EXPECT_EQ(SelObjects->GetVal(3).Y, 2);
  int32_t v = 0;
  EXPECT_TRUE(FindII64(SelObjectsIndex, (int64_t(1) << 32) + 3, &v));
  EXPECT_EQ(v, 2);
  SelObjects->Clear();
  ClearII64(SelObjectsIndex);
}

// Every search that finds nothing says "Ничего не найдено", as the search
// outside the classification does: by text, by code, by object number, by
// attribute, and by a record number no open map holds (past a map's end or
// deleted); a record number one map holds lists it in that map alone.
TEST_F(CommandsTest, EverySearchThatFindsNothingSaysSo) {
  OpenTwo();
  for (const auto& [map, rec] : Pairs{{1, 3}, {2, 3}, {2, 2}})
    ASSERT_TRUE(testguard::AsCommand([&, map = map, rec = rec] { return Map(map)->DelNumbObject(rec); }));
  struct Case {
    const char* name;
    std::function<void()> fill;
  };
  const Case nothing[] = {
      {"text", [] { SF_Find_Form->EditContext->SetText("нет такого"); }},
      {"code", [] { FindFields("99*", ""); }},
      {"object number", [] { SF_Find_Form->EditNumb->SetText("777"); }},
      {"attribute", [] { SF_Find_Form->EditNumbAttr->SetText("999"); }},
      {"record past the end", [] { FindFields("", "9"); }},
      {"record deleted in both maps", [] { FindFields("", "3"); }},
  };
  size_t said = 0;
  for (const Case& c : nothing) {
    SCOPED_TRACE(c.name);
    answers_.AnswerModal(ui::mrOk, [&c](ui::Form&) {
      SF_Find_Form->Button1Click();
      c.fill();
    });
    FindCommand();
    EXPECT_TRUE(Found().empty());
    EXPECT_EQ(Messages(kSearchNothingFoundText), ++said);
  }
  EXPECT_EQ(ObjectWindows(), 0u);
  EXPECT_FALSE(DrawBusy);
  // Record 2 is left in map 1 alone: it alone is listed, nothing more said.
  answers_.AnswerModal(ui::mrOk, [](ui::Form&) { FindFields("", "2"); });
  std::vector<TObjectRow> rows;
  AnswerObjectWindow(&rows);
  FindCommand();
  EXPECT_EQ(Found(), (Pairs{{1, 2}}));
  EXPECT_EQ(rows, (std::vector<TObjectRow>{{1, 2, "11110000(1)"}}));
  EXPECT_EQ(Messages(kSearchNothingFoundText), said);
}

TEST_F(CommandsTest, LettersInNumberFieldsAreNamedAndNothingIsSearched) {
  OpenTwo();
  const KoefAfType view = Project.KoefGaussScr;
  for (const char* zap : {"x1", "1.5"}) {
    answers_.AnswerModal(ui::mrOk, [zap](ui::Form&) { FindFields("", zap); });
    FindCommand();
    EXPECT_TRUE(SameView(view, Project.KoefGaussScr)) << zap;
  }
  EXPECT_EQ(Asked("message"), 2u);
  EXPECT_TRUE(Found().empty());
  EXPECT_EQ(ObjectWindows(), 0u);
  EXPECT_TRUE(SameView(view, Project.KoefGaussScr));
  EXPECT_EQ(Project.Count, 2);
}

// "Искать объекты вне классификатора" lists what the classification does not
// know in the object window; with nothing outside it says so.
TEST_F(CommandsTest, OutsideTheClassificationListsWhatItFound) {
  OpenTwo();
  answers_.AnswerModal(kFindOutsideResult);  // the button "Искать объекты вне классификатора"
  std::vector<TObjectRow> rows;
  AnswerObjectWindow(&rows);
  form_->FindMenu->Click();
  // The empty classification knows none of the six objects.
  EXPECT_EQ(ObjectWindows(), 1u);
  EXPECT_EQ(rows, (std::vector<TObjectRow>{{1, 1, "61110000(2)"},
                                           {1, 2, "11110000(1)"},
                                           {1, 3, "61120000(2)"},
                                           {2, 1, "31110000(3)"},
                                           {2, 2, "61110000(1)"},
                                           {2, 3, "41110000(1)"}}));
  EXPECT_EQ(Messages(kSearchNothingFoundText), 0u);
  // A classification that knows them all: nothing found, no window.
  for (const char* f : {"611100002", "111100001", "611200002", "311100003", "611100001", "411100001"})
    ASSERT_NE(classif_->Features().Add(f), nullptr);
  answers_.AnswerModal(kFindOutsideResult);
  FindCommand();
  EXPECT_EQ(ObjectWindows(), 1u);
  EXPECT_EQ(Messages(kSearchNothingFoundText), 1u);
}

// Confirmed or cancelled, the copy leaves the back buffer twice the paint
// box and the view as before; the file holds a pass at the magnification.
TEST_F(CommandsTest, CopyToBitmapRestoresBufferAndView) {
  OpenTwo();
  const int W = ViewWidth, H = ViewHeight;
  const KoefAfType view = Project.KoefGaussScr;
  const double zoom = ZoomFactor;
  double x1, y1, x2, y2;
  ASSERT_TRUE(TransPointAfBack(view, 0, 0, x1, y1));
  ASSERT_TRUE(TransPointAfBack(view, W, H, x2, y2));
  const std::string bmp = Path("copy.bmp");
  for (bool confirm : {false, true}) {
    SCOPED_TRACE(confirm);
    answers_.AnswerModal(ui::mrOk, [zoom](ui::Form&) {
      ClipboardForm->Edit1->SetText(sys::FormatC("%.6f", zoom * 2));
    });
    if (confirm)
      answers_.AnswerSave(Path("copy.BMP"));
    else
      answers_.CancelNext("save");
    CopyToBitmapCommand();
    EXPECT_EQ(BackBuffer->Width(), 2 * W);
    EXPECT_EQ(BackBuffer->Height(), 2 * H);
    EXPECT_EQ(ViewWidth, W);
    EXPECT_TRUE(SameView(view, Project.KoefGaussScr));
    EXPECT_EQ(std::filesystem::exists(sys::ToSystemPath(bmp)), confirm);
  }
  gdi::Bitmap file;
  ASSERT_TRUE(file.LoadFromFile(bmp));
  ASSERT_EQ(file.Width(), 4 * W);
  ASSERT_EQ(file.Height(), 4 * H);
  // The same pass drawn directly at twice the size.
  ASSERT_TRUE(ResizeViewBuffers(2 * W, 2 * H));
  ZoomToExtents(TGabarit{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)});
  int differ = 0, drawn = 0;
  for (int y = 0; y < file.Height(); y += 3)
    for (int x = 0; x < file.Width(); x += 3) {
      differ += file.Pixel(x, y) != BackBuffer->Pixel(x, y);
      drawn += BackBuffer->Pixel(x, y) != kMapBackground;
    }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(drawn, 0);
  if (differ != 0) {
    ASSERT_TRUE(file.SaveToPngFile(sys::TempDir() + "/h40_copy_file.png"));
    ASSERT_TRUE(BackBuffer->SaveToPngFile(sys::TempDir() + "/h40_copy_ref.png"));
  }
  ASSERT_TRUE(ResizeViewBuffers(W, H));
}

TEST_F(CommandsTest, CopyRefusesABadMagnification) {
  OpenTwo();
  const int bw = BackBuffer->Width();
  for (const char* z : {"0", "-2", "100000"}) {
    SCOPED_TRACE(z);
    answers_.AnswerModal(ui::mrOk, [z](ui::Form&) { ClipboardForm->Edit1->SetText(z); });
    CopyToBitmapCommand();
    EXPECT_EQ(BackBuffer->Width(), bw);
    EXPECT_EQ(answers_.Pending(), 0u);  // no file asked for
  }
  EXPECT_EQ(Messages(kBadZoomText), 2u);
  EXPECT_EQ(Asked("message"), 3u);
}

TEST_F(CommandsTest, NewMapWithTheDefaults) {
  OpenTwo();
  answers_.AnswerModal(ui::mrOk);
  answers_.AnswerSave(Path("new"));
  ASSERT_TRUE(NewMapCommand());
  ASSERT_EQ(Project.Count, 1);
  EXPECT_EQ(Project.ElProject[1].FileName, Path("new.sf"));
  // The header is packed: its fields are copied out before comparing.
  const BaseSFType& h = Project.ElProject[1].BaseSF;
  const int unit = h.GaussUnit, sk = h.SistKoord, pr = h.Projection;
  const TGabarit g = h.GabaritList;
  const TFrameDouble f = h.RectGaussD;
  EXPECT_EQ(unit, 1);
  EXPECT_EQ(sk, 0);
  EXPECT_EQ(pr, 0);
  EXPECT_EQ(g.Xmin, 0);
  EXPECT_EQ(g.Ymin, 0);
  EXPECT_EQ(g.Xmax, 10000);
  EXPECT_EQ(g.Ymax, 10000);
  EXPECT_EQ(f.X1, 10000);
  EXPECT_EQ(f.Y1, 0);
  EXPECT_EQ(f.X3, 0);
  EXPECT_EQ(f.Y3, 10000);
  TSpisok all;
  ASSERT_TRUE(ListMapObjects(1, all));
  EXPECT_EQ(all.Count(), 0);  // no frame object
}

// A new map whose writing is refused (a file-size limit, as on a full disk:
// not even its header, or its header but not its records) is named, leaves
// the open maps open (it is made before they are closed) and no file of its
// own; an earlier map of the name stays byte for byte as it was.
TEST_F(CommandsTest, NewMapWithTheWriteRefused) {
  answers_.AnswerModal(ui::mrOk, [](ui::Form&) { NewMapForm->Edit2->SetText("500"); });
  answers_.AnswerSave(Path("new"));
  ASSERT_TRUE(NewMapCommand());
  ASSERT_TRUE(CloseAllMaps());
  auto files = [this] {
    std::map<std::string, std::string> all;
    for (const auto& e : std::filesystem::directory_iterator(sys::ToSystemPath(dir_))) {
      const std::string n = e.path().filename().string();
      if (n.rfind("new", 0) != 0) continue;
      EXPECT_TRUE(sys::ReadWholeFile(e.path().string(), all[n]));
    }
    return all;
  };
  const auto before = files();
  ASSERT_EQ(before.count("new.sf"), 1u);
  for (const rlim_t limit : {rlim_t(1), rlim_t(sys::FileSize(Path("new.sf")) - 1)}) {
    SCOPED_TRACE(limit);
    OpenTwo();
    const size_t asked = answers_.Questions().size();
    answers_.AnswerModal(ui::mrOk);
    answers_.AnswerSave(Path("new"));
    bool made = true;
    ASSERT_TRUE(testlimit::WithFileLimit(limit, [&] { made = NewMapCommand(); }));
    EXPECT_FALSE(made);
    std::vector<std::string> shown;
    for (size_t i = asked; i < answers_.Questions().size(); ++i)
      if (answers_.Questions()[i].what == "message") shown.push_back(answers_.Questions()[i].text);
    EXPECT_EQ(shown, std::vector<std::string>{kCantWriteFileText + Path("new.sf")});
    ASSERT_EQ(Project.Count, 2);
    EXPECT_EQ(Project.ElProject[1].FileName, Path("a.sf"));
    EXPECT_EQ(Project.ElProject[2].FileName, Path("b.sf"));
    EXPECT_EQ(files(), before);
  }
}

// A bad field is named before anything is closed or written.
TEST_F(CommandsTest, NewMapChecksItsFieldsFirst) {
  OpenTwo();
  const struct {
    const char* Xmax;
    int Sk, Pr;
    bool Frame;
    const char* Message;
  } cases[] = {
      {"1e4x", 0, 0, false, nullptr},
      {"abc", 0, 0, false, nullptr},
      {"10000", 0, 1, true, kNoSystemOrProjectionText},
      {"10000", 1, 0, true, kNoSystemOrProjectionText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Xmax);
    const size_t before = answers_.Questions().size();
    answers_.AnswerModal(ui::mrOk, [&c](ui::Form&) {
      NewMapForm->Edit2->SetText(c.Xmax);
      NewMapForm->ComboBox1->SetItemIndex(c.Sk);
      NewMapForm->ComboBox3->SetItemIndex(c.Pr);
      NewMapForm->CheckBox1->SetChecked(c.Frame);
    });
    EXPECT_FALSE(NewMapCommand());
    ASSERT_EQ(answers_.Questions().size(), before + 2);
    EXPECT_EQ(answers_.Questions().back().what, "message");
    if (c.Message != nullptr) {
      EXPECT_EQ(answers_.Questions().back().text, c.Message);
    } else {
      EXPECT_NE(answers_.Questions().back().text.find(c.Xmax), std::string::npos);
    }
    EXPECT_EQ(Project.Count, 2);
  }
  EXPECT_EQ(Asked("save"), 0u);
}

TEST_F(CommandsTest, RepeatMenuRedrawsWithoutMapsRepeatOutDoesNot) {
  EXPECT_TRUE(CloseAllMaps());
  RastrMode = true;
  KtekB = 12345;
  form_->RepeatOut->Click();
  EXPECT_EQ(KtekB, 12345);
  form_->RepeatMenu->Click();
  EXPECT_NE(KtekB, 12345);
  RastrMode = false;
}

TEST_F(CommandsTest, RememberedViewAndItsGoButton) {
  OpenTwo();
  EXPECT_FALSE(form_->SpeedButtonRestore->Enabled());
  const KoefAfType view = Project.KoefGaussScr;
  RestoreRememberedView();
  EXPECT_TRUE(SameView(view, Project.KoefGaussScr));
  form_->SpeedButtonRemember->Click();
  EXPECT_TRUE(form_->SpeedButtonRestore->Enabled());
  ScrollMapBy(100, 50);
  ASSERT_FALSE(SameView(view, Project.KoefGaussScr));
  form_->SpeedButtonRestore->Click();
  EXPECT_TRUE(SameView(view, Project.KoefGaussScr));
  EXPECT_TRUE(SameView(view, Project.ElProject[2].KoefLocScr));
}

TEST_F(CommandsTest, SignedDegreesMinutesSeconds) {
  const struct {
    const char *D, *M, *S;
    double V;
  } rows[] = {{"-30", "15", "0", -30.25}, {"30", "15", "0", 30.25}, {"-0", "30", "0", -0.5},
              {"45", "0", "36", 45.01},   {" -1", "0", "0", -1}};
  for (const auto& r : rows) {
    double v = 0;
    ASSERT_TRUE(SignedDegMinSec(r.D, r.M, r.S, v)) << r.D;
    EXPECT_NEAR(v, r.V, 1e-12) << r.D;
  }
  double v = 0;
  EXPECT_FALSE(SignedDegMinSec("30", "1.5", "0", v));
  EXPECT_FALSE(SignedDegMinSec("x", "0", "0", v));
}

TEST_F(CommandsTest, JumpCentresTheViewOrNamesABadField) {
  OpenTwo();
  const KoefAfType view = Project.KoefGaussScr;
  answers_.AnswerModal(ui::mrOk, [](ui::Form&) {
    GotoForm->RadioGroup1->SetItemIndex(0);
    GotoForm->Edit1->SetText("250");
    GotoForm->Edit2->SetText("abc");
  });
  GotoCommand();
  EXPECT_EQ(Asked("message"), 1u);
  EXPECT_TRUE(SameView(view, Project.KoefGaussScr));
  answers_.AnswerModal(ui::mrOk, [](ui::Form&) {
    GotoForm->RadioGroup1->SetItemIndex(0);
    GotoForm->Edit1->SetText("250");
    GotoForm->Edit2->SetText("750");
  });
  GotoCommand();
  double sx = 0, sy = 0;
  TransPointAf(Project.KoefGaussScr, 250, 750, sx, sy);
  EXPECT_NEAR(sx, ViewWidth / 2.0, 1);
  EXPECT_NEAR(sy, ViewHeight / 2.0, 1);
  // The unit's edits alone are enabled.
  GotoForm->RadioGroup1->SetItemIndex(2);
  GotoForm->RadioGroup1Click();
  EXPECT_FALSE(GotoForm->Edit1->Enabled());
  EXPECT_TRUE(GotoForm->Edit10->Enabled());
}

TEST_F(CommandsTest, OutsideProgramsGetTheirCommandLines) {
  OpenTwo();
  StandIn("control", Path("control.out"));
  StandIn("Classify.exe", Path("classify.out"));
  StandIn("stat", Path("stat.out"));
  form_->SpeedButtonCheck->SetEnabled(true);
  form_->SpeedButtonCheck->Click();
  EXPECT_EQ(WaitFor(Path("control.out")), "0|");
  form_->N21->Click();
  EXPECT_EQ(WaitFor(Path("classify.out")), "0|");
  form_->N15->Click();  // the calculator is missing
  ASSERT_EQ(Asked("message"), 1u);
  EXPECT_EQ(answers_.Questions().back().text, kNoProgramText + ExeDir + "CoordCalc.exe");
  EXPECT_EQ(OutsideCommandLine(kCoordCalcProgram), ExeDir + "CoordCalc.exe ");
  // The log viewer gets the map's log, in quotes on its command line.
  EXPECT_EQ(MapLogArgument(Path("abcdefghij.sf")), "\"" + Path("abc.log") + "\"");
  EXPECT_EQ(MapLogArgument("abcdef.sf"), "\".log\"");
  Project.ElProject[1].FileName = Path("abcdefghij.sf");
  MainInfoForm->FormShow();
  ASSERT_GE(MainInfoForm->ListView1->Count(), 1);
  MainInfoForm->ListView1->Item(0)->SetSelected(true);
  MainInfoForm->ListView1DblClick();
  EXPECT_EQ(WaitFor(Path("stat.out")), "1|" + Path("abc.log"));
}

TEST_F(CommandsTest, AFailedClassificationLeavesTheLoadedOne) {
  OpenTwo();
  AddStyle("61110000", 2, "x 0 2 2 255 Solid 1 0");
  const int features = classif_->Features().Count();
  ASSERT_GT(features, 0);
  // A classification whose parser throws: a line longer than it reads.
  const std::string bad = Path("bad.cls");
  ASSERT_TRUE(classif_->Save(bad));
  std::ofstream(sys::ToSystemPath(bad), std::ios::app) << "[Features]\nX=" << std::string(5000, 'a') << "\n";
  EXPECT_FALSE(LoadClassification(*classif_, bad));
  EXPECT_FALSE(LoadClassification(*classif_, Path("missing.cls")));
  EXPECT_EQ(Messages(kClassifyLoadFailedText + bad), 1u);
  EXPECT_EQ(classif_->Features().Count(), features);
  EXPECT_EQ(MainClassifier, classif_.get());
}

// The exchange commands with every write refused (a file size limit, as a
// full disk would): each names the file it could not write or read in, says
// nothing of success, leaves no half file (an earlier result as it was) and
// the open maps as they were.
TEST_F(CommandsTest, ExchangeCommandsWithTheWriteRefused) {
  OpenTwo();
  const std::string a = Path("a.sf"), b = Path("b.sf");
  // A whole exchange file of map a to import, and an earlier export of a.
  ASSERT_TRUE(ExportTxf(Project.ElProject[1].SFFile, Path("c.sf")));
  ASSERT_TRUE(sys::WriteWholeFile(Path("a.txf"), "earlier"));
  struct Case {
    const char* name;
    std::function<void()> run;
    std::vector<std::string> messages;  // texts of the messages shown
    std::vector<std::string> gone;      // files that must not exist
  } cases[] = {
      {"Экспорт в TXF", [] { ExportAllTxf(); },
       {kCantWriteFileText + Path("a.txf") + "\n" + kCantWriteFileText + Path("b.txf")},
       {Path("b.txf"), Path("a.txf$$$"), Path("b.txf$$$")}},
      {"импорт TXF", [this] { ImportExchangeFiles({Path("c.txf")}); },
       {kImportFailedText + Path("c.txf")},
       {Path("c.sf"), Path("c.mf"), Path("c.hf")}},
      {"Конвертировать формат", [this, a] {
         answers_.AnswerOpen({a});
         TFormConvToObm f;
         f.FormActivate();
         f.Open1Click();
         f.Button1Click();
         for (int i = 0; i < f.ListBox1->Count(); ++i) EXPECT_NE(f.ListBox1->Item(i), "Выполнено");
         EXPECT_EQ(f.ListBox1->Item(f.ListBox1->Count() - 1), "Не выполнено 1/1");
         EXPECT_EQ(f.Status(), "Не выполнено 1/1");
       },
       {"Не удалось записать файл " + Path("a.spatial")},
       {Path("a.spatial"), Path("a.attribute"), Path("a.passport")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = answers_.Questions().size();
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto prev = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lim = old;
    lim.rlim_cur = 8;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
    c.run();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, prev);
    std::vector<std::string> shown;
    for (size_t i = before; i < answers_.Questions().size(); ++i)
      if (answers_.Questions()[i].what == "message") shown.push_back(answers_.Questions()[i].text);
    EXPECT_EQ(shown, c.messages);
    for (const std::string& f : c.gone) EXPECT_FALSE(sys::FileExists(f)) << f;
    std::string earlier;
    ASSERT_TRUE(sys::ReadWholeFile(Path("a.txf"), earlier));
    EXPECT_EQ(earlier, "earlier");
    ASSERT_EQ(Project.Count, 2);
    EXPECT_EQ(Project.ElProject[1].FileName, a);
    EXPECT_EQ(Project.ElProject[2].FileName, b);
  }
}

// "Экспорт в TXF" names the files it wrote, in one message; a map without
// objects is named apart, with the files that were written.
TEST_F(CommandsTest, TxfExportNamesTheFilesItWrote) {
  OpenTwo();
  const size_t before = answers_.Questions().size();
  form_->XF1->Click();
  ASSERT_EQ(answers_.Questions().size(), before + 1);
  EXPECT_EQ(answers_.Questions().back().text,
            std::string(kWrittenFilesText) + "\n" + Path("a.txf") + "\n" + Path("b.txf"));
  EXPECT_TRUE(sys::FileExists(Path("a.txf")));
  EXPECT_TRUE(sys::FileExists(Path("b.txf")));
  ISFFile* SF = Project.ElProject[2].SFFile;
  ASSERT_TRUE(SF->Reset());
  std::vector<int32_t> records;
  while (SF->GetNextObject()) records.push_back(SF->GetNumbZap());
  for (int32_t r : records) ASSERT_TRUE(testguard::AsCommand([&] { return SF->DelNumbObject(r); }));
  form_->XF1->Click();
  ASSERT_EQ(answers_.Questions().size(), before + 2);
  EXPECT_EQ(answers_.Questions().back().text,
            kNoObjectsText + Path("b.sf") + "\n" + kWrittenFileText + Path("a.txf"));
}

// "Конвертировать в обменный" of a map open in the window converts it as
// the person sees it: an object deleted and not saved is not in the set;
// the map's own files keep it and the map stays changed.
TEST_F(CommandsTest, TheConversionTakesAnOpenMapAsItIsOpen) {
  const bool workOnCopy = WorkOnCopy;
  WorkOnCopy = true;
  OpenTwo();
  const std::string a = Path("a.sf");
  ISFFile* SF = Project.ElProject[1].SFFile;
  ASSERT_TRUE(testguard::AsCommand([&] { return SF->DelNumbObject(2); }));
  answers_.AnswerOpen({a});
  TFormConvToObm f;
  f.FormActivate();
  f.Open1Click();
  f.Button1Click();
  EXPECT_EQ(f.ListBox1->Item(f.ListBox1->Count() - 1), "Выполнено");
  std::string set = Path("a.spatial");
  TAttributeReader reader;
  TSpatialReader sreader;
  ASSERT_TRUE(ImportSpatialSet(set, reader, sreader));
  // The objects of a map file as they are saved.
  auto count = [](const std::string& File) {
    ISFFile* sf = nullptr;
    CreateSFFile(sf);
    int32_t err = 0;
    const size_t n = sf->Open(File.c_str(), false, err) ? ReadObjects(sf).size() : 0;
    FreeSFFile(sf);
    return n;
  };
  EXPECT_EQ(count(set), 2u);
  EXPECT_EQ(count(a), 3u);
  EXPECT_TRUE(SF->GetChanged());
  WorkOnCopy = workOnCopy;
}

TEST_F(CommandsTest, ImportSkipsTheFileOfAnOpenMap) {
  OpenTwo();
  const std::string txf = Path("a.txf");
  std::ofstream(sys::ToSystemPath(txf)) << "not imported\n";
  const auto size = std::filesystem::file_size(sys::ToSystemPath(Path("a.sf")));
  ImportExchangeFiles({txf, Path("other.dat")});
  EXPECT_EQ(Messages(kOpenMapImportText + txf), 1u);
  EXPECT_EQ(std::filesystem::file_size(sys::ToSystemPath(Path("a.sf"))), size);
  // The list opened afterwards holds the map files that exist.
  EXPECT_EQ(Project.Count, 1);
}

// SXF files without any object the import can take (here a localisation
// it does not know): each is named, no map is made or opened in its place
// (an earlier map of its name is not its result and stays unopened and as
// it was), and with nothing imported the open maps stay as they are.
TEST_F(CommandsTest, AnImportWithNothingImportableOpensNothing) {
  OpenTwo();
  sxftest::File f;
  f.Objs.push_back(sxftest::MakeSxfObj(300, 6, {{{1, 1}, {2, 2}}}));
  const sxftest::Bytes bytes = sxftest::Build(f);
  const std::string_view sxf(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  for (const char* n : {"c.sxf", "d.sxf"}) ASSERT_TRUE(sys::WriteWholeFile(Path(n), sxf));
  // An earlier map of the first one's name.
  for (const char* ext : {".sf", ".mf", ".hf"}) {
    if (sys::FileExists(Path(std::string("a") + ext))) {
      ASSERT_TRUE(sys::CopyFile(Path(std::string("a") + ext), Path(std::string("c") + ext), false));
    }
  }
  std::string earlier;
  ASSERT_TRUE(sys::ReadWholeFile(Path("c.sf"), earlier));
  const struct {
    const char* name;
    std::vector<std::string> files;
  } cases[] = {{"one", {Path("c.sxf")}}, {"two", {Path("c.sxf"), Path("d.sxf")}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = answers_.Questions().size();
    ImportExchangeFiles(c.files);
    std::vector<std::string> shown, named;
    for (size_t i = before; i < answers_.Questions().size(); ++i)
      if (answers_.Questions()[i].what == "message") shown.push_back(answers_.Questions()[i].text);
    for (const std::string& f : c.files) named.push_back(kNothingImportedText + f);
    EXPECT_EQ(shown, named);
    ASSERT_EQ(Project.Count, 2);
    EXPECT_EQ(Project.ElProject[1].FileName, Path("a.sf"));
    EXPECT_EQ(Project.ElProject[2].FileName, Path("b.sf"));
    std::string now;
    ASSERT_TRUE(sys::ReadWholeFile(Path("c.sf"), now));
    EXPECT_EQ(now, earlier);
    EXPECT_FALSE(sys::FileExists(Path("d.sf")));
  }
}

TEST_F(CommandsTest, EditingToolsAskForTheNewFormatWithoutMaps) {
  EXPECT_TRUE(CloseAllMaps());
  form_->Tools->Click();
  EXPECT_EQ(Messages(kOldFormatText), 1u);
  EXPECT_TRUE(ToolsForm->Visible());
  ToolsForm->Hide();
}

TEST_F(CommandsTest, MapForNewObjectsListsTheOpenMaps) {
  OpenTwo();
  NewObjectMap = 2;
  answers_.AnswerModal(ui::mrOk, [](ui::Form&) {
    NewObjMapForm->RadioGroup1->SetItemIndex(1);
    NewObjMapForm->RadioGroup1Click();
  });
  ChooseNewObjectMap();
  ui::RadioGroup* g = NewObjMapForm->RadioGroup1;
  ASSERT_EQ(g->Count(), 3);
  EXPECT_EQ(g->Item(0), kAutoNewObjMapText);
  EXPECT_EQ(g->Item(2), Path("b.sf"));
  // 30 pixels a line, or more where the default font needs more.
  EXPECT_GE(NewObjMapForm->ClientHeight(), 90);
  EXPECT_EQ(NewObjectMap, 1);
}

TEST_F(CommandsTest, UndoAndRedoButtons) {
  OpenTwo();
  ASSERT_TRUE(MapUnDo->AddObj(kUnDoChanged, 1, 2));
  form_->sbUnDo->SetEnabled(true);
  form_->sbUnDo->Click();
  EXPECT_FALSE(form_->sbUnDo->Enabled());
  EXPECT_TRUE(form_->sbReDo->Enabled());
  form_->sbReDo->Click();
  EXPECT_TRUE(form_->sbUnDo->Enabled());
  EXPECT_FALSE(form_->sbReDo->Enabled());
  form_->sbSave->SetEnabled(true);
  form_->sbSave->Click();
  EXPECT_EQ(MapUnDo->fCnt, 0);
  EXPECT_FALSE(form_->sbUnDo->Enabled());
}

// A save that cannot be written names the map, the file that refused and
// why, and keeps the undo steps: they are the only way back to its edits.
// Both the button and the menu.
TEST_F(CommandsTest, ASaveThatFailsKeepsTheUndoSteps) {
  OpenTwo();
  for (const bool button : {true, false}) {
    SCOPED_TRACE(button ? "sbSave" : "Сохранить");
    ISFFile* sf = Project.ElProject[1].SFFile;
    ASSERT_TRUE(testguard::AsCommand([&] { return sf->GetNumbObject(1) && sf->SetHaracterByName("5", "141"); }));
    ASSERT_TRUE(sf->GetChanged());
    ASSERT_TRUE(MapUnDo->AddObj(kUnDoChanged, 1, 1));
    form_->sbUnDo->SetEnabled(true);
    const size_t before = answers_.Questions().size();
    ASSERT_TRUE(testlimit::WithFileLimit(8, [&] {
      if (button) {
        form_->sbSave->SetEnabled(true);
        form_->sbSave->Click();
      } else {
        SaveCommand(false);
      }
    }));
    ASSERT_EQ(answers_.Questions().size(), before + 1);
    // The edit left its header in the work copy: the first file the save
    // writes, the copy beside the map, meets the limit.
    EXPECT_EQ(answers_.Questions().back().text,
              "Не удалось сохранить:\n" + Path("a.sf") + ": " + Path("a.sf.sav~") + " — файл слишком велик");
    EXPECT_GT(MapUnDo->fCnt, 0);
    EXPECT_TRUE(form_->sbUnDo->Enabled());
  }
  // Written at last, the steps go.
  SaveCommand(false);
  EXPECT_EQ(MapUnDo->fCnt, 0);
  EXPECT_FALSE(form_->sbUnDo->Enabled());
}

}  // namespace
}  // namespace mwtest
