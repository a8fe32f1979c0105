// Writing maps through the map object: record fields, attribute lines,
// metrics, deletion and restoring, work copies and saving, the bulk writers.
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <functional>
#include <iterator>

#include "landscribe/mapstore/AttribLine.h"
#include "map_fixture.h"
#include "platform/sys/numtext.h"

namespace {

// The general number text is "%.15G" with the exponent written "E20",
// "E-5": the same text however it is made.
TEST(GeneralFloatText, MatchesTheCLibrary) {
  const auto slow = [](double v) {
    std::string s = sys::FormatC("%.15G", v);
    const size_t e = s.find('E');
    if (e == std::string::npos) return s;
    std::string exp = s.substr(e + 1);
    const bool neg = exp[0] == '-';
    exp.erase(0, 1);
    exp.erase(0, std::min(exp.find_first_not_of('0'), exp.size() - 1));
    return s.substr(0, e) + "E" + (neg ? "-" : "") + exp;
  };
  struct Case {
    double v;
    const char* text;
  } cases[] = {
      {0, "0"},           {-0.0, "-0"},         {1, "1"},           {-7.5, "-7.5"},
      {1504.57, "1504.57"}, {0.1, "0.1"},       {1e-4, "0.0001"},   {1e-5, "1E-5"},
      {1.5e20, "1.5E20"}, {1e15, "1E15"},       {999999999999999, "999999999999999"},
      {0.1 + 0.2, "0.3"}, {1.0 / 3, "0.333333333333333"}, {2.0 / 3, "0.666666666666667"},
      {123456789012345678.0, "1.23456789012346E17"}, {-2.5e-300, "-2.5E-300"},
      {12.25, "12.25"},   {-0.5, "-0.5"},       {0.00015, "0.00015"}, {-0.0001, "-0.0001"},
      {1504.5701, "1504.5701"}, {99999999999.9999, "99999999999.9999"}, {1e11, "100000000000"},
      {1200, "1200"},     {0.1 * 3, "0.3"},     {1.005, "1.005"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GeneralFloatText(c.v), c.text) << c.text;
    EXPECT_EQ(GeneralFloatText(c.v), slow(c.v)) << c.text;
  }
  EXPECT_EQ(GeneralFloatText(std::numeric_limits<double>::infinity()), slow(HUGE_VAL));
  EXPECT_EQ(GeneralFloatText(std::nan("")), slow(std::nan("")));
  // Bits of every kind, heights of one or two decimals, means of cells.
  uint64_t s = 12345;
  for (int i = 0; i < 200000; ++i) {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    double v;
    switch (i % 4) {
      case 0: {
        uint64_t bits = s;
        std::memcpy(&v, &bits, 8);
        if (!std::isfinite(v)) continue;
        break;
      }
      case 1: v = double(int64_t(s >> 40) - (1 << 23)) / double(std::array<int, 4>{1, 100, 1000, 10000}[s & 3]); break;
      case 2: v = double(s >> 44) / double(1 + (s & 127)); break;
      default: v = std::ldexp(double(s >> 11), int(s % 200) - 150); break;
    }
    ASSERT_EQ(GeneralFloatText(v), slow(v)) << i;
  }
}

// The bytes of record NumbZap of a new-generation ".sf".
BlockSFNewType RawRecord(const std::string& sf, int NumbZap) {
  std::string all;
  EXPECT_TRUE(sys::ReadWholeFile(sf, all));
  BlockSFNewType r{};
  size_t at = kSizeHeadSF + size_t(NumbZap - 1) * kSizeRecNew;
  if (all.size() >= at + sizeof(r)) std::memcpy(&r, all.data() + at, sizeof(r));
  return r;
}

BaseSFType RawHeader(const std::string& sf) {
  std::string all;
  EXPECT_TRUE(sys::ReadWholeFile(sf, all));
  BaseSFType h{};
  if (all.size() >= sizeof(h)) std::memcpy(&h, all.data(), sizeof(h));
  return h;
}

std::string WholeFileBytes(const std::string& f) {
  std::string all;
  EXPECT_TRUE(sys::ReadWholeFile(f, all));
  return all;
}

std::string Line_(ISFFile* sf) {
  std::string l;
  (void)GetAttribLineStr(sf, l);  // an object without attributes reads an empty line
  return l;
}

std::vector<TPointDouble> Pts(int n, double x0 = 0) {
  std::vector<TPointDouble> v;
  for (int i = 0; i < n; ++i) v.push_back(TPointDouble{x0 + i, x0 + 2.0 * i});
  return v;
}

class MapWriteTest : public MapDirTest {
 protected:
  // Everything an object reads as, through the reading operations.
  struct TSeen {
    int32_t No = 0, Loc = 0, Dim = 0;
    std::string Code, Line;
    std::vector<TXYZ> Points;
    std::vector<int32_t> Parts;
    TRectDouble Gab{};
  };
  static TSeen See(ISFFile* sf) {
    TSeen s;
    s.No = sf->GetNumbObj();
    s.Loc = sf->GetLoc();
    s.Dim = sf->GetMetricDimension();
    s.Code = sf->GetCharCode();
    (void)GetAttribLineStr(sf, s.Line);  // an object without attributes reads an empty line
    TPolyMetric m;
    TPolyMetric3D m3;
    EXPECT_TRUE(GetObjMetric2D3D(sf, m, m3));
    for (int i = 1; i <= m.CountPoints(); ++i) {
      TPointDouble p = m.GetMetricVal(i);
      s.Points.push_back(TXYZ{p.X, p.Y, s.Dim == 3 ? m3.GetMetricVal(i).Z : 0});
    }
    for (int i = 1; i <= m.CountPoly(); ++i) s.Parts.push_back(m.GetArrCountVal(i));
    sf->GetGabarit(s.Gab);
    return s;
  }
  static void ExpectSame(const TSeen& a, const TSeen& b) {
    EXPECT_EQ(a.No, b.No);
    EXPECT_EQ(a.Loc, b.Loc);
    EXPECT_EQ(a.Dim, b.Dim);
    EXPECT_EQ(a.Code, b.Code);
    EXPECT_EQ(a.Line, b.Line);
    ASSERT_EQ(a.Points.size(), b.Points.size());
    for (size_t i = 0; i < a.Points.size(); ++i) {
      EXPECT_EQ(a.Points[i].X, b.Points[i].X);
      EXPECT_EQ(a.Points[i].Y, b.Points[i].Y);
      EXPECT_EQ(a.Points[i].Z, b.Points[i].Z);
    }
    EXPECT_EQ(a.Parts, b.Parts);
    EXPECT_EQ(0, std::memcmp(&a.Gab, &b.Gab, sizeof(a.Gab)));
  }

  // A new map of lines of 10 points with the line "9:x/" each, saved.
  void MakeLines(const std::string& name, int count, int points = 10) {
    std::vector<TSfRawObject> objs;
    for (int i = 0; i < count; ++i) objs.push_back(MakeObj("31110000", '2', Line(points, i), "9:x/"));
    ASSERT_TRUE(WriteMapThroughSF(Path(name), objs));
  }
};

// ---------------------------------------------------------------------------
// The bulk sequence

// The sample map built through the bulk writer reads back exactly as the
// same objects laid down byte for byte; the frame, counts and header fields
// are those of its objects.
TEST_F(MapWriteTest, BulkSequenceReadsBackAsTheRawMap) {
  const std::vector<TSfRawObject> objs = SampleMapObjectsThroughSF();
  ASSERT_TRUE(WriteSampleMap(Path("bulk.sf"), true));
  WriteMap("raw.sf", objs);
  ISFFile* raw = nullptr;
  CreateSFFile(raw);
  int32_t err;
  ASSERT_TRUE(raw->Open(Path("raw.sf").c_str(), false, err));
  ASSERT_TRUE(OpenMap("bulk.sf"));
  EXPECT_TRUE(sf_->GetNewFormat());
  for (size_t i = 1; i <= objs.size(); ++i) {
    SCOPED_TRACE(i);
    bool deleted = objs[i - 1].Deleted;
    ASSERT_EQ(sf_->GetNumbObject(int32_t(i)), !deleted);
    ASSERT_EQ(raw->GetNumbObject(int32_t(i)), !deleted);
    if (!deleted) ExpectSame(See(sf_), See(raw));
  }
  EXPECT_FALSE(sf_->GetNumbObject(int32_t(objs.size()) + 1));
  BaseSFType h;
  ASSERT_TRUE(sf_->GetSFHdr(h));
  EXPECT_EQ(+h.NumbMax, int(objs.size()));
  EXPECT_EQ(+h.Count, int(objs.size()) - 1);
  EXPECT_EQ(+h.Scale, 200000);
  EXPECT_EQ(sf_->GetNameMap(), "N-37-1" + std::string(14, ' '));
  EXPECT_EQ(+h.GaussUnit, 1);
  BaseSFType rh;
  ASSERT_TRUE(raw->GetSFHdr(rh));
  EXPECT_EQ(0, std::memcmp(&h.GabaritList, &rh.GabaritList, sizeof(TGabarit)));
  // The sample's objects span (0.25, 0.25) to (800.25, 800.25).
  EXPECT_EQ(+h.AngleLocD.X1, 800.25);
  EXPECT_EQ(+h.AngleLocD.Y1, 0.25);
  EXPECT_EQ(+h.AngleLocD.X3, 0.25);
  EXPECT_EQ(+h.AngleLocD.Y3, 800.25);
  FreeSFFile(raw);
}

// A two-part area given as localisation 3 is stored as 9 with its part
// list; an object without attributes has no attribute record; an empty code
// is stored as "0"; a single-part area of localisation 9 carries its part
// list too, so it reads whole even as the last record of ".mf".
TEST_F(MapWriteTest, BulkRecordLayouts) {
  ASSERT_TRUE(sf_->NewMap(Path("b.sf").c_str()));
  TPolyMetric m;
  TStringCont names, values;
  std::vector<TPointDouble> p = Pts(9);
  int32_t parts[2] = {5, 4};
  ASSERT_TRUE(m.SetMetric(p.data(), parts, 2));
  ASSERT_TRUE(sf_->AddObjToMem("71100000", 3, &names, &values, &m, nullptr));
  names.AddVal("141");
  values.AddVal("5");
  ASSERT_TRUE(sf_->AddObjToMem("", 1, &names, &values, &m, nullptr));
  int32_t one[1] = {4};
  ASSERT_TRUE(m.SetMetric(p.data(), one, 1));
  ASSERT_TRUE(sf_->AddObjToMem("5", 9, nullptr, nullptr, &m, nullptr));
  TPolyMetric empty;
  EXPECT_FALSE(sf_->AddObjToMem("5", 2, nullptr, nullptr, &empty, nullptr));
  EXPECT_FALSE(sf_->AddObjToMem("5", 2, nullptr, nullptr, nullptr, nullptr));
  ASSERT_TRUE(sf_->FinishWriteFromMemToFile());
  ASSERT_TRUE(sf_->SaveToFile(Path("b.sf").c_str()));
  sf_->Close();

  BlockSFNewType r1 = RawRecord(Path("b.sf"), 1), r2 = RawRecord(Path("b.sf"), 2);
  EXPECT_EQ(r1.Loc, '9');
  EXPECT_EQ(+r1.SegH, 0);
  EXPECT_EQ(+r1.BigFileM, kFlBigFile);
  EXPECT_EQ(+r1.OffsetM, 0u);
  EXPECT_EQ(std::string(r2.Ko, 8), "       0");
  EXPECT_EQ(r2.Loc, '1');  // only 2, 3 and 4 have forms of several parts
  std::string mf = WholeFileBytes(Path("b.mf"));
  int32_t cnt, sizes[2];
  std::memcpy(&cnt, mf.data() + 10 + 16 * 9, 4);
  std::memcpy(sizes, mf.data() + 14 + 16 * 9, 8);
  EXPECT_EQ(cnt, 2);
  EXPECT_EQ(sizes[0], 5);
  EXPECT_EQ(sizes[1], 4);

  ASSERT_TRUE(OpenMap("b.sf"));
  ASSERT_TRUE(sf_->GetNumbObject(3));
  ASSERT_TRUE(GetObjMetric(sf_, m));
  EXPECT_EQ(m.CountPoints(), 4);
  EXPECT_EQ(m.CountPoly(), 1);
  int32_t size, poly;
  EXPECT_TRUE(sf_->GetSizePoly(size, poly));
}

// Buffers are written out once one holds more than 10,000,000 bytes and once
// at the end; objects on both sides of a flush read back.
TEST_F(MapWriteTest, BulkBuffersFlushAboveTenMillionBytes) {
  ASSERT_TRUE(sf_->NewMap(Path("f.sf").c_str()));
  constexpr int kPoints = 2000, kObjects = 330;  // 32,010 bytes of metric each
  TPolyMetric m;
  TStringCont names, values;
  names.AddVal("141");
  values.AddVal("1");
  int flushedAt = 0;
  for (int i = 0; i < kObjects; ++i) {
    std::vector<TPointDouble> p = Pts(kPoints, i);
    int32_t parts[1] = {kPoints};
    ASSERT_TRUE(m.SetMetric(p.data(), parts, 1));
    ASSERT_TRUE(sf_->AddObjToMem("31110000", 2, &names, &values, &m, nullptr));
    if (flushedAt == 0 && sys::FileSize(Path("f.mf")) > 0) flushedAt = i + 1;
  }
  const int64_t rec = 10 + 16 * kPoints;
  EXPECT_EQ(flushedAt, int(10000000 / rec) + 1);
  EXPECT_EQ(sys::FileSize(Path("f.mf")), rec * flushedAt);
  ASSERT_TRUE(sf_->FinishWriteFromMemToFile());
  EXPECT_EQ(sys::FileSize(Path("f.mf")), rec * kObjects);
  ASSERT_TRUE(RecalcMapFrame(sf_));
  ASSERT_TRUE(sf_->SaveToFile(Path("f.sf").c_str()));
  sf_->Close();
  ASSERT_TRUE(OpenMap("f.sf"));
  for (int i : {1, flushedAt, flushedAt + 1, kObjects}) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(sf_->GetNumbObject(i));
    ASSERT_TRUE(GetObjMetric(sf_, m));
    ASSERT_EQ(m.CountPoints(), kPoints);
    EXPECT_EQ(m.GetMetricVal(kPoints).X, i - 1 + kPoints - 1);
    EXPECT_EQ(Line_(sf_), "141:1/");
  }
  BaseSFType h;
  ASSERT_TRUE(sf_->GetSFHdr(h));
  EXPECT_EQ(+h.Count, kObjects);
  EXPECT_EQ(+h.NumbMax, kObjects);
}

TEST_F(MapWriteTest, BulkWriterRefusesOldMaps) {
  WriteMap("o.sf", {MakeObj("1", '2', Line(3))}, false);
  ASSERT_TRUE(OpenMap("o.sf"));
  TPolyMetric m;
  std::vector<TPointDouble> p = Pts(3);
  int32_t parts[1] = {3};
  ASSERT_TRUE(m.SetMetric(p.data(), parts, 1));
  EXPECT_FALSE(sf_->AddObjToMem("1", 2, nullptr, nullptr, &m, nullptr));
  T3DoubleCont xyz;
  xyz.AddVal(TXYZ{1, 2, 3});
  EXPECT_FALSE(sf_->AddNewHeightPointObjects("1", &xyz));
  EXPECT_TRUE(sf_->FinishWriteFromMemToFile());
}

// ---------------------------------------------------------------------------
// Record fields, adding, deleting

// A line kept whole in the bulk buffers ends as the same bytes in all three
// files, the same header and the same extent flag as the same line written
// field by field (new record, code, kind, metric, one attribute), with and
// without deferred writes: lines of two points to ones across the buffers'
// blocks, extents inside and beyond the map's, a zero of either sign, an
// empty code, a name over 255 characters. A line it does not take (one
// point, an attribute line beyond a record, an old map) changes nothing and
// is then written field by field on both maps.
TEST_F(MapWriteTest, LineKeptWholeWritesTheBytesOfFieldByFieldWrites) {
  struct Case {
    const char* Code;
    int32_t Loc, N;
    double X0, Y0, Step;
    std::string Value, Name;
  };
  const std::string longName(300, 'n');
  const std::vector<Case> cases = {
      {"21210000", 2, 2, 1, 1, 1, "120", "141"},
      {"21210000", 2, 5, -0.0, 0.0, -0.5, "-0.5", "141"},
      {"", 2, 3, 1e6, -2e6, 3.25, "1E-5", "141"},
      {"31110000", 3, 70000, 2, 3, 0.001, "x", longName},
      {"21210000", 2, 4, 0.5, 0.5, 0.125, "", "141"},
      {"21210000", 2, 1, 7, 7, 1, "1", "141"},                     // one point: not taken
      {"21210000", 2, 3, 7, 7, 1, std::string(70000, 'v'), "141"},  // no room in a record: not taken
      {"21210000", 2, 6, -100, 50, 9, "6", "9"},
  };
  for (bool deferred : {false, true}) {
    SCOPED_TRACE(deferred);
    MakeLines("a.sf", 3);
    MakeLines("b.sf", 3);
    ISFFile* plain = nullptr;
    CreateSFFile(plain);
    int32_t err = -1;
    ASSERT_TRUE(plain->Open(Path("a.sf").c_str(), false, err));
    ASSERT_TRUE(OpenMap("b.sf"));
    TSFFile* kept = dynamic_cast<TSFFile*>(sf_);
    ASSERT_NE(kept, nullptr);
    if (deferred) {
      dynamic_cast<TSFFile*>(plain)->BeginDeferredWrites();
      kept->BeginDeferredWrites();
    }
    const auto fieldByField = [](ISFFile* sf, const Case& c, std::vector<TPointDouble>& p) {
      int32_t n = c.N;
      ASSERT_TRUE(sf->AddNewObject(0));
      ASSERT_TRUE(sf->SetCharCode(c.Code));
      ASSERT_TRUE(sf->SetLoc(c.Loc));
      ASSERT_TRUE(sf->SetMetric(p.data(), &n, 1));
      EXPECT_EQ(sf->SetHaracterByName(c.Value.c_str(), c.Name.c_str()), c.Value.size() < 60000);
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.N);
      std::vector<TPointDouble> p;
      for (int32_t i = 0; i < c.N; ++i) p.push_back({c.X0 + c.Step * i, c.Y0 - c.Step * i / 3});
      fieldByField(plain, c, p);
      BaseSFType before, after;
      ASSERT_TRUE(sf_->GetSFHdr(before));
      const bool taken = kept->AddLineToMem(c.Code, c.Loc, p.data(), c.N, c.Value.c_str(), c.Name.c_str());
      ASSERT_TRUE(sf_->GetSFHdr(after));
      EXPECT_EQ(taken, c.N >= 2 && c.Value.size() < 60000);
      if (taken) continue;
      EXPECT_EQ(0, std::memcmp(&before, &after, sizeof before));
      ASSERT_TRUE(sf_->FinishWriteFromMemToFile());
      fieldByField(sf_, c, p);
    }
    ASSERT_TRUE(sf_->FinishWriteFromMemToFile());
    if (deferred) {
      EXPECT_TRUE(dynamic_cast<TSFFile*>(plain)->EndDeferredWrites());
      EXPECT_TRUE(kept->EndDeferredWrites());
    }
    BaseSFType ha, hb;
    ASSERT_TRUE(plain->GetSFHdr(ha));
    ASSERT_TRUE(sf_->GetSFHdr(hb));
    EXPECT_EQ(0, std::memcmp(&ha, &hb, sizeof ha));
    EXPECT_EQ(plain->GetChangedGab(), sf_->GetChangedGab());
    EXPECT_TRUE(plain->GetChangedGab());
    plain->Close();
    sf_->Close();
    FreeSFFile(plain);
    for (const char* ext : {".sf", ".mf", ".hf"}) {
      SCOPED_TRACE(ext);
      const std::string a = WholeFileBytes(Path(std::string("a") + ext)),
                        b = WholeFileBytes(Path(std::string("b") + ext));
      EXPECT_GT(a.size(), 0u);
      EXPECT_TRUE(a == b);
    }
    ASSERT_TRUE(OpenMap("b.sf"));
    ASSERT_TRUE(sf_->GetNumbObject(4 + 3));
    EXPECT_EQ(Line_(sf_), std::string(255, 'n') + ":x");
    sf_->Close();
  }
  WriteMap("o.sf", {MakeObj("1", '2', Line(3))}, false);
  ASSERT_TRUE(OpenMap("o.sf"));
  const std::vector<TPointDouble> p = Pts(3);
  EXPECT_FALSE(dynamic_cast<TSFFile*>(sf_)->AddLineToMem("1", 2, p.data(), 3, "1", "141"));
}

TEST_F(MapWriteTest, RecordFieldsAndNewObjects) {
  MakeLines("r.sf", 3);
  ASSERT_TRUE(OpenMap("r.sf"));
  BaseSFType h;
  ASSERT_TRUE(sf_->GetSFHdr(h));
  h.NumbMax = 41;
  ASSERT_TRUE(sf_->SetSFHdr(h));
  ASSERT_TRUE(sf_->AddNewObject(0));
  EXPECT_EQ(sf_->GetNumbObj(), 42);
  EXPECT_EQ(sf_->GetNumbZap(), 4);
  ASSERT_TRUE(sf_->AddNewObject(7));
  EXPECT_EQ(sf_->GetNumbObj(), 7);
  ASSERT_TRUE(sf_->GetSFHdr(h));
  EXPECT_EQ(+h.NumbMax, 42);
  EXPECT_EQ(+h.Count, 5);

  struct {
    const char* text;
    const char* stored;
  } codes[] = {{"1234567890", "12345678"}, {"31110000", "31110000"}, {"12", "      12"}};
  for (const auto& c : codes) {
    ASSERT_TRUE(sf_->SetCharCode(c.text));
    EXPECT_EQ(std::string(RawRecord(Path("r.sf"), 5).Ko, 8), c.stored);
  }
  ASSERT_TRUE(sf_->SetCode(12));
  EXPECT_EQ(std::string(RawRecord(Path("r.sf"), 5).Ko, 8), "00000012");
  ASSERT_TRUE(sf_->SetLoc(4));
  ASSERT_TRUE(sf_->SetNumbObj(77));
  std::vector<TPointDouble> p = Pts(2, 5);
  int32_t parts[1] = {2};
  ASSERT_TRUE(sf_->SetMetric(p.data(), parts, 1));
  ASSERT_TRUE(sf_->SetHaracter("A", 9));
  ASSERT_TRUE(sf_->SaveToFile(Path("r.sf").c_str()));
  sf_->Close();

  ASSERT_TRUE(OpenMap("r.sf"));
  ASSERT_TRUE(sf_->GetNumbObject(5));
  TSeen s = See(sf_);
  EXPECT_EQ(s.No, 77);
  EXPECT_EQ(s.Loc, 4);
  EXPECT_EQ(s.Code, "00000012");
  EXPECT_EQ(s.Line, "9:A");
  ASSERT_EQ(s.Points.size(), 2u);
  EXPECT_EQ(s.Points[1].Y, 7);
  ASSERT_TRUE(sf_->GetSFHdr(h));
  EXPECT_EQ(+h.Count, 5);
  EXPECT_EQ(+h.NumbMax, 42);
}

// Without a current record (after Open or Reset) nothing is written, and
// never into the header.
TEST_F(MapWriteTest, NoWriteWithoutACurrentRecord) {
  MakeLines("c.sf", 2);
  const std::string before = WholeFileBytes(Path("c.sf"));
  ASSERT_TRUE(OpenMap("c.sf"));
  std::vector<TPointDouble> p = Pts(3);
  int32_t parts[1] = {3};
  for (int round = 0; round < 2; ++round) {
    EXPECT_FALSE(sf_->SetCode(5));
    EXPECT_FALSE(sf_->SetCharCode("5"));
    EXPECT_FALSE(sf_->SetLoc(2));
    EXPECT_FALSE(sf_->SetNumbObj(5));
    EXPECT_FALSE(sf_->SetMetric(p.data(), parts, 1));
    EXPECT_FALSE(sf_->SetAttribLine("9:a"));
    EXPECT_FALSE(sf_->SetHaracter("a", 9));
    EXPECT_FALSE(sf_->DelAllHaracter());
    EXPECT_FALSE(sf_->DelCurrObject());
    ASSERT_TRUE(sf_->GetNextObject());
    ASSERT_TRUE(sf_->Reset());
  }
  EXPECT_FALSE(sf_->GetChanged());
  sf_->Close();
  EXPECT_EQ(WholeFileBytes(Path("c.sf")), before);
}

// Deletion marks the record and keeps its number for restoring; a second
// deletion changes nothing; record numbers never move.
TEST_F(MapWriteTest, DeleteAndRestore) {
  MakeLines("d.sf", 6);
  ASSERT_TRUE(OpenMap("d.sf"));
  ASSERT_TRUE(sf_->DelNumbObject(5));
  EXPECT_TRUE(sf_->GetChanged());
  EXPECT_EQ(sf_->GetNumbZap(), 5);
  BlockSFNewType r = RawRecord(Path("d.sf"), 5);
  EXPECT_EQ(+r.No, 0);
  EXPECT_EQ(+r.NoRestore, 5);
  BaseSFType h;
  ASSERT_TRUE(sf_->GetSFHdr(h));
  EXPECT_EQ(+h.Count, 5);
  EXPECT_FALSE(sf_->DelNumbObject(5));
  EXPECT_FALSE(sf_->DelCurrObject());
  ASSERT_TRUE(sf_->GetSFHdr(h));
  EXPECT_EQ(+h.Count, 5);
  EXPECT_EQ(+RawRecord(Path("d.sf"), 5).NoRestore, 5);
  EXPECT_FALSE(sf_->DelNumbObject(0));
  EXPECT_FALSE(sf_->DelNumbObject(99));

  // The reading skips it; the next record keeps its number.
  ASSERT_TRUE(sf_->GetNumbObject(4));
  ASSERT_TRUE(sf_->GetNextObject());
  EXPECT_EQ(sf_->GetNumbZap(), 6);
  EXPECT_EQ(sf_->GetNumbObj(), 6);
  ASSERT_TRUE(sf_->GetNumbObject(2));
  ASSERT_TRUE(sf_->DelCurrObject());
  EXPECT_EQ(+RawRecord(Path("d.sf"), 2).NoRestore, 2);

  ASSERT_TRUE(sf_->SaveToFile(Path("d.sf").c_str()));
  EXPECT_FALSE(sf_->GetChanged());
  ASSERT_TRUE(sf_->RestoreNumbObject(5));
  EXPECT_TRUE(sf_->GetChanged());
  EXPECT_EQ(sf_->GetNumbZap(), 5);
  EXPECT_EQ(sf_->GetNumbObj(), 5);
  ASSERT_TRUE(sf_->GetNumbObject(5));
  EXPECT_EQ(See(sf_).Points.size(), 10u);
  ASSERT_TRUE(sf_->GetSFHdr(h));
  EXPECT_EQ(+h.Count, 4);  // restoring does not count
  // Restoring a record that is not deleted changes nothing.
  ASSERT_TRUE(sf_->RestoreNumbObject(6));
  EXPECT_EQ(sf_->GetNumbObj(), 6);
  EXPECT_FALSE(sf_->RestoreNumbObject(0));
}

TEST_F(MapWriteTest, OldGenerationEdits) {
  WriteMap("o.sf", {MakeObj("1", '2', Line(3)), MakeObj("2", '2', Line(3))}, false);
  ASSERT_TRUE(OpenMap("o.sf"));
  ASSERT_TRUE(sf_->DelNumbObject(1));
  EXPECT_FALSE(sf_->GetNumbObject(1));
  EXPECT_TRUE(sf_->RestoreNumbObject(1));  // nothing to restore from
  EXPECT_EQ(sf_->GetNumbObj(), 0);
  ASSERT_TRUE(sf_->GetNumbObject(2));
  std::vector<TPointDouble> p = {{10.4, 20.6}, {30, 40}, {5000, 7000}};
  int32_t parts[1] = {3};
  const int64_t mf = sys::FileSize(Path("o.mf"));
  ASSERT_TRUE(sf_->SetMetric(p.data(), parts, 1));
  EXPECT_GT(sys::FileSize(Path("o.mf")), mf);  // always appended
  ASSERT_TRUE(sf_->SetAttribLine("9:old"));
  BaseSFType h;
  ASSERT_TRUE(sf_->GetSFHdr(h));
  EXPECT_EQ(+h.Xmax, 5000);
  ASSERT_TRUE(sf_->SetSFHdr(h));
  ASSERT_TRUE(sf_->SaveToFile(Path("o.sf").c_str()));
  sf_->Close();
  ASSERT_TRUE(OpenMap("o.sf"));
  EXPECT_FALSE(sf_->GetNewFormat());
  ASSERT_TRUE(sf_->GetNumbObject(2));
  TSeen s = See(sf_);
  ASSERT_EQ(s.Points.size(), 3u);
  EXPECT_EQ(s.Points[0].X, 10);
  EXPECT_EQ(s.Points[0].Y, 21);
  EXPECT_EQ(s.Line, "9:old");
}

// ---------------------------------------------------------------------------
// Attribute lines

TEST_F(MapWriteTest, AttributeEdits) {
  struct {
    const char* line;  // "" for no line
    std::function<bool(ISFFile*)> edit;
    bool result;
    const char* after;
  } cases[] = {
      {"141:5/9:A/", [](ISFFile* s) { return s->SetHaracterByName("7", "141"); }, true, "9:A/141:7"},
      {"", [](ISFFile* s) { return s->SetHaracter("7", 141); }, true, "141:7"},
      {"141:5/9:A", [](ISFFile* s) { return s->DelHaracter(9); }, true, "141:5/"},
      {"9:A/", [](ISFFile* s) { return s->DelHaracter(9); }, true, ""},
      {"9:A/", [](ISFFile* s) { return s->DelHaracter(141); }, false, "9:A/"},
      {"", [](ISFFile* s) { return s->DelHaracter(9); }, false, ""},
      {"9:A/", [](ISFFile* s) { return s->SetAttribLine(""); }, false, "9:A/"},
      {"9:A/", [](ISFFile* s) { return s->SetAttribLine(nullptr); }, false, "9:A/"},
      {"abc:x/9:Z/", [](ISFFile* s) { return s->DelAttrByName("ABC"); }, true, "9:Z/"},
      {"abc:x/9:Z/", [](ISFFile* s) { return s->SetHaracterByName("y", "ABC"); }, true, "9:Z/ABC:y"},
      {"5141:1/141:2", [](ISFFile* s) { return s->SetHaracter("3", 141); }, true, "5141:1/141:3"},
      {"141:1/9:a/141:2/", [](ISFFile* s) { return s->SetHaracter("3", 141); }, true, "9:a/141:3"},
      {"141:1", [](ISFFile* s) { return s->SetHaracter("3", 141); }, true, "141:3"},
      {"9:A/", [](ISFFile* s) { return s->DelAllHaracter(); }, true, ""},
      {"", [](ISFFile* s) { return s->DelAllHaracter(); }, true, ""},
      {"9:A/", [](ISFFile* s) { return s->SetAttribLine("1:a/2:b/3:c/"); }, true, "1:a/2:b/3:c/"},
  };
  std::vector<TSfRawObject> objs;
  for (const auto& c : cases) objs.push_back(MakeObj("1", '2', Line(2), c.line));
  WriteMap("a.sf", objs);
  ASSERT_TRUE(OpenMap("a.sf"));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(sf_->GetNumbObject(int32_t(i) + 1));
    EXPECT_EQ(cases[i].edit(sf_), cases[i].result);
    EXPECT_EQ(Line_(sf_), cases[i].after);
    if (*cases[i].after == 0) {
      EXPECT_EQ(+RawRecord(Path("a.sf"), int(i) + 1).SegH, 0);
    }
  }
  // Read again from the files.
  sf_->Close();
  ASSERT_TRUE(OpenMap("a.sf"));
  for (size_t i = 0; i < std::size(cases); ++i) {
    ASSERT_TRUE(sf_->GetNumbObject(int32_t(i) + 1));
    EXPECT_EQ(Line_(sf_), cases[i].after) << i;
  }
}

// A line that is not longer is rewritten in place; a longer one goes to the
// end of ".hf" and the record follows it.
TEST_F(MapWriteTest, AttributeLineInPlaceOrAppended) {
  MakeLines("p.sf", 2);
  ASSERT_TRUE(OpenMap("p.sf"));
  ASSERT_TRUE(sf_->GetNumbObject(1));
  const BlockSFNewType r0 = RawRecord(Path("p.sf"), 1);
  const int64_t hf = sys::FileSize(Path("p.hf"));
  ASSERT_TRUE(sf_->SetAttribLine("9:y/"));
  EXPECT_EQ(sys::FileSize(Path("p.hf")), hf);
  EXPECT_EQ(+RawRecord(Path("p.sf"), 1).OfsH, +r0.OfsH);
  ASSERT_TRUE(sf_->SetAttribLine("9:a"));
  EXPECT_EQ(sys::FileSize(Path("p.hf")), hf);
  // Now the stored record is one byte shorter: the old length does not fit.
  ASSERT_TRUE(sf_->SetAttribLine("9:ab"));
  EXPECT_EQ(sys::FileSize(Path("p.hf")), hf + 12);
  BlockSFNewType r1 = RawRecord(Path("p.sf"), 1);
  EXPECT_EQ(int64_t(r1.SegH - 1) * kSizeBlockAttrBig + r1.OfsH, hf);
  EXPECT_EQ(+r1.BigFileH, kFlBigFile);
  ASSERT_TRUE(sf_->GetNumbObject(2));
  EXPECT_EQ(Line_(sf_), "9:x/");
  ASSERT_TRUE(sf_->GetNumbObject(1));
  EXPECT_EQ(Line_(sf_), "9:ab");
}

// ---------------------------------------------------------------------------
// Metrics

TEST_F(MapWriteTest, MetricInPlaceOrAppended) {
  MakeLines("m.sf", 3);
  ASSERT_TRUE(OpenMap("m.sf"));
  auto offsetM = [&](int n) { return RawRecord(Path("m.sf"), n).OffsetM; };
  const int64_t mf = sys::FileSize(Path("m.mf"));
  TPolyMetric m;

  // 8 points over 10: in place.
  ASSERT_TRUE(sf_->GetNumbObject(2));
  const uint32_t at = offsetM(2);
  std::vector<TPointDouble> p8 = Pts(8, 100);
  int32_t c8[1] = {8};
  ASSERT_TRUE(sf_->SetMetric(p8.data(), c8, 1));
  EXPECT_EQ(offsetM(2), at);
  EXPECT_EQ(sys::FileSize(Path("m.mf")), mf);
  ASSERT_TRUE(GetObjMetric(sf_, m));
  EXPECT_EQ(m.CountPoints(), 8);
  EXPECT_EQ(m.GetMetricVal(8).X, 107);
  // 9 points over what is now 8: appended.
  std::vector<TPointDouble> p9 = Pts(9, 200);
  int32_t c9[1] = {9};
  ASSERT_TRUE(sf_->SetMetric(p9.data(), c9, 1));
  EXPECT_EQ(int64_t(offsetM(2)), mf);
  EXPECT_EQ(sys::FileSize(Path("m.mf")), mf + 10 + 16 * 9);
  // Two parts: appended, localisation 2 becomes 8.
  int32_t c54[2] = {5, 4};
  const int64_t mf2 = sys::FileSize(Path("m.mf"));
  ASSERT_TRUE(sf_->SetMetric(p9.data(), c54, 2));
  EXPECT_EQ(int64_t(offsetM(2)), mf2);
  EXPECT_EQ(sf_->GetLoc(), 8);
  ASSERT_TRUE(GetObjMetric(sf_, m));
  EXPECT_EQ(m.CountPoly(), 2);
  EXPECT_EQ(m.GetArrCountVal(2), 4);
  // A single part over localisation 8 keeps it and a part list of one.
  ASSERT_TRUE(sf_->SetMetric(p8.data(), c8, 1));
  EXPECT_EQ(sf_->GetLoc(), 8);
  int32_t size, poly;
  EXPECT_TRUE(sf_->GetSizePoly(size, poly));
  EXPECT_EQ(poly, 1);
  ASSERT_TRUE(GetObjMetric(sf_, m));
  EXPECT_EQ(m.CountPoints(), 8);

  // One point on a line: a one-point metric record in ".mf".
  ASSERT_TRUE(sf_->GetNumbObject(3));
  std::vector<TPointDouble> p1 = {{5, 6}};
  int32_t c1[1] = {1};
  ASSERT_TRUE(sf_->SetMetric(p1.data(), c1, 1));
  EXPECT_EQ(sf_->GetLoc(), 2);
  ASSERT_TRUE(GetObjMetric(sf_, m));
  EXPECT_EQ(m.CountPoints(), 1);
  const int64_t mf3 = sys::FileSize(Path("m.mf"));
  // On a point object: kept in the record, nothing written to ".mf".
  ASSERT_TRUE(sf_->SetLoc(1));
  ASSERT_TRUE(sf_->SetMetric(p1.data(), c1, 1));
  EXPECT_EQ(sys::FileSize(Path("m.mf")), mf3);
  BlockSFNewType r = RawRecord(Path("m.sf"), 3);
  EXPECT_EQ(+r.OffsetM, 0u);
  EXPECT_EQ(+r.Xmin, 5);
  // The point kept in the record has no metric record of its own: after a
  // change of localisation a longer metric is appended, not written at 0.
  ASSERT_TRUE(sf_->SetLoc(2));
  std::vector<TPointDouble> p2 = Pts(2, 50);
  int32_t c2[1] = {2};
  ASSERT_TRUE(sf_->SetMetric(p2.data(), c2, 1));
  EXPECT_EQ(int64_t(offsetM(3)), mf3);
  ASSERT_TRUE(sf_->GetNumbObject(1));
  ASSERT_TRUE(GetObjMetric(sf_, m));
  EXPECT_EQ(m.CountPoints(), 10);
  EXPECT_EQ(m.GetMetricVal(1).X, 0);

  // Bad arguments.
  int32_t bad[2] = {3, 0};
  EXPECT_FALSE(sf_->SetMetric(p9.data(), bad, 2));
  EXPECT_FALSE(sf_->SetMetric(p9.data(), c9, 0));

  // The header extent grew and says so.
  BaseSFType h;
  ASSERT_TRUE(sf_->GetSFHdr(h));
  EXPECT_EQ(+h.GabaritList.Xmax, 208);
  EXPECT_TRUE(sf_->GetChangedGab());
}

TEST_F(MapWriteTest, MetricWithHeights) {
  MakeLines("z.sf", 1);
  ASSERT_TRUE(OpenMap("z.sf"));
  ASSERT_TRUE(sf_->GetNumbObject(1));
  std::vector<TXYZ> p = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {1, 2, 3}};
  int32_t c[2] = {2, 2};
  const int64_t mf = sys::FileSize(Path("z.mf"));
  ASSERT_TRUE(sf_->SetMetric3D(p.data(), c, 2));
  EXPECT_EQ(sys::FileSize(Path("z.mf")), mf + 10 + 24 * 4 + 12);
  TSeen s = See(sf_);
  EXPECT_EQ(s.Dim, 3);
  EXPECT_EQ(s.Loc, 8);
  ASSERT_EQ(s.Points.size(), 4u);
  EXPECT_EQ(s.Points[2].Z, 9);
  EXPECT_EQ(s.Parts, (std::vector<int32_t>{2, 2}));
  EXPECT_EQ(+s.Gab.Right, 7);
}

// Whole-map reading keeps large blocks of the files in memory; reads after
// writes must see the new bytes.
TEST_F(MapWriteTest, ReadsAfterWritesSeeTheNewBytes) {
  MakeLines("big.sf", 12000, 8);  // ".sf" and ".mf" above one view
  ASSERT_TRUE(OpenMap("big.sf"));
  TPolyMetric m;
  ASSERT_TRUE(sf_->Reset());
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(sf_->GetNextObject());
    ASSERT_TRUE(GetObjMetric(sf_, m));
    ASSERT_EQ(Line_(sf_), "9:x/");
  }
  for (int n : {20, 30}) {
    ASSERT_TRUE(sf_->GetNumbObject(n));
    std::vector<TPointDouble> p = Pts(5, 1000 + n);
    int32_t c[1] = {5};
    ASSERT_TRUE(sf_->SetMetric(p.data(), c, 1));  // in place
    ASSERT_TRUE(sf_->SetAttribLine("9:z"));       // in place
    ASSERT_TRUE(sf_->SetCharCode("777"));
  }
  ASSERT_TRUE(sf_->Reset());
  for (int i = 1; i <= 50; ++i) {
    ASSERT_TRUE(sf_->GetNextObject());
    ASSERT_TRUE(GetObjMetric(sf_, m));
    bool edited = i == 20 || i == 30;
    EXPECT_EQ(m.CountPoints(), edited ? 5 : 8) << i;
    EXPECT_EQ(Line_(sf_), edited ? "9:z" : "9:x/") << i;
    EXPECT_STREQ(sf_->GetCharCode(), edited ? "777" : "31110000");
  }
}

// ---------------------------------------------------------------------------
// Work copies and saving

TEST_F(MapWriteTest, WorkCopiesLeaveTheMapUntilSaved) {
  MakeLines("w.sf", 4);
  const std::string sf0 = WholeFileBytes(Path("w.sf")), mf0 = WholeFileBytes(Path("w.mf")),
                    hf0 = WholeFileBytes(Path("w.hf"));
  auto edit = [&] {
    ASSERT_TRUE(sf_->GetNumbObject(2));
    std::vector<TPointDouble> p = Pts(12, 300);
    int32_t c[1] = {12};
    ASSERT_TRUE(sf_->SetMetric(p.data(), c, 1));
    ASSERT_TRUE(sf_->SetHaracter("long value", 141));
    ASSERT_TRUE(sf_->DelNumbObject(3));
  };
  ASSERT_TRUE(OpenMap("w.sf", true));
  edit();
  EXPECT_TRUE(sf_->GetChanged());
  EXPECT_EQ(WholeFileBytes(Path("w.sf")), sf0);
  EXPECT_EQ(WholeFileBytes(Path("w.mf")), mf0);
  EXPECT_EQ(WholeFileBytes(Path("w.hf")), hf0);
  sf_->Close();  // not saved
  EXPECT_EQ(WholeFileBytes(Path("w.sf")), sf0);
  EXPECT_EQ(WholeFileBytes(Path("w.mf")), mf0);
  EXPECT_EQ(WholeFileBytes(Path("w.hf")), hf0);
  EXPECT_FALSE(sys::FileExists(Path("w$$$.sf")));

  ASSERT_TRUE(OpenMap("w.sf", true));
  edit();
  // Saved under another name the map's own files still lack the edits: it
  // stays changed (so that closing it still asks), and they stay as they were.
  ASSERT_TRUE(sf_->SaveToFile(Path("w_copy.sf").c_str()));
  EXPECT_TRUE(sf_->GetChanged());
  EXPECT_EQ(WholeFileBytes(Path("w_copy.mf")), WholeFileBytes(Path("w$$$.mf")));
  EXPECT_EQ(WholeFileBytes(Path("w.sf")), sf0);
  EXPECT_EQ(WholeFileBytes(Path("w.mf")), mf0);
  // Its own name, in any spelling, saves it.
  ASSERT_TRUE(sf_->SaveToFile(Path("./w.sf").c_str()));
  EXPECT_FALSE(sf_->GetChanged());
  EXPECT_EQ(WholeFileBytes(Path("w.mf")), WholeFileBytes(Path("w$$$.mf")));
  sf_->Close();
  EXPECT_FALSE(sys::FileExists(Path("w$$$.mf")));
  EXPECT_FALSE(sys::FileExists(Path("w.sf.sav~")));
  ASSERT_TRUE(OpenMap("w.sf"));
  ASSERT_TRUE(sf_->GetNumbObject(2));
  TSeen s = See(sf_);
  EXPECT_EQ(s.Points.size(), 12u);
  EXPECT_EQ(s.Line, "9:x/141:long value");
  EXPECT_FALSE(sf_->GetNumbObject(3));
  BaseSFType h;
  ASSERT_TRUE(sf_->GetSFHdr(h));
  EXPECT_EQ(+h.Count, 3);

  // Without work copies the files are the saved map.
  ASSERT_TRUE(sf_->SetLoc(3));
  EXPECT_TRUE(sf_->GetChanged());
  EXPECT_TRUE(sf_->SaveToFile(nullptr));
  EXPECT_FALSE(sf_->GetChanged());
}

// A map open on its own files and saved under another name: the other name
// gets the whole edited map (it used to get nothing while the save said it
// succeeded), the map itself stays open on its own files, and its own name
// in another spelling is no copy at all.
TEST_F(MapWriteTest, AMapWithoutWorkCopiesSavesUnderAnotherName) {
  MakeLines("own.sf", 4);
  ASSERT_TRUE(OpenMap("own.sf"));
  ASSERT_TRUE(sf_->GetNumbObject(2));
  ASSERT_TRUE(sf_->SetHaracter("17.5", 141));
  ASSERT_TRUE(sf_->DelNumbObject(3));
  ASSERT_TRUE(sf_->SaveToFile(Path("copy.sf").c_str()));
  EXPECT_FALSE(sf_->GetChanged());
  for (const char* ext : {".sf", ".mf", ".hf"})
    EXPECT_EQ(WholeFileBytes(Path(std::string("copy") + ext)), WholeFileBytes(Path(std::string("own") + ext))) << ext;
  // Later edits go to the map's own files only.
  ASSERT_TRUE(sf_->GetNumbObject(1));
  ASSERT_TRUE(sf_->SetHaracter("3", 141));
  ASSERT_TRUE(sf_->SaveToFile(Path("./own.sf").c_str()));
  EXPECT_TRUE(sf_->SaveToFile(nullptr));
  EXPECT_FALSE(sys::FileExists(Path("own.sf.sav~")));
  sf_->Close();
  ASSERT_TRUE(OpenMap("copy.sf"));
  ASSERT_TRUE(sf_->GetNumbObject(2));
  EXPECT_EQ(See(sf_).Line, "9:x/141:17.5");
  EXPECT_FALSE(sf_->GetNumbObject(3));
  ASSERT_TRUE(sf_->GetNumbObject(1));
  EXPECT_EQ(See(sf_).Line, "9:x/");
  sf_->Close();
  ASSERT_TRUE(OpenMap("own.sf"));
  ASSERT_TRUE(sf_->GetNumbObject(1));
  EXPECT_EQ(See(sf_).Line, "9:x/141:3");
  // A name that cannot be written fails.
  EXPECT_FALSE(sf_->SaveToFile(Path("no/such/folder/x.sf").c_str()));
}

TEST_F(MapWriteTest, NoWritesWithoutAMap) {
  std::vector<TPointDouble> p = Pts(2);
  int32_t c[1] = {2};
  BaseSFType h{};
  TPolyMetric m;
  ASSERT_TRUE(m.SetMetric(p.data(), c, 1));
  EXPECT_FALSE(sf_->SaveToFile(Path("x.sf").c_str()));
  EXPECT_FALSE(sf_->AddNewObject(0));
  EXPECT_FALSE(sf_->DelNumbObject(1));
  EXPECT_FALSE(sf_->SetSFHdr(h));
  EXPECT_FALSE(sf_->SetMetric(p.data(), c, 1));
  EXPECT_FALSE(sf_->AddObjToMem("1", 2, nullptr, nullptr, &m, nullptr));
  EXPECT_FALSE(sf_->FinishWriteFromMemToFile());
  EXPECT_FALSE(RecalcMapFrame(sf_));
  EXPECT_FALSE(RecalcMapFrame(nullptr));
}

// ---------------------------------------------------------------------------
// Frames, height points, file sets

TEST_F(MapWriteTest, RecalcMapFrame) {
  ASSERT_TRUE(WriteMapThroughSF(Path("one.sf"), {MakeObj("1", '1', {TXYZ{100, 200, 0}})}));
  ASSERT_TRUE(OpenMap("one.sf"));
  BaseSFType h;
  ASSERT_TRUE(sf_->GetSFHdr(h));
  TFrameDouble f = h.AngleLocD;
  EXPECT_EQ(std::vector<double>({f.X1, f.Y1, f.X2, f.Y2, f.X3, f.Y3, f.X4, f.Y4}),
            std::vector<double>({101, 199, 101, 201, 99, 201, 99, 199}));
  EXPECT_EQ(+h.GaussUnit, 1);

  // After deletions the count goes down but the highest number stays.
  MakeLines("d.sf", 5);
  ASSERT_TRUE(OpenMap("d.sf"));
  ASSERT_TRUE(sf_->DelNumbObject(5));
  ASSERT_TRUE(sf_->DelNumbObject(2));
  ASSERT_TRUE(RecalcMapFrame(sf_));
  ASSERT_TRUE(sf_->GetSFHdr(h));
  EXPECT_EQ(+h.Count, 3);
  EXPECT_EQ(+h.NumbMax, 5);
  ASSERT_TRUE(sf_->AddNewObject(0));
  EXPECT_EQ(sf_->GetNumbObj(), 6);

  // An empty map has no frame: false, and the header stays as it was.
  ASSERT_TRUE(sf_->NewMap(Path("e.sf").c_str()));
  BaseSFType before;
  ASSERT_TRUE(sf_->GetSFHdr(before));
  EXPECT_FALSE(RecalcMapFrame(sf_));
  ASSERT_TRUE(sf_->GetSFHdr(h));
  EXPECT_EQ(0, std::memcmp(&h, &before, sizeof(h)));
  const BaseSFType stored = RawHeader(Path("e.sf"));
  EXPECT_EQ(0, std::memcmp(&stored, &before, sizeof(h)));
}

TEST_F(MapWriteTest, HeightPointsInBatches) {
  constexpr int kPoints = 250000;
  T3DoubleCont xyz;
  ASSERT_TRUE(xyz.SetMem(kPoints));
  for (int i = 0; i < kPoints; ++i) xyz.AddVal(TXYZ{double(i % 500), double(i / 500), 100 + (i % 7) * 0.5});
  ASSERT_TRUE(WriteMapThroughSF(Path("h.sf"), {MakeObj("1", '2', Line(3))}));
  ASSERT_TRUE(OpenMap("h.sf"));
  ASSERT_TRUE(sf_->AddNewHeightPointObjects("12500000", &xyz));
  EXPECT_TRUE(sf_->GetChanged());
  BaseSFType h;
  ASSERT_TRUE(sf_->GetSFHdr(h));
  EXPECT_EQ(+h.NumbMax, kPoints + 1);
  EXPECT_EQ(+h.Count, kPoints + 1);
  EXPECT_EQ(+h.GabaritList.Xmax, 499);
  ASSERT_TRUE(sf_->SaveToFile(nullptr));
  EXPECT_EQ(sys::FileSize(Path("h.sf")), kSizeHeadSF + int64_t(kSizeRecNew) * (kPoints + 1));
  TPolyMetric m;
  for (int i : {0, 99999, 100000, 200000, kPoints - 1}) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(sf_->GetNumbObject(i + 2));
    EXPECT_EQ(sf_->GetNumbObj(), i + 2);
    EXPECT_STREQ(sf_->GetCharCode(), "12500000");
    EXPECT_EQ(sf_->GetLoc(), 1);
    ASSERT_TRUE(GetObjMetric(sf_, m));
    EXPECT_EQ(m.GetMetricVal(1).X, double(i % 500));
    EXPECT_EQ(m.GetMetricVal(1).Y, double(i / 500));
    std::string z = "141:" + std::to_string(100 + (i % 7) / 2) + ((i % 7) % 2 ? ".5" : "");
    EXPECT_EQ(Line_(sf_), z);
  }
  T3DoubleCont none;
  EXPECT_FALSE(sf_->AddNewHeightPointObjects("1", &none));
  EXPECT_FALSE(sf_->AddNewHeightPointObjects("1", nullptr));
}

TEST_F(MapWriteTest, CreateHeightPointsMapAndFileSets) {
  T3DoubleCont xyz;
  xyz.AddVal(TXYZ{1, 2, 3.25});
  xyz.AddVal(TXYZ{5, 7, 1e20});
  ASSERT_TRUE(CreateHeightPointsMap(sf_, "12500000", &xyz, Path("hp.txt")));
  ASSERT_TRUE(OpenMap("hp.sf"));
  ASSERT_TRUE(sf_->GetNumbObject(2));
  EXPECT_EQ(Line_(sf_), "141:1E20");
  ASSERT_TRUE(sf_->GetNumbObject(1));
  EXPECT_EQ(Line_(sf_), "141:3.25");
  BaseSFType h;
  ASSERT_TRUE(sf_->GetSFHdr(h));
  EXPECT_EQ(+h.AngleLocD.X1, 5);
  sf_->Close();
  T3DoubleCont none;
  EXPECT_FALSE(CreateHeightPointsMap(sf_, "1", &none, Path("none.sf")));
  EXPECT_FALSE(sys::FileExists(Path("none.sf")));

  // Copies of file sets replace the target whole; a missing source file
  // copies nothing.
  MakeLines("dst.sf", 1);
  ASSERT_TRUE(CopyMapFiles(Path("hp.sf"), Path("dst.sf")));
  EXPECT_EQ(WholeFileBytes(Path("dst.hf")), WholeFileBytes(Path("hp.hf")));
  ASSERT_TRUE(sys::DeleteFile(Path("hp.mf")));
  const std::string dsf = WholeFileBytes(Path("dst.sf"));
  EXPECT_TRUE(CopyMapFiles(Path("hp.sf"), Path("new.sf")));
  EXPECT_FALSE(sys::FileExists(Path("new.sf")));
  EXPECT_TRUE(CopyMapFiles(Path("dst.sf"), Path("dst.sf")));
  EXPECT_EQ(WholeFileBytes(Path("dst.sf")), dsf);
  EXPECT_TRUE(DeleteMapFiles(Path("hp.sf")));
  EXPECT_FALSE(sys::FileExists(Path("hp.sf")));
  EXPECT_FALSE(sys::FileExists(Path("hp.hf")));
  EXPECT_TRUE(DeleteMapFiles(Path("hp.sf")));
}

}  // namespace

namespace {

// Deferred writes: the same edits made with and without them read the same
// at every step and leave the same bytes in the three files, whether all
// is kept to the end or the kept pages go out whenever a few (or one) are
// kept.
class DeferredWritesTest : public MapWriteTest, public ::testing::WithParamInterface<int64_t> {};

TEST_P(DeferredWritesTest, ReadAndSaveAsDirectOnes) {
  MakeLines("a.sf", 3000);
  ASSERT_TRUE(sys::CopyFile(Path("a.sf"), Path("b.sf"), false));
  ASSERT_TRUE(sys::CopyFile(Path("a.mf"), Path("b.mf"), false));
  ASSERT_TRUE(sys::CopyFile(Path("a.hf"), Path("b.hf"), false));
  ISFFile* other = nullptr;
  CreateSFFile(other);
  int32_t err = 0;
  ASSERT_TRUE(OpenMap("a.sf"));
  ASSERT_TRUE(other->Open(Path("b.sf").c_str(), false, err));
  ISFFile* maps[2] = {sf_, other};
  dynamic_cast<TSFFile*>(sf_)->BeginDeferredWrites(GetParam());
  uint32_t seed = 3;
  const auto next = [&](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  const auto compareAll = [&] {
    for (ISFFile* m : maps) ASSERT_TRUE(m->Reset());
    for (;;) {
      const bool a = sf_->GetNextObject(), b = other->GetNextObject();
      ASSERT_EQ(a, b);
      if (!a) break;
      ASSERT_EQ(sf_->GetNumbZap(), other->GetNumbZap());
      ExpectSame(See(sf_), See(other));
    }
  };
  for (int step = 0; step < 600; ++step) {
    const int32_t rec = int32_t(1 + next(3000));
    const uint32_t what = next(6);
    const std::vector<TPointDouble> p = Pts(int(2 + next(15)), double(step));
    int32_t parts[1] = {int32_t(p.size())};
    for (ISFFile* m : maps) {
      if (what == 5) {
        // A new object at the end, then its fields.
        ASSERT_TRUE(m->AddNewObject(0));
        ASSERT_TRUE(m->SetCharCode("22200000"));
        ASSERT_TRUE(m->SetLoc(2));
        ASSERT_TRUE(m->SetMetric(p.data(), parts, 1));
        continue;
      }
      if (!m->GetNumbObject(rec)) continue;
      switch (what) {
        case 0: ASSERT_TRUE(m->SetCharCode(step % 2 ? "71100000" : "31120000")); break;
        case 1: ASSERT_TRUE(m->DelNumbObject(rec)); break;
        case 2: ASSERT_TRUE(m->SetMetric(p.data(), parts, 1)); break;  // in place when it fits
        case 3: ASSERT_TRUE(m->SetHaracter(step % 3 ? "yy" : "a longer value than before", 9)); break;
        default:
          if (m == other) ExpectSame(See(sf_), See(other));
          break;
      }
    }
    if (step % 150 == 149) compareAll();
  }
  // Edits in the middle of a pass: reading a kept metric writes what was
  // kept, and the pass goes on from its record.
  for (ISFFile* m : maps) {
    ASSERT_TRUE(m->Reset());
    int k = 0;
    while (m->GetNextObject()) {
      TPolyMetric g;
      ASSERT_TRUE(GetObjMetric(m, g));
      if (++k % 7 != 0) continue;
      const std::vector<TPointDouble> p = Pts(3 + k % 20, double(k));
      int32_t parts[1] = {int32_t(p.size())};
      ASSERT_TRUE(m->SetMetric(p.data(), parts, 1));
      ASSERT_TRUE(m->SetCharCode("44400000"));
    }
  }
  compareAll();
  ASSERT_TRUE(dynamic_cast<TSFFile*>(sf_)->EndDeferredWrites());
  compareAll();
  sf_->Close();
  other->Close();
  FreeSFFile(other);
  for (const char* ext : {".sf", ".mf", ".hf"}) {
    std::string a, b;
    ASSERT_TRUE(sys::ReadWholeFile(Path(std::string("a") + ext), a));
    ASSERT_TRUE(sys::ReadWholeFile(Path(std::string("b") + ext), b));
    EXPECT_TRUE(a == b) << ext;
  }
}

INSTANTIATE_TEST_SUITE_P(Limits, DeferredWritesTest,
                         ::testing::Values(TSFFile::kDeferLimit, int64_t(3) * 65536, int64_t(0)));

}  // namespace
