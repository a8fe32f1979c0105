// The memory the map object reads and writes through: bulk buffers that grow
// block by block, read-ahead blocks of several sizes, and blocks handed from
// one map object to the next within a thread.
#include <cstring>
#include <vector>

#include "landscribe/mapstore/AttribLine.h"
#include "tests/landscribe/mapstore/map_fixture.h"

namespace {

class MapBlocksTest : public MapDirTest {
 protected:
  // Object i of a map: n points (a point of its own record for n = 1), code
  // and line telling the map and the object apart.
  struct TObj {
    std::vector<TPointDouble> P;
    std::string Code, Line;
    int Loc;
  };
  static TObj Obj(int map, int i, int n) {
    TObj o;
    for (int k = 0; k < n; ++k) o.P.push_back(TPointDouble{map * 1e6 + i * 1000.0 + k * 0.25, -k - i * 0.5});
    o.Code = std::to_string(map * 1000 + i);
    o.Line = "141:" + std::to_string(i) + "/9:" + std::string(size_t(i % 50), char('a' + map)) + "/";
    o.Loc = n == 1 ? 1 : 2;
    return o;
  }
  static std::vector<TSfRawObject> Raw(const std::vector<TObj>& objs) {
    std::vector<TSfRawObject> out;
    for (const TObj& o : objs) {
      std::vector<TXYZ> p;
      for (const TPointDouble& q : o.P) p.push_back(TXYZ{q.X, q.Y, 0});
      out.push_back(MakeObj(o.Code.c_str(), char('0' + o.Loc), p, o.Line));
    }
    return out;
  }
  // The current object of sf is o, every point and byte of its line.
  static void Expect(ISFFile* sf, const TObj& o) {
    TPolyMetric m;
    ASSERT_TRUE(GetObjMetric(sf, m));
    ASSERT_EQ(m.CountPoints(), int(o.P.size()));
    EXPECT_EQ(std::memcmp(m.GetPointerToPoints(), o.P.data(), o.P.size() * sizeof(TPointDouble)), 0);
    EXPECT_STREQ(sf->GetCharCode(), o.Code.c_str());
    EXPECT_EQ(sf->GetLoc(), o.Loc);
    std::string line;
    ASSERT_TRUE(GetAttribLineStr(sf, line));
    EXPECT_EQ(line, o.Line);
  }
};

// Objects from one point to more points than a block holds, so that records,
// metrics and lines straddle the blocks of the bulk buffers; read back in
// order and by jumps backwards.
TEST_F(MapBlocksTest, BulkObjectsAcrossBlocksReadBackWhole) {
  const int sizes[] = {1, 7, 3001, 70001};  // the last: 1,120,026 bytes of metric
  std::vector<TObj> objs;
  for (int i = 0; i < 40; ++i) objs.push_back(Obj(1, i, sizes[i % 4]));
  ASSERT_TRUE(sf_->NewMap(Path("b.sf").c_str()));
  TPolyMetric m;
  for (const TObj& o : objs) {
    int32_t parts[1] = {int32_t(o.P.size())};
    ASSERT_TRUE(m.SetMetric(o.P.data(), parts, 1));
    TStringCont n, v;
    ASSERT_TRUE(ParseAttribLine(o.Line, n, v));
    ASSERT_TRUE(sf_->AddObjToMem(o.Code.c_str(), o.Loc, &n, &v, &m, nullptr));
  }
  ASSERT_TRUE(sf_->FinishWriteFromMemToFile());
  ASSERT_TRUE(RecalcMapFrame(sf_));
  ASSERT_TRUE(sf_->SaveToFile(Path("b.sf").c_str()));
  sf_->Close();
  EXPECT_GT(sys::FileSize(Path("b.mf")), 10 << 20);

  ASSERT_TRUE(OpenMap("b.sf"));
  ASSERT_TRUE(sf_->Reset());
  for (const TObj& o : objs) {
    SCOPED_TRACE(o.Code);
    ASSERT_TRUE(sf_->GetNextObject());
    Expect(sf_, o);
  }
  EXPECT_FALSE(sf_->GetNextObject());
  for (int i = int(objs.size()); i >= 1; i -= 3) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(sf_->GetNumbObject(i));
    Expect(sf_, objs[size_t(i - 1)]);
  }
}

// Map objects of one thread read in turn, closed and opened in the middle,
// with a map built meanwhile: each reads its own bytes, whatever memory the
// others gave back or took.
TEST_F(MapBlocksTest, MapsReadInTurnKeepTheirOwnBytes) {
  std::vector<TObj> a, b, c;
  for (int i = 0; i < 3000; ++i) {
    a.push_back(Obj(1, i, 1 + i % 60));
    b.push_back(Obj(2, i, 1 + (i * 7) % 45));
    c.push_back(Obj(3, i, 2 + i % 5));
  }
  WriteMap("a.sf", Raw(a));
  WriteMap("b.sf", Raw(b));
  ASSERT_GT(sys::FileSize(Path("a.mf")), 1 << 20);  // more than one read-ahead block
  ISFFile* other = nullptr;
  CreateSFFile(other);
  ISFFile* builder = nullptr;
  CreateSFFile(builder);
  int32_t err = 0;
  ASSERT_TRUE(OpenMap("a.sf"));
  ASSERT_TRUE(other->Open(Path("b.sf").c_str(), false, err));
  ASSERT_TRUE(sf_->Reset());
  ASSERT_TRUE(other->Reset());
  TPolyMetric m;
  for (int i = 0; i < 3000; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(sf_->GetNextObject());
    Expect(sf_, a[size_t(i)]);
    ASSERT_TRUE(other->GetNextObject());
    Expect(other, b[size_t(i)]);
    if (i == 1000) {
      // The second map goes away and comes back; its pass starts anew.
      other->Close();
      ASSERT_TRUE(builder->NewMap(Path("c.sf").c_str()));
      ASSERT_TRUE(other->Open(Path("b.sf").c_str(), false, err));
      ASSERT_TRUE(other->GetNumbObject(i + 1));
    }
    if (i >= 1000 && i < 2000) {
      // A map built between the reads, with the memory just given back.
      const TObj& o = c[size_t(i - 1000)];
      int32_t parts[1] = {int32_t(o.P.size())};
      ASSERT_TRUE(m.SetMetric(o.P.data(), parts, 1));
      TStringCont n, v;
      ASSERT_TRUE(ParseAttribLine(o.Line, n, v));
      ASSERT_TRUE(builder->AddObjToMem(o.Code.c_str(), o.Loc, &n, &v, &m, nullptr));
    }
    if (i == 2000) {
      ASSERT_TRUE(builder->FinishWriteFromMemToFile());
      builder->Close();
    }
  }
  ASSERT_TRUE(builder->Open(Path("c.sf").c_str(), false, err));
  ASSERT_TRUE(builder->Reset());
  for (int i = 0; i < 1000; ++i) {
    ASSERT_TRUE(builder->GetNextObject());
    Expect(builder, c[size_t(i)]);
  }
  EXPECT_FALSE(builder->GetNextObject());
  FreeSFFile(builder);
  FreeSFFile(other);
}

}  // namespace
