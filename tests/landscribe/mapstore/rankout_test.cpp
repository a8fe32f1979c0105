// The drawing order of a map: which list each record goes to, and how
// ranking adds to the lists.
#include <algorithm>

#include "landscribe/mapstore/ProjectTables.h"
#include "map_fixture.h"

namespace {

// The lists that hold record NumbZap (a record may be filed more than once).
std::vector<int32_t> ListsHolding(const TRankOut& r, int32_t NumbZap) {
  std::vector<int32_t> lists;
  for (int32_t k = 1; k <= kRankLists; ++k)
    for (int32_t j = 1; j <= r.SpisCont[k].Count(); ++j)
      if (r.SpisCont[k].GetValue(j) == NumbZap) lists.push_back(k);
  return lists;
}

int32_t TotalFiled(const TRankOut& r) {
  int32_t n = 0;
  for (int32_t k = 1; k <= kRankLists; ++k) n += r.SpisCont[k].Count();
  return n;
}

class RankOutTest : public MapDirTest {};

struct TRankCase {
  const char* code;
  char loc;
  bool deleted;
  int32_t list;  // 0: in no list
};

const TRankCase kRankCases[] = {
    {"32512345", '3', false, 1},  // areas: 325 first, ...
    {"76100000", '9', false, 6},  // ... 761, 762, 764, 765 before 325 and the groups
    {"76200000", '3', false, 6},
    {"76400000", '3', false, 6},
    {"76599999", '3', false, 6},
    {"76300000", '3', false, 2},  // 763 is an ordinary 7
    {"71100000", '3', false, 2},
    {"41000000", '9', false, 3},
    {"31000000", '3', false, 4},
    {"12300000", '3', false, 5},
    {"32500", '3', false, 5},     // 325 only as an 8-digit number's first digits
    {"ABC", '3', false, 5},       // not a number
    {"76100000", '8', false, 7},  // lines whatever their code
    {"32500000", '2', false, 7},
    {"12500000", '1', false, 8},
    {"12500000", '4', false, 9},
    {"12500000", '7', false, 9},
    {"32500000", '6', false, 0},  // not drawn
    {"32500000", '3', true, 0},   // deleted
};

// One map of every case, ranked from the beginning, then ranked again
// without Clear: each record is in its list, then there twice; the lists
// keep record order.
TEST_F(RankOutTest, RecordsGoToTheirLists) {
  std::vector<TSfRawObject> objs;
  for (const TRankCase& c : kRankCases) {
    objs.push_back(MakeObj(c.code, c.loc, Line(3)));
    objs.back().Deleted = c.deleted;
  }
  std::vector<TSfRawPlaced> placed = WriteMap("r.sf", objs);
  ASSERT_TRUE(OpenMap("r.sf"));

  TRankOut r;
  r.Rank(sf_, true);
  for (size_t i = 0; i < objs.size(); ++i) {
    const TRankCase& c = kRankCases[i];
    SCOPED_TRACE(std::string(c.code) + " loc " + c.loc);
    std::vector<int32_t> want;
    if (c.list != 0) want.push_back(c.list);
    EXPECT_EQ(ListsHolding(r, placed[i].NumbZap), want);
  }
  for (int32_t k = 1; k <= kRankLists; ++k)
    EXPECT_TRUE(std::is_sorted(r.SpisCont[k].GetPointerToData(),
                               r.SpisCont[k].GetPointerToData() + r.SpisCont[k].Count()));

  const int32_t once = TotalFiled(r);
  EXPECT_EQ(once, 17);
  r.Rank(sf_, true);
  EXPECT_EQ(TotalFiled(r), 2 * once);
  for (size_t i = 0; i < objs.size(); ++i) {
    if (kRankCases[i].list != 0) {
      EXPECT_EQ(ListsHolding(r, placed[i].NumbZap), (std::vector<int32_t>(2, kRankCases[i].list)));
    }
  }

  r.Clear();
  EXPECT_EQ(TotalFiled(r), 0);
}

// A map larger than the blocks in which numbers are gathered: every list
// holds exactly its records, in record order, across the block edges.
TEST_F(RankOutTest, LargeMapListsEveryRecordInOrder) {
  const char* codes[] = {"31110000", "71100000", "12500000", "32500000"};
  const char locs[] = {'2', '3', '1', '6'};
  const int32_t lists[] = {7, 2, 8, 0};
  std::vector<TSfRawObject> objs;
  for (int i = 0; i < 1500; ++i) {
    const int kind = (i % 7 == 0) ? 1 : (i % 5 == 0 ? 2 : (i % 11 == 0 ? 3 : 0));
    objs.push_back(MakeObj(codes[kind], locs[kind], Line(2)));
    objs.back().Deleted = (i % 13 == 0);
  }
  std::vector<TSfRawPlaced> placed = WriteMap("big.sf", objs);
  std::vector<int32_t> want[kRankLists + 1];
  for (size_t i = 0; i < objs.size(); ++i) {
    const int kind = int(std::find(std::begin(codes), std::end(codes), objs[i].Code) - std::begin(codes));
    if (!objs[i].Deleted && lists[kind] != 0) want[lists[kind]].push_back(placed[i].NumbZap);
  }
  ASSERT_GT(want[7].size(), 600u);
  ASSERT_TRUE(OpenMap("big.sf"));
  TRankOut r;
  r.Rank(sf_, true);
  for (int32_t k = 1; k <= kRankLists; ++k) {
    const TIntCont& l = r.SpisCont[k];
    EXPECT_EQ(std::vector<int32_t>(l.GetPointerToData(), l.GetPointerToData() + l.Count()), want[k]) << k;
  }
}

// Without FromBegin only the map's last record is filed, and nothing when
// it is deleted; after an object is appended, exactly the new record.
TEST_F(RankOutTest, FromEndFilesTheLastRecordOnly) {
  std::vector<TSfRawObject> objs = {MakeObj("32500000", '3', Line(3)), MakeObj("31110000", '2', Line(3)),
                                    MakeObj("71100000", '3', Line(3))};
  objs.back().Deleted = true;
  WriteMap("e.sf", objs);
  ASSERT_TRUE(OpenMap("e.sf"));

  TRankOut r;
  r.Rank(sf_, false);
  EXPECT_EQ(TotalFiled(r), 0);

  ASSERT_TRUE(sf_->AddNewObject(0));
  ASSERT_TRUE(sf_->SetCharCode("76400000"));
  ASSERT_TRUE(sf_->SetLoc(9));
  const int32_t added = sf_->GetNumbZap();
  EXPECT_EQ(added, 4);
  r.Rank(sf_, false);
  EXPECT_EQ(TotalFiled(r), 1);
  EXPECT_EQ(ListsHolding(r, added), std::vector<int32_t>{6});

  // A map never opened, or no map at all, files nothing.
  ISFFile* closed = nullptr;
  CreateSFFile(closed);
  r.Rank(closed, true);
  r.Rank(closed, false);
  r.Rank(nullptr, true);
  FreeSFFile(closed);
  EXPECT_EQ(TotalFiled(r), 1);
}

}  // namespace
