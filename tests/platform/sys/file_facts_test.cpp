// What the file system tells of a file: the place below its mount, the
// same through a link to its folder and other for a copy in another folder;
// a touch that moves its times on; a copy that is told apart by its inode
// or birth, a copy over it in place that is not.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/sys/filefacts.h"
#include "platform/sys/sys.h"

namespace {

TEST(FileFacts, PlaceTimesAndIdentity) {
  char tmpl[] = "/tmp/ls_facts_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl, file = dir + "/a/k.sf", copy = dir + "/b/k.sf", link = dir + "/l";
  std::filesystem::create_directories(dir + "/a");
  std::filesystem::create_directories(dir + "/b");
  ASSERT_TRUE(sys::WriteWholeFile(file, "bytes"));
  std::filesystem::copy_file(file, copy);
  std::filesystem::create_directory_symlink(dir + "/a", link);

  std::string place, viaLink, copied;
  ASSERT_TRUE(sys::PlaceInFileSystem(file, place));
  ASSERT_TRUE(sys::PlaceInFileSystem(link + "/k.sf", viaLink));
  ASSERT_TRUE(sys::PlaceInFileSystem(copy, copied));
  // Appended, not "/" + ...: GCC 12 warns falsely of an overlap there.
  std::string tail = "/";
  tail += std::filesystem::path(dir).filename().string() + "/a/k.sf";
  ASSERT_GE(place.size(), tail.size());
  EXPECT_EQ(place.substr(place.size() - tail.size()), tail);
  EXPECT_EQ(viaLink, place);
  EXPECT_NE(copied, place);
  EXPECT_FALSE(sys::PlaceInFileSystem(dir + "/none", place));

  sys::FileFacts before, other, after;
  ASSERT_TRUE(sys::SystemFileFacts(file, before));
  ASSERT_TRUE(sys::SystemFileFacts(copy, other));
  EXPECT_TRUE(other.Id.Ino != before.Id.Ino || other.Id.Dev != before.Id.Dev);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  sys::File f;
  ASSERT_TRUE(f.Open(file, sys::File::kReadWrite));
  ASSERT_TRUE(sys::TouchFile(f));
  ASSERT_TRUE(sys::FactsOf(f, after));
  EXPECT_GT(after.Modified, before.Modified);
  EXPECT_GE(after.Changed, after.Modified);
  // Written over in place, it is the same file to every number.
  ASSERT_TRUE(f.SetSize(0) && f.WriteAt(0, "other", 5));
  ASSERT_TRUE(sys::FactsOf(f, after));
  EXPECT_EQ(after.Id.Dev, before.Id.Dev);
  EXPECT_EQ(after.Id.Ino, before.Id.Ino);
  EXPECT_EQ(after.Id.Born, before.Id.Born);
  f.Close();
  std::filesystem::remove_all(dir);
}

}  // namespace
