#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/sys/mapextra.h"
#include "platform/sys/stream.h"
#include "platform/sys/sys.h"

#include "file_limit.h"
#include "file_steps.h"
#include "immutable_file.h"

namespace {

class TempDirFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/ls_sys_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  std::string dir_;
};

TEST_F(TempDirFixture, CaseInsensitiveResolution) {
  ASSERT_TRUE(sys::CreateDir(dir_ + "/Maps"));
  ASSERT_TRUE(sys::WriteWholeFile(dir_ + "/Maps/A.SF", "x"));
  ASSERT_TRUE(sys::WriteWholeFile(dir_ + "/Maps/Карта.SF", "yy"));
  struct Case {
    std::string asked;
    int64_t size;
  } cases[] = {
      {dir_ + "/maps/a.sf", 1},
      {dir_ + "\\MAPS\\a.Sf", 1},
      {dir_ + "/maps/КАРТА.sf", 2},
      {dir_ + "/maps/b.sf", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(sys::FileSize(c.asked), c.size) << c.asked;
  // A new file is created with the spelling given, inside the existing folder.
  ASSERT_TRUE(sys::WriteWholeFile(dir_ + "/MAPS/New.txt", "n"));
  EXPECT_TRUE(sys::FileExists(dir_ + "/Maps/New.txt"));
  // Writing under another case reaches the same file, as on Windows.
  ASSERT_TRUE(sys::WriteWholeFile(dir_ + "/Maps/a.sf", "abc"));
  EXPECT_EQ(sys::FileSize(dir_ + "/Maps/A.SF"), 3);
  // Where several spellings exist, an exact match wins, else the first in
  // byte order ("A.SF" < "a.sf").
  std::system(("printf 12345 > '" + dir_ + "/Maps/a.sf'").c_str());
  EXPECT_EQ(sys::FileSize(dir_ + "/Maps/a.sf"), 5);
  EXPECT_EQ(sys::FileSize(dir_ + "/Maps/A.SF"), 3);
  EXPECT_EQ(sys::FileSize(dir_ + "/Maps/A.sf"), 3);
}

// Several names of one folder asked together get the answers FileExists
// gives each: exact spelling first, else the first match in byte order, and
// only regular files count.
TEST_F(TempDirFixture, FilesOfOneFolderAskedTogether) {
  ASSERT_TRUE(sys::CreateDir(dir_ + "/Maps"));
  ASSERT_TRUE(sys::WriteWholeFile(dir_ + "/Maps/A.SF", "x"));
  ASSERT_TRUE(sys::WriteWholeFile(dir_ + "/Maps/Карта.SF", "x"));
  ASSERT_TRUE(sys::CreateDir(dir_ + "/Maps/Sub"));
  // "TWO.SF" (a folder) comes before "Two.sf" (a file) in byte order.
  ASSERT_TRUE(sys::CreateDir(dir_ + "/Maps/TWO.SF"));
  // Written past the resolution, which would reach the folder.
  ASSERT_EQ(std::system(("printf x > '" + dir_ + "/Maps/Two.sf'").c_str()), 0);
  const std::vector<std::string> names = {"A.SF", "a.sf", "КАРТА.sf", "b.sf", "sub", "two.sf", "Two.sf", "TWO.SF"};
  const std::vector<bool> expected = {true, true, true, false, false, false, true, false};
  struct Case {
    std::string folder;
    bool there;
  } folders[] = {{dir_ + "/Maps", true}, {dir_ + "/MAPS/", true}, {dir_ + "\\maps", true}, {dir_ + "/Other", false}};
  for (const auto& f : folders) {
    const std::vector<bool> got = sys::FilesExistIn(f.folder, names);
    ASSERT_EQ(got.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
      EXPECT_EQ(got[i], f.there && expected[i]) << f.folder << " " << names[i];
      EXPECT_EQ(got[i], sys::FileExists(f.folder + "/" + names[i])) << f.folder << " " << names[i];
    }
  }
  // A name not there as spelled in a folder that is: the file of another
  // spelling, or the name as given for a new file.
  EXPECT_EQ(sys::ToSystemPath(dir_ + "/Maps/a.sf"), dir_ + "/Maps/A.SF");
  EXPECT_EQ(sys::FromSystemPath(sys::ToSystemPath(dir_ + "/Maps/Новая.sf")), dir_ + "/Maps/Новая.sf");
}

// Several files of one folder deleted as DeleteFile finds each (the exact
// spelling first, else another; a folder of the name is left), with the
// folder's system path given back: files of those names made there as
// spelled are new ones.
TEST_F(TempDirFixture, FilesOfOneFolderDeletedTogether) {
  ASSERT_TRUE(sys::CreateDir(dir_ + "/Maps"));
  ASSERT_TRUE(sys::CreateDir(dir_ + "/Maps/Dir.sf"));
  for (const std::string& folder : {dir_ + "/Maps", dir_ + "/MAPS"}) {
    SCOPED_TRACE(folder);
    for (const char* n : {"A.SF", "Карта.SF", "Two.sf", "TWO.MF", "two.mf", "keep.sf"})
      ASSERT_EQ(std::system(("printf x > '" + dir_ + "/Maps/" + n + "'").c_str()), 0);
    std::string sysDir;
    EXPECT_TRUE(sys::DeleteFilesIn(folder, {"a.sf", "КАРТА.sf", "Two.sf", "two.mf", "gone.sf", "dir.sf"}, sysDir));
    EXPECT_EQ(sysDir, dir_ + "/Maps/");
    std::string left;
    for (const auto& e : sys::ListDirectory(dir_ + "/Maps")) left += e.name + " ";
    EXPECT_EQ(left, "Dir.sf TWO.MF keep.sf ");
    sys::File f;
    EXPECT_TRUE(f.OpenSystemPath(sysDir + "a.sf", sys::File::kCreateNew));
    EXPECT_FALSE(f.OpenSystemPath(sysDir + "a.sf", sys::File::kCreateNew));
    f.Close();
    EXPECT_TRUE(sys::DeleteFile(dir_ + "/Maps/a.sf"));
    EXPECT_TRUE(sys::DeleteFile(dir_ + "/Maps/TWO.MF"));
  }
}

TEST_F(TempDirFixture, MasksAndListing) {
  for (const char* n : {"a.sf", "B.SF", "c.mf", "x_1.sf", "noext"}) ASSERT_TRUE(sys::WriteWholeFile(dir_ + "/" + n, ""));
  auto names = [&](const char* mask) {
    std::string out;
    for (const auto& e : sys::ListDirectory(dir_, mask)) out += e.name + " ";
    return out;
  };
  EXPECT_EQ(names("*.sf"), "B.SF a.sf x_1.sf ");
  EXPECT_EQ(names("?.SF"), "B.SF a.sf ");
  EXPECT_EQ(names("*.*"), "B.SF a.sf c.mf noext x_1.sf ");
  EXPECT_EQ(names("x_*"), "x_1.sf ");
  EXPECT_TRUE(sys::MatchMask("noext", "noext.*"));
  EXPECT_FALSE(sys::MatchMask("a.sfx", "*.sf"));
}

TEST_F(TempDirFixture, MoveCopyDelete) {
  std::string a = dir_ + "/a.bin", b = dir_ + "/b.bin";
  ASSERT_TRUE(sys::WriteWholeFile(a, "hello"));
  ASSERT_TRUE(sys::CopyFile(a, b, true));
  EXPECT_FALSE(sys::CopyFile(a, b, true));
  EXPECT_FALSE(sys::MoveFile(a, b, false));
  EXPECT_TRUE(sys::MoveFile(a, b, true));
  EXPECT_FALSE(sys::FileExists(a));
  std::string got;
  ASSERT_TRUE(sys::ReadWholeFile(b, got));
  EXPECT_EQ(got, "hello");
  EXPECT_TRUE(sys::DeleteFile(b));
  EXPECT_FALSE(sys::DeleteFile(b));
  EXPECT_EQ(sys::LastError(), ENOENT);
}

TEST_F(TempDirFixture, MappingRefusesBadViews) {
  std::string p = dir_ + "/m.bin";
  sys::File f;
  ASSERT_TRUE(f.Open(p, sys::File::kCreate));
  ASSERT_TRUE(f.SetSize(3 * sys::kMapGranularity + 10));
  sys::MappedView v;
  EXPECT_FALSE(v.Map(f, 100, 10, false));                          // offset off the granularity
  EXPECT_FALSE(v.Map(f, 3 * sys::kMapGranularity, 65536, false));  // past the end
  EXPECT_FALSE(v.Map(f, 0, 0, false));                             // empty
  ASSERT_TRUE(v.Map(f, sys::kMapGranularity, 65536 * 2 + 10, true));
  v.Data()[5] = 42;
  v.Unmap();
  unsigned char c = 0;
  EXPECT_EQ(f.ReadAt(sys::kMapGranularity + 5, &c, 1), 1);
  EXPECT_EQ(c, 42);
}

// A file cut short by another handle (another program) under mapped views:
// reading and writing the pages past its new end neither ends the process
// nor reaches the file; those views are marked cut, a view wholly inside
// what is left is not, and a view mapped afterwards starts unmarked.
TEST_F(TempDirFixture, AFileCutShortUnderItsViewsFailsThemCleanly) {
  const std::string p = dir_ + "/cut.bin";
  const int64_t g = sys::kMapGranularity;
  {
    sys::File f;
    ASSERT_TRUE(f.Open(p, sys::File::kCreate));
    std::string bytes(size_t(4 * g), '\x5A');
    ASSERT_TRUE(f.WriteAt(0, bytes.data(), bytes.size()));
  }
  sys::File f;
  ASSERT_TRUE(f.Open(p, sys::File::kReadWrite));
  sys::MappedView head, tail, whole;
  ASSERT_TRUE(head.Map(f, 0, size_t(g), false));
  ASSERT_TRUE(tail.Map(f, 2 * g, size_t(2 * g), true));
  ASSERT_TRUE(whole.Map(f, 0, size_t(4 * g), false));
  EXPECT_EQ(tail.Data()[g], 0x5A);
  {
    sys::File other;
    ASSERT_TRUE(other.Open(p, sys::File::kReadWrite));
    ASSERT_TRUE(other.SetSize(g + 100));
  }
  EXPECT_EQ(head.Data()[10], 0x5A);
  EXPECT_EQ(whole.Data()[g + 50], 0x5A);  // before the cut: still the file's
  EXPECT_FALSE(head.Cut());
  EXPECT_FALSE(whole.Cut());
  EXPECT_EQ(tail.Data()[g + 7], 0);  // past it: zeros, not SIGBUS
  tail.Data()[5] = 42;               // a write that goes nowhere
  EXPECT_EQ(tail.Data()[5], 42);
  EXPECT_TRUE(tail.Cut());
  EXPECT_FALSE(tail.Flush());
  unsigned char copy[64];
  std::memcpy(copy, whole.Data() + 3 * g, sizeof copy);
  EXPECT_EQ(copy[0], 0);
  EXPECT_TRUE(whole.Cut());
  EXPECT_FALSE(head.Cut());
  EXPECT_EQ(f.Size(), g + 100);  // nothing written lengthened the file
  // Moved, the mark goes with the view; a view mapped anew starts unmarked.
  sys::MappedView moved(std::move(tail));
  EXPECT_TRUE(moved.Cut());
  EXPECT_FALSE(tail.Cut());
  moved.Unmap();
  ASSERT_TRUE(moved.Map(f, 0, size_t(g), false));
  EXPECT_FALSE(moved.Cut());
}

// A page the file system refuses under a writable view (the file made
// immutable after it was mapped, as a full disk refuses a block): the write
// neither ends the process nor reaches the file, the page still reads the
// file's bytes, and the view is marked cut; a view only read is not.
TEST_F(TempDirFixture, APageTheFileSystemRefusesFailsTheViewCleanly) {
  const std::string p = dir_ + "/fixed.bin";
  const int64_t g = sys::kMapGranularity;
  {
    sys::File f;
    ASSERT_TRUE(f.Open(p, sys::File::kCreate));
    std::string bytes(size_t(2 * g), '\x5A');
    ASSERT_TRUE(f.WriteAt(0, bytes.data(), bytes.size()));
  }
  sys::File f;
  ASSERT_TRUE(f.Open(p, sys::File::kReadWrite));
  sys::MappedView written, read;
  ASSERT_TRUE(written.Map(f, 0, size_t(2 * g), true));
  ASSERT_TRUE(read.Map(f, 0, size_t(2 * g), false));
  EXPECT_EQ(written.Data()[g + 3], 0x5A);  // its pages are in, not yet written
  testfolder::TImmutableFiles fixed({sys::ToSystemPath(p)});
  if (!fixed.Made())
    GTEST_SKIP() << "the file system of " << dir_ << " or the process's rights (CAP_LINUX_IMMUTABLE) refuse the immutable flag";
  written.Data()[g + 3] = 42;  // a write that goes nowhere
  EXPECT_EQ(written.Data()[g + 3], 42);
  EXPECT_EQ(written.Data()[g + 4], 0x5A);  // the rest of the page is the file's
  EXPECT_TRUE(written.Cut());
  EXPECT_FALSE(written.Flush());
  EXPECT_EQ(read.Data()[g + 3], 0x5A);
  EXPECT_FALSE(read.Cut());
  unsigned char c = 0;
  EXPECT_EQ(f.ReadAt(g + 3, &c, 1), 1);
  EXPECT_EQ(c, 0x5A);
}

// More pieces than one system call takes, empty pieces among them, and a
// stretch running past the end of the file.
TEST_F(TempDirFixture, ScatteredReadsFillPiecesInTurn) {
  std::string p = dir_ + "/s.bin";
  sys::File f;
  ASSERT_TRUE(f.Open(p, sys::File::kCreate));
  std::string bytes(5000, '\0');
  for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = char(k * 7 + k / 251);
  ASSERT_TRUE(f.WriteAt(0, bytes.data(), bytes.size()));
  std::string out(4990, '\x55');
  std::vector<sys::File::Piece> pieces;
  for (size_t at = 0; at < out.size(); at += 3) {
    pieces.push_back({&out[at], std::min<size_t>(3, out.size() - at)});
    if (at % 300 == 0) pieces.push_back({&out[at], 0});
  }
  ASSERT_GT(pieces.size(), 1024u);
  EXPECT_EQ(f.ReadAtScattered(7, pieces.data(), pieces.size()), 4990);
  EXPECT_TRUE(out == bytes.substr(7, 4990));
  out.assign(4990, '\x55');
  EXPECT_EQ(f.ReadAtScattered(20, pieces.data(), pieces.size()), 4980);
  EXPECT_TRUE(out.substr(0, 4980) == bytes.substr(20));
  EXPECT_EQ(out.substr(4980), std::string(10, '\x55'));
  EXPECT_EQ(f.ReadAtScattered(6000, pieces.data(), pieces.size()), 0);
  EXPECT_EQ(f.ReadAtScattered(0, nullptr, 0), 0);
  EXPECT_EQ(f.ReadAtScattered(-1, pieces.data(), pieces.size()), -1);
  sys::File closed;
  EXPECT_EQ(closed.ReadAtScattered(0, pieces.data(), pieces.size()), -1);
}

// A gathered write puts its pieces one after the other from the offset,
// more of them than one system call takes, empty ones among them; it grows
// the file when it runs past the end and refuses a bad offset or file.
TEST_F(TempDirFixture, GatheredWritesTakePiecesInTurn) {
  std::string p = dir_ + "/g.bin";
  sys::File f;
  ASSERT_TRUE(f.Open(p, sys::File::kCreate));
  ASSERT_TRUE(f.WriteAt(0, std::string(3000, '.').data(), 3000));
  std::string src(4990, '\0');
  for (size_t k = 0; k < src.size(); ++k) src[k] = char(k * 7 + k / 251);
  std::vector<sys::File::Piece> pieces;
  for (size_t at = 0; at < src.size(); at += 3) {
    pieces.push_back({&src[at], std::min<size_t>(3, src.size() - at)});
    if (at % 300 == 0) pieces.push_back({&src[at], 0});
  }
  ASSERT_GT(pieces.size(), 1024u);
  ASSERT_TRUE(f.WriteAtGathered(10, pieces.data(), pieces.size()));
  EXPECT_EQ(f.Size(), 5000);
  std::string back(5000, '\0');
  ASSERT_EQ(f.ReadAt(0, back.data(), back.size()), 5000);
  EXPECT_EQ(back.substr(0, 10), std::string(10, '.'));
  EXPECT_TRUE(back.substr(10) == src);
  EXPECT_TRUE(f.WriteAtGathered(0, nullptr, 0));
  EXPECT_FALSE(f.WriteAtGathered(-1, pieces.data(), pieces.size()));
  sys::File closed;
  EXPECT_FALSE(closed.WriteAtGathered(0, pieces.data(), pieces.size()));
  sys::File reading;
  ASSERT_TRUE(reading.Open(p, sys::File::kRead));
  EXPECT_FALSE(reading.WriteAtGathered(0, pieces.data(), 1));
}

// Each routine of the layer that changes a disk takes its steps through the
// hook: refused, it fails as on a full disk and leaves the files as they
// were; steps outside the folder watched go on uncounted.
TEST_F(TempDirFixture, EveryStepThatChangesADiskCanBeRefused) {
  const std::string a = dir_ + "/a.bin", b = dir_ + "/b.bin";
  ASSERT_TRUE(sys::WriteWholeFile(a, "kept"));
  ASSERT_TRUE(sys::WriteWholeFile(b, "other"));
  struct TCase {
    const char* Name;
    sys::FileStep Kind;
    bool (*Run)(const std::string& A, const std::string& B);
  };
  const TCase cases[] = {
      {"create", sys::FileStep::Create,
       [](const std::string& A, const std::string&) {
         sys::File f;
         return f.Open(A, sys::File::kCreate);
       }},
      {"create new", sys::FileStep::Create,
       [](const std::string& A, const std::string&) {
         sys::File f;
         return f.Open(A + ".new", sys::File::kCreateNew);
       }},
      {"folder", sys::FileStep::Create, [](const std::string& A, const std::string&) { return sys::CreateDir(A + ".d"); }},
      {"write at", sys::FileStep::Write,
       [](const std::string& A, const std::string&) {
         sys::File f;
         return f.Open(A, sys::File::kReadWrite) && f.WriteAt(0, "XX", 2);
       }},
      {"write", sys::FileStep::Write,
       [](const std::string& A, const std::string&) {
         sys::File f;
         return f.Open(A, sys::File::kReadWrite) && f.Write("XX", 2);
       }},
      {"gathered", sys::FileStep::Write,
       [](const std::string& A, const std::string&) {
         sys::File f;
         char x[2] = {'X', 'X'};
         const sys::File::Piece p{x, 2};
         return f.Open(A, sys::File::kReadWrite) && f.WriteAtGathered(0, &p, 1);
       }},
      {"some", sys::FileStep::Write,
       [](const std::string& A, const std::string&) {
         sys::File f;
         return f.Open(A, sys::File::kReadWrite) && sys::WriteAtSome(f, 0, "XX", 2) == 2;
       }},
      {"size", sys::FileStep::Size,
       [](const std::string& A, const std::string&) {
         sys::File f;
         return f.Open(A, sys::File::kReadWrite) && f.SetSize(1);
       }},
      {"reserve", sys::FileStep::Size,
       [](const std::string& A, const std::string&) {
         sys::File f;
         return f.Open(A, sys::File::kReadWrite) && sys::ReserveFileSpace(f, 0, 100000);
       }},
      {"flush", sys::FileStep::Flush,
       [](const std::string& A, const std::string&) {
         sys::File f;
         return f.Open(A, sys::File::kReadWrite) && f.Flush();
       }},
      {"view flush", sys::FileStep::Flush,
       [](const std::string& A, const std::string&) {
         sys::File f;
         sys::MappedView v;
         return f.Open(A, sys::File::kReadWrite) && v.Map(f, 0, 4, true) && v.Flush();
       }},
      {"move", sys::FileStep::Rename,
       [](const std::string& A, const std::string& B) { return sys::MoveFile(B, A, true); }},
      {"copy made", sys::FileStep::Create,
       [](const std::string& A, const std::string& B) { return sys::CopyFile(B, A, false); }},
      {"whole file", sys::FileStep::Create,
       [](const std::string& A, const std::string&) { return sys::ReplaceWholeFile(A, "new"); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    {
      teststeps::TRefusedStep refuse(dir_, 1);
      EXPECT_FALSE(c.Run(a, b));
      ASSERT_TRUE(refuse.Refused());
      EXPECT_EQ(refuse.Steps()[0].Kind, c.Kind);
      EXPECT_EQ(refuse.Steps()[0].Path.rfind(dir_ + "/", 0), 0u) << refuse.Steps()[0].Path;
    }
    std::string got;
    EXPECT_TRUE(sys::ReadWholeFile(a, got) && got == "kept") << got;
    EXPECT_TRUE(sys::ReadWholeFile(b, got) && got == "other") << got;
    EXPECT_FALSE(sys::PathExists(a + ".new") || sys::PathExists(a + ".d") || sys::PathExists(a + ".new~"));
  }
  // A rename whose copy was made is refused at its last step; steps in
  // another folder are not counted.
  {
    teststeps::TRefusedStep refuse(dir_, 2);
    EXPECT_FALSE(sys::CopyFile(b, a, false));
    ASSERT_EQ(refuse.Count(), 2);
    EXPECT_EQ(refuse.Steps()[1].Kind, sys::FileStep::Rename);
  }
  std::string got;
  EXPECT_TRUE(sys::ReadWholeFile(a, got) && got == "kept");
  {
    teststeps::TRefusedStep refuse(dir_ + "/elsewhere", 1);
    EXPECT_TRUE(sys::WriteWholeFile(a, "new"));
    EXPECT_EQ(refuse.Count(), 0);
  }
  EXPECT_EQ(sys::FileStepHook, nullptr);
  EXPECT_EQ(teststeps::StepsToRefuse(5, 8), (std::vector<int64_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(teststeps::StepsToRefuse(100, 8), (std::vector<int64_t>{1, 2, 21, 40, 59, 78, 99, 100}));
}

// Each step the system refuses is noted with the file it would have changed
// and the reason, so that a failure told far above can name them; the first
// since a mark is the one that failed, whatever its caller's clean-up met
// after it. A name looked up, or a new name found taken, is no refusal.
TEST_F(TempDirFixture, RefusalsNameTheFileAndTheReason) {
  const std::string a = dir_ + "/a.bin", big = dir_ + "/big.bin", copy = dir_ + "/copy.bin";
  ASSERT_TRUE(sys::WriteWholeFile(a, "kept"));
  ASSERT_TRUE(sys::WriteWholeFile(big, std::string(1000, 'b')));
  const std::string full = "/dev/full";  // every write: no space left
  struct TCase {
    const char* Name;
    std::string Path;
    int Errno;
    std::function<bool()> Run;
  };
  const auto limited = [](const std::function<bool()>& F) {
    bool r = true;
    EXPECT_TRUE(testlimit::WithFileLimit(100, [&] { r = F(); }));
    return r;
  };
  const TCase cases[] = {
      {"written at", full, ENOSPC, [&] {
         sys::File f;
         return f.Open(full, sys::File::kReadWrite) && f.WriteAt(0, "X", 1);
       }},
      {"written", full, ENOSPC, [&] {
         sys::File f;
         return f.Open(full, sys::File::kReadWrite) && f.Write("X", 1);
       }},
      {"gathered", full, ENOSPC, [&] {
         sys::File f;
         char x = 'X';
         const sys::File::Piece p{&x, 1};
         return f.Open(full, sys::File::kReadWrite) && f.WriteAtGathered(0, &p, 1);
       }},
      {"written in part", full, ENOSPC, [&] {
         sys::File f;
         return f.Open(full, sys::File::kReadWrite) && sys::WriteAtSome(f, 0, "X", 1) == 1;
       }},
      {"past the file-size limit", a, EFBIG, [&] {
         return limited([&] {
           sys::File f;
           return f.Open(a, sys::File::kReadWrite) && f.WriteAt(200, "X", 1);
         });
       }},
      {"sized past the limit", a, EFBIG, [&] {
         return limited([&] {
           sys::File f;
           return f.Open(a, sys::File::kReadWrite) && f.SetSize(1000);
         });
       }},
      {"copied past the limit", copy, EFBIG, [&] { return limited([&] { return sys::CopyFile(big, copy, false); }); }},
      {"made in a folder that is not there", dir_ + "/gone/x.bin", ENOENT, [&] {
         sys::File f;
         return f.Open(dir_ + "/gone/x.bin", sys::File::kCreate);
       }},
      {"refused by the hook", a, ENOSPC, [&] {
         teststeps::TRefusedStep refuse(dir_, 1);
         sys::File f;
         return f.Open(a, sys::File::kReadWrite) && f.WriteAt(0, "X", 1);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const uint64_t mark = sys::LastRefusalNumber();
    EXPECT_FALSE(c.Run());
    const sys::StepRefusal r = sys::RefusalSince(mark);
    EXPECT_EQ(r.Number, mark + 1);
    EXPECT_EQ(r.Path, c.Path);
    EXPECT_EQ(r.Errno, c.Errno);
  }
  std::string got;
  EXPECT_TRUE(sys::ReadWholeFile(a, got) && got == "kept") << got;
  EXPECT_FALSE(sys::PathExists(copy));
  // The first refusal since the mark, not the later ones.
  const uint64_t mark = sys::LastRefusalNumber();
  {
    sys::File f;
    ASSERT_TRUE(f.Open(full, sys::File::kReadWrite));
    EXPECT_FALSE(f.WriteAt(0, "X", 1));
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(sys::CreateDir(dir_ + "/gone/d"));
  }
  EXPECT_EQ(sys::RefusalSince(mark).Path, full);
  EXPECT_EQ(sys::RefusalSince(mark + 1).Path, dir_ + "/gone/d");
  // What is no refusal leaves none.
  const uint64_t quiet = sys::LastRefusalNumber();
  {
    sys::File f;
    EXPECT_TRUE(f.Open(dir_ + "/A.BIN", sys::File::kReadWrite));  // found ignoring case
    EXPECT_FALSE(f.Open(a, sys::File::kCreateNew));                // the name is taken
    EXPECT_FALSE(sys::MoveFile(big, a, false));
    EXPECT_FALSE(sys::DeleteFile(dir_ + "/none.bin"));
    EXPECT_TRUE(f.Open(a, sys::File::kReadWrite) && f.WriteAt(0, "kept", 4));
  }
  EXPECT_EQ(sys::LastRefusalNumber(), quiet);
  EXPECT_EQ(sys::RefusalSince(quiet).Number, 0u);
}

// A rename never replaces what is not a file: a pipe, a folder, a device
// (a link to one is replaced as a link, its target left alone).
TEST_F(TempDirFixture, RenamesReplaceFilesOnly) {
  const std::string a = dir_ + "/a.bin", pipe = dir_ + "/pipe", folder = dir_ + "/folder", link = dir_ + "/full";
  ASSERT_TRUE(sys::WriteWholeFile(a, "data"));
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
  ASSERT_TRUE(sys::CreateDir(folder));
  ASSERT_EQ(::symlink("/dev/full", link.c_str()), 0);
  struct stat st;
  for (const std::string& t : {pipe, folder}) {
    SCOPED_TRACE(t);
    EXPECT_FALSE(sys::MoveFile(a, t, true));
    EXPECT_FALSE(sys::CopyFile(a, t, false));
    EXPECT_FALSE(sys::ReplaceWholeFile(t, "new"));
    ASSERT_EQ(::lstat(t.c_str(), &st), 0);
    EXPECT_TRUE(t == pipe ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode));
    EXPECT_FALSE(sys::PathExists(t + ".new~"));
  }
  EXPECT_TRUE(sys::FileExists(a));
  EXPECT_TRUE(sys::ReplaceWholeFile(link, "new"));
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  ASSERT_EQ(::stat("/dev/full", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  // Whole files placed together: none replaces its name before all are
  // whole, and one that cannot be written leaves the others unplaced.
  const std::string b = dir_ + "/b.bin";
  ASSERT_TRUE(sys::WriteWholeFile(b, "old b"));
  {
    sys::WholeFiles set;
    ASSERT_TRUE(set.Add(a, "new a"));
    ASSERT_TRUE(set.Add(b, "new b"));
    std::string got;
    EXPECT_TRUE(sys::ReadWholeFile(a, got) && got == "data");
    std::string failed;
    ASSERT_TRUE(set.Place(failed));
    EXPECT_TRUE(sys::ReadWholeFile(a, got) && got == "new a");
    EXPECT_TRUE(sys::ReadWholeFile(b, got) && got == "new b");
  }
  {
    sys::WholeFiles set;
    ASSERT_TRUE(set.Add(a, "newer a"));
    teststeps::TRefusedStep refuse(dir_, 1);
    EXPECT_FALSE(set.Add(b, "newer b"));
  }
  std::string got;
  EXPECT_TRUE(sys::ReadWholeFile(a, got) && got == "new a");
  EXPECT_TRUE(sys::ReadWholeFile(b, got) && got == "new b");
  EXPECT_FALSE(sys::PathExists(a + ".new~") || sys::PathExists(b + ".new~"));
}

TEST(NumberText, FormatsAreLocaleFree) {
  setlocale(LC_NUMERIC, "de_DE.UTF-8");  // may not exist; the results must not care
  struct Case {
    double v;
    const char* g16;
    const char* exp23;
  } cases[] = {
      {0.1, "0.1", " 1.00000000000000E-0001"},
      {100, "100", " 1.00000000000000E+0002"},
      {1.0 / 3, "0.3333333333333333", " 3.33333333333333E-0001"},
      {-1.5, "-1.5", "-1.50000000000000E+0000"},
      {0, "0", " 0.00000000000000E+0000"},
      {1e300, "1e+300", " 1.00000000000000E+0300"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sys::FormatG16(c.v), c.g16);
    EXPECT_EQ(sys::FormatExp23(c.v), c.exp23);
    EXPECT_EQ(sys::FormatExp23(c.v).size(), 23u);
  }
  setlocale(LC_NUMERIC, "C");
  double d = 0;
  EXPECT_TRUE(sys::ParseDoubleText(" 12.5 ", d));
  EXPECT_EQ(d, 12.5);
  EXPECT_FALSE(sys::ParseDoubleText("12,5", d));
  EXPECT_TRUE(sys::ParseDoubleText("12,5", d, true));
  EXPECT_EQ(d, 12.5);
  EXPECT_FALSE(sys::ParseDoubleText("1x", d));
  int64_t i = 0;
  EXPECT_TRUE(sys::ParseIntText("-42", i));
  EXPECT_EQ(i, -42);
}

TEST(Process, RunsWithoutShellAndReportsExitCodes) {
  auto r = sys::RunProcess({"sh", "-c", "exit 3"}, "", true);
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 3);
  r = sys::RunProcess({"no_such_program_here.exe"}, "", true);
  EXPECT_FALSE(r.started);
  EXPECT_EQ(r.error, ENOENT);
  // ".exe" is tried without its ending.
  r = sys::RunProcess({"true.exe"}, "", true);
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 0);
  auto args = sys::SplitCommandLine(R"(prog "a b" c\"d "e\\" f)");
  ASSERT_EQ(args.size(), 5u);
  EXPECT_EQ(args[1], "a b");
  EXPECT_EQ(args[2], "c\"d");
  EXPECT_EQ(args[3], "e\\");
}

TEST(Clock, TicksAdvance) {
  uint32_t t0 = sys::TickCount();
  int64_t c0 = sys::PerformanceCounter();
  sys::SleepMs(20);
  EXPECT_GE(uint32_t(sys::TickCount() - t0), 15u);
  EXPECT_GE((sys::PerformanceCounter() - c0) * 1000 / sys::PerformanceFrequency(), 15);
}

TEST(Paths, ProgramDirIsAbsolute) {
  EXPECT_EQ(sys::ProgramDir().substr(0, 1), "/");
  EXPECT_TRUE(sys::DirectoryExists(sys::ProgramDir()));
}

}  // namespace
