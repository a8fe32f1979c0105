// QuickLZ blocks: hand-assembled blocks of every match form and both heads
// decode to their known bytes; damaged blocks fail; our test coder's blocks
// decode back to what was coded. Long blocks written item by item cover the
// decoding far from the block's ends: every short period, every literal run,
// the hand-over to the careful decoding near the end, damage in the middle.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "geokern/raster/codecs/quicklz.h"
#include "raster_writer.h"
#include "robust_mutate.h"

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

// Every block here is decoded both ways the decoder copies matches, with
// byte shuffles where this processor has them and with plain moves: the
// same bytes, or a failure both ways.
constexpr raster::TQlzCopies kCopies[] = {raster::TQlzCopies::Best, raster::TQlzCopies::Plain};

std::string Decode(const std::string& block, size_t capacity = 1 << 16) {
  std::string got[2];
  for (int w = 0; w < 2; ++w) {
    std::vector<uint8_t> out(capacity ? capacity : 1);
    const size_t n = raster::QlzDecompress(reinterpret_cast<const uint8_t*>(block.data()), block.size(), out.data(),
                                           capacity, kCopies[w]);
    got[w] = n ? std::string(out.begin(), out.begin() + long(n)) : "<fail>";
  }
  EXPECT_EQ(got[0], got[1]) << "shuffles against plain moves";
  return got[0];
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

// A control word of 1 (no end marker) whose one bit is a match, far from
// either end of a long block: no bit is left after the match, and the bytes
// behind it are literals to the end, as a word of 0 gives them (found by the
// fuzzer: the fast loop counted the zero bits of an empty word).
TEST(QuickLz, ControlWordOfOneEndsInLiterals) {
  std::string lit, rest;
  for (int i = 0; i < 31; ++i) lit.push_back(char('a' + i % 26));
  for (int i = 0; i < 2000; ++i) rest.push_back(char('A' + i % 23));
  const std::string body = Le32(0x80000000u) + lit + Le32(1) + std::string("\x10", 1) + rest;
  const std::string expected = lit + lit.substr(27, 3) + rest;
  EXPECT_EQ(Decode(Block(body, expected.size(), true)), expected);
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

// A block's body written item by item, with a control word before every 31
// items as our coder places them, and the bytes the items decode to.
class TItems {
 public:
  void Literals(const std::string& bytes) {
    for (char c : bytes) {
      Bit(false);
      body_ += c;
    }
    expected_ += bytes;
  }
  // A match that the decoder must take: offset 1 to the bytes so far.
  void Match(uint32_t offset, uint32_t length) {
    Bit(true);
    rtest::PutMatch(body_, offset, length);
    for (uint32_t i = 0; i < length; ++i) expected_ += expected_[expected_.size() - offset];
  }
  // A match word as given, whatever it codes; the expected bytes are not
  // kept from here on.
  void MatchWord(const std::string& word) {
    Bit(true);
    body_ += word;
  }
  // Ends the current control word here and puts a control word of 0 after
  // it: every byte after it is a literal.
  void ZeroControl() {
    if (items_ < 31) body_.replace(at_, 4, Le32(control_ | 1u << items_));
    body_ += Le32(0);
    items_ = -1;
  }
  // After the last item of a control word the decoder reads the next one,
  // even when the output is complete: a block that ends on such an item
  // needs it.
  void CloseControl() {
    if (items_ == 31) body_ += Le32(1u << 31);
  }
  // Bytes after the last item, which decoding never reaches.
  void Spare(const std::string& bytes) { body_ += bytes; }
  const std::string& Expected() const { return expected_; }
  // Where each control word starts in the body (behind the 9-byte head).
  const std::vector<size_t>& ControlWords() const { return words_; }
  std::string BlockOf(size_t n) const { return Block(body_, n, true); }
  std::string BlockOf() const { return BlockOf(expected_.size()); }

 private:
  void Bit(bool match) {
    if (items_ < 0) return;  // behind a control word of 0
    if (items_ == 31) {
      at_ = body_.size();
      words_.push_back(at_);
      body_.append(4, '\0');
      control_ = 0;
      items_ = 0;
    }
    if (match) control_ |= 1u << items_;
    ++items_;
    const std::string w = Le32(control_ | 1u << 31);
    body_.replace(at_, 4, w);
  }
  std::string body_, expected_;
  std::vector<size_t> words_;
  size_t at_ = 0;
  uint32_t control_ = 0;
  int items_ = 31;
};

// Decodes with the input and the output exactly as long as the block and
// its decoded size, for the sanitizer to see any read or write past them.
std::string DecodeExact(const std::string& block, size_t n) {
  const std::vector<uint8_t> in(block.begin(), block.end());
  std::string result[2];
  for (int w = 0; w < 2; ++w) {
    std::vector<uint8_t> out(n);
    const size_t got = raster::QlzDecompress(in.data(), in.size(), out.data(), n, kCopies[w]);
    result[w] = got ? std::string(out.begin(), out.begin() + long(got)) : "<fail>";
  }
  EXPECT_EQ(result[0], result[1]) << "shuffles against plain moves";
  return result[0];
}
std::string DecodeExact(const TItems& items) { return DecodeExact(items.BlockOf(), items.Expected().size()); }

std::string Noise(std::mt19937& rng, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s.push_back(char(rng()));
  return s;
}

TEST(QuickLz, LongBlocksOfEveryPeriodAndLiteralRun) {
  std::mt19937 rng(11);
  TItems it;
  it.Literals(Noise(rng, 40));
  // Periods below 8, below 16 and longer, each at lengths around the copy
  // sizes (a period below 8 is written four times its step at once: 20, 24,
  // 28 or 32 bytes) and up to the longest, in every match form.
  for (uint32_t period = 1; period <= 40; ++period) {
    for (uint32_t length :
         {3u, 4u, 7u, 8u, 9u, 16u, 17u, 18u, 20u, 21u, 24u, 25u, 28u, 29u, 32u, 33u, 34u, 100u, 258u}) {
      it.Literals(Noise(rng, period));
      it.Match(period, length);
    }
  }
  // Runs of every number of literals between matches, far offsets between.
  for (uint32_t run = 1; run <= 70; ++run) {
    it.Literals(Noise(rng, run));
    it.Match(run * 37 % 5000 + 16, run % 40 + 3);
  }
  it.Match(uint32_t(it.Expected().size()), 258);  // from the very first byte
  it.Literals(Noise(rng, 11));
  EXPECT_TRUE(DecodeExact(it) == it.Expected());
}

TEST(QuickLz, LongMatchesRightAtEitherEnd) {
  std::mt19937 rng(12);
  // Longest matches up to a few bytes before the output's end, after every
  // number of leading bytes: the decoding hands over to the careful loop at
  // every place inside a match, and the last long match starts at every
  // distance from the end. Spare bytes after the items keep the block's end
  // far, so that only the output's end stops the fast decoding.
  for (size_t lead = 16; lead < 16 + 48; ++lead) {
    for (size_t last : {0, 3, 11, 13, 14, 16, 20, 33}) {
      for (size_t spare : {0, 200}) {
        TItems it;
        it.Literals(Noise(rng, lead));
        for (uint32_t k = 0; k < 6; ++k) it.Match(16 + k, 258);
        it.Literals(Noise(rng, last));
        it.CloseControl();
        it.Spare(Noise(rng, spare));
        EXPECT_TRUE(DecodeExact(it) == it.Expected()) << "lead " << lead << ", last " << last << ", spare " << spare;
      }
    }
  }
  // Much output from the block's last bytes: a control word of the longest
  // matches with one literal among them at every place, then one of the 11
  // tail literals alone.
  for (uint32_t at = 0; at < 31; ++at) {
    TItems it;
    it.Literals(Noise(rng, 31));
    for (uint32_t k = 0; k < 30; ++k) {
      if (k == at) it.Literals(Noise(rng, 1));
      it.Match(16 + k % 3, 258);
    }
    if (at == 30) it.Literals(Noise(rng, 1));
    it.Literals(Noise(rng, 11));
    EXPECT_TRUE(DecodeExact(it) == it.Expected()) << "literal at " << at;
  }
}

// Control words of 31 matches with the output's end close behind them: the
// fast decoding stops at every item of such a word and leaves the rest of
// the word to the careful loop.
TEST(QuickLz, WordsOfMatchesUpToTheOutputsEnd) {
  std::mt19937 rng(16);
  for (uint32_t length : {3u, 7u, 10u, 18u, 30u}) {
    for (uint32_t extra = 0; extra <= 20; ++extra) {
      TItems it;
      it.Literals(Noise(rng, 31));  // the first word: literals only
      for (uint32_t k = 0; k < 31; ++k) it.Match(31, 258);
      for (uint32_t k = 0; k < 62; ++k) it.Match(k % 2 ? 17 : 31, length);
      for (uint32_t k = 0; k < extra; ++k) it.Match(40, 18);
      it.Literals(Noise(rng, 11));
      it.CloseControl();
      it.Spare(Noise(rng, 200));  // the block's end far: only the output's end stops
      EXPECT_TRUE(DecodeExact(it) == it.Expected()) << "length " << length << ", extra " << extra;
    }
  }
}

// Random valid blocks: runs of literals of every length, matches of every
// form, period and length, short blocks decoded by the careful loop alone
// and long ones by the fast loop until it hands over near either end, at a
// different place in each. Each decodes to the bytes its items make, with
// the input and the output exactly as long as given.
TEST(QuickLz, RandomBlocksDecodeToTheirItems) {
  std::mt19937 rng(21);
  const auto pick = [&](uint32_t lo, uint32_t hi) { return lo + uint32_t(rng() % (hi - lo + 1)); };
  for (int block = 0; block < 400; ++block) {
    const size_t target = block < 100 ? pick(0, 400) : pick(400, 20000);
    // Mostly matches with lone literals between them, as in heights; now
    // and then a longer run, a short period, a far or long match.
    const uint32_t literalOdds = pick(2, 60);
    TItems it;
    it.Literals(Noise(rng, pick(1, 8)));
    while (it.Expected().size() < target) {
      const uint32_t size = uint32_t(it.Expected().size());
      const uint32_t roll = pick(0, 99);
      if (roll < literalOdds / 4) {
        it.Literals(Noise(rng, pick(2, 40)));
      } else if (roll < literalOdds) {
        it.Literals(Noise(rng, 1));
      } else if (roll < literalOdds + 5) {
        it.Match(pick(1, std::min(size, 15u)), pick(3, 70));
      } else if (roll < literalOdds + 8) {
        it.Match(pick(1, std::min(size, 131071u)), pick(3, 258));
      } else {
        it.Match(pick(1, std::min(size, 1023u)), pick(3, 18));
      }
    }
    it.Literals(Noise(rng, pick(11, 14)));
    it.CloseControl();
    ASSERT_TRUE(DecodeExact(it) == it.Expected()) << "block " << block << ", " << it.Expected().size() << " bytes";
  }
}

TEST(QuickLz, LongBlocksDamagedInTheMiddle) {
  std::mt19937 rng(13);
  TItems head;
  head.Literals(Noise(rng, 2000));
  head.Match(700, 30);
  const size_t at = head.Expected().size();  // 2030 bytes decoded
  const std::string tail = Noise(rng, 3000);
  struct Word {
    const char* name;
    std::string word;
    bool decodes;
  };
  // Four-byte words: offset in bits 15-31, length 3 + bits 7-14.
  const auto word = [](uint32_t offset, uint32_t length) { return Le32(offset << 15 | (length - 3) << 7 | 3); };
  const std::vector<Word> words = {
      {"offset 0", word(0, 40), false},
      {"offset one past the output start", word(uint32_t(at) + 1, 40), false},
      {"offset at the output start", word(uint32_t(at), 40), true},
      {"one-byte word, offset 0", std::string("\x00", 1), false},
  };
  for (const Word& w : words) {
    TItems it = head;
    it.MatchWord(w.word);
    it.Literals(tail);
    const std::string expected = head.Expected() + head.Expected().substr(0, 40) + tail;
    EXPECT_TRUE(DecodeExact(it.BlockOf(expected.size()), expected.size()) == (w.decodes ? expected : "<fail>"))
        << w.name;
  }
  // A control word of 0: the rest are literals, no more control words.
  TItems zero = head;
  zero.ZeroControl();
  zero.Literals(tail);
  EXPECT_TRUE(DecodeExact(zero) == head.Expected() + tail);
  // Cut anywhere: the block's last bytes are all needed.
  const std::string whole = zero.BlockOf();
  for (size_t cut : {size_t(20), size_t(200), size_t(2100), whole.size() - 300, whole.size() - 1}) {
    std::string b = whole.substr(0, whole.size() - cut);
    const uint32_t total = uint32_t(b.size());
    b.replace(1, 4, Le32(total));
    EXPECT_EQ(DecodeExact(b, zero.Expected().size()), "<fail>") << "cut by " << cut;
  }
}

TEST(QuickLz, DamagedLongBlocksDecodeOrFailInBounds) {
  // Long blocks, so that the damage falls far from both ends; the input and
  // the output exactly as long as given, for the sanitizer to see any read
  // or write past them.
  std::mt19937 rng(14);
  TItems it;
  for (uint32_t i = 0; i < 300; ++i) {
    it.Literals(Noise(rng, i % 5 + 1));
    it.Match(i % 23 + 1, i * 7 % 258 + 3);
  }
  it.Literals(Noise(rng, 11));
  std::string heights;
  for (size_t i = 0; i < 4096; ++i) {
    const int16_t h = int16_t(300 + 80 * std::sin(double(i) * 0.004) + int(rng() % 3));
    heights.push_back(char(uint16_t(h) >> ((i & 1) * 8)));
  }
  const std::vector<std::pair<std::string, size_t>> blocks = {{it.BlockOf(), it.Expected().size()},
                                                              {rtest::QlzCompress(heights), heights.size()}};
  for (const auto& [block, size] : blocks) {
    std::vector<uint8_t> out(size);
    robust::RunAll(robust::Mutations(block, 23, 2000, {1, 5}), [&](const robust::Case& c) {
      std::vector<uint8_t> in(c.bytes.begin(), c.bytes.end());
      for (raster::TQlzCopies w : kCopies) raster::QlzDecompress(in.data(), in.size(), out.data(), out.size(), w);
    });
  }
}


// The block decoded item by item, as plainly as its layout reads: literals
// in runs of at most four, the decision to leave for the last 11 bytes
// (literals whatever their bits) taken before each run; a match word cut by
// the block's end read with zeros. What the decoder's loops far from the
// ends must give too, on any block.
std::string DecodeItemByItem(const std::string& block, size_t capacity) {
  raster::TQlzHeader h;
  if (!raster::QlzReadHeader(reinterpret_cast<const uint8_t*>(block.data()), block.size(), h)) return "<fail>";
  const size_t n = h.decompressedSize;
  if (n == 0 || n > capacity) return "<fail>";
  if (!h.compressed) return n > block.size() - h.headerSize ? "<fail>" : block.substr(h.headerSize, n);
  if (h.compressedSize < h.headerSize || h.compressedSize > block.size()) return "<fail>";
  const size_t end = h.compressedSize;
  size_t ip = h.headerSize;
  const auto word = [&](size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v |= uint32_t(at + i < end ? uint8_t(block[at + i]) : 0) << (8 * i);
    return v;
  };
  std::string out;
  uint32_t control = 1;
  for (;;) {
    if (control == 1) {
      if (end - ip < 4) return "<fail>";
      control = word(ip);
      ip += 4;
    }
    if (control & 1) {
      control >>= 1;
      const uint32_t f = word(ip);
      size_t offset, length, used;
      if ((f & 3) == 0) {
        offset = (f & 0xFF) >> 2, length = 3, used = 1;
      } else if ((f & 3) == 1) {
        offset = (f & 0xFFFF) >> 2, length = 3, used = 2;
      } else if ((f & 3) == 2) {
        offset = (f & 0xFFFF) >> 6, length = 3 + (f >> 2 & 15), used = 2;
      } else if ((f & 127) != 3) {
        offset = (f & 0xFFFFFF) >> 7, length = 2 + (f >> 2 & 31), used = 3;
      } else {
        offset = f >> 15, length = 3 + (f >> 7 & 255), used = 4;
      }
      if (used > end - ip || offset == 0 || offset > out.size() || length > n - out.size()) return "<fail>";
      ip += used;
      for (size_t i = 0; i < length; ++i) out += out[out.size() - offset];
    } else {
      if (n - out.size() <= 11) break;
      const size_t run = std::min(control ? size_t(std::countr_zero(control)) : 31, size_t(4));
      if (end - ip < run || n - out.size() < run) return "<fail>";
      out.append(block, ip, run);
      ip += run;
      control >>= run;
    }
  }
  while (out.size() < n) {
    if (control == 1) {
      if (end - ip < 4) return "<fail>";
      ip += 4;
      control = 1u << 31;
    }
    if (ip >= end) return "<fail>";
    out += block[ip++];
    control >>= 1;
  }
  return out;
}

// Damaged long blocks, far from both ends: control words of any value
// (without the end marker, of 0 or 1, of other item counts, of 31
// matches), match words and literals changed, the block cut; the fast loops
// give what the items give one by one, or fail where that fails.
TEST(QuickLz, DamagedLongBlocksDecodeAsItemByItem) {
  std::mt19937 rng(15);
  const auto pick = [&](uint32_t lo, uint32_t hi) { return lo + uint32_t(rng() % (hi - lo + 1)); };
  for (int block = 0; block < 300; ++block) {
    TItems it;
    it.Literals(Noise(rng, pick(1, 8)));
    const size_t target = pick(600, 12000);
    // From none to many literals: control words of 31 matches, of lone
    // literals between matches, of runs.
    const uint32_t literalOdds = pick(0, 3) == 0 ? 0 : pick(1, 20);
    while (it.Expected().size() < target) {
      const uint32_t size = uint32_t(it.Expected().size()), roll = pick(0, 99);
      if (roll < literalOdds) {
        it.Literals(Noise(rng, roll < literalOdds / 5 ? pick(2, 40) : 1));
      } else if (roll < literalOdds + 5) {
        it.Match(pick(1, std::min(size, 15u)), pick(3, 70));
      } else if (roll < literalOdds + 9) {
        it.Match(pick(1, std::min(size, 131071u)), pick(3, 258));
      } else {
        it.Match(pick(1, std::min(size, 1023u)), pick(3, 18));
      }
    }
    it.Literals(Noise(rng, 11));
    it.CloseControl();
    std::string b = it.BlockOf();
    const size_t n = it.Expected().size();
    ASSERT_EQ(DecodeItemByItem(b, n), it.Expected()) << "block " << block;
    ASSERT_EQ(DecodeExact(b, n), it.Expected()) << "block " << block;
    for (int k = pick(1, 3); k > 0; --k) {
      const size_t at = 9 + it.ControlWords()[rng() % it.ControlWords().size()];
      const uint32_t kinds[] = {uint32_t(rng()), uint32_t(rng()) >> pick(1, 31), 0, 1, uint32_t(rng()) | 1u << 31,
                                0xFFFFFFFFu};
      b.replace(at, 4, Le32(kinds[rng() % 6]));
    }
    if (block % 3 == 0) b[9 + rng() % (b.size() - 9)] = char(rng());
    if (block % 5 == 0) {
      b.resize(b.size() - pick(1, 200));
      b.replace(1, 4, Le32(uint32_t(b.size())));
    }
    EXPECT_EQ(DecodeExact(b, n), DecodeItemByItem(b, n)) << "block " << block;
  }
  // Random changes to long blocks of heights as our coder writes them.
  std::string heights;
  for (size_t i = 0; i < 20000; ++i) {
    const int16_t h = int16_t(300 + 80 * std::sin(double(i) * 0.004) + int(rng() % 5));
    heights.push_back(char(uint16_t(h) >> ((i & 1) * 8)));
  }
  const std::string coded = rtest::QlzCompress(heights);
  ASSERT_EQ(DecodeItemByItem(coded, heights.size()), heights);
  for (const robust::Case& c : robust::Mutations(coded, 24, 1000, {1, 5}))
    EXPECT_EQ(DecodeExact(c.bytes, heights.size()), DecodeItemByItem(c.bytes, heights.size())) << c.name;
}

}  // namespace
