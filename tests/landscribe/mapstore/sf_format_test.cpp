// Byte layouts and small rules of the map file set.
#include <cstring>

#include "map_fixture.h"

namespace {

// CodeType carries no terminating NUL, so the length is given explicitly; building the string from
// the bare pointer could read past the field.
std::string Ko(const CodeType& k) { return std::string(k, sizeof(CodeType)); }

TEST(SfFormat, CodesFromTextAndNumbers) {
  CodeType k;
  struct {
    const char* text;
    // Text is right-aligned and padded with blanks to eight characters, and longer text keeps its
    // first eight: "1234567890" is stored as "12345678".
    const char* stored;
  } texts[] = {{"12345", "   12345"}, {"1234567890", "12345678"}, {"12", "      12"}, {"31110000", "31110000"}, {"", "        "}};
  for (const auto& c : texts) {
    CodeFromText(k, c.text);
    EXPECT_EQ(Ko(k), c.stored) << c.text;
  }
  // Numbers are padded with zeros, not blanks, so 12345 gives different stored bytes from the text
  // "12345".
  CodeFromNumber(k, 12345);
  EXPECT_EQ(Ko(k), "00012345");
  CodeFromNumber(k, 12);
  EXPECT_EQ(Ko(k), "00000012");

  struct {
    // Reading drops blanks anywhere, even inside, but keeps leading zeros. The number is stricter:
    // "  12 345" reads as text "12345" yet gives -1, as do letters and an all-blank code.
    const char* stored;
    const char* text;
    int32_t number;
  } reads[] = {{"   12345", "12345", 12345}, {"00012345", "00012345", 12345}, {"  12 345", "12345", -1},
               {"  abc   ", "abc", -1},      {"        ", "", -1},            {"31110000", "31110000", 31110000}};
  for (const auto& c : reads) {
    std::memcpy(k, c.stored, 8);
    EXPECT_EQ(CodeToText(k), c.text) << c.stored;
    EXPECT_EQ(CodeToNumber(k), c.number) << c.stored;
  }
}

TEST(SfFormat, GenerationTag) {
  BaseSFType h{};
  EXPECT_FALSE(IsNewFormatHeader(h));
  for (const char* tag : {"NEW", "new", "nEw"}) {
    std::memcpy(h.HdrFormat, tag, 3);
    EXPECT_TRUE(IsNewFormatHeader(h)) << tag;
  }
  std::memcpy(h.HdrFormat, "NEX", 3);
  EXPECT_FALSE(IsNewFormatHeader(h));
  // The fresh bounds are inverted, minimum at 1e20 and maximum at -1e20, so the first point taken
  // in by min and max replaces both.
  InitNewHeader(h);
  EXPECT_TRUE(IsNewFormatHeader(h));
  EXPECT_EQ(+h.GabaritList.Xmin, 1e20);
  EXPECT_EQ(+h.GabaritList.Ymax, -1e20);
  EXPECT_EQ(h.HdrFormat[3], 0);
}

TEST(SfFormat, FileNames) {
  EXPECT_EQ(ChangeFileExt("maps/a.SF", ".mf"), "maps/a.mf");
  // A dot in a folder name is no extension, whichever slash follows it; the new extension is then
  // appended.
  EXPECT_EQ(ChangeFileExt("dir.v1/map", ".sf"), "dir.v1/map.sf");
  EXPECT_EQ(ChangeFileExt("dir.v1\\map", ".hf"), "dir.v1\\map.hf");
  TMapFileNames w = WorkCopyNames("x/N-37-1.sf");
  EXPECT_EQ(w.SF, "x/N-37-1$$$.sf");
  EXPECT_EQ(w.MF, "x/N-37-1$$$.mf");
  EXPECT_EQ(w.HF, "x/N-37-1$$$.hf");
}

TEST(SfFormat, AppendPositions) {
  // New generation: the first record boundary at or after the last whole
  // record; a trailing fragment of up to 121 bytes is overwritten.
  EXPECT_EQ(AppendRecordPos(4096, true), 4096);
  EXPECT_EQ(AppendRecordPos(4096 + 246, true), 4096 + 246);
  // Past the header stand 367 bytes, 2 * 123 + 121, so the append goes back to 246. One byte more
  // is only one short of a third record, and the position moves up to 369.
  EXPECT_EQ(AppendRecordPos(4096 + 246 + 121, true), 4096 + 246);
  EXPECT_EQ(AppendRecordPos(4096 + 246 + 122, true), 4096 + 369);
  // The old generation appends at the given position, with no rounding to its 32-byte records.
  EXPECT_EQ(AppendRecordPos(4096 + 70, false), 4096 + 70);
  uint16_t seg, ofs;
  // Segments count from 1. The new generation's result fits segments of 32768 bytes: 70000 = 2 *
  // 32768 + 4464, hence segment 3. The old one's are 4096 bytes: 5000 = 4096 + 904, hence segment
  // 2.
  AttrPosForAppend(70000, true, seg, ofs);
  EXPECT_EQ(seg, 3);
  EXPECT_EQ(ofs, 70000 - 65536);
  AttrPosForAppend(5000, false, seg, ofs);
  EXPECT_EQ(seg, 2);
  EXPECT_EQ(ofs, 904);
  MetricSegOfsForAppend(4096, seg, ofs);
  EXPECT_EQ(seg, 2);
  EXPECT_EQ(ofs, 0);
}

// The written bytes of both generations at their offsets.
TEST_F(MapDirTest, WrittenBytes) {
  auto placed = WriteMap("b.sf", {MakeObj("777", '1', {TXYZ{1.5, 2.5, 0}}, "9:A/"),
                                  MakeObj("71100000", '9', Line(13), "", {5, 4, 4})});
  std::string sf, mf, hf;
  ASSERT_TRUE(sys::ReadWholeFile(Path("b.sf"), sf));
  ASSERT_TRUE(sys::ReadWholeFile(Path("b.mf"), mf));
  ASSERT_TRUE(sys::ReadWholeFile(Path("b.hf"), hf));
  ASSERT_EQ(sf.size(), 4096u + 2 * 123);
  EXPECT_EQ(sf.substr(0, 3), "NEW");
  // A point with one point: kept in the record, nothing in ".mf".
  BlockSFNewType r;
  std::memcpy(&r, sf.data() + 4096, 123);
  EXPECT_EQ(+r.No, 1);
  EXPECT_EQ(Ko(r.Ko), "     777");
  EXPECT_EQ(+r.BigFileM, 1234);
  EXPECT_EQ(+r.OffsetM, 0u);
  EXPECT_EQ(+r.Xmin, 1.5);
  EXPECT_EQ(+r.Ymin, 2.5);
  EXPECT_EQ(+r.BigFileH, 1234);
  EXPECT_EQ(+r.SegH, 1);
  EXPECT_EQ(+r.OfsH, 0);
  // The area of three parts: 13 points, then 3, 5, 4, 4.
  ASSERT_EQ(placed[1].MetricPos, 0);
  ASSERT_EQ(mf.size(), 10u + 13 * 16 + 4 * 4);
  RecHeadNew h;
  std::memcpy(&h, mf.data(), 10);
  EXPECT_EQ(+h.DVD, 0xC018);
  // CB counts the head and the points, 218 bytes, but not the 16 bytes of part counts that follow
  // them.
  EXPECT_EQ(+h.CB, 10 + 13 * 16);
  EXPECT_EQ(+h.No, 2);
  int32_t tail[4];
  std::memcpy(tail, mf.data() + 10 + 13 * 16, 16);
  EXPECT_EQ(tail[0], 3);
  EXPECT_EQ(tail[1], 5);
  EXPECT_EQ(tail[2], 4);
  EXPECT_EQ(tail[3], 4);
  // The attribute record.
  RecHead a;
  std::memcpy(&a, hf.data(), 8);
  // Here CB is the 8-byte head plus the four characters of text. The area's empty attribute adds
  // no record, so the text runs to the end of the file.
  EXPECT_EQ(+a.CB, 12);
  EXPECT_EQ(+a.No, 1);
  EXPECT_EQ(hf.substr(8), "9:A/");

  // Old generation: 32-byte records, Word coordinates, 8-byte heads.
  WriteMap("o.sf", {MakeObj("5", '2', {TXYZ{10.4, 20.6, 0}, TXYZ{30, 40, 0}})}, false);
  ASSERT_TRUE(sys::ReadWholeFile(Path("o.sf"), sf));
  ASSERT_TRUE(sys::ReadWholeFile(Path("o.mf"), mf));
  ASSERT_EQ(sf.size(), 4096u + 32);
  BlockSFType o;
  std::memcpy(&o, sf.data() + 4096, 32);
  EXPECT_EQ(+o.SegM, 1);
  EXPECT_EQ(+o.OfsM, 0);
  // Coordinates are rounded to the nearest whole number, not cut: 20.6 becomes 21.
  EXPECT_EQ(+o.Xmin, 10);
  EXPECT_EQ(+o.Ymin, 21);
  ASSERT_EQ(mf.size(), 8u + 8);
  RecHead oh;
  std::memcpy(&oh, mf.data(), 8);
  EXPECT_EQ(+oh.CB, 16);
  uint16_t w[4];
  std::memcpy(w, mf.data() + 8, 8);
  EXPECT_EQ(w[0], 10);
  EXPECT_EQ(w[1], 21);
  EXPECT_EQ(w[3], 40);
}

}  // namespace
