// Damaged SXF and TXF files: every import returns, and a failed one leaves
// no map files behind.
#include <gtest/gtest.h>

#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/SxfImport.h"
#include "landscribe/mapstore/Txf.h"
#include "work_fixture.h"
#include "platform/ui/interaction.h"
#include "robust_mutate.h"
#include "sxf_writer.h"

using namespace sxftest;

namespace {

using RobustExchangeTest = WorkObjectsDirTest;

}  // namespace

TEST_F(RobustExchangeTest, DamagedSxfNeverHangsNorLeavesAHalfMap) {
  File f;
  Obj a = MakeSxfObj(1, 1, {{{0, 0}, {0, 1}, {1, 1}, {0, 0}}, {{0.2, 0.2}, {0.2, 0.3}, {0.3, 0.3}}}, 4);
  a.Sems = {SemText(3, 126, "abc"), SemUtf16(4, u"Дон"), SemNum<int16_t>(5, 2, -1, 7), SemText(6, 0, "x")};
  f.Objs.push_back(a);
  Obj c = MakeSxfObj(2, 3, {{{5, 5}, {5, 6}}}, 3);
  c.HasText = c.Unicode = true;
  c.Text16 = u"Киев";
  f.Objs.push_back(c);
  f.Objs.push_back(MakeSxfObj(3, 2, {{{7, 8}}}, 2));
  const Bytes b = Build(f);
  const std::string valid(b.begin(), b.end());
  // Record heads: lengths and counts.
  std::vector<size_t> fields = {4, 452 + 4, 452 + 8, 452 + 24, 452 + 28};
  size_t at = 452;
  for (const Obj& o : f.Objs) {
    // Records lie one after another from byte 452, so the first yields 456, 460, 476 and 480; then
    // the start moves on by that record's encoded size.
    for (size_t off : {4, 8, 24, 28}) fields.push_back(at + off);
    at += Record(o).size();
  }
  const auto cases = robust::Mutations(valid, 0x5AF1, 300, fields, 80);
  ui::ScriptedInteraction ask;
  // The index leaves cases 0, 4, 8 and so on with the checksum as damaged; the other counter
  // tallies successful imports.
  size_t index = 0, imported = 0;
  robust::RunAll(cases, [&](const robust::Case& k) {
    Bytes d(k.bytes.begin(), k.bytes.end());
    // Most cases get a valid checksum so that the objects are read.
    if (index++ % 4 != 0 && d.size() >= 16) SealChecksum(d, 12);
    ASSERT_TRUE(
        sys::WriteWholeFile(Path("in.sxf"), std::string_view(reinterpret_cast<const char*>(d.data()), d.size())));
    if (ImportSxf(Path("in.sxf"), Path("out"))) {
      ++imported;
      // The map must go before the next case: if that import failed, the leftover would trip its
      // check for absent files.
      ASSERT_TRUE(DeleteMapFiles(Path("out.sf")));
    } else {
      EXPECT_FALSE(sys::FileExists(Path("out.sf"))) << k.name;
      EXPECT_FALSE(sys::FileExists(Path("out.mf"))) << k.name;
    }
  });
  // Without one success the run could pass on refusals alone.
  EXPECT_GT(imported, 0u);
}

TEST_F(RobustExchangeTest, DamagedTxfNeverHangs) {
  // Three objects: one of two parts, with four and three points and two attribute values, then one
  // of two points and one of a single point.
  const std::string valid =
      ".SXF 4.0\r\nP001 x\r\n.DAT 3\r\n.OBJ 1 SQR\r\n.KEY 1\r\n.MET 1\r\n4\r\n0 0\r\n0 1\r\n1 1\r\n0 0\r\n3\r\n"
      "0.2 0.2\r\n0.2 0.3\r\n0.3 0.3\r\n.SEM 2\r\n5 a\r\n6 b c\r\n.OBJ 2 LIN\r\n2\r\n1 2\r\n3 4\r\n"
      ".OBJ 3 DOT\r\n1\r\n5 6\r\n.END\r\n";
  const auto cases = robust::Mutations(valid, 0x7E7F, 300, {}, 80);
  robust::RunAll(cases, [&](const robust::Case& k) {
    ASSERT_TRUE(sys::WriteWholeFile(Path("in.txf"), k.bytes));
    // Either result is accepted, since the point is that the import returns; a map that was made
    // is deleted before the next case.
    if (ImportTxf(Path("in.txf"), Path("out"))) {
      ASSERT_TRUE(DeleteMapFiles(Path("out.sf")));
    }
  });
}
