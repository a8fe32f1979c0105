// QuickLZ blocks: hand-assembled blocks of every match form and both heads
// decode to their known bytes; damaged blocks fail; our test coder's blocks
// decode back to what was coded.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "geokern/raster/codecs/quicklz.h"
#include "raster_writer.h"

namespace {

std::string Le32(uint32_t v) {
  std::string s;
  rtest::PutLe32(s, v);
  return s;
}

// A compressed block from its body (control words and items written out by
// hand) with the 3-byte or the 9-byte head.
std::string Block(const std::string& body, size_t n, bool longHead, uint8_t extraFlags = 0) {
  std::string out(1, char(1 | (longHead ? 2 : 0) | extraFlags));
  const size_t total = body.size() + (longHead ? 9 : 3);
  if (longHead) {
    out += Le32(uint32_t(total)) + Le32(uint32_t(n));
  } else {
    out += char(total);
    out += char(n);
  }
  return out + body;
}

std::string Decode(const std::string& block, size_t capacity = 1 << 16) {
  std::vector<uint8_t> out(capacity ? capacity : 1);
  const size_t n = raster::QlzDecompress(reinterpret_cast<const uint8_t*>(block.data()), block.size(), out.data(),
                                         capacity);
  return n ? std::string(out.begin(), out.begin() + long(n)) : "<fail>";
}

const std::string kTail = "0123456789AB";  // 12 literals: the last 11 are the tail

struct HandCase {
  const char* name;
  std::string matchBytes;  // the match word as it lies in the block
  std::string expected;    // "abcd", then the match's bytes, then kTail
};

TEST(QuickLz, HandAssembledMatchFormsDecode) {
  // Four literals "abcd", one match, twelve literals: control bit 4 set.
  const std::vector<HandCase> cases = {
      {"one byte: offset 4, length 3", std::string("\x10", 1), "abcdabc"},
      {"two bytes: offset 4, length 3", std::string("\x11\x00", 2), "abcdabc"},
      {"two bytes: offset 4, length 10 (overlapping)", std::string("\x1E\x01", 2), "abcdabcdabcdab"},
      {"three bytes: offset 4, length 5", std::string("\x0F\x02\x00", 3), "abcdabcda"},
      {"four bytes: offset 4, length 40", std::string("\x83\x12\x02\x00", 4),
       "abcd" + std::string("abcdabcdabcdabcdabcdabcdabcdabcdabcdabcd")},
  };
  for (const HandCase& c : cases) {
    const std::string body = Le32(0x80000010u) + "abcd" + c.matchBytes + kTail;
    const std::string expected = c.expected + kTail;
    for (bool longHead : {false, true}) {
      EXPECT_EQ(Decode(Block(body, expected.size(), longHead)), expected) << c.name << (longHead ? ", 9-byte head" : "");
    }
  }
}

TEST(QuickLz, HandAssembledHeadsAndTail) {
  // Stored blocks: the bytes behind the head, whatever the other flag bits.
  EXPECT_EQ(Decode(std::string("\x4C\x08\x05hello", 8)), "hello");
  EXPECT_EQ(Decode(std::string("\x02", 1) + Le32(9 + 5) + Le32(5) + "world"), "world");
  // 35 literals: the loop leaves at 11 remaining bytes, the tail runs into a
  // second control word, skips it and copies the last four.
  std::string lit;
  for (int i = 0; i < 35; ++i) lit.push_back(char('a' + i % 26));
  const std::string body = Le32(0x80000000u) + lit.substr(0, 31) + Le32(0xDEADBEEFu) + lit.substr(31);
  EXPECT_EQ(Decode(Block(body, 35, false)), lit);
  EXPECT_EQ(Decode(Block(body, 35, true)), lit);
  // A block of only the tail: nothing but literals, one control word.
  EXPECT_EQ(Decode(Block(Le32(0x80000000u) + "xyz", 3, false)), "xyz");
}

TEST(QuickLz, DamagedBlocksFail) {
  const std::string good = Le32(0x80000010u) + "abcd" + std::string("\x10", 1) + kTail;
  ASSERT_EQ(Decode(Block(good, 19, false)), "abcdabc" + kTail);
  struct Bad {
    const char* name;
    std::string block;
    size_t capacity;
  };
  const std::vector<Bad> bad = {
      {"decompressed size 0", std::string("\x00\x03\x00", 3), 100},
      {"decompressed size above the capacity", Block(good, 19, false), 18},
      {"stored size past the data", std::string("\x00\x08\x09hello", 8), 100},
      {"compressed size past the data", Block(good, 19, true).substr(0, 20), 100},
      {"compressed size below the head", std::string("\x03", 1) + Le32(4) + Le32(19) + good, 100},
      {"match offset 0", Block(Le32(0x80000010u) + "abcd" + std::string("\x00", 1) + kTail, 19, false), 100},
      {"match before the output start", Block(Le32(0x80000010u) + "abcd" + std::string("\x14", 1) + kTail, 19, false),
       100},
      {"match longer than what remains",
       Block(Le32(0x80000010u) + "abcd" + std::string("\x83\x12\x02\x00", 4) + kTail, 19, false), 100},
      {"match word cut off", Block(Le32(0x80000010u) + "abcd" + std::string("\x83\x12", 2), 19, false), 100},
      {"literals past the data", Block(Le32(0x80000000u) + "abc", 30, false), 100},
      {"control word past the data", Block(std::string("\x00\x00", 2), 12, false), 100},
      {"tail control word past the data", Block(Le32(0x80000000u) + std::string(31, 'q'), 35, false), 100},
      {"three-byte head cut", std::string("\x01\x05", 2), 100},
      {"nine-byte head cut", std::string("\x03\x10\x00\x00\x00\x05", 6), 100},
  };
  for (const Bad& b : bad) EXPECT_EQ(Decode(b.block, b.capacity), "<fail>") << b.name;
}

// Data a tile may hold: heights, RGB, runs, noise; sizes around the edges.
std::vector<std::string> Samples() {
  std::vector<std::string> out;
  std::mt19937 rng(7);
  for (size_t n : {1, 2, 11, 12, 13, 31, 32, 100, 255, 256, 4096, 70000, 300000}) {
    std::string heights, noise, runs;
    for (size_t i = 0; i < n; ++i) {
      const int16_t h = int16_t(200 + 50 * std::sin(double(i) * 0.01) + (i % 256) / 8);
      heights.push_back(char(uint16_t(h) >> ((i & 1) * 8)));
      noise.push_back(char(rng()));
      runs.push_back(char((i / 300) % 7));
    }
    out.push_back(heights), out.push_back(noise), out.push_back(runs);
    // Repeats far back: long offsets and the four-byte form.
    if (n >= 70000) out.push_back(noise.substr(0, 40000) + runs.substr(0, 1000) + noise.substr(0, 40000));
  }
  return out;
}

TEST(QuickLz, CoderBlocksDecodeToTheOriginal) {
  for (const std::string& s : Samples()) {
    const std::string block = rtest::QlzCompress(s);
    ASSERT_EQ(Decode(block, s.size()), s) << "size " << s.size();
  }
}

}  // namespace
