// The passport dialog and the sheet-frame object: the list and the fields
// in both orientations (rendered offscreen; LS_PASSPORT_SHOTS=folder saves
// the pictures), frames on B,L and Gauss-Krueger maps against PROJ's
// transverse Mercator, the helper commands and their refusals, storing
// with a field that does not convert, Cancel, and the batch over all maps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>

#include "landscribe/kernel/Projections.h"
#include "landscribe/relief/passport/PassportUnit.h"
#include "landscribe/relief/passport/SheetFrame.h"
#include "platform/gdi/bitmap.h"
#include "platform/sys/numtext.h"
#include "utils_fixture.h"
#include "command_guard.h"

namespace utest {
namespace {

// The frame of reference: latitude 55..55 20', longitude 37 30'..38 (1:100 000).
constexpr double kLatS = 55.0, kLatN = 55.0 + 20.0 / 60, kLonW = 37.5, kLonE = 38.0;

// Points of the frame of tools/frame_reference.sh (PROJ's tmerc, Krasovsky,
// zone 7): northing, easting.
const double kFrameGK[17][2] = {
    {6135471.6298, 7404808.4855}, {6135307.9159, 7412740.5506}, {6135158.4404, 7420672.7622},
    {6135023.2027, 7428605.1068}, {6134902.2022, 7436537.5712}, {6125625.1335, 7436404.4533},
    {6116348.1883, 7436271.4714}, {6107071.3669, 7436138.6258}, {6097794.6694, 7436005.9168},
    {6097916.1908, 7428006.9878}, {6098052.0107, 7420008.1759}, {6098202.1298, 7412009.4940},
    {6098366.5487, 7404010.9552}, {6107642.6406, 7404210.0310}, {6116918.8515, 7404409.3116},
    {6126195.1813, 7404608.7966}, {6135471.6298, 7404808.4855}};
// The same sheet 4 degrees east: its east side lies on the zone border.
const double kFrameGKBorder[17][2] = {
    {6137294.0282, 7658641.1629}, {6137585.9293, 7666571.3094}, {6137892.0790, 7674501.1757},
    {6138212.4789, 7682430.7485}, {6138547.1303, 7690360.0143}, {6129274.0364, 7690759.5223},
    {6120001.0352, 7691158.6233}, {6110728.1268, 7691557.3166}, {6101455.3113, 7691955.6014},
    {6101119.2152, 7683959.7979}, {6100797.4324, 7675963.6945}, {6100489.9617, 7667967.3042},
    {6100196.8014, 7659970.6402}, {6109470.9529, 7659638.7813}, {6118745.2080, 7659306.5817},
    {6128019.5664, 7658974.0420}, {6137294.0282, 7658641.1629}};

class PassportTest : public UtilsTest {
 protected:
  void SetUp() override {
    UtilsTest::SetUp();
    PassportForm = &form_;
    PassportMapNo = 1;
  }
  void TearDown() override {
    PassportForm = nullptr;
    UtilsTest::TearDown();
  }
  int32_t OpenBL(const std::string& Name, const std::vector<TSfRawObject>& Objs, int32_t Scale = 100000,
                 uint16_t Sist = 1, bool NewFormat = true) {
    return OpenRaw(WriteHdrMap(Name, Objs, SameFrames(Frame(kLatS, kLonW, kLatN, kLonE), 3, Sist, Scale), NewFormat));
  }
  // Red pixels of the axes picture.
  int RedInAxes() {
    gdi::Bitmap shot;
    EXPECT_TRUE(form_.RenderTo(shot));
    const int x0 = form_.PaintBox1->Left(), y0 = form_.PaintBox1->Top();
    int n = 0, dark = 0;
    for (int y = y0; y < y0 + form_.PaintBox1->Height(); ++y)
      for (int x = x0; x < x0 + form_.PaintBox1->Width(); ++x) {
        const gdi::Color c = shot.Pixel(x, y);
        n += c == gdi::clRed;
        dark += c == gdi::clBlack;
      }
    EXPECT_GT(dark, 100);  // the two arrows
    if (const char* dir = std::getenv("LS_PASSPORT_SHOTS")) {
      EXPECT_TRUE(shot.SaveToPngFile(std::string(dir) + "/passport_" + (form_.IsRight() ? "right" : "left") + ".png"));
    }
    return n;
  }
  std::vector<std::string> Edits() const {
    std::vector<std::string> s;
    for (ui::LabeledEdit* e : {form_.Edit1, form_.Edit2, form_.Edit3, form_.Edit4, form_.Edit5, form_.Edit6,
                               form_.Edit7, form_.Edit8, form_.Edit9, form_.Edit10, form_.Edit11, form_.Edit12,
                               form_.Edit13, form_.Edit14})
      s.push_back(e->Text());
    return s;
  }
  TPassportForm form_;
};

TEST_F(PassportTest, TheDialogShowsTheMapsTheFieldsAndTheAxesOfEitherOrientation) {
  OpenBL("a.sf", {Obj("61000000", '2', {{55.1, 37.6, 0}, {55.2, 37.7, 0}})});
  OpenBL("b.sf", {Obj("61000000", '2', {{55.1, 37.6, 0}, {55.2, 37.7, 0}})}, 200000, 2, false);
  EXPECT_EQ(form_.Caption(), "Паспорт карты");
  form_.FillPassportMapList();
  ASSERT_EQ(form_.ListView1->Count(), 2);
  EXPECT_EQ(form_.ListView1->Item(0)->Caption(), "1");
  EXPECT_EQ(form_.ListView1->Item(0)->SubItem(0), "нов.");
  EXPECT_EQ(form_.ListView1->Item(0)->SubItem(1), "a.sf");
  EXPECT_EQ(form_.ListView1->Item(1)->SubItem(0), "стар.");
  ASSERT_TRUE(form_.ShowMapPassport(1));
  EXPECT_EQ(form_.Label1->Caption(), Path("a.sf"));
  EXPECT_EQ(form_.ComboBox1->Text(), "СК42");
  EXPECT_EQ(form_.ComboBox3->Text(), "B,L (Шир.-Долг.)");
  EXPECT_EQ(form_.RadioGroup1->Item(form_.RadioGroup1->ItemIndex()), "Левая");
  const std::vector<std::string> left = Edits();
  EXPECT_EQ(left[0], "100000");
  EXPECT_EQ(left[2], "55");     // Xmin
  EXPECT_EQ(left[4], "37.5");   // Ymin
  EXPECT_EQ(left[6], sys::FormatShortest(kLatN));  // X1
  EXPECT_EQ(left[7], "37.5");   // Y1
  EXPECT_GT(RedInAxes(), 20);
  // "Правая" (choosing it exchanges the pairs): black letters.
  form_.RadioGroup1->SetItemIndex(0);
  const std::vector<std::string> right = Edits();
  EXPECT_EQ(right[2], left[4]);
  EXPECT_EQ(right[4], left[2]);
  EXPECT_EQ(right[6], left[7]);
  EXPECT_EQ(right[7], left[6]);
  EXPECT_EQ(RedInAxes(), 0);
  // The extent of the objects is shown in the chosen orientation too.
  form_.SpeedButton1Click();
  EXPECT_EQ(form_.Edit3->Text(), "37.6");
  EXPECT_EQ(form_.Edit6->Text(), "55.2");
  // Choosing the second row shows the second map.
  form_.ListView1->Item(1)->SetSelected(true);
  form_.ListView1SelectItem();
  EXPECT_EQ(PassportMapNo, 2);
  EXPECT_EQ(form_.ComboBox1->Text(), "WGS84");
  EXPECT_EQ(form_.Edit1->Text(), "200000");
}

// The frame object's points: code, localisation, 17 points.
std::vector<TPointDouble> FramePoints(ISFFile* SF, std::string* Text = nullptr) {
  std::vector<TPointDouble> out;
  EXPECT_TRUE(SF->Reset());
  while (SF->GetNextObject()) {
    if (std::string(SF->GetCharCode()) != kFrameCode) continue;
    EXPECT_EQ(SF->GetLoc(), 2);
    TPolyMetric m;
    EXPECT_TRUE(GetObjMetric(SF, m));
    for (int i = 1; i <= m.CountPoints(); ++i) out.push_back(m.GetMetricVal(i));
    if (Text != nullptr) {
      EXPECT_TRUE(GetAttrValueByName(SF, "180", *Text));
    }
  }
  return out;
}

TEST_F(PassportTest, AFrameMadeWithTheRightOrientationLiesWhereTheCornersAreInMapCoordinates) {
  const int32_t k = OpenBL("r.sf", {});
  form_.FillPassportMapList();
  ASSERT_TRUE(form_.ShowMapPassport(1));
  form_.RadioGroup1->SetItemIndex(0);
  form_.Edit2->SetText("N-37-1");
  form_.SpeedButton2Click();
  std::string text;
  const std::vector<TPointDouble> p = FramePoints(Project.ElProject[k].SFFile, &text);
  ASSERT_EQ(p.size(), 17u);
  EXPECT_EQ(text, "N-37-1");
  // P1 (north-west), P2 (north-east), P3, P4 and back, in degrees, each side
  // in four equal parts.
  EXPECT_DOUBLE_EQ(p[0].X, kLatN);
  EXPECT_DOUBLE_EQ(p[0].Y, kLonW);
  EXPECT_DOUBLE_EQ(p[2].Y, (kLonW + kLonE) / 2);
  EXPECT_DOUBLE_EQ(p[4].X, kLatN);
  EXPECT_DOUBLE_EQ(p[4].Y, kLonE);
  EXPECT_DOUBLE_EQ(p[8].X, kLatS);
  EXPECT_DOUBLE_EQ(p[16].X, p[0].X);
  EXPECT_DOUBLE_EQ(p[16].Y, p[0].Y);
}

TEST_F(PassportTest, GaussKruegerFramesFollowTheGeodeticSidesAsProjDoes) {
  struct TCase {
    const char* Name;
    const double (*Ref)[2];
  };
  for (const TCase& c : {TCase{"mid", kFrameGK}, TCase{"border", kFrameGKBorder}}) {
    std::vector<TSfRawObject> none;
    const double (*r)[2] = c.Ref;
    THdr h;
    h.Loc = h.Gauss = TFrameDouble{r[0][0], r[0][1], r[4][0], r[4][1], r[8][0], r[8][1], r[12][0], r[12][1]};
    const int32_t k = OpenRaw(WriteHdrMap(std::string(c.Name) + ".sf", none, h));
    ISFFile* sf = Project.ElProject[k].SFFile;
    ASSERT_TRUE(testguard::AsCommand([&] {
      return CreateFrameObject(TPointDouble{r[0][0], r[0][1]}, TPointDouble{r[4][0], r[4][1]},
                               TPointDouble{r[8][0], r[8][1]}, "", false, sf, 1, 1, TPointDouble{r[12][0], r[12][1]});
    }));
    const std::vector<TPointDouble> p = FramePoints(sf);
    ASSERT_EQ(p.size(), 17u) << c.Name;
    for (size_t i = 0; i < 17; ++i) {
      EXPECT_NEAR(p[i].X, r[i][0], 1e-3) << c.Name << " " << i;
      EXPECT_NEAR(p[i].Y, r[i][1], 1e-3) << c.Name << " " << i;
    }
  }
}

TEST_F(PassportTest, MercatorFramesFollowParallelsAndLambertFramesAreDividedInThePlane) {
  // Mercator (WGS-84): the corners of a sheet projected by the kernel; the
  // points of the top side lie on its parallel.
  double e[2][2]{}, n[2][2]{};
  const double deg = 3.14159265358979323846 / 180;
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) TransBL_XY_Merc(ParEllWGS84, (i ? kLatN : kLatS) * deg, (j ? kLonE : kLonW) * deg, e[i][j], n[i][j]);
  THdr h = SameFrames(Frame(n[0][0], e[0][0], n[1][1], e[1][1]), 4, 2);
  const int32_t k = OpenRaw(WriteHdrMap("merc.sf", {}, h));
  ISFFile* sf = Project.ElProject[k].SFFile;
  ASSERT_TRUE(testguard::AsCommand([&] {
    return CreateFrameObject(TPointDouble{n[1][0], e[1][0]}, TPointDouble{n[1][1], e[1][1]},
                             TPointDouble{n[0][1], e[0][1]}, "", false, sf, 4, 2, TPointDouble{n[0][0], e[0][0]});
  }));
  std::vector<TPointDouble> p = FramePoints(sf);
  ASSERT_EQ(p.size(), 17u);
  for (int i = 0; i <= 4; ++i) {
    double b = 0, l = 0;
    TransXY_BL_Merc(ParEllWGS84, p[size_t(i)].Y, p[size_t(i)].X, b, l);
    EXPECT_NEAR(b / deg, kLatN, 1e-9) << i;
    EXPECT_NEAR(l / deg, kLonW + i * (kLonE - kLonW) / 4, 1e-9) << i;
  }
  // Lambert: no parameters in the header, the sides are divided straight.
  const int32_t k2 = OpenRaw(WriteHdrMap("lamb.sf", {}, SameFrames(Frame(0, 0, 400, 800), 5, 1)));
  ISFFile* sf2 = Project.ElProject[k2].SFFile;
  ASSERT_TRUE(testguard::AsCommand([&] {
    return CreateFrameObject(TPointDouble{400, 0}, TPointDouble{400, 800}, TPointDouble{0, 800}, "", false, sf2, 5, 1,
                             TPointDouble{0, 0});
  }));
  p = FramePoints(sf2);
  ASSERT_EQ(p.size(), 17u);
  EXPECT_DOUBLE_EQ(p[1].Y, 200);
  EXPECT_DOUBLE_EQ(p[6].X, 200);
}

TEST_F(PassportTest, FramesAreRefusedWithoutSystemOrProjection) {
  const int32_t k = OpenBL("f.sf", {});
  ISFFile* sf = Project.ElProject[k].SFFile;
  const TPointDouble a{kLatN, kLonW}, b{kLatN, kLonE}, c{kLatS, kLonE}, d{kLatS, kLonW};
  EXPECT_FALSE(CreateFrameObject(a, b, c, "", false, sf, 0, 1, d));
  EXPECT_FALSE(CreateFrameObject(a, b, c, "", false, sf, 3, 0, d));
  EXPECT_TRUE(FramePoints(sf).empty());
  // The button: " Не задана СК или проекция".
  form_.FillPassportMapList();
  ASSERT_TRUE(form_.ShowMapPassport(1));
  form_.ComboBox3->SetItemIndex(0);
  form_.SpeedButton2Click();
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], kNoSystemText);
  // A corner that is not a number ends it without a word.
  form_.ComboBox3->SetItemIndex(3);
  form_.Edit9->SetText("x");
  form_.SpeedButton2Click();
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_TRUE(FramePoints(sf).empty());
}

TEST_F(PassportTest, HelperCommandsTakeExtentCornersAndNameOrRefuseChangingNothing) {
  // A frame object slightly off the sheet and a line.
  std::vector<TXYZ> frame{{55.34, 37.49, 0}, {55.34, 38.01, 0}, {54.99, 38.01, 0}, {54.99, 37.49, 0}, {55.34, 37.49, 0}};
  OpenBL("h_sheet.sf", {Obj("13000000", '2', frame), Obj("61000000", '2', {{55.1, 37.6, 0}, {55.2, 37.7, 0}})});
  OpenBL("empty.sf", {});
  OpenBL("badframe.sf", {Obj("13000000", '2', {{55.1, 37.6, 0}, {55.2, 37.7, 0}, {55.1, 37.8, 0}})});
  form_.FillPassportMapList();
  ASSERT_TRUE(form_.ShowMapPassport(1));
  form_.SpeedButton1Click();
  EXPECT_EQ(form_.Edit3->Text(), "54.99");
  EXPECT_EQ(form_.Edit6->Text(), "38.01");
  form_.SpeedButton3Click();  // corners from the extent
  EXPECT_EQ(form_.Edit7->Text(), "55.34");
  EXPECT_EQ(form_.Edit8->Text(), "37.49");
  form_.SpeedButton6Click();  // rounded to the 20' x 30' grid
  EXPECT_EQ(form_.Edit7->Text(), sys::FormatShortest(kLatN));
  EXPECT_EQ(form_.Edit8->Text(), "37.5");
  form_.SpeedButton4Click();  // from the frame object
  EXPECT_EQ(form_.Edit7->Text(), "55.34");
  form_.SpeedButton7Click();
  EXPECT_EQ(form_.Edit2->Text(), "h_sheet");
  EXPECT_TRUE(Messages().empty());

  struct TCase {
    int Map;
    std::function<void()> Prepare;
    std::function<void()> Click;
    const char* Message;
  };
  const TCase cases[] = {
      {2, [] {}, [&] { form_.SpeedButton1Click(); }, kExtentFailedText},
      {3, [] {}, [&] { form_.SpeedButton4Click(); }, kNoFrameObjectText},
      {1, [&] { form_.Edit1->SetText("40000"); }, [&] { form_.SpeedButton6Click(); }, kWrongScaleText},
      {1, [&] { form_.Edit1->SetText("x"); }, [&] { form_.SpeedButton6Click(); }, kNoScaleText},
      {1, [&] { form_.ComboBox1->SetItemIndex(2); form_.ComboBox3->SetItemIndex(1); },
       [&] { form_.SpeedButton6Click(); }, kWrongSystemText},
  };
  for (const TCase& c : cases) {
    PassportMapNo = c.Map;
    ASSERT_TRUE(form_.ShowMapPassport(c.Map));
    c.Prepare();
    const std::vector<std::string> before = Edits();
    const size_t asked = Messages().size();
    c.Click();
    ASSERT_EQ(Messages().size(), asked + 1) << c.Message;
    EXPECT_EQ(Messages().back(), c.Message);
    EXPECT_EQ(Edits(), before) << c.Message;
  }
}

TEST_F(PassportTest, StoringChecksEveryFieldFirstAndCancelChangesNothing) {
  const int32_t k = OpenBL("s.sf", {Obj("61000000", '2', {{55.1, 37.6, 0}, {55.2, 37.7, 0}})});
  const BaseSFType before = Project.ElProject[k].BaseSF;
  // Cancel with edited fields.
  answers_.AnswerModal(ui::mrCancel, [](ui::Form& f) { static_cast<TPassportForm&>(f).Edit1->SetText("50000"); });
  RunMapPassport();
  EXPECT_EQ(std::memcmp(&Project.ElProject[k].BaseSF, &before, sizeof(before)), 0);
  // A corner that does not convert: named, nothing changed.
  answers_.AnswerModal(ui::mrOk, [](ui::Form& f) {
    auto& p = static_cast<TPassportForm&>(f);
    p.Edit1->SetText("50000");
    p.Edit2->SetText("N-37-2");
    p.Edit12->SetText("3x");
  });
  RunMapPassport();
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find("Y3"), std::string::npos) << Messages()[0];
  EXPECT_EQ(std::memcmp(&Project.ElProject[k].BaseSF, &before, sizeof(before)), 0);
  BaseSFType inMap{};
  ASSERT_TRUE(Project.ElProject[k].SFFile->GetSFHdr(inMap));
  EXPECT_EQ(int32_t(inMap.Scale), 100000);
  // OK with good fields: stored into the copy and the map; new corners
  // become the local frame too.
  answers_.AnswerModal(ui::mrOk, [](ui::Form& f) {
    auto& p = static_cast<TPassportForm&>(f);
    p.Edit1->SetText("50000");
    p.Edit2->SetText("N-37-2-ABCDEFGHIJKLMNOP");
    p.Edit7->SetText("55.5");
  });
  RunMapPassport();
  ASSERT_TRUE(Project.ElProject[k].SFFile->GetSFHdr(inMap));
  EXPECT_EQ(int32_t(inMap.Scale), 50000);
  EXPECT_EQ(std::string(inMap.Name, 20), "N-37-2-ABCDEFGHIJKLM");
  EXPECT_EQ(double(inMap.RectGaussD.X1), 55.5);
  EXPECT_EQ(double(inMap.AngleLocD.X1), 55.5);
  EXPECT_EQ(Project.ElProject[k].GaussMeter.X1, 55.5);
}

TEST_F(PassportTest, ACodeTheListsDoNotKnowIsKeptWhenStoring) {
  const int32_t k = OpenBL("u.sf", {}, 100000, 12);
  form_.FillPassportMapList();
  ASSERT_TRUE(form_.ShowMapPassport(1));
  EXPECT_EQ(form_.ComboBox1->ItemIndex(), -1);
  ASSERT_TRUE(form_.StoreMapPassport(1, Project.ElProject[k].BaseSF.RectGaussD));
  BaseSFType h{};
  ASSERT_TRUE(Project.ElProject[k].SFFile->GetSFHdr(h));
  EXPECT_EQ(int32_t(h.SistKoord), 12);
  EXPECT_EQ(int32_t(h.Projection), 3);
}

TEST_F(PassportTest, TheBatchSkipsMapsItCannotCorrectAndKeepsTheExtentOfEmptyMaps) {
  // A B,L map with its corners off the grid, a Gauss-Krueger map on WGS-84,
  // an empty map.
  THdr off = SameFrames(Frame(54.99, 37.49, 55.34, 38.01), 3, 1, 100000);
  const int32_t a = OpenRaw(WriteHdrMap("a.sf", {Obj("61000000", '2', {{55.1, 37.6, 0}, {55.2, 37.7, 0}})}, off));
  const int32_t g = OpenRaw(WriteHdrMap("gk.sf", {Obj("61000000", '2', {{6.1e6, 7.4e6, 0}, {6.2e6, 7.5e6, 0}})},
                                        SameFrames(Frame(6.0e6, 7.3e6, 6.3e6, 7.6e6), 1, 2, 100000)));
  const int32_t e = OpenRaw(WriteHdrMap("e.sf", {}, SameFrames(Frame(54.99, 37.49, 55.34, 38.01), 3, 1, 100000)));
  form_.FillPassportMapList();
  ASSERT_TRUE(form_.ShowMapPassport(1));
  form_.CheckBox9->SetChecked(true);
  form_.CheckBox6->SetChecked(true);
  form_.CheckBox10->SetChecked(true);
  form_.SpeedButton5Click();
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "Сделано для 2 карт");
  // The Gauss-Krueger map on WGS-84 is left whole after its first writing.
  BaseSFType hg{};
  ASSERT_TRUE(Project.ElProject[g].SFFile->GetSFHdr(hg));
  EXPECT_EQ(std::string(hg.Name), "gk");
  const TFrameDouble gf = hg.RectGaussD;
  EXPECT_EQ(gf.X1, 6.3e6);
  // The B,L map: corners rounded to the sheet, local frame the same.
  BaseSFType ha{};
  ASSERT_TRUE(Project.ElProject[a].SFFile->GetSFHdr(ha));
  const TFrameDouble af = ha.RectGaussD, al = ha.AngleLocD;
  EXPECT_DOUBLE_EQ(af.X1, kLatN);
  EXPECT_DOUBLE_EQ(af.Y1, kLonW);
  EXPECT_DOUBLE_EQ(al.X3, kLatS);
  const TGabarit ag = ha.GabaritList;
  EXPECT_EQ(ag.Xmin, 55.1);
  // The empty map keeps its extent.
  BaseSFType he{};
  ASSERT_TRUE(Project.ElProject[e].SFFile->GetSFHdr(he));
  const TGabarit eg = he.GabaritList;
  EXPECT_EQ(eg.Xmin, 54.99);
  EXPECT_EQ(eg.Ymax, 38.01);
  EXPECT_LT(eg.Xmax, std::numeric_limits<double>::max());

  // Frames by the extent and written into every map with the file name.
  form_.CheckBox9->SetChecked(false);
  form_.CheckBox8->SetChecked(true);
  form_.CheckBox5->SetChecked(true);
  form_.CheckBox11->SetChecked(true);
  form_.SpeedButton5Click();
  EXPECT_EQ(Messages().back(), "Сделано для 3 карт");
  std::string text;
  const std::vector<TPointDouble> p = FramePoints(Project.ElProject[e].SFFile, &text);
  ASSERT_EQ(p.size(), 17u);
  EXPECT_EQ(text, "e");
  EXPECT_DOUBLE_EQ(p[0].X, 55.34);
  EXPECT_DOUBLE_EQ(p[0].Y, 37.49);
}

// The passport stores the map chosen in its list against that map's own
// corners: a second map whose local frame differs from its plane frame
// keeps its local frame when OK changes nothing.
TEST_F(PassportTest, OkStoresTheChosenMapAgainstItsOwnCorners) {
  OpenBL("a.sf", {Obj("61000000", '2', {{55.1, 37.6, 0}, {55.2, 37.7, 0}})});
  THdr h = SameFrames(Frame(6100000, 7400000, 6110000, 7410000), 1, 1, 25000);
  h.Loc = Frame(0, 0, 10000, 10000);
  const int32_t k = OpenRaw(WriteHdrMap("b.sf", {Obj("61000000", '2', {{100, 100, 0}, {200, 200, 0}})}, h));
  ASSERT_EQ(k, 2);
  const TFrameDouble loc = Project.ElProject[2].BaseSF.AngleLocD;
  answers_.AnswerModal(ui::mrOk, [](ui::Form& f) {
    auto& p = static_cast<TPassportForm&>(f);
    p.ListView1->Item(1)->SetSelected(true);
    p.ListView1SelectItem();
  });
  RunMapPassport();
  const TFrameDouble after = Project.ElProject[2].BaseSF.AngleLocD;
  EXPECT_EQ(std::memcmp(&after, &loc, sizeof loc), 0);
  BaseSFType inMap{};
  ASSERT_TRUE(Project.ElProject[2].SFFile->GetSFHdr(inMap));
  EXPECT_EQ(std::memcmp(&inMap.AngleLocD, &loc, sizeof loc), 0);
}


// The batch over all maps with one map's header or frame name refused (a
// write in place, which no file-size limit refuses): that map is named, left
// byte for byte as it was and not counted; the other map is done.
TEST_F(PassportTest, TheBatchNamesAMapWhoseWriteIsRefusedAndLeavesItAsItWas) {
  struct Case {
    const char* Name;
    const char* Refused;  // the map object's writes that fail
    std::function<void()> Boxes;
  } cases[] = {
      {"header", "SetSFHdr", [this] { form_.CheckBox10->SetChecked(true); }},
      {"frame name", "SetHaracterByName", [this] { form_.CheckBox11->SetChecked(true); }},
  };
  int serial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string tag = std::to_string(serial++);
    const std::vector<TSfRawObject> frame = {
        Obj(kFrameCode, '2', {{kLatS, kLonW, 0}, {kLatN, kLonW, 0}, {kLatN, kLonE, 0}}, {}, "180:old/")};
    OpenBL("ok" + tag + ".sf", frame);
    const std::string bad = WriteHdrMap("bad" + tag + ".sf", frame,
                                        SameFrames(Frame(kLatS, kLonW, kLatN, kLonE), 3, 1, 100000));
    const std::string was = SetBytes(bad);
    testmap::TRefusingSF sf;
    int32_t err = 0;
    ASSERT_TRUE(sf.Open(bad.c_str(), false, err));
    sf.Refused = c.Refused;
    const size_t asked = Messages().size();
    {
      const testmap::TStandInMap open(&sf, bad);
      form_.FillPassportMapList();
      ASSERT_TRUE(form_.ShowMapPassport(1));
      for (ui::CheckBox* b : {form_.CheckBox1, form_.CheckBox2, form_.CheckBox3, form_.CheckBox4, form_.CheckBox5,
                              form_.CheckBox6, form_.CheckBox7, form_.CheckBox8, form_.CheckBox9, form_.CheckBox10,
                              form_.CheckBox11})
        b->SetChecked(false);
      c.Boxes();
      form_.SpeedButton5Click();
    }
    sf.Close();
    EXPECT_GT(sf.Refusals, 0);
    const std::vector<std::string> all = Messages();
    const std::vector<std::string> said(all.begin() + std::ptrdiff_t(asked), all.end());
    // Every good map open so far is done again.
    EXPECT_EQ(said, (std::vector<std::string>{"Не могу записать файл " + bad,
                                               "Сделано для " + std::to_string(serial) + " карт"}));
    EXPECT_TRUE(SetBytes(bad) == was);
    // The other map was done.
    std::string text;
    FramePoints(Project.ElProject[Project.Count].SFFile, &text);
    if (std::string(c.Refused) == "SetHaracterByName") {
      EXPECT_EQ(text, "ok" + tag);
    } else {
      BaseSFType h{};
      ASSERT_TRUE(Project.ElProject[Project.Count].SFFile->GetSFHdr(h));
      EXPECT_EQ(std::string(h.Name), "ok" + tag);
    }
  }
}

}  // namespace
}  // namespace utest
