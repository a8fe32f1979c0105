// The workspace file: written from the tables at close, read back whole or
// not at all.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>

#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/Workspace.h"
#include "map_fixture.h"

namespace {

bool SameBits(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }

class TViewSource : public IWorkspaceViewSource {
 public:
  void GetWorkspaceView(TWorkspaceView& View) override {
    if (Throw) throw std::runtime_error("view");
    View = Values;
  }
  TWorkspaceView Values;
  bool Throw = false;
};

class WorkspaceTest : public MapDirTest {
 protected:
  void SetUp() override {
    MapDirTest::SetUp();
    IniDir = dir_;
    ExeName = "Landscribe";
    WorkspaceViewSource = &view_;
    // Values whose bits a conversion would change: a negative zero, a
    // subnormal, a NaN with a payload.
    uint64_t nan_bits = 0x7FF8000000012345u;
    std::memcpy(&view_.Values.KtekB, &nan_bits, 8);
    view_.Values.KisxB = -0.0;
    view_.Values.CaptionReduction = std::numeric_limits<double>::denorm_min();
    view_.Values.SignReduction = 0.1;
    view_.Values.XRastrBeg = -7;
    view_.Values.YRastrBeg = 123456;
    view_.Values.RastrScale = -4;
    Project.KoefGaussScr = KoefAfType{1e-300, -2.5, 3e300, 0.3, 1.0 / 3.0, -1e-9};
  }
  void TearDown() override {
    for (int32_t i = 1; i <= 3; ++i) {
      Project.ElProject[i].FileName.clear();
      Project.ElProject[i].KoefLocScr = KoefAfType{};
      RastrProject.ElRastrs[i].FileName.clear();
    }
    Project.Count = 0;
    Project.KoefGaussScr = KoefAfType{};
    RastrProject.CountRastrs = 0;
    WorkspaceViewSource = nullptr;
    IniDir.clear();
    ExeName.clear();
    MapDirTest::TearDown();
  }
  // Two maps and one existing raster in the tables.
  void TwoMapsOneRaster() {
    Project.Count = 2;
    Project.ElProject[1].FileName = Path("карта 1.sf");
    Project.ElProject[1].KoefLocScr = KoefAfType{1, 2, 3, 4, 5, 6};
    Project.ElProject[2].FileName = Path("b.sf");
    Project.ElProject[2].KoefLocScr = KoefAfType{-0.0, 1e-310, 7, 8, 9, 0.1};
    RastrProject.CountRastrs = 1;
    RastrProject.ElRastrs[1].FileName = Path("r.tif");
    ASSERT_TRUE(sys::WriteWholeFile(Path("r.tif"), "raster"));
  }
  std::string File() const { return WorkspaceFileName(); }
  std::string Bytes() const {
    std::string b;
    EXPECT_TRUE(sys::ReadWholeFile(File(), b));
    return b;
  }
  TViewSource view_;
};

TEST_F(WorkspaceTest, WrittenAndReadBackBitForBit) {
  TwoMapsOneRaster();
  EXPECT_EQ(File(), dir_ + "\\Landscribe.ini");
  ASSERT_TRUE(SaveWorkspace());
  const std::string b = Bytes();
  ASSERT_EQ(b.size(), 968u);
  int32_t head[3];
  std::memcpy(head, b.data(), sizeof(head));
  EXPECT_EQ(head[0], 101);
  EXPECT_EQ(head[1], 2);
  EXPECT_EQ(head[2], 1);
  // Unused bytes of a name field are zero.
  const size_t name1 = 104, rastr = 104 + 2 * 304;
  EXPECT_EQ(uint8_t(b[name1]), Path("карта 1.sf").size());
  const size_t used = name1 + 1 + Path("карта 1.sf").size();
  EXPECT_EQ(b.substr(used, name1 + 256 - used), std::string(name1 + 256 - used, '\0'));
  EXPECT_EQ(b.find_first_not_of('\0', rastr + 1 + Path("r.tif").size()), std::string::npos);

  TWorkspace w;
  ASSERT_TRUE(ReadWorkspace(w));
  EXPECT_TRUE(SameBits(&w.View.KtekB, &view_.Values.KtekB, 8));
  EXPECT_TRUE(SameBits(&w.View.KisxB, &view_.Values.KisxB, 8));
  EXPECT_TRUE(SameBits(&w.View.CaptionReduction, &view_.Values.CaptionReduction, 8));
  EXPECT_TRUE(SameBits(&w.View.SignReduction, &view_.Values.SignReduction, 8));
  EXPECT_EQ(w.View.XRastrBeg, -7);
  EXPECT_EQ(w.View.YRastrBeg, 123456);
  EXPECT_EQ(w.View.RastrScale, -4);
  EXPECT_TRUE(SameBits(&w.KoefGaussScr, &Project.KoefGaussScr, sizeof(KoefAfType)));
  ASSERT_EQ(w.Maps.size(), 2u);
  for (int32_t i = 1; i <= 2; ++i) {
    EXPECT_EQ(w.Maps[size_t(i - 1)].FileName, Project.ElProject[i].FileName);
    EXPECT_TRUE(SameBits(&w.Maps[size_t(i - 1)].KoefLocScr, &Project.ElProject[i].KoefLocScr, sizeof(KoefAfType)));
  }
  EXPECT_EQ(w.Rasters, std::vector<std::string>{Path("r.tif")});

  // Without a view source the view values are zero.
  WorkspaceViewSource = nullptr;
  ASSERT_TRUE(SaveWorkspace());
  ASSERT_TRUE(ReadWorkspace(w));
  EXPECT_EQ(w.View.KtekB, 0.0);
  EXPECT_EQ(w.View.RastrScale, 0);
}

TEST_F(WorkspaceTest, LongNameIsCutTo255) {
  Project.Count = 1;
  std::string longName = dir_ + "/";
  longName += std::string(300 - longName.size() - 3, 'x') + ".sf";
  ASSERT_EQ(longName.size(), 300u);
  Project.ElProject[1].FileName = longName;
  ASSERT_TRUE(SaveWorkspace());
  EXPECT_EQ(Bytes().size(), 104u + 304u);
  TWorkspace w;
  ASSERT_TRUE(ReadWorkspace(w));
  ASSERT_EQ(w.Maps.size(), 1u);
  EXPECT_EQ(w.Maps[0].FileName, longName.substr(0, 255));
}

TEST_F(WorkspaceTest, NoMapOpenLeavesNoFile) {
  TwoMapsOneRaster();
  ASSERT_TRUE(SaveWorkspace());
  ASSERT_TRUE(sys::FileExists(File()));
  Project.Count = 0;
  EXPECT_FALSE(SaveWorkspace());
  EXPECT_FALSE(sys::PathExists(File()));
  EXPECT_FALSE(SaveWorkspace());
  TWorkspace w;
  EXPECT_FALSE(ReadWorkspace(w));

  // DeleteWorkspaceFile: true when none remains.
  TwoMapsOneRaster();
  ASSERT_TRUE(SaveWorkspace());
  EXPECT_TRUE(DeleteWorkspaceFile());
  EXPECT_FALSE(sys::PathExists(File()));
  EXPECT_TRUE(DeleteWorkspaceFile());
}

// Files that are not a whole workspace: nothing is read from them.
TEST_F(WorkspaceTest, DamagedFilesAreIgnored) {
  TwoMapsOneRaster();
  ASSERT_TRUE(SaveWorkspace());
  const std::string good = Bytes();
  auto with = [&](size_t at, int32_t v) {
    std::string b = good;
    std::memcpy(b.data() + at, &v, 4);
    return b;
  };
  struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"mark 100", with(0, 100)},
      {"M = 0", with(4, 0)},
      {"cut in the header", good.substr(0, 60)},
      {"cut before the header's end", good.substr(0, 103)},
      {"cut in a map record", good.substr(0, 104 + 304 + 100)},
      {"cut in the raster name", good.substr(0, good.size() - 1)},
      {"one byte more", good + '\0'},
      {"M larger than the file", with(4, 3)},
      {"M smaller than the file", with(4, 1)},
      {"R larger than the file", with(8, 2)},
      {"R smaller than the file", with(8, 0)},
      {"M above 1124", with(4, 1125)},
      {"M negative", with(4, -1)},
      {"R negative", with(8, -1)},
      {"R above 100", with(8, 101)},
      {"empty", std::string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(sys::WriteWholeFile(File(), c.bytes));
    TWorkspace w;
    w.Rasters.push_back("stale");
    EXPECT_FALSE(ReadWorkspace(w));
    EXPECT_TRUE(w.Maps.empty() && w.Rasters.empty());
  }

  // A listed raster gone drops the whole workspace.
  ASSERT_TRUE(sys::WriteWholeFile(File(), good));
  TWorkspace w;
  ASSERT_TRUE(ReadWorkspace(w));
  ASSERT_TRUE(sys::DeleteFile(Path("r.tif")));
  EXPECT_FALSE(ReadWorkspace(w));
  EXPECT_TRUE(w.Maps.empty() && w.Rasters.empty());
}

// A write that fails leaves no file behind; no failure escapes as an
// exception.
TEST_F(WorkspaceTest, FailedWritesLeaveNoFile) {
  TwoMapsOneRaster();
  ASSERT_TRUE(SaveWorkspace());

  // No room past 500 bytes: the file-size limit stands in for a full disk.
  {
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 500;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = SaveWorkspace();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved);
    EXPECT_FALSE(sys::PathExists(File()));
  }

  // The view source fails.
  view_.Throw = true;
  bool saved = true;
  EXPECT_NO_THROW(saved = SaveWorkspace());
  EXPECT_FALSE(saved);
  EXPECT_FALSE(sys::PathExists(File()));
  view_.Throw = false;

  // The folder is missing.
  IniDir = Path("missing");
  EXPECT_NO_THROW(saved = SaveWorkspace());
  EXPECT_FALSE(saved);
  EXPECT_FALSE(sys::PathExists(File()));
}

}  // namespace

// A save killed at any point (a child process saving two workspaces in turn,
// killed after a random time) leaves the file absent, whole with one of the
// two contents, or refused by the reader: never a file that reads back as
// something else.
TEST_F(WorkspaceTest, SavesKilledAtAnyPointAreWholeAbsentOrRefused) {
  TwoMapsOneRaster();
  std::string contents[2];
  for (int k = 0; k < 2; ++k) {
    view_.Values.XRastrBeg = k;
    ASSERT_TRUE(SaveWorkspace());
    contents[k] = Bytes();
  }
  ASSERT_NE(contents[0], contents[1]);
  std::mt19937 rng(66);
  int absent = 0, whole = 0, refused = 0;
  // At least 100 kills, more (up to 400) until some fell inside a save and
  // some after one: on a busy machine a save takes longer.
  for (int round = 0; round < 400 && (round < 100 || whole == 0 || absent + refused == 0); ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int k = 0;; k ^= 1) {
        view_.Values.XRastrBeg = k;
        ASSERT_TRUE(SaveWorkspace());
      }
    }
    usleep(useconds_t(200 + rng() % 20000));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    if (!sys::PathExists(File())) {
      ++absent;
      continue;
    }
    const std::string b = Bytes();
    TWorkspace w;
    if (ReadWorkspace(w)) {
      ++whole;
      EXPECT_TRUE(b == contents[0] || b == contents[1]) << "round " << round << ": " << b.size() << " bytes";
      EXPECT_EQ(w.Maps.size(), 2u);
    } else {
      ++refused;
      // Only a file cut short is refused: what is there is the start of one
      // of the two.
      EXPECT_TRUE(b.size() < contents[0].size() &&
                  (contents[0].compare(0, b.size(), b) == 0 || contents[1].compare(0, b.size(), b) == 0))
          << "round " << round;
    }
  }
  // The kills fell at different points of the save.
  EXPECT_GT(whole, 0);
  EXPECT_GT(absent + refused, 0);
}
