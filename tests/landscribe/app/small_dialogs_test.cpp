// The small dialogs of the main window: the copy dialog's size read-out,
// the key summary, the cursor coordinates; and pictures of every window of
// the commands, the display settings and the small dialogs.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "commands_fixture.h"
#include "landscribe/app/commands/HotKeysList.h"
#include "platform/sys/file.h"
#include "landscribe/kernel/Geodesy.h"
#include "landscribe/kernel/Projections.h"
#include "platform/gdi/bitmap.h"
#include "platform/sys/numtext.h"

namespace mwtest {
namespace {

TEST_F(CommandsTest, CopyDialogShowsThePictureAtTheTypedMagnification) {
  CopyZoom = 2;
  CopyImageWidth = 800;
  CopyImageHeight = 600;
  ClipboardForm->FormShow();
  EXPECT_EQ(ClipboardForm->Edit1->Text(), "   2.00");
  EXPECT_EQ(ClipboardForm->Label3->Caption(), "800 х 600");
  ClipboardForm->Edit1->SetText("4");
  EXPECT_EQ(ClipboardForm->Label3->Caption(), "1600 х 1200");
  // Letters: the field is rewritten from the magnification shown with.
  ClipboardForm->Edit1->SetText("4x");
  EXPECT_EQ(ClipboardForm->Edit1->Text(), "   2.00");
  ClipboardForm->Edit1->SetText("3");
  ClipboardForm->FormHide();
  EXPECT_EQ(CopyZoom, 3);
}

TEST_F(CommandsTest, KeySummaryReadsTheCurrentDirectory) {
  const std::string cwd = std::filesystem::current_path().string();
  ASSERT_EQ(chdir(sys::ToSystemPath(dir_).c_str()), 0);
  {
    THotKeysForm missing;
    EXPECT_FALSE(HotKeysLoaded);
    ASSERT_EQ(missing.ListBox1->Count(), 1);
    EXPECT_EQ(missing.ListBox1->Item(0), kNoHotKeysText);
  }
  std::ofstream("Hot_Keys.txt", std::ios::binary) << "F1 - help\r\nG - generalisation\r\n\r\nH - maps\n";
  {
    THotKeysForm keys;
    EXPECT_TRUE(HotKeysLoaded);
    ASSERT_EQ(keys.ListBox1->Count(), 4);
    EXPECT_EQ(keys.ListBox1->Item(1), "G - generalisation");
    EXPECT_EQ(keys.ListBox1->Item(3), "H - maps");
  }
  ASSERT_EQ(chdir(cwd.c_str()), 0);
}

// The build writes "Hot_Keys.txt" next to the program, in Windows-1251
// with CR LF, a line for every key of the map window; started in its own
// folder (as ./run.sh starts it) the program shows it on F1.
TEST_F(CommandsTest, KeySummaryNextToTheProgramShowsOnF1) {
  const std::filesystem::path exeDir = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  std::string bytes;
  ASSERT_TRUE(sys::ReadWholeFile(sys::FromSystemPath((exeDir / "Hot_Keys.txt").string()), bytes));
  std::string want;
  for (const char* line : kHotKeysLines) want += std::string(line) + "\r\n";
  EXPECT_EQ(bytes, want);
  // Windows-1251: "Клавиши" is one byte a letter, 0xCA first.
  EXPECT_EQ(bytes.substr(0, 7), "\xCA\xEB\xE0\xE2\xE8\xF8\xE8");
  for (const char* key : {"Esc", "+ / -", "Стрелки", "`", "U ", "L ", "K ", "A ", "F ", "P ", "S ", "M ", "C ",
                          "Q ", "Z ", "Пробел", "Shift", "Delete", "G ", "H ", "R ", "D ", "B ", "N ", "T ",
                          "F1", "1 .. 9", "Alt+1", "E ", "W ", "Колесо"}) {
    bool found = false;
    for (const char* line : kHotKeysLines) found = found || std::string(line).rfind(key, 0) == 0;
    EXPECT_TRUE(found) << key;
  }
  const std::string cwd = std::filesystem::current_path().string();
  ASSERT_EQ(chdir(exeDir.c_str()), 0);
  MakeWindow(HotKeysForm);
  ASSERT_EQ(chdir(cwd.c_str()), 0);
  EXPECT_TRUE(HotKeysLoaded);
  int shown = -1;
  std::string second;
  answers_.AnswerModal(ui::mrCancel, [&](ui::Form&) {
    shown = HotKeysForm->ListBox1->Count();
    second = HotKeysForm->ListBox1->Item(2);
  });
  ASSERT_TRUE(ui::SendKey(*form_, ui::VK_F1));
  EXPECT_EQ(Asked("modal", "Краткая документация (F1)"), 1u);
  EXPECT_EQ(shown, int(std::size(kHotKeysLines)));
  EXPECT_EQ(second, kHotKeysLines[2]);
}

TEST_F(CommandsTest, CursorCoordinatesInBothSystems) {
  OpenTwo();
  const bool metric = MetricCoords;
  MetricCoords = true;
  // A plane point of zone 7 under the cursor.
  SetView(0.01, -7400000 * 0.01, 6200000 * 0.01 + 300);
  CursorX = 100;
  CursorY = 200;
  double X = 0, Y = 0;
  ASSERT_TRUE(TransPointAfBack(Project.KoefGaussScr, 100, 200, X, Y));
  double B = 0, L = 0;
  TransXY_BL_TM(ParEllKrasovsky, true, X, Y, B, L);
  ASSERT_TRUE(CoordInfoForm->FormShow());
  EXPECT_EQ(CoordInfoForm->LabeledEdit1->Text(), sys::FormatC("%.15g", X));
  EXPECT_EQ(CoordInfoForm->LabeledEdit3->Text(), sys::FormatC("%.15g", B));
  EXPECT_EQ(CoordInfoForm->LabeledEdit5->Text(), sys::FormatC("%3.0f", std::trunc(B)));
  EXPECT_EQ(CoordInfoForm->LabeledEdit8->Text().size(), 6u);
  MetricCoords = metric;
}

// Every window of the commands, display settings and small dialogs drawn
// off-screen (the PNGs are looked at by hand).
TEST_F(CommandsTest, PicturesOfTheWindows) {
  OpenTwo();
  THotKeysForm keys;
  NavigatForm->FormActivate();
  MainInfoForm->FormShow();
  VidForm->FormShow();
  CopyZoom = 2;
  CopyImageWidth = 800;
  CopyImageHeight = 600;
  ClipboardForm->FormShow();
  CursorX = CursorY = 100;
  ASSERT_TRUE(CoordInfoForm->FormShow());
  NewObjMapForm->RadioGroup1->ClearItems();
  NewObjMapForm->RadioGroup1->AddItem(kAutoNewObjMapText);
  NewObjMapForm->RadioGroup1->AddItem(Path("a.sf"));
  NewObjMapForm->RadioGroup1->AddItem(Path("b.sf"));
  NewObjMapForm->RadioGroup1->SetItemIndex(0);
  const std::pair<ui::Form*, const char*> forms[] = {
      {VidForm, "vid"},         {Form_Sloi, "sloi"},        {NavigatForm, "navigat"},
      {RankOutForm, "rankout"}, {SF_Find_Form, "find"},     {ClipboardForm, "clipboard"},
      {MainInfoForm, "info"},   {GotoForm, "goto"},         {&keys, "hotkeys"},
      {CoordInfoForm, "coord"}, {NewObjMapForm, "newobjmap"}, {NewMapForm, "newmap"}};
  for (const auto& [f, name] : forms) {
    gdi::Bitmap b;
    ASSERT_TRUE(f->RenderTo(b)) << name;
    ASSERT_GT(b.Width(), 100) << name;
    // Something besides the face colour: the controls are drawn.
    int other = 0;
    for (int y = 0; y < b.Height(); y += 2)
      for (int x = 0; x < b.Width(); x += 2) other += b.Pixel(x, y) != b.Pixel(1, 1);
    EXPECT_GT(other, 200) << name;
    ASSERT_TRUE(b.SaveToPngFile(sys::TempDir() + "/h40_" + name + ".png"));
  }
}

}  // namespace
}  // namespace mwtest
