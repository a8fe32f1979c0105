// Saves that replace a file the user has, with no room on the disk (the
// file-size limit of a child process stands in for a full disk): each one
// reports failure and leaves the old file whole, with no temporary behind.
// A save killed on the way may leave its temporary ("name.new~"): the file
// itself reads as before and the next save takes the temporary's place.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>

#include "geokern/api/coords.h"
#include "geokern/vector/classify.h"
#include "landscribe/mapstore/child_limit.h"
#include "scratch.h"

namespace {

using smalltest::Scratch;

// The old file, then a save under a limit below the new file's size.
struct Case {
  const char* what;
  std::string old;
  std::function<bool(const std::string&)> save;  // writes the new, larger file
  std::function<bool(const std::string&)> reads;  // the old file still reads back
};

TEST(FullDiskSaves, FailedSavesKeepTheOldFile) {
  Scratch dir;
  TClassify big;
  for (int i = 0; i < 300; ++i)
    big.attributes.Add('A' + std::to_string(i))->name1 = std::string("attribute ").append(std::to_string(i));
  std::string oldCls;
  {
    TClassify small;
    small.attributes.Add("H")->name1 = "height";
    ASSERT_TRUE(small.SaveText(oldCls));
  }
  std::string oldCorners = "0 0 412000 6123000\r\n100 80 412025 6122980\r\n";
  const Case cases[] = {
      {"classification", oldCls, [&](const std::string& p) { return big.SaveFile(p); },
       [](const std::string& p) {
         TClassify c;
         return c.LoadFile(p) && c.attributes.Count() == 1;
       }},
      {".corners", oldCorners,
       [](const std::string& p) {
         ICoords* t = CreateCoords(nullptr, 4);
         t->AddRef();
         for (int r = 0; r < 400; ++r) {
           const double row[4] = {double(r), 2, 412000.5 + r, 6123000.25};
           t->AddRow(row);
         }
         const bool ok = t->Save(p.c_str());
         t->Release();
         return ok;
       },
       [](const std::string& p) {
         ICoords* t = CreateCoords(p.c_str(), 4);
         if (!t) return false;
         t->AddRef();
         const bool ok = t->GetRowCount() == 2 && t->GetValue(1, 2) == 412025;
         t->Release();
         return ok;
       }},
  };
  for (const Case& c : cases) {
    const std::string p = dir.Put(std::string("f_") + c.what, c.old);
    EXPECT_TRUE(InChildWithFileLimit(int64_t(c.old.size()) + 100, [&] { return !c.save(p); })) << c.what;
    EXPECT_EQ(Scratch::Read(p), c.old) << c.what;
    EXPECT_EQ(Scratch::Read(p + ".new~"), "<missing>") << c.what;
    EXPECT_TRUE(c.reads(p)) << c.what;
    // With room the same save replaces the file.
    EXPECT_TRUE(c.save(p)) << c.what;
    EXPECT_GT(Scratch::Read(p).size(), c.old.size() + 100) << c.what;
  }
}

// What a killed save may leave beside the file: an empty temporary, one cut
// short, or a whole one not yet renamed. The file reads as before, nothing
// reads the temporary, and the next save (failing or not) leaves none.
TEST(FullDiskSaves, ATemporaryLeftByAKilledSaveIsTakenByTheNextSave) {
  Scratch dir;
  std::string oldCls, newCls;
  TClassify small, big;
  small.attributes.Add("H")->name1 = "height";
  for (int i = 0; i < 50; ++i)
    big.attributes.Add('A' + std::to_string(i))->name1 = std::string("attribute ").append(std::to_string(i));
  ASSERT_TRUE(small.SaveText(oldCls));
  ASSERT_TRUE(big.SaveText(newCls));
  const std::string leftovers[] = {"", newCls.substr(0, newCls.size() / 2), newCls};
  for (const std::string& left : leftovers) {
    const std::string p = dir.Put("c.cls", oldCls);
    dir.Put("c.cls.new~", left);
    TClassify read;
    ASSERT_TRUE(read.LoadFile(p)) << left.size();
    EXPECT_EQ(read.attributes.Count(), 1) << left.size();
    // A save with no room removes the temporary and keeps the file.
    EXPECT_TRUE(InChildWithFileLimit(int64_t(oldCls.size()) + 10, [&] { return !big.SaveFile(p); }));
    EXPECT_EQ(Scratch::Read(p), oldCls);
    EXPECT_EQ(Scratch::Read(p + ".new~"), "<missing>") << left.size();
    // With room the save writes over the temporary and renames it.
    dir.Put("c.cls.new~", left);
    ASSERT_TRUE(big.SaveFile(p));
    EXPECT_EQ(Scratch::Read(p), newCls) << left.size();
    EXPECT_EQ(Scratch::Read(p + ".new~"), "<missing>") << left.size();
  }
}

// A child saving two classifications in turn, killed at random times: the
// file is always one of them whole, and a temporary left behind goes with
// the next save.
TEST(FullDiskSaves, SavesKilledAtRandomTimesLeaveOneWholeFile) {
  Scratch dir;
  TClassify c[2];
  c[0].attributes.Add("H")->name1 = "height";
  for (int i = 0; i < 400; ++i)
    c[1].attributes.Add('A' + std::to_string(i))->name1 = std::string("attribute ").append(std::to_string(i));
  const std::string p = dir / "k.cls";
  ASSERT_TRUE(c[0].SaveFile(p));
  // The kills fall within a few pairs of saves, however long a save takes
  // on this machine now (each one forces its file out to the disk, which a
  // busy disk makes slow).
  const auto start = std::chrono::steady_clock::now();
  for (int k = 0; k < 4; ++k) ASSERT_TRUE(c[k % 2].SaveFile(p));
  ASSERT_TRUE(c[0].SaveFile(p));
  const int64_t pair = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count() / 2;
  const useconds_t window = useconds_t(std::max<int64_t>(4000, 3 * pair));
  std::mt19937 rng(66);
  int seen[2] = {0, 0}, temporaries = 0;
  for (int round = 0; round < 200 && (round < 60 || seen[0] == 0 || seen[1] == 0); ++round) {
    int status = -1;
    const bool killed = KillWhileSaving(useconds_t(rng() % window), &status, [&](const std::function<void()>& Ready) {
      if (!c[1].SaveFile(p)) _exit(2);
      Ready();
      for (int k = 0;; k ^= 1)
        if (!c[k].SaveFile(p)) _exit(3);
    });
    ASSERT_TRUE(status != -1 && WIFSIGNALED(status)) << round << ": the child stopped by itself, " << status;
    ASSERT_TRUE(killed) << round << ": the child was not killed among its saves, " << status;
    TClassify back;
    ASSERT_TRUE(back.LoadFile(p)) << round;
    const int n = back.attributes.Count();
    ASSERT_TRUE(n == 1 || n == 400) << round << ": " << n << " attributes";
    ++seen[n == 400];
    if (Scratch::Read(p + ".new~") != "<missing>") {
      ++temporaries;
      ASSERT_TRUE(back.SaveFile(p));
      EXPECT_EQ(Scratch::Read(p + ".new~"), "<missing>") << round;
    }
  }
  EXPECT_GT(seen[0], 0);
  EXPECT_GT(seen[1], 0);
  std::printf("kills leaving a temporary: %d\n", temporaries);
}

}  // namespace
