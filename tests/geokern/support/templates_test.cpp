/*
 * Checks the support templates: reference counting, text output into caller buffers, growth of
 * arrays and byte buffers, and the owning pointer and file wrappers. Deletions are observed
 * through counters that live outside the objects, so a test can still read them after the object
 * is gone. Buffer contents are compared byte by byte against a known fill, which also exposes
 * writes past the allowed size.
 */
#include "geokern/support/templates.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// A family interface as the library lays them out: its operations after
// AddRef and Release, Destroy last.
class ITestObject : public IApiObject {
 public:
  virtual int32_t Value() = 0;
  virtual void Destroy() = 0;
};

// Destroy deletes the object itself, so instances must come from new. The counter it bumps belongs
// to the test and has to outlive the object.
class TTestObject final : public support::TApiObject<ITestObject> {
 public:
  explicit TTestObject(int* destroyed) : destroyed_(destroyed) {}
  int32_t Value() override { return 42; }
  void Destroy() override {
    ++*destroyed_;
    delete this;
  }

 private:
  int* destroyed_;
};

TEST(ApiObject, CountStartsAtZero) {
  // Released once right after creation: destroyed.
  int destroyed = 0;
  ITestObject* o = new TTestObject(&destroyed);
  EXPECT_EQ(o->Release(), 0);
  EXPECT_EQ(destroyed, 1);

  // One AddRef: the first Release destroys it.
  destroyed = 0;
  o = new TTestObject(&destroyed);
  EXPECT_EQ(o->AddRef(), 1);
  EXPECT_EQ(o->Release(), 0);
  EXPECT_EQ(destroyed, 1);

  // Two AddRef calls: the first Release leaves 1, the second destroys it.
  destroyed = 0;
  o = new TTestObject(&destroyed);
  EXPECT_EQ(o->AddRef(), 1);
  EXPECT_EQ(o->AddRef(), 2);
  EXPECT_EQ(o->Release(), 1);
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(o->Value(), 42);
  EXPECT_EQ(o->Release(), 0);
  EXPECT_EQ(destroyed, 1);

  // TAutoRelease releases what it holds.
  destroyed = 0;
  {
    // The new object goes in without an AddRef, so the single Release at the end of the scope is
    // enough to destroy it.
    support::TAutoRelease<ITestObject> hold(new TTestObject(&destroyed));
    EXPECT_EQ(hold->Value(), 42);
  }
  EXPECT_EQ(destroyed, 1);
  { support::TAutoRelease<ITestObject> empty; }
}

TEST(TextOut, CopyTruncateAndFitOrFail) {
  struct {
    const char* text;
    int32_t size;
    bool fit_result;
    const char truncated[8];  // the 8 bytes of a buffer pre-filled with '#'
    const char fitted[8];
  } cases[] = {
      {"ABCDE", 5, false, {'A', 'B', 'C', 'D', 'E', '#', '#', '#'}, {'#', '#', '#', '#', '#', '#', '#', '#'}},
      {"AB", 5, true, {'A', 'B', 0, 0, 0, '#', '#', '#'}, {'A', 'B', 0, '#', '#', '#', '#', '#'}},
      {"ABCD", 5, true, {'A', 'B', 'C', 'D', 0, '#', '#', '#'}, {'A', 'B', 'C', 'D', 0, '#', '#', '#'}},
      {"ABCDEFG", 3, false, {'A', 'B', 'C', '#', '#', '#', '#', '#'}, {'#', '#', '#', '#', '#', '#', '#', '#'}},
      {"", 2, true, {0, 0, '#', '#', '#', '#', '#', '#'}, {0, '#', '#', '#', '#', '#', '#', '#'}},
      {"A", 0, false, {'#', '#', '#', '#', '#', '#', '#', '#'}, {'#', '#', '#', '#', '#', '#', '#', '#'}},
  };
  // TextOutTruncate fills exactly size bytes: AB in 5 is padded with zeros, while ABCDE in 5 gets
  // no terminator. TextOutFit needs room for the terminator too, so ABCDE in 5 fails and leaves
  // the buffer untouched; on success it writes one zero and no padding.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    char buf[8];
    std::memset(buf, '#', sizeof buf);
    EXPECT_TRUE(support::TextOutTruncate(c.text, buf, c.size));
    EXPECT_EQ(std::memcmp(buf, c.truncated, 8), 0);
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(support::TextOutFit(std::string(c.text), buf, c.size), c.fit_result);
    EXPECT_EQ(std::memcmp(buf, c.fitted, 8), 0);
  }
}

TEST(Templates, ArrayGrowthSteps) {
  support::TArray<int32_t> a;
  std::vector<int32_t> caps;
  // Worked steps: full at 3 gives 4 * 5 / 4 = 5, full at 5 gives 7, full at 7 gives 10, full at 10
  // gives 13.
  for (int32_t i = 0; i < 12; ++i) {
    EXPECT_EQ(a.Append(i * 10), i);
    caps.push_back(a.Capacity());
  }
  // (count + 1) * 5 / 4 whenever a full array takes one more.
  EXPECT_EQ(caps, (std::vector<int32_t>{1, 2, 3, 5, 5, 7, 7, 10, 10, 10, 13, 13}));
  EXPECT_EQ(a[11], 110);
  a.Resize(40);  // beyond the capacity: 40 * 5 / 4
  EXPECT_EQ(a.Count(), 40);
  EXPECT_EQ(a.Capacity(), 50);
  EXPECT_EQ(a[11], 110);
  a.Resize(3);  // never shrinks
  EXPECT_EQ(a.Capacity(), 50);
  EXPECT_EQ(a.Count(), 3);
  int sum = 0;
  for (int32_t v : a) sum += v;
  EXPECT_EQ(sum, 30);
}

TEST(Templates, BufferResizeRule) {
  support::TBuffer b;
  EXPECT_FALSE(b.Resize(0));  // never allocated
  EXPECT_EQ(b.Size(), 0u);
  EXPECT_EQ(b.Capacity(), 0u);
  // The capacities seen here are one and a half times the size asked for: 10 gives 15, and later
  // 16 gives 24. A request for 15 still fits and leaves the block's capacity alone.
  EXPECT_TRUE(b.Resize(10));
  EXPECT_EQ(b.Capacity(), 15u);
  EXPECT_EQ(b.Size(), 10u);
  std::memset(b.Data(), 7, 10);
  EXPECT_TRUE(b.Resize(15));
  EXPECT_EQ(b.Capacity(), 15u);
  EXPECT_TRUE(b.Resize(16));
  EXPECT_EQ(b.Capacity(), 24u);
  EXPECT_EQ(b.Data()[9], 7);
  EXPECT_TRUE(b.Resize(0));  // the block exists
  EXPECT_EQ(b.Size(), 0u);
}

TEST(Templates, PtrAndFile) {
  // Static because a member function of a local class cannot use the automatic variables of the
  // enclosing function.
  static int deleted = 0;
  struct Obj {
    virtual ~Obj() { ++deleted; }
  };
  {
    support::TPtr<Obj> p(new Obj);
    EXPECT_TRUE(bool(p));
    p.Reset(new Obj);
    EXPECT_EQ(deleted, 1);
  }
  EXPECT_EQ(deleted, 2);

  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  support::TFile file(f);
  std::fputs("0123456789", f);
  std::fseek(f, 3, SEEK_SET);
  EXPECT_EQ(file.Length(), 10);
  EXPECT_EQ(std::ftell(f), 3);  // the position is kept
}

}  // namespace
