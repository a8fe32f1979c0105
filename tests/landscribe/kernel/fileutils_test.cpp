/*
 * Runs file search, bulk copy, move and delete against real folders, and checks text, code page,
 * line end and folder picker helpers on values in memory. TempTree builds the folders a test needs
 * and removes them at its end; ToVec turns a result list into a vector so that content and order
 * are compared at once. Bulk operations get a TestGuard, which decides file by file and records
 * the questions, while a ScriptedInteraction supplies the answers to dialogs. Steps inside a test
 * build on each other: files made, moved or deleted earlier decide the counts and numbered names
 * expected later.
 */
#include "landscribe/kernel/FileUtils.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "landscribe/kernel/PolyMetric.h"
#include "platform/sys/file.h"
#include "platform/sys/path.h"
#include "platform/ui/interaction.h"

namespace {

// TStringCont numbers its strings from 1, so the loop runs up to and including Count().
std::vector<std::string> ToVec(const TStringCont& c) {
  std::vector<std::string> v;
  for (int32_t i = 1; i <= c.Count(); ++i) v.push_back(c.GetVal(i));
  return v;
}

// A fresh folder under the temporary directory, removed with everything in
// it at the end.
class TempTree {
 public:
  // The process id keeps test processes running at once apart, and the counter keeps trees within
  // one process apart. EXPECT is used because gtest's ASSERT macros return from the function,
  // which a constructor does not allow.
  TempTree() {
    static int n = 0;
    root_ = sys::TempDir() + "/ls_fileutils_" + std::to_string(::getpid()) + "_" + std::to_string(++n);
    EXPECT_TRUE(sys::CreateDir(root_));
  }
  ~TempTree() { Remove(root_); }
  const std::string& Root() const { return root_; }
  std::string Path(const std::string& rel) const { return root_ + "\\" + rel; }
  // A failed ASSERT here leaves only this helper: the test is marked as failed but carries on with
  // its next line.
  void Dir(const std::string& rel) const { ASSERT_TRUE(sys::CreateDir(Path(rel))); }
  void File(const std::string& rel, const std::string& text = "x") const {
    ASSERT_TRUE(sys::WriteWholeFile(Path(rel), text));
  }

 private:
  // Works depth first: the contents of a folder go before the folder itself, so RemoveDir meets a
  // folder already emptied.
  static void Remove(const std::string& dir) {
    for (const auto& e : sys::ListDirectory(dir, "*")) {
      std::string p = dir + "/" + e.name;
      if (e.is_dir) Remove(p);
      else
        EXPECT_TRUE(sys::DeleteFile(p));
    }
    ASSERT_TRUE(sys::RemoveDir(dir));
  }
  std::string root_;
};

TEST(FileUtils, CodePagesConvertInPlace) {
  // The mapping is not one to one: 224 and 240 both end as 240, and 176 and 223 both as 183.
  // Converting back therefore cannot restore every OEM byte.
  uint8_t oem[] = {128, 175, 176, 224, 240, 65, 223, 239};
  ConvertOemToAnsi(oem, sizeof oem);
  EXPECT_EQ(std::vector<uint8_t>(oem, oem + 8), (std::vector<uint8_t>{192, 239, 183, 240, 240, 65, 183, 255}));
  // 184 and 168 lie outside the range 192 to 255 and come through unchanged, as does the plain
  // letter 65.
  uint8_t ansi[] = {192, 239, 240, 255, 184, 168, 65};
  ConvertAnsiToOem(ansi, sizeof ansi);
  EXPECT_EQ(std::vector<uint8_t>(ansi, ansi + 7), (std::vector<uint8_t>{128, 175, 224, 239, 184, 168, 65}));

  // The 64 basic letters go there and back.
  std::vector<uint8_t> letters;
  // The round trip starts from the ANSI side, where 192 to 255 each have their own OEM code.
  // Started from OEM, 240 would come back as 224.
  for (int c = 192; c <= 255; ++c) letters.push_back(uint8_t(c));
  auto copy = letters;
  ConvertAnsiToOem(copy.data(), copy.size());
  ConvertOemToAnsi(copy.data(), copy.size());
  EXPECT_EQ(copy, letters);

  // A count of 0 converts nothing; a buffer longer than 65,535 bytes is
  // converted to its last byte.
  uint8_t one = 128;
  ConvertOemToAnsi(&one, 0);
  EXPECT_EQ(one, 128);
  // A count cut to 16 bits would be 70001 - 65536 = 4465 and leave most of the buffer unconverted;
  // counting the 192s shows that every byte was reached.
  std::vector<uint8_t> big(70001, 128);
  ConvertOemToAnsi(big.data(), big.size());
  EXPECT_EQ(std::count(big.begin(), big.end(), uint8_t(192)), 70001);
}

TEST(FileUtils, SearchesOneOrTwoLevelsDeep) {
  TempTree t;
  t.File("a.sf");
  t.File("note.txt");
  t.File(".hidden.sf");
  t.Dir("S");
  t.File("S\\b.SF");
  t.Dir("T");
  t.Dir("T\\U");
  t.File("T\\U\\c.sf");
  t.Dir("T\\U\\V");
  t.File("T\\U\\V\\deep.sf");
  t.Dir("W");
  const std::string D = t.Root();

  TStringCont list;
  // A match in the folder itself ends the search, so the files under S and T are not listed. The
  // pattern ignores case, and .hidden.sf is passed over although it ends in .sf.
  ASSERT_TRUE(FindFilesInTree("*.sf", D, list));
  EXPECT_EQ(ToVec(list), std::vector<std::string>{D + "\\a.sf"});
  ASSERT_TRUE(FindFilesInDir("*.SF", D, list));
  EXPECT_EQ(ToVec(list), std::vector<std::string>{D + "\\a.sf"});

  // Without a.sf: S's own file, and T's files one level further down;
  // nothing deeper.
  ASSERT_TRUE(sys::DeleteFile(t.Path("a.sf")));
  // The hidden file still lies in the root; were it counted as a match, the search would stop
  // there and never reach S and T. V\deep.sf is one level too deep.
  ASSERT_TRUE(FindFilesInTree("*.sf", D, list));
  EXPECT_EQ(ToVec(list), (std::vector<std::string>{D + "\\S\\b.SF", D + "\\T\\U\\c.sf"}));
  // With a.sf back, FindFilesInTree would stop at the root again, whereas FindFilesInSubDirs
  // leaves the root's own files out.
  t.File("a.sf");
  ASSERT_TRUE(FindFilesInSubDirs("*.Sf", D, list));
  EXPECT_EQ(ToVec(list), (std::vector<std::string>{D + "\\S\\b.SF", D + "\\T\\U\\c.sf"}));

  ASSERT_TRUE(ListSubDirs(D, list));
  EXPECT_EQ(ToVec(list), (std::vector<std::string>{D + "\\S", D + "\\T", D + "\\W", D + "\\a.sf", D + "\\note.txt"}));
  // Empty means without files of its own: T is listed although it holds the folder U, while S is
  // left out because of b.SF. Plain files such as a.sf are listed too.
  ListEmptySubDirs(D, list);
  auto empty = ToVec(list);
  EXPECT_EQ(std::count(empty.begin(), empty.end(), D + "\\T"), 1);
  EXPECT_EQ(std::count(empty.begin(), empty.end(), D + "\\W"), 1);
  EXPECT_EQ(std::count(empty.begin(), empty.end(), D + "\\a.sf"), 1);
  EXPECT_EQ(std::count(empty.begin(), empty.end(), D + "\\S"), 0);

  // The last case passes an existing file where a folder is expected. The list is filled first to
  // show that a failed search also clears earlier results.
  for (const std::string& bad : {std::string(), D + "\\missing", t.Path("a.sf")}) {
    list.AddVal("old");
    EXPECT_FALSE(FindFilesInTree("*.sf", bad, list));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(FindFilesInDir("*.sf", bad, list));
    EXPECT_FALSE(FindFilesInSubDirs("*.sf", bad, list));
    EXPECT_FALSE(ListSubDirs(bad, list));
  }
}

// A guard that lets every file be touched, or none whose name holds Kept;
// it notes what it was asked.
class TestGuard final : public TBulkFileGuard {
 public:
  explicit TestGuard(std::string Kept = std::string()) : kept_(std::move(Kept)) {}
  // The question is noted before it is answered, so refused files appear in asked as well. Kept is
  // looked for in the whole string passed, so a folder name holding it would match too.
  bool MayTouch(const std::string& File, TBulkFileOp Op) override {
    asked.emplace_back(File, Op);
    return kept_.empty() || File.find(kept_) == std::string::npos;
  }
  std::vector<std::pair<std::string, TBulkFileOp>> asked;

 private:
  std::string kept_;
};

TEST(FileUtils, CopyMoveAndDeleteCountWhatSucceeded) {
  TempTree t;
  TestGuard all;
  t.Dir("src");
  t.Dir("src\\S");
  t.File("src\\S\\x.sf", "new");
  t.File("src\\S\\y.SF", "y");
  t.File("src\\top.sf", "top");  // the source folder itself is not searched
  t.Dir("dst");
  // With x.sf and x_1.sf taken, the copy of S\x.sf has to become x_2.sf; nothing in the target is
  // overwritten.
  t.File("dst\\x.sf", "old");
  t.File("dst\\x_1.sf", "old1");

  // Starts at -1 so that a count which was never set cannot pass for a result.
  int32_t count = -1;
  ASSERT_TRUE(CopyOrMoveFiles(true, "*.sf", t.Path("src"), count, t.Path("dst"), all));
  EXPECT_EQ(count, 2);
  std::string text;
  ASSERT_TRUE(sys::ReadWholeFile(t.Path("dst\\x_2.sf"), text));
  EXPECT_EQ(text, "new");
  ASSERT_TRUE(sys::ReadWholeFile(t.Path("dst\\x.sf"), text));
  EXPECT_EQ(text, "old");
  EXPECT_TRUE(sys::FileExists(t.Path("dst\\y.SF")));
  EXPECT_TRUE(sys::FileExists(t.Path("src\\S\\x.sf")));

  // Moving: the sources go, names are made free again.
  ASSERT_TRUE(CopyOrMoveFiles(false, "*.sf", t.Path("src"), count, t.Path("dst"), all));
  EXPECT_EQ(count, 2);
  EXPECT_FALSE(sys::FileExists(t.Path("src\\S\\x.sf")));
  EXPECT_TRUE(sys::FileExists(t.Path("dst\\x_3.sf")));
  EXPECT_TRUE(sys::FileExists(t.Path("dst\\y_1.SF")));

  // A missing target folder is asked about; No refuses.
  t.File("src\\S\\z.sf");
  {
    ui::ScriptedInteraction script;
    // Answers are queued before the call that asks for them. Each block has its own script, so
    // Questions() holds just the messages of that one call.
    script.AnswerMessage(ui::mrNo);
    EXPECT_FALSE(CopyOrMoveFiles(true, "*.sf", t.Path("src"), count, t.Path("new"), all));
    EXPECT_EQ(count, 0);
    ASSERT_EQ(script.Questions().size(), 1u);
    EXPECT_EQ(script.Questions()[0].text, "Каталога" + t.Path("new") + " не существует.  Создать?");
    EXPECT_FALSE(sys::DirectoryExists(t.Path("new")));
  }
  {
    ui::ScriptedInteraction script;
    script.AnswerMessage(ui::mrYes);
    EXPECT_TRUE(CopyOrMoveFiles(true, "*.sf", t.Path("src"), count, t.Path("new"), all));
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(sys::FileExists(t.Path("new\\z.sf")));
  }
  // A target folder that cannot be made: the person is told which, and
  // nothing is copied.
  {
    ui::ScriptedInteraction script;
    // Two messages come up in this order: Yes to creating the folder, then Ok to the report that
    // it failed. It must fail because top.sf, a file, stands where a parent folder is needed.
    script.AnswerMessage(ui::mrYes);
    script.AnswerMessage(ui::mrOk);
    EXPECT_FALSE(CopyOrMoveFiles(true, "*.sf", t.Path("src"), count, t.Path("src\\top.sf\\sub"), all));
    EXPECT_EQ(count, 0);
    ASSERT_EQ(script.Questions().size(), 2u);
    EXPECT_EQ(script.Questions()[1].text, "Не могу создать каталог " + t.Path("src\\top.sf\\sub"));
  }
  EXPECT_FALSE(CopyOrMoveFiles(true, "*.sf", t.Path("nothing"), count, t.Path("dst"), all));
  EXPECT_FALSE(CopyOrMoveFiles(true, "*.sf", t.Path("src"), count, "", all));

  // Deleting in the tree: the destination holds its files directly.
  ASSERT_TRUE(DeleteFilesInTree("*.SF", t.Path("dst"), count, all));
  // Six files: x.sf, x_1.sf, x_2.sf, x_3.sf, y.SF and y_1.SF.
  EXPECT_EQ(count, 6);
  TStringCont left;
  ASSERT_TRUE(FindFilesInDir("*.*", t.Path("dst"), left));
  EXPECT_EQ(left.Count(), 0);
  EXPECT_FALSE(DeleteFilesInTree("*.sf", t.Path("gone"), count, all));
  EXPECT_EQ(count, 0);
  DeleteFilesInDir("*.sf", t.Path("new"), all);
  EXPECT_FALSE(sys::FileExists(t.Path("new\\z.sf")));
}

TEST(FileUtils, TextHelpers) {
  // Exactly one space is cut with the word. A leading space therefore yields an empty word, and of
  // the two spaces in "a  b" the second stays at the front of the rest.
  struct Cut {
    const char* in;
    bool ok;
    const char* word;
    const char* rest;
  } const cuts[] = {{"ab cd", true, "ab", "cd"}, {"abc", true, "abc", ""}, {"", false, "", ""},
                    {" ab", true, "", "ab"},     {"a  b", true, "a", " b"}};
  for (const Cut& c : cuts) {
    // The junk in w shows that the word is overwritten even when the call returns false.
    std::string s = c.in, w = "junk";
    EXPECT_EQ(CutFirstWord(s, w), c.ok) << c.in;
    EXPECT_EQ(w, c.word) << c.in;
    EXPECT_EQ(s, c.rest) << c.in;
  }
  std::string s = "one two three", w;
  // Words count from 1, and those before the wanted one are dropped as well: "one" is gone from s
  // afterwards.
  EXPECT_TRUE(CutWordN(2, s, w));
  EXPECT_EQ(w, "two");
  EXPECT_EQ(s, "three");
  s = "one two";
  EXPECT_FALSE(CutWordN(3, s, w));
  EXPECT_EQ(w, "");

  // Colons, tabs, commas and bars count as spaces; runs then shrink to one space and both ends are
  // trimmed.
  EXPECT_EQ(NormalizeSeparators("  A:\tB,,C|D  "), "A B C D");
  EXPECT_EQ(NormalizeSeparators("\x01 x  y \r"), "x y");
  // Unlike NormalizeSeparators, this only shortens runs and keeps the single space at the end.
  s = "a   b  c ";
  DelDoubleSpaces(s);
  EXPECT_EQ(s, "a b c ");
  EXPECT_EQ(UpperCaseAnsiStr("abc абв ёЯ"), "ABC АБВ ЁЯ");

  s = "a/b:c";
  EXPECT_TRUE(ConvertPathChars(s));
  EXPECT_EQ(s, "a\\b-c");
  s.clear();
  EXPECT_FALSE(ConvertPathChars(s));

  // Positions count from 1: three characters from position 2 remove "bcd". A length past the end
  // is clipped, and a start of 0 or beyond the last character leaves the string as it is.
  EXPECT_EQ(DeleteSubStr("abcdef", 2, 3), "aef");
  EXPECT_EQ(DeleteSubStr("abcdef", 5, 10), "abcd");
  EXPECT_EQ(DeleteSubStr("abc", 0, 1), "abc");
  EXPECT_EQ(DeleteSubStr("abc", 4, 1), "abc");

  std::string r;
  CutLastPathElement("C:\\maps\\a.sf", r);
  EXPECT_EQ(r, "C:\\maps");
  // A trailing backslash is all that is cut here, so "maps" stays. A name without any backslash
  // comes back whole.
  CutLastPathElement("C:\\maps\\", r);
  EXPECT_EQ(r, "C:\\maps");
  CutLastPathElement("a.sf", r);
  EXPECT_EQ(r, "a.sf");

  // Each kind of line end occurs once: \r\n, \n, \r and \n\r. The pairs must count as one end; if
  // \n\r were two, an empty line would come between LAST and TAIL. The final read is past the end
  // of the stream.
  std::istringstream in("a:b,c\r\nзвено 1\nx|y\rlast\n\rtail");
  const char* expect[] = {"A B C", "ЗВЕНО 1", "X Y", "LAST", "TAIL", ""};
  for (const char* e : expect) {
    ReadLineNormalized(in, s);
    EXPECT_EQ(s, e);
  }
}

TEST(FileUtils, LineEndInRect) {
  TRect r{0, 0, 10, 10};
  TPolyMetric m;
  // Only the third point touches the rectangle, exactly at its corner (10, 10), so the first check
  // passes by the last point alone.
  TPointDouble line[3] = {{20, 20}, {30, 30}, {10, 10}};
  EXPECT_FALSE(IsLineEndInRect(r, m));
  ASSERT_TRUE(m.AddSubObj(line, 3));
  EXPECT_TRUE(IsLineEndInRect(r, m));  // last point on the border
  m.SetMetricVal(3, {11, 5});
  EXPECT_FALSE(IsLineEndInRect(r, m));
  m.SetMetricVal(1, {5, 5});
  EXPECT_TRUE(IsLineEndInRect(r, m));
  // The first point (5, 5) is still inside, so the refusal comes from the second part alone.
  ASSERT_TRUE(m.AddSubObj(line, 2));  // two parts
  EXPECT_FALSE(IsLineEndInRect(r, m));
}

TEST(FileUtils, FolderPickerAnswersThroughTheSeam) {
  std::string dir = "old";
  {
    ui::ScriptedInteraction script;
    script.AnswerFolder("/tmp/maps");
    SelectFolderDialog("Каталог", "/tmp", nullptr, dir);
    EXPECT_EQ(dir, "/tmp/maps");
  }
  {
    ui::ScriptedInteraction script;
    // Cancelling does not keep the folder chosen before: dir is overwritten.
    script.CancelNext("folder");
    SelectFolderDialog("Каталог", "/tmp", nullptr, dir);
    EXPECT_EQ(dir, "");
  }
}

// What the guard keeps stays where it is, uncounted, whatever the
// operation; the rest goes, and the guard is asked once a file found, with
// the operation.
TEST(FileUtils, FilesTheGuardKeepsAreLeftWhereTheyAre) {
  // For each operation, src itself holds no files, so the work happens in S, with one file kept
  // and one free.
  for (const TBulkFileOp op : {TBulkFileOp::Delete, TBulkFileOp::Copy, TBulkFileOp::Move}) {
    SCOPED_TRACE(int(op));
    TempTree t;
    t.Dir("src");
    t.Dir("src\\S");
    t.File("src\\S\\held.sf", "held");
    t.File("src\\S\\free.sf", "free");
    t.Dir("dst");
    TestGuard guard("held");
    int32_t count = -1;
    if (op == TBulkFileOp::Delete)
      ASSERT_TRUE(DeleteFilesInTree("*.sf", t.Path("src"), count, guard));
    else
      ASSERT_TRUE(CopyOrMoveFiles(op == TBulkFileOp::Copy, "*.sf", t.Path("src"), count, t.Path("dst"), guard));
    EXPECT_EQ(count, 1);
    std::string text;
    ASSERT_TRUE(sys::ReadWholeFile(t.Path("src\\S\\held.sf"), text));
    EXPECT_EQ(text, "held");
    EXPECT_FALSE(sys::FileExists(t.Path("dst\\held.sf")));
    // Only a copy leaves the free file at its source; the next line expects it in dst after a copy
    // or a move, but not after a delete.
    EXPECT_EQ(sys::FileExists(t.Path("src\\S\\free.sf")), op == TBulkFileOp::Copy);
    EXPECT_EQ(sys::FileExists(t.Path("dst\\free.sf")), op != TBulkFileOp::Delete);
    // Both files were asked about, though only one was counted.
    ASSERT_EQ(guard.asked.size(), 2u);
    for (const auto& [file, asked] : guard.asked) EXPECT_EQ(asked, op) << file;
  }
  // A folder emptied before it is filled.
  TempTree t;
  t.Dir("d");
  t.File("d\\held.sf", "held");
  t.File("d\\free.taws", "free");
  TestGuard guard("held");
  // This call hands back no count, so the files left and the guard's notes are what is checked.
  // The pattern *.* also takes in the .taws file.
  DeleteFilesInDir("*.*", t.Path("d"), guard);
  EXPECT_TRUE(sys::FileExists(t.Path("d\\held.sf")));
  EXPECT_FALSE(sys::FileExists(t.Path("d\\free.taws")));
  ASSERT_EQ(guard.asked.size(), 2u);
  for (const auto& [file, asked] : guard.asked) EXPECT_EQ(asked, TBulkFileOp::Delete) << file;
}

}  // namespace
