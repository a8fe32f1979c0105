// A map with attributes of every kind and a main classification that
// decodes some of them, the information window and its add dialog made,
// the map's own coordinates being the common plane.
#pragma once
#include <string>
#include <vector>

#include "geokern/api/classify.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapstore/ZClassification.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/selops/info/AddAttrForm.h"
#include "landscribe/selops/info/AttribRows.h"
#include "landscribe/selops/info/SFInfoFormNew.h"
#include "landscribe/mapstore/mapops_fixture.h"
#include "platform/ui/ui_test_app.h"
#include "command_guard.h"

namespace seltest {

// Records of the map "info.sf".
enum : int32_t { kInfoPoint = 1, kInfoHalfKm = 2, kInfoBig = 3, kInfoTwins = 4, kInfoBare = 5, kInfoThree = 6 };

// A map object whose attribute writes fail while Fail is set.
class TFailingAttrSF : public TSFFile {
 public:
  bool Fail = false;
  bool SetAttribLine(const char* L) override { return !Fail && TSFFile::SetAttribLine(L); }
  bool DelAllHaracter() override { return !Fail && TSFFile::DelAllHaracter(); }
  bool SetHaracterByName(const char* V, const char* N) override { return !Fail && TSFFile::SetHaracterByName(V, N); }
};

class InfoTest : public MapOpsTest {
 protected:
  void SetUp() override {
    uitest::App();
    MapOpsTest::SetUp();
    void* cs = z_.Api();
    ASSERT_TRUE(AddFeatureCS(cs, "311200003"));
    ASSERT_TRUE(AddFeatureCS(cs, "411000001"));
    for (const char* a : {"9", "300", "555"}) ASSERT_TRUE(AddAttributeCS(cs, a));
    z_.Features().UpdateFeatures();
    z_.Attributes().UpdateAttributes();
    z_.Features().Find("311200003")->SetAnno("Лес");
    z_.Features().Find("411000001")->SetAnno("Город");
    z_.Attributes().Find("9")->SetAnno("Название");
    z_.Attributes().Find("300")->SetAnno("Порода");
    z_.Attributes().Find("555")->SetAnno("Тип");
    TZAttribute* kind = z_.Attributes().Find("300");
    kind->AddValue("1", "Хвойный");
    kind->AddValue("2", "Лиственный");
    kind->AddValue("Аб", "Смешанный");
    MainClassifier = &z_;
    MakeMap("info.sf",
            {MakeObj("41100000", '1', {{500, 500, 0}}, "9:  Москва /300:аб/"),
             MakeObj("31120000", '3', Square(0, 0, 500, 0), "300:2/9:Бор/"),  // 0.25 km2, replaced below
             MakeObj("31120000", '3', {{0, 0, 0}, {1000, 0, 0}, {1000, 2500, 0}, {0, 2500, 0}, {0, 0, 0}}, "300:7/"),
             MakeObj("77700000", '2', {{0, 0, 0}, {0, 300, 0}}, "9:а/9:б/300:/"),
             MakeObj("31120000", '2', {{0, 0, 0}, {50, 0, 0}}),
             MakeObj("31120000", '3', {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}})});
    map_ = OpenInProject("info.sf");
    // The 0.5 km2 area: 500 m by 1000 m.
    ISFFile* sf = Project.ElProject[map_].SFFile;
    ASSERT_TRUE(sf->GetNumbObject(kInfoHalfKm));
    TPolyMetric m;
    const TPointDouble pts[5] = {{0, 0}, {500, 0}, {500, 1000}, {0, 1000}, {0, 0}};
    const int32_t n = 5;
    ASSERT_TRUE(m.SetMetric(pts, &n, 1));
    ASSERT_TRUE(testguard::AsCommand([&] { return SetObjMetric(sf, m); }));
    Project.KoefGaussScr = KoefAfType{0, 1, 0, -1, 0, 1000};
    Project.ElProject[map_].KoefLocScr = Project.KoefGaussScr;
    SFInfoFormNew = new TSFInfoFormNew;
    AddAttrForm = new TAddAttrForm;
    w_ = SFInfoFormNew;
  }
  void TearDown() override {
    delete SFInfoFormNew;
    SFInfoFormNew = nullptr;
    delete AddAttrForm;
    AddAttrForm = nullptr;
    MainClassifier = nullptr;
    SkipValueDecoding = false;
    if (failing_) {
      failing_->Close();
      Project.ElProject[map_].SFFile = orig_;
      failing_.reset();
    }
    MapOpsTest::TearDown();
  }
  void Found(std::vector<int32_t> Recs) {
    FoundObjects->Clear();
    for (int32_t r : Recs) EXPECT_TRUE(FoundObjects->AddVal(TPoint{map_, r}));
  }
  // The attribute line of a record, read through the map object.
  std::string Attr(int32_t Rec) {
    ISFFile* sf = Project.ElProject[map_].SFFile;
    std::string line;
    // False, empty, for a record without attributes: the empty line is the answer.
    if (sf->GetNumbObject(Rec)) (void)GetAttribLineStr(sf, line);
    return line;
  }
  // The attribute list as "code=index|value" rows.
  std::vector<std::string> Rows() const {
    std::vector<std::string> r;
    for (int i = 0; i < w_->ListAttrs->Count(); ++i) {
      const ui::ListItem* it = w_->ListAttrs->Item(i);
      r.push_back(it->SubItem(kAttrColCode) + "=" + it->SubItem(kAttrColIndex) + "|" + it->SubItem(kAttrColValue));
    }
    return r;
  }
  // Chooses attribute row Row and types Text into the box as the person.
  void Type(int Row, const std::string& Text) {
    w_->ListAttrs->Item(Row)->SetSelected(true);
    w_->ComboEdit->SetText(Text);
    w_->ComboEdit->OnChange();
  }
  void ChooseObject(int Row) { w_->ListObjects->SetItemIndex(Row); }
  // Slot map_ becomes a map object whose attribute writes can be made to fail.
  TFailingAttrSF& Failing() {
    orig_ = Project.ElProject[map_].SFFile;
    orig_->Close();
    failing_ = std::make_unique<TFailingAttrSF>();
    int32_t err = 0;
    EXPECT_TRUE(failing_->Open(Path("info.sf").c_str(), false, err));
    Project.ElProject[map_].SFFile = failing_.get();
    return *failing_;
  }
  void Reopen() {
    if (!failing_) return;
    failing_->Close();
    int32_t err = 0;
    EXPECT_TRUE(orig_->Open(Path("info.sf").c_str(), false, err));
    Project.ElProject[map_].SFFile = orig_;
    failing_.reset();
  }
  TZClassification z_;
  int32_t map_ = 0;
  TSFInfoFormNew* w_ = nullptr;
  ISFFile* orig_ = nullptr;
  std::unique_ptr<TFailingAttrSF> failing_;
};

}  // namespace seltest
