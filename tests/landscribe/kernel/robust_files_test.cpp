// Damaged list files (.spi), outside text files and streams over files of
// awkward sizes: each read returns, with the reader's own failure at worst.
#define ROBUST_DEFINE_ALLOC_HOOK
#include "robust_mutate.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "landscribe/kernel/FileUtils.h"
#include "landscribe/kernel/MappedStream64.h"
#include "landscribe/kernel/SpisokUnit.h"
#include "platform/sys/file.h"
#include "platform/sys/path.h"
#include "platform/sys/stream.h"

namespace {

// Gives each test a directory of its own, named by process id so that test programs running side
// by side do not share files. Cases reuse one file name within it, and TearDown empties the
// directory before removing it.
class RobustKernelFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = sys::TempDir() + "/ls_robust_kernel_" + std::to_string(::getpid());
    ASSERT_TRUE(sys::CreateDir(dir_));
  }
  void TearDown() override {
    for (const auto& e : sys::ListDirectory(dir_)) ASSERT_TRUE(sys::DeleteFile(dir_ + "/" + e.name));
    ASSERT_TRUE(sys::RemoveDir(dir_));
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::string dir_;
};

TEST_F(RobustKernelFiles, ListFiles) {
  TSpisok good;
  for (int i = 1; i <= 4; ++i) good.Add(TElSpis{i, 10 * i, 100 * i, 1.5 * i, -2.5 * i});
  ASSERT_TRUE(good.SaveToFile(Path("good.spi")));
  std::string valid;
  ASSERT_TRUE(sys::ReadWholeFile(Path("good.spi"), valid));
  std::vector<size_t> fields = {0};
  // The file is a 4-byte count followed by 28-byte records (three 4-byte integers and two
  // doubles), so the offsets are 0 for the count and 4, 32, 60 and 88 for the records.
  for (size_t i = 0; i < 4; ++i) fields.push_back(4 + 28 * i);
  robust::RunAll(robust::Mutations(valid, 0x5B1, 1000, fields), [&](const robust::Case& c) {
    ASSERT_TRUE(sys::WriteWholeFile(Path("m.spi"), c.bytes));
    TSpisok s;
    // One element put in beforehand shows whether a refused load left the list as it was: the
    // count must still be 1.
    s.Add(TElSpis{42, 0, 0, 1, 2});
    if (s.LoadFromFile(Path("m.spi"))) {
      // The records the count names lie in the file.
      EXPECT_LE(4 + 28 * int64_t(s.Count()), int64_t(c.bytes.size())) << c.name;
      TElSpis e{};
      // Runs from 0 to Count() + 1 so that indices outside the list are asked for as well; Get
      // only has to return. The Add that follows checks that a list loaded from damaged bytes can
      // still grow.
      for (int32_t i = 0; i <= s.Count() + 1; ++i) s.Get(i, e);
      s.Add(e);
    } else {
      EXPECT_EQ(s.Count(), 1) << c.name;
    }
  });
}

TEST_F(RobustKernelFiles, OutsideTextFiles) {
  // Mixes line ends, a blank line, leading spaces, a tab, exponents, trailing words and values
  // near the limit of a double.
  const std::string valid = "75.5 60.25\r\n\r\n  -1e3\t2 rest of line\n3 4\r\n1e308 -1e308\r\n";
  robust::RunAll(robust::Mutations(valid, 0x7E7, 1500), [&](const robust::Case& c) {
    ASSERT_TRUE(sys::WriteWholeFile(Path("pts.txt"), c.bytes));
    TSpisok s;
    s.Add(TElSpis{42, 0, 0, 1, 2});
    if (!s.LoadFromVneshFile(Path("pts.txt"))) {
      EXPECT_EQ(s.Count(), 1) << c.name;
    }
  });
}

// Code-page conversion and line reading of text in any bytes.
TEST_F(RobustKernelFiles, TextLinesAndCodePages) {
  std::string valid = "Первая строка\r\nвторая  строка\twith tabs\n\rlast \\path/\\x.sf";
  // Adds the bytes 128, 131 and so on up to 254, the half where the OEM and ANSI code pages
  // differ.
  for (int c = 128; c < 256; c += 3) valid.push_back(char(c));
  robust::RunAll(robust::Mutations(valid, 0xC0DE, 1500), [&](const robust::Case& c) {
    std::string b = c.bytes;
    ConvertOemToAnsi(b.data(), b.size());
    ConvertAnsiToOem(b.data(), b.size());
    std::istringstream in(b);
    std::string line, word;
    // The cap ends the loop even if a damaged text keeps the stream good. The stream holds its own
    // copy of b, so the DeleteSubStr below does not disturb the reading.
    for (int i = 0; i < 1000 && in; ++i) {
      ReadLineNormalized(in, line);
      DelDoubleSpaces(line);
      // Damaged lines may be refused (empty, too few words): only survival counts.
      (void)ConvertPathChars(line);
      std::string copy = line;
      for (int32_t n = 0; n < 4; ++n) (void)CutWordN(n, copy, word);
      // Ends only when CutFirstWord returns false, so a call that succeeded without consuming
      // anything would hang here.
      while (CutFirstWord(line, word)) {
      }
      // Positions start at -2 and lengths run from -1 to 5, so negative, zero and past-the-end
      // arguments all occur: i = 0 gives (-2, -1), i = 9 gives (7, 1).
      DeleteSubStr(b, int32_t(i) - 2, int32_t(i % 7) - 1);
    }
  });
}

// Streams over files of sizes around the view granularity: random seeks and
// reads return only the file's bytes, never more.
TEST_F(RobustKernelFiles, MappedStreamsOverAnySize) {
  robust::Rng rng(0x57E4);
  std::vector<robust::Case> cases;
  for (int64_t n : {0, 1, 7, 4095, 4096, 65535, 65536, 65537, 131071, 200000}) {
    std::string b(size_t(n), '\0');
    // The i / 256 term shifts the pattern by one per 256 bytes: byte 0 is 0 and byte 256 is 1, so
    // a read displaced by 256 bytes compares unequal.
    for (int64_t i = 0; i < n; ++i) b[size_t(i)] = char(i * 13 + i / 256);
    cases.push_back({"size " + std::to_string(n), b});
  }
  robust::RunAll(cases, [&](const robust::Case& c) {
    const std::string path = Path("s.bin");
    ASSERT_TRUE(sys::WriteWholeFile(path, c.bytes));
    const int64_t n = int64_t(c.bytes.size());
    for (uint16_t mode : {sys::fmOpenRead, sys::fmOpenReadWrite}) {
      TMappedStream64 s(path, mode, 0);
      ASSERT_EQ(s.Size(), n);
      // Larger than two 65536-byte views, so a single read can cross more than one boundary.
      std::vector<char> buf(140000);
      for (int k = 0; k < 60; ++k) {
        // Reaches up to 70000 past the end, since seeking there must be accepted too.
        const int64_t at = int64_t(rng.Below(size_t(n) + 70000));
        const int32_t want = int32_t(rng.Below(buf.size()));
        try {
          s.SetPosition(at);
        } catch (const sys::EStreamError&) {
          ADD_FAILURE() << "position " << at << " refused, " << c.name;
        }
        // The comparison starts from the position the stream reports, which need not be the one
        // asked for.
        const int64_t from = s.Position();
        const int32_t got = s.Read(buf.data(), want);
        // Checked before the cast to size_t below, where a negative count would turn into a huge
        // length.
        ASSERT_GE(got, 0) << c.name;
        if (got > 0) {  // a writable stream may stand past its end
          ASSERT_LE(from + got, n) << c.name;
        }
        ASSERT_EQ(std::memcmp(buf.data(), c.bytes.data() + from, size_t(got)), 0) << c.name;
      }
    }
  });
}

}  // namespace
