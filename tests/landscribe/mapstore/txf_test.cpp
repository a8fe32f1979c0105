// TXF export and import: exact lines, round trips, and counts that promise
// more lines than the file has.
#include <gtest/gtest.h>

#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/Txf.h"
#include "child_limit.h"
#include "work_fixture.h"

namespace {

// Serves both as the input of BuildMap and as the result of ReadMap. ReadMap leaves Code empty and
// puts the codes it reads into codes_ instead. The first entry of Parts is the outer contour, the
// later ones are further contours of the same object.
struct MapObj {
  const char* Code;
  int32_t Loc;
  std::vector<std::vector<TPointDouble>> Parts;
  std::vector<std::pair<std::string, std::string>> Attrs;
};

class TxfTest : public WorkObjectsDirTest {
 protected:
  // Builds a map of the objects and leaves it open in sf_.
  void BuildMap(const std::vector<MapObj>& objs, int32_t scale = 25000, const char* name = "Sheet") {
    ASSERT_TRUE(sf_->NewMap(Path("src.sf").c_str()));
    for (const MapObj& o : objs) {
      // The metric and the two attribute lists are made anew for each object, so nothing carries
      // over from the one before. n and v run in parallel: entry k of v is the value of the
      // attribute numbered by entry k of n.
      TPolyMetric m;
      for (const auto& p : o.Parts) ASSERT_TRUE(m.AddSubObj(p.data(), int(p.size())));
      TStringCont n, v;
      for (const auto& a : o.Attrs) {
        n.AddVal(a.first);
        v.AddVal(a.second);
      }
      ASSERT_TRUE(sf_->AddObjToMem(o.Code, o.Loc, &n, &v, &m, nullptr));
    }
    ASSERT_TRUE(sf_->FinishWriteFromMemToFile());
    ASSERT_TRUE(RecalcMapFrame(sf_));
    BaseSFType h{};
    ASSERT_TRUE(sf_->GetSFHdr(h));
    h.Scale = scale;
    // Eight different values, so the exported lines show which field went where: 7.25 8 comes out
    // in P109, 1 2 in P110, 3 4 in P111 and 5 6 in P112.
    h.RectGaussD = TFrameDouble{1, 2, 3, 4, 5, 6, 7.25, 8};
    // Zeroing first ends the name, as the copy below brings no terminator. The name must be
    // shorter than h.Name.
    std::memset(h.Name, 0, sizeof(h.Name));
    std::memcpy(h.Name, name, std::strlen(name));
    ASSERT_TRUE(sf_->SetSFHdr(h));
    ASSERT_TRUE(sf_->SaveToFile(Path("src.sf").c_str()));
  }
  // Closes whatever map sf_ holds, then reads the given file record by record. attrLines starts
  // afresh on each call, but codes_ is only appended to, so a test that reads several maps has to
  // clear it in between.
  std::vector<MapObj> ReadMap(const std::string& file, std::vector<std::string>& attrLines, BaseSFType* hdr = nullptr) {
    std::vector<MapObj> out;
    attrLines.clear();
    sf_->Close();
    int32_t err = 0;
    EXPECT_TRUE(sf_->Open(file.c_str(), false, err));
    if (hdr != nullptr) {
      EXPECT_TRUE(sf_->GetSFHdr(*hdr));
    }
    EXPECT_TRUE(sf_->Reset());
    TPolyMetric m;
    while (sf_->GetNextObject()) {
      MapObj o{"", sf_->GetLoc(), {}, {}};
      codes_.push_back(sf_->GetCharCode());
      EXPECT_TRUE(GetObjMetric(sf_, m));
      // Points are numbered from 1 straight through all the parts, so the counter is not reset per
      // part: with parts of 4, 4 and 4 points the second begins at 5 and the third at 9.
      int at = 1;
      for (int k = 1; k <= m.CountPoly(); ++k) {
        o.Parts.emplace_back();
        for (int i = 0; i < m.GetArrCountVal(k); ++i) o.Parts.back().push_back(m.GetMetricVal(at++));
      }
      std::string a;
      (void)GetAttribLineStr(sf_, a);  // an object without attributes reads an empty line
      attrLines.push_back(a);
      out.push_back(o);
    }
    sf_->Close();
    return out;
  }
  // Only writes the text and returns its path, ready to pass to ImportTxf. The name is the same
  // each time, so a later call overwrites the earlier input.
  std::string Import(const std::string& text) {
    EXPECT_TRUE(sys::WriteWholeFile(Path("in.txf"), text));
    return Path("in.txf");
  }
  std::vector<std::string> codes_;
};

// The first object has three contours and two attributes. The one after it has none, which would
// show attributes left over from its predecessor. 200 and 201 share localisation 4 but are
// exported as different kinds, MIX and TIT.
const std::vector<MapObj> kObjects = {
    {"71111110", 3,
     {{{6012345.12345678, 7400000.5}, {6012345, 7401000}, {6013000, 7401000}, {6012345.12345678, 7400000.5}},
      {{6012400, 7400100}, {6012400, 7400200}, {6012500, 7400200}, {6012400, 7400100}},
      {{6012600, 7400100}, {6012600, 7400200}, {6012700, 7400200}, {6012600, 7400100}}},
     {{"5", "река дон"}, {"7", "12.5"}}},
    {"31410000", 2, {{{1, 2}, {3, 4}, {5, 6}}}, {}},
    {"200", 4, {{{10, 20}, {10, 30}}}, {{"9", "a|b"}}},
    {"201", 4, {{{10, 20}, {10, 30}}}, {{"9", "Москва"}}},
    {"100", 1, {{{7, 8}}}, {}},
    {"101", 1, {{{7, 8}, {9, 10}}}, {}},
};

}  // namespace

TEST_F(TxfTest, ExportWritesTheLinesExactly) {
  BuildMap({kObjects[4], kObjects[2]});
  // The target is given without an extension; the export adds .txf.
  ASSERT_TRUE(ExportTxf(sf_, Path("out")));
  std::string text;
  ASSERT_TRUE(sys::ReadWholeFile(Path("out.txf"), text));
  // Lines end in CR LF whatever the platform. .DAT carries the number of objects, and .KEY numbers
  // them from 1 in file order.
  EXPECT_EQ(text,
            ".SXF 4.0\r\nP000 Sheet\r\nP002 1\r\nP109 7.25 8\r\nP110 1 2\r\nP111 3 4\r\nP112 5 6\r\n"
            "P116 1\r\nP117 1\r\nP118 1\r\nP119 1\r\nP121 0\r\nP207 25000\r\n.DAT 2\r\n"
            ".OBJ 100 DOT\r\n.KEY 1\r\n1\r\n7 8\r\n"
            ".OBJ 200 MIX\r\n.KEY 2\r\n2\r\n10 20\r\n10 30\r\n>a|b\r\n.SEM 1\r\n9 a|b\r\n.END\r\n");
}

TEST_F(TxfTest, RoundTripKeepsCodesLocalisationsCoordinatesAndUpperCasesAttributes) {
  BuildMap(kObjects, 20000000);
  ASSERT_TRUE(ExportTxf(sf_, Path("out")));
  std::string text;
  ASSERT_TRUE(sys::ReadWholeFile(Path("out.txf"), text));
  // This scale is left out of the export, while the 25000 of the exact-lines test is written. With
  // no P207 line the scale reads back as 0 below.
  EXPECT_EQ(text.find("P207"), std::string::npos);
  // .MET counts the contours beyond the first, so three parts give 2. The 4 after it is the point
  // count of the first contour.
  EXPECT_NE(text.find(".MET 2\r\n4\r\n6012345.12345678 7400000.5\r\n"), std::string::npos);
  EXPECT_NE(text.find(".OBJ 201 TIT"), std::string::npos);
  ASSERT_TRUE(ImportTxf(Path("out.txf"), Path("back")));
  std::vector<std::string> attrs;
  BaseSFType h{};
  std::vector<MapObj> got = ReadMap(Path("back.sf"), attrs, &h);
  EXPECT_EQ(int(h.Scale), 0);
  // The export writes the name as P000, and the import does not take it from there;
  // ImportEdgeCases shows it coming from P001.
  EXPECT_EQ(std::string(h.Name), "");
  ASSERT_EQ(got.size(), kObjects.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(codes_[i], kObjects[i].Code);
    // An object with more than one part comes back with localisation 9, whatever it had before:
    // the first one goes out as 3 and returns as 9.
    const int32_t loc = kObjects[i].Parts.size() > 1 ? 9 : kObjects[i].Loc;
    EXPECT_EQ(got[i].Loc, loc) << i;
    ASSERT_EQ(got[i].Parts.size(), kObjects[i].Parts.size());
    for (size_t k = 0; k < got[i].Parts.size(); ++k)
      for (size_t j = 0; j < got[i].Parts[k].size(); ++j) {
        // Compared without tolerance: the text must hold enough digits to give back the same
        // double, as for 6012345.12345678.
        EXPECT_EQ(got[i].Parts[k][j].X, kObjects[i].Parts[k][j].X);
        EXPECT_EQ(got[i].Parts[k][j].Y, kObjects[i].Parts[k][j].Y);
      }
  }
  EXPECT_EQ(attrs[0], "5:РЕКА ДОН/7:12.5/");
  EXPECT_EQ(attrs[1], "");  // no attributes, though the object before had some
  // The bar in a|b comes back as a blank.
  EXPECT_EQ(attrs[2], "9:A B/");
  EXPECT_EQ(attrs[3], "9:МОСКВА/");
}

TEST_F(TxfTest, ImportEdgeCases) {
  const std::string head = ".SXF 4.0\nP001 My map\nP207 50000\nP116 1\n.DAT 4\n";
  ASSERT_TRUE(ImportTxf(Import(head +
                               ".OBJ 1 ABC\n.KEY 1\n1\n1 2\n"         // unknown kind: dropped
                               ".OBJ 2 LIN\n.KEY 2\n2\n1 2\n3 4\n.SEM 1\n5\tx:y,z\n"
                               ".OBJ 3 LIN\r\n2\r\n1 2\r\n3 4\r\n"    // no attributes
                               ".OBJ 4 DOT\n1\n9 9\n.END\n"),         // last, then .END
                        Path("e")));
  std::vector<std::string> attrs;
  BaseSFType h{};
  std::vector<MapObj> got = ReadMap(Path("e.sf"), attrs, &h);
  EXPECT_EQ(codes_, (std::vector<std::string>{"2", "3", "4"}));
  // The tab ends the attribute number, and the colon and comma inside the value become blanks,
  // since a colon separates number and value in the attribute line.
  EXPECT_EQ(attrs, (std::vector<std::string>{"5:X Y Z/", "", ""}));
  EXPECT_EQ(int(h.Scale), 50000);
  EXPECT_EQ(int(h.SistKoord), 1);
  EXPECT_EQ(std::string(h.Name), "MY MAP");
}

// Counts far beyond the lines that follow end at the next section or the end
// of the file; the next objects are not swallowed.
TEST_F(TxfTest, HugeCountsStopAtTheNextSectionOrTheEnd) {
  // .DAT announces more objects than any case holds, so that count is not binding either.
  const std::string head = ".SXF 4.0\n.DAT 3\n";
  // Codes lists the objects that must survive. An oversized count keeps its object with the lines
  // found, while the unreadable .MET X drops only its own object and leaves 2.
  struct Case {
    const char* Text;
    std::vector<std::string> Codes;
  } cases[] = {
      {".OBJ 1 LIN\n2000000000\n1 2\n3 4\n.OBJ 2 DOT\n1\n5 6\n.END\n", {"1", "2"}},
      {".OBJ 1 SQR\n.MET 2000000000\n4\n0 0\n0 1\n1 1\n0 0\n", {"1"}},
      {".OBJ 1 LIN\n2\n1 2\n3 4\n.SEM 2000000000\n5 a\n.OBJ 2 DOT\n1\n5 6\n", {"1", "2"}},
      {".OBJ 1 LIN\n2000000000\n1 2\n3 4\n", {"1"}},
      {".OBJ 1 LIN\n.MET X\n2\n1 2\n3 4\n.OBJ 2 DOT\n1\n5 6\n", {"2"}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(ImportTxf(Import(head + c.Text), Path("h"))) << c.Text;
    std::vector<std::string> attrs;
    codes_.clear();
    ReadMap(Path("h.sf"), attrs);
    EXPECT_EQ(codes_, c.Codes) << c.Text;
  }
}

TEST_F(TxfTest, RefusedFiles) {
  // In turn: nothing at all, a first line other than .SXF, and objects without a .DAT line.
  for (const char* text : {"", "SXF\n.DAT 1\n", ".SXF 4.0\nP001 x\n.OBJ 1 LIN\n2\n1 2\n3 4\n"}) {
    EXPECT_FALSE(ImportTxf(Import(text), Path("r"))) << text;
    EXPECT_FALSE(sys::FileExists(Path("r.sf"))) << text;
  }
  EXPECT_FALSE(ImportTxf(Path("missing.txf"), Path("r")));
  EXPECT_FALSE(ImportTxf("", Path("r")));
  // A map without objects is refused for export, and no output file is left.
  ASSERT_TRUE(sf_->NewMap(Path("empty.sf").c_str()));
  EXPECT_FALSE(ExportTxf(sf_, Path("empty")));
  EXPECT_FALSE(sys::FileExists(Path("empty.txf")));
}

// A failed import over an earlier map of the name leaves that map byte for
// byte as it was and no temporary files: a write refused by the file-size
// limit (a full disk) midway, and damaged inputs.
TEST_F(TxfTest, FailedImportLeavesTheEarlierMapAsItWas) {
  ASSERT_TRUE(sys::WriteWholeFile(Path("old.txf"), ".SXF 4.0\nP000 Old\n.DAT 1\n.OBJ 7 DOT\n1\n1 2\n.END\n"));
  std::string big = ".SXF 4.0\n.DAT 2000\n";
  // 2000 lines of 50 points make 100000 points, far more than the 64 KiB limit below lets through.
  for (int k = 0; k < 2000; ++k) {
    big += ".OBJ 31410000 LIN\n.KEY " + std::to_string(k + 1) + "\n50\n";
    for (int i = 0; i < 50; ++i) big += std::to_string(6000000 + k) + " " + std::to_string(7400000 + i) + "\n";
  }
  big += ".END\n";
  struct Case {
    const char* What;
    std::string Text;
    int64_t Limit;  // 0: no limit
  } cases[] = {
      {"write refused", big, 64 * 1024},
      {"empty file", "", 0},
      {"no header line", "SXF\n.DAT 1\n", 0},
      {"no data section", ".SXF 4.0\nP001 x\n.OBJ 1 LIN\n2\n1 2\n3 4\n", 0},
  };
  for (const Case& c : cases) {
    // Each case starts from the earlier map, imported anew.
    ASSERT_TRUE(ImportTxf(Path("old.txf"), Path("out"))) << c.What;
    // The input is written before the snapshot, otherwise in.txf itself would count as a change.
    const std::string in = Import(c.Text);
    const std::map<std::string, std::string> before = DirFiles();
    // A map is three files, and each count is 0 or 1, so 3 means that all are there.
    ASSERT_EQ(before.count("out.sf") + before.count("out.mf") + before.count("out.hf"), 3u);
    // The limit applies in a child process, so the later cases and the final import run without
    // it. The lambda returns true when the import was refused.
    if (c.Limit > 0)
      EXPECT_TRUE(InChildWithFileLimit(c.Limit, [&] { return !ImportTxf(in, Path("out")); })) << c.What;
    else
      EXPECT_FALSE(ImportTxf(in, Path("out"))) << c.What;
    EXPECT_EQ(DirChanges(before, DirFiles()), "") << c.What;
  }
  // Without the limit the same file replaces the map and leaves only it.
  ASSERT_TRUE(ImportTxf(Import(big), Path("out")));
  std::map<std::string, std::string> after = DirFiles();
  std::vector<std::string> names;
  for (const auto& f : after) names.push_back(f.first);
  // The map is sorted by name, so the order is fixed, and a leftover temporary file would show up
  // as an extra entry.
  EXPECT_EQ(names, (std::vector<std::string>{"in.txf", "old.txf", "out.hf", "out.mf", "out.sf"}));
  std::vector<std::string> attrs;
  EXPECT_EQ(ReadMap(Path("out.sf"), attrs).size(), 2000u);
}
