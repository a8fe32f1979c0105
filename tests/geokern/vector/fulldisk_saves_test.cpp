// Saves that replace a file the user has, with no room on the disk (the
// file-size limit of a child process stands in for a full disk): each one
// reports failure and leaves the old file whole, with no temporary behind.
#include <gtest/gtest.h>

#include <functional>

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
  for (int i = 0; i < 300; ++i) big.attributes.Add("A" + std::to_string(i))->name1 = "attribute " + std::to_string(i);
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

}  // namespace
