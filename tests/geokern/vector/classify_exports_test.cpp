/*
 * Loads libgeokern.so at run time and drives its classification functions through pointers looked
 * up by name, with the signatures taken from the headers. The fixture opens the library once for
 * all tests and holds the handle that Fn and the GK macro use. A test creates a classification,
 * gets handles to its features, attributes, groups and graphs from it, works through those handles
 * and frees the classification at the end. The tests cover the exported names, the way texts are
 * copied out, value checks, the life of handles, errors raised by malformed text, and a build,
 * save, load and edit cycle compared byte by byte.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "geokern/api/classify.h"
#include "geokern/api/support.h"
#include "platform/sys/file.h"
#include "platform/sys/path.h"

namespace {

// The classification families reached as the program reaches them: by name,
// from the shared library.
class ClassifyExports : public ::testing::Test {
 protected:
  // LS_BIN_DIR names the directory of the library, with the current directory as fallback.
  // RTLD_NOW makes unresolved symbols fail here rather than in the middle of a test, and
  // RTLD_LOCAL keeps the library's names out of the global scope, so they are reached through
  // lib_.
  static void SetUpTestSuite() {
    const char* bin = std::getenv("LS_BIN_DIR");
    std::string path = std::string(bin ? bin : ".") + "/libgeokern.so";
    lib_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib_, nullptr) << dlerror();
  }
  static void TearDownTestSuite() {
    if (lib_) dlclose(lib_);
    lib_ = nullptr;
  }
  // Stops each test when the library is absent. With glibc a null handle means the default search
  // scope, so dlsym would quietly look somewhere else.
  void SetUp() override {
    ASSERT_NE(lib_, nullptr) << "libgeokern.so did not load (see the suite's set-up)";
  }
  // Returns the exported function as a pointer of type F. A missing name is recorded with EXPECT,
  // since ASSERT cannot be used in a function that returns a value; the pointer is then null and
  // must not be called.
  template <class F>
  static F* Fn(const char* name) {
    void* p = dlsym(lib_, name);
    EXPECT_NE(p, nullptr) << name;
    return reinterpret_cast<F*>(p);
  }
  // The process id keeps test processes that run at the same time from sharing files.
  static std::string TempPath(const char* name) {
    return sys::TempDir() + "/classify_exports_" + std::to_string(getpid()) + "_" + name;
  }
  // Shared by all tests of the suite, and null whenever the library is not open.
  static void* lib_;
};
void* ClassifyExports::lib_ = nullptr;

// Takes the type from the header's declaration and the name from the same token, so the two cannot
// drift apart. decltype does not evaluate its operand, so the test needs no link against the
// function.
#define GK(name) Fn<decltype(::name)>(#name)

// Reads a text out through a getter with a buffer one byte larger than the
// size passed, as the program does.
template <class F, class... A>
std::string Text(F* getter, A... args) {
  // The getters fill up to the given size but add no terminator of their own, so the last byte is
  // set by hand. The 0x55 pattern would make leftover bytes visible in the result if a getter
  // stopped filling early.
  char buf[2048];
  std::memset(buf, 0x55, sizeof buf);
  EXPECT_TRUE(getter(args..., buf, 2047));
  buf[2047] = 0;
  return buf;
}

TEST_F(ClassifyExports, EveryFunctionUnderBothNames) {
  const char* names[] = {
      "CreateCS", "FreeCS", "ClearCS", "LoadFileCS", "LoadMemoryCS", "SaveFileCS", "AddFeatureCS", "AddAttributeCS",
      "AddGroupCS", "AddGraphCS", "EraseFeatureCS", "EraseAttributeCS", "EraseGroupCS", "EraseGraphCS",
      "RenameFeatureCS", "RenameAttributeCS", "RenameGroupCS", "RenameGraphCS", "GetFeatureCS", "GetAttributeCS",
      "GetGroupCS", "GetGraphCS", "GetFeatureIdCS", "GetAttributeIdCS", "GetGroupIdCS", "GetGraphIdCS",
      "GetFeatureCountCS", "GetAttributeCountCS", "GetGroupCountCS", "GetGraphCountCS",
      "SetIdFT", "SetNameFT", "SetName2FT", "SetAnnoFT", "SetGraphIdFT", "GetIdFT", "GetNameFT", "GetName2FT",
      "GetAnnoFT", "GetGraphIdFT", "SetLocalFT", "GetLocalFT", "AddAttributeFT", "EraseAttributeFT",
      "ReplaceAttributeFT", "GetAttributeIdFT", "GetAttributeCountFT", "IsAttributeMustBeFT",
      "SetIdAT", "SetNameAT", "SetName2AT", "SetAnnoAT", "SetUnitAT", "SetDataSubTypeAT", "GetIdAT", "GetNameAT",
      "GetName2AT", "GetAnnoAT", "GetUnitAT", "GetDataSubTypeAT", "SetDataTypeAT", "GetDataTypeAT", "SetDefaultAT",
      "ClearDefaultAT", "GetDefaultAT", "SetMinAT", "SetMaxAT", "GetMinAT", "GetMaxAT", "ClearMinMaxAT",
      "HasLimitsAT", "AddValueAT", "SetValueAT", "SetValueAnnoAT", "GetValueAT", "GetValueAnnoAT", "EraseValueAT",
      "EraseValueAT2", "ClearValuesAT", "GetValueCountAT", "HasValuesAT", "FindValueIndexAT", "CheckStringAT",
      "CheckDoubleAT", "CheckIntAT", "GetReasonAT",
      "SetIdGT", "SetAnnoGT", "GetIdGT", "GetAnnoGT",
      "SetIdRT", "SetAnnoRT", "SetFileSymbolRT", "SetStdSymbolRT", "GetIdRT", "GetAnnoRT", "GetFileSymbolRT",
      "GetStdSymbolRT", "SetPriorityRT", "GetPriorityRT", "SetMinScaleRT", "SetMaxScaleRT", "GetMinScaleRT",
      "GetMaxScaleRT"};
  // Keeps the list complete: a name lost or added by an edit changes the count.
  EXPECT_EQ(std::size(names), 104u);
  for (const char* n : names) {
    void* plain = dlsym(lib_, n);
    void* under = dlsym(lib_, (std::string("_") + n).c_str());
    EXPECT_NE(plain, nullptr) << n;
    // Equal addresses mean that the underscored name is a second name for the same function, not a
    // wrapper around it.
    EXPECT_EQ(plain, under) << n;
  }
}

// Pins down how a text is copied into the caller's buffer: cut to the size, filled with zeros up
// to it, and nothing written behind it. The 'x' bytes show where writing stopped.
TEST_F(ClassifyExports, CopyTruncateFill) {
  auto create = GK(CreateCS);
  auto add = GK(AddGroupCS);
  auto get = GK(GetGroupCS);
  auto set_anno = GK(SetAnnoGT);
  auto get_anno = GK(GetAnnoGT);
  auto get_id = GK(GetGroupIdCS);
  void* cs = create();
  ASSERT_TRUE(add(cs, "g"));
  // Added as "g" and found as "G": lookups ignore case.
  void* g = get(cs, "G");
  char buf[8];
  std::memset(buf, 'x', sizeof buf);
  set_anno(g, "ABCDE");
  EXPECT_TRUE(get_anno(g, buf, 5));
  EXPECT_EQ(std::string(buf, 8), "ABCDExxx");  // no terminator
  std::memset(buf, 'x', sizeof buf);
  set_anno(g, "AB");
  EXPECT_TRUE(get_anno(g, buf, 5));
  EXPECT_EQ(std::string(buf, 8), std::string("AB\0\0\0xxx", 8));  // zero-filled to size
  std::memset(buf, 'x', sizeof buf);
  // One group exists, so index 1 is just past the end. The call still succeeds and gives an empty
  // text, with exactly 4 bytes zeroed.
  EXPECT_TRUE(get_id(cs, 1, buf, 4));  // index == count
  EXPECT_EQ(std::string(buf, 8), std::string("\0\0\0\0xxxx", 8));
  GK(FreeCS)(cs);
  // Freeing a null classification must do nothing.
  GK(FreeCS)(nullptr);
}

TEST_F(ClassifyExports, ValueChecksAndReasons) {
  void* cs = GK(CreateCS)();
  GK(AddAttributeCS)(cs, "a");
  void* at = GK(GetAttributeCS)(cs, "A");
  // Reads the reason left by the latest check; a check that passes leaves it empty.
  auto reason = [&] { return Text(GK(GetReasonAT), at); };
  GK(SetDataTypeAT)(at, 5);
  GK(AddValueAT)(at, "5", "five");
  // An empty or null value is ignored, so the count stays at 1.
  GK(AddValueAT)(at, "", "none");
  GK(AddValueAT)(at, nullptr, "none");
  EXPECT_EQ(GK(GetValueCountAT)(at), 1);
  EXPECT_TRUE(GK(CheckIntAT)(at, 5));
  EXPECT_EQ(reason(), "");
  // The list is compared as text: the integer 5 becomes "5", which does not match "05" although
  // the numbers are equal.
  GK(SetValueAT)(at, 0, "05");
  EXPECT_FALSE(GK(CheckIntAT)(at, 5));
  EXPECT_EQ(reason(), "value not in allowed values list");
  EXPECT_EQ(GK(FindValueIndexAT)(at, "05"), 0);
  // Under type 1 the value "05" is still in the list but no longer decides; the limits do. Input
  // is read as an integer, so 11.5 counts as 11, above the maximum of 10, and "7xyz" counts as 7.
  GK(SetDataTypeAT)(at, 1);
  GK(SetMinAT)(at, "1");
  GK(SetMaxAT)(at, "10");
  EXPECT_TRUE(GK(HasLimitsAT)(at));
  EXPECT_TRUE(GK(CheckDoubleAT)(at, 10.5));  // "10.5" reads as the integer 10
  EXPECT_FALSE(GK(CheckDoubleAT)(at, 11.5));
  char buf[4] = {'x', 'x', 'x', 'x'};
  // With a size of 3 the reason is cut to "val" and the fourth byte must stay untouched.
  EXPECT_TRUE(GK(GetReasonAT)(at, buf, 3));
  EXPECT_EQ(std::string(buf, 4), "valx");
  EXPECT_TRUE(GK(CheckStringAT)(at, "7xyz"));
  EXPECT_EQ(reason(), "");
  // Null and an empty string both remove a limit.
  GK(SetMaxAT)(at, nullptr);
  GK(SetMinAT)(at, "");
  EXPECT_FALSE(GK(HasLimitsAT)(at));
  // The default is brought into the form of its type: under type 1 "007" is kept as "7".
  GK(SetDefaultAT)(at, "007");
  EXPECT_EQ(Text(GK(GetDefaultAT), at), "7");
  GK(ClearDefaultAT)(at);
  EXPECT_EQ(Text(GK(GetDefaultAT), at), "");
  EXPECT_EQ(GK(IsAttributeMustBeFT)(), false);
  GK(FreeCS)(cs);
}

// Handles point at entries owned by the classification. They survive renames and must not be used
// once the entry is erased or the classification is cleared or freed.
TEST_F(ClassifyExports, HandlesBelongToTheClassification) {
  void* cs = GK(CreateCS)();
  GK(AddGraphCS)(cs, "r");
  void* r = GK(GetGraphCS)(cs, "R");
  ASSERT_NE(r, nullptr);
  // A rename keeps the handle; the graph's id becomes upper-case.
  EXPECT_TRUE(GK(RenameGraphCS)(cs, "r", "s"));
  EXPECT_EQ(GK(GetGraphCS)(cs, "s"), r);
  EXPECT_EQ(Text(GK(GetIdRT), r), "S");
  GK(AddFeatureCS)(cs, "f");
  void* f = GK(GetFeatureCS)(cs, "F");
  EXPECT_TRUE(GK(RenameFeatureCS)(cs, "f", "feat"));
  // A feature's id keeps the case it was given, unlike a graph's id.
  EXPECT_EQ(Text(GK(GetIdFT), f), "feat");
  // The two ids differ only in case and so give the same key, which is already taken, if only by
  // the feature itself.
  EXPECT_FALSE(GK(RenameFeatureCS)(cs, "feat", "FEAT"));
  // SetId changes what the entry reports, not its key; an id the file
  // cannot hold is refused.
  GK(SetIdFT)(f, "other");
  // The entry is still found under the key from its last rename, although it now reports "other".
  EXPECT_EQ(GK(GetFeatureCS)(cs, "FEAT"), f);
  EXPECT_EQ(Text(GK(GetIdFT), f), "other");
  GK(SetIdFT)(f, "a:b");
  EXPECT_EQ(Text(GK(GetIdFT), f), "other");
  EXPECT_FALSE(GK(AddGroupCS)(cs, "x:y"));
  EXPECT_EQ(GK(GetGraphCountCS)(cs), 1);
  EXPECT_TRUE(GK(EraseGraphCS)(cs, "S"));
  EXPECT_EQ(GK(GetGraphCS)(cs, "S"), nullptr);
  EXPECT_EQ(GK(GetGraphCountCS)(cs), 0);
  GK(ClearCS)(cs);
  EXPECT_EQ(GK(GetFeatureCS)(cs, "FEAT"), nullptr);
  GK(FreeCS)(cs);
}

// Each malformed text must raise a DataException that can be caught here by its type, outside the
// library that threw it. The messages show section and key names in upper case, as duplicates are
// found regardless of case.
TEST_F(ClassifyExports, MalformedTextRaisesAcrossTheBoundary) {
  const std::string head = "[group.g]\r\nanno=1\r\n";
  struct {
    const char* what;
    std::string text;
    const char* message;
  } cases[] = {
      {"duplicate section", head + "[graph.a]\r\nanno=1\r\n[Graph.A]\r\nanno=2\r\n",
       "Error, section name GRAPH.A already used"},
      {"duplicate key", head + "[graph.a]\nanno=1\nANNO=2\n", "Error, key ANNO already used in section GRAPH.A"},
      {"value gap", head + "[attribute.v]\r\nname1=n\r\ntype=int\r\nvalue1=\"1\"\r\nvalue3=\"3\"\r\n",
       "Error, key VALUE2 missing in section ATTRIBUTE.V"},
      {"long line", head + "[feature.f]\r\nlocal=pnt\r\nattributes=" + std::string(2036, '7') + "\r\n",
       "Error, line longer than 2046 characters in section FEATURE.F"},
  };
  void* cs = GK(CreateCS)();
  std::string path = TempPath("bad.cls");
  for (auto& t : cases) {
    // Both ways of loading must give the same message, so each text is tried from memory and from
    // a file.
    for (bool from_file : {false, true}) {
      // Puts a feature in before each load, so that the zero counts below prove that a failed load
      // drops the old contents. The valid group at the head of each text shows that nothing read
      // before the error stays either.
      GK(AddFeatureCS)(cs, "x");
      try {
        if (from_file) {
          ASSERT_TRUE(sys::WriteWholeFile(path, t.text));
          GK(LoadFileCS)(cs, path.c_str());
        } else {
          GK(LoadMemoryCS)(cs, t.text.data(), int32_t(t.text.size()));
        }
        ADD_FAILURE() << t.what << " raised nothing";
      } catch (const DataException& e) {
        EXPECT_EQ(e.Message(), t.message) << t.what;
      }
      EXPECT_EQ(GK(GetFeatureCountCS)(cs), 0) << t.what;
      EXPECT_EQ(GK(GetGroupCountCS)(cs), 0) << t.what;
    }
  }
  // One character less is a line the reader takes whole.
  std::string fits = head + "[feature.f]\r\nlocal=pnt\r\nattributes=" + std::string(2035, '7') + "\r\n";
  EXPECT_TRUE(GK(LoadMemoryCS)(cs, fits.data(), int32_t(fits.size())));
  EXPECT_EQ(GK(GetAttributeCountFT)(GK(GetFeatureCS)(cs, "f")), 1);
  EXPECT_TRUE(sys::DeleteFile(path));
  // A missing file gives false instead of an exception, yet the classification is emptied all the
  // same: the feature loaded just before is gone.
  EXPECT_FALSE(GK(LoadFileCS)(cs, path.c_str()));
  EXPECT_EQ(GK(GetFeatureCountCS)(cs), 0);
  GK(FreeCS)(cs);
}

// A classification built through the functions, saved, loaded into another,
// enumerated and edited, saved again; its reload saves the same bytes.
TEST_F(ClassifyExports, BuildSaveLoadEditSave) {
  void* cs = GK(CreateCS)();
  ASSERT_NE(cs, nullptr);
  // Adds an attribute and returns its handle for further settings. It uses EXPECT because a lambda
  // that returns a value cannot use ASSERT.
  auto add_attr = [&](const char* id, const char* name, int32_t type) {
    EXPECT_TRUE(GK(AddAttributeCS)(cs, id));
    void* at = GK(GetAttributeCS)(cs, id);
    GK(SetNameAT)(at, name);
    GK(SetDataTypeAT)(at, type);
    return at;
  };
  void* h = add_attr("141", "Высота", 2);
  GK(SetUnitAT)(h, "м");
  GK(SetMinAT)(h, "-500");
  GK(SetMaxAT)(h, "9000");
  void* cap = add_attr("9", "Подпись", 4);
  GK(SetDataSubTypeAT)(cap, "255");
  // Quotes and backslashes have to survive being written to the file and parsed again.
  GK(SetAnnoAT)(cap, "текст \"в кавычках\" C:\\путь");
  void* kind = add_attr("KIND", "Тип", 5);
  GK(AddValueAT)(kind, "река", "постоянная");
  GK(AddValueAT)(kind, "ручей", "");
  GK(SetDefaultAT)(kind, "река");
  GK(AddGraphCS)(cs, "RIVER");
  GK(SetFileSymbolRT)(GK(GetGraphCS)(cs, "RIVER"), "lines.lin");
  GK(SetMaxScaleRT)(GK(GetGraphCS)(cs, "RIVER"), 100000);
  GK(AddGraphCS)(cs, "HEIGHT");
  GK(SetPriorityRT)(GK(GetGraphCS)(cs, "HEIGHT"), 7);
  GK(AddGroupCS)(cs, "HYDRO");
  GK(SetAnnoGT)(GK(GetGroupCS)(cs, "HYDRO"), "Гидрография");
  struct {
    // The last digit of each id equals its local value, which the check after loading relies on.
    // The ids are out of order on purpose, so that sorting shows.
    const char* id;
    int32_t local;
    const char* graph;
  } feats[] = {{"311000002", 2, "RIVER"}, {"311000003", 3, "RIVER"}, {"125000001", 1, "HEIGHT"},
               {"311000004", 4, "RIVER"}};
  for (auto& f : feats) {
    ASSERT_TRUE(GK(AddFeatureCS)(cs, f.id));
    void* ft = GK(GetFeatureCS)(cs, f.id);
    GK(SetNameFT)(ft, "Объект");
    GK(SetLocalFT)(ft, f.local);
    GK(SetGraphIdFT)(ft, f.graph);
    GK(AddAttributeFT)(ft, "141");
    GK(AddAttributeFT)(ft, "9");
  }
  std::string p1 = TempPath("a.cls"), p2 = TempPath("b.cls"), p3 = TempPath("c.cls");
  ASSERT_TRUE(GK(SaveFileCS)(cs, p1.c_str()));

  void* cs2 = GK(CreateCS)();
  ASSERT_TRUE(GK(LoadFileCS)(cs2, p1.c_str()));
  ASSERT_EQ(GK(GetFeatureCountCS)(cs2), 4);
  std::vector<std::string> ids;
  for (int32_t i = 0; i < GK(GetFeatureCountCS)(cs2); ++i) ids.push_back(Text(GK(GetFeatureIdCS), cs2, i));
  // The features come back ordered by id: 125000001 was added third and is listed first.
  EXPECT_EQ(ids, (std::vector<std::string>{"125000001", "311000002", "311000003", "311000004"}));
  for (const std::string& id : ids) {
    void* ft = GK(GetFeatureCS)(cs2, id.c_str());
    ASSERT_NE(ft, nullptr);
    EXPECT_EQ(GK(GetAttributeCountFT)(ft), 2);
    EXPECT_EQ(Text(GK(GetAttributeIdFT), ft, 0), "141");
    EXPECT_EQ(Text(GK(GetNameFT), ft), "Объект");
    // Recovers the expected value from the id: "311000003" ends in '3', so the result must be 3.
    EXPECT_EQ(GK(GetLocalFT)(ft), id.back() - '0');
  }
  EXPECT_EQ(GK(GetAttributeCountCS)(cs2), 3);
  void* cap2 = GK(GetAttributeCS)(cs2, "9");
  EXPECT_EQ(Text(GK(GetAnnoAT), cap2), "текст \"в кавычках\" C:\\путь");
  EXPECT_EQ(Text(GK(GetDataSubTypeAT), cap2), "255");
  EXPECT_EQ(GK(GetDataTypeAT)(cap2), 4);
  void* h2 = GK(GetAttributeCS)(cs2, "141");
  EXPECT_EQ(Text(GK(GetUnitAT), h2), "м");
  // Limits of this type keep the fraction: 9000.5 is above 9000 and fails, whereas an integer
  // attribute would drop the half.
  EXPECT_TRUE(GK(CheckDoubleAT)(h2, 8848.5));
  EXPECT_FALSE(GK(CheckDoubleAT)(h2, 9000.5));
  void* kind2 = GK(GetAttributeCS)(cs2, "kind");
  EXPECT_EQ(GK(GetValueCountAT)(kind2), 2);
  EXPECT_EQ(Text(GK(GetValueAnnoAT), kind2, 0), "постоянная");
  EXPECT_EQ(GK(FindValueIndexAT)(kind2, "ручей"), 1);
  EXPECT_EQ(GK(GetMaxScaleRT)(GK(GetGraphCS)(cs2, "river")), 100000);
  EXPECT_EQ(GK(GetPriorityRT)(GK(GetGraphCS)(cs2, "height")), 7);
  EXPECT_EQ(Text(GK(GetAnnoGT), GK(GetGroupCS)(cs2, "hydro")), "Гидрография");

  // Unedited, it saves the bytes it was loaded from.
  ASSERT_TRUE(GK(SaveFileCS)(cs2, p2.c_str()));
  // Byte equality shows that loading loses nothing that saving writes and that the order of output
  // is stable.
  std::string b1, b2, b3;
  ASSERT_TRUE(sys::ReadWholeFile(p1, b1));
  ASSERT_TRUE(sys::ReadWholeFile(p2, b2));
  EXPECT_EQ(b1, b2);

  // Edits: a new allowed value, a renamed feature, an erased graph.
  GK(AddValueAT)(kind2, "канал", "искусственный");
  EXPECT_TRUE(GK(RenameFeatureCS)(cs2, "311000004", "311000014"));
  void* moved = GK(GetFeatureCS)(cs2, "311000014");
  // Set as 14 but read back as 4 after saving and loading: the added ten does not survive the
  // file.
  GK(SetLocalFT)(moved, 14);
  // Feature 125000001 still names this graph. The file must save and load regardless, with the
  // graph simply absent.
  EXPECT_TRUE(GK(EraseGraphCS)(cs2, "HEIGHT"));
  // Replaces the second attribute, at index 1. It is given as "kind" and comes back from the file
  // as "KIND".
  EXPECT_TRUE(GK(ReplaceAttributeFT)(moved, 1, "kind"));
  ASSERT_TRUE(GK(SaveFileCS)(cs2, p2.c_str()));

  void* cs3 = GK(CreateCS)();
  ASSERT_TRUE(GK(LoadFileCS)(cs3, p2.c_str()));
  void* moved3 = GK(GetFeatureCS)(cs3, "311000014");
  ASSERT_NE(moved3, nullptr);
  EXPECT_EQ(GK(GetLocalFT)(moved3), 4);
  EXPECT_EQ(Text(GK(GetAttributeIdFT), moved3, 1), "KIND");
  EXPECT_EQ(GK(GetValueCountAT)(GK(GetAttributeCS)(cs3, "KIND")), 3);
  EXPECT_EQ(GK(GetGraphCS)(cs3, "HEIGHT"), nullptr);
  ASSERT_TRUE(GK(SaveFileCS)(cs3, p3.c_str()));
  // Read again, because p2 now holds the edited classification and b2 still has the bytes from
  // before the edits.
  ASSERT_TRUE(sys::ReadWholeFile(p2, b2));
  ASSERT_TRUE(sys::ReadWholeFile(p3, b3));
  EXPECT_EQ(b2, b3);
  // Lines must end in CR LF.
  EXPECT_NE(b2.find("\r\n"), std::string::npos);
  for (void* c : {cs, cs2, cs3}) GK(FreeCS)(c);
  for (auto& p : {p1, p2, p3}) EXPECT_TRUE(sys::DeleteFile(p));
}

}  // namespace
