#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"
#include "platform/ui/controls.h"
#include "platform/ui/fit.h"
#include "platform/ui/interaction.h"
#include "ui_test_app.h"

using namespace ui;

namespace {

struct AppFirst {
  AppFirst() { uitest::App(); }
};

struct Group : AppFirst {
  Form form;
  Panel* bar;
  SpeedButton* b[3];
  int clicks[3] = {0, 0, 0};
  Group() {
    bar = new Panel(&form);
    for (int i = 0; i < 3; ++i) {
      b[i] = new SpeedButton(bar);
      b[i]->SetGroupIndex(1);
      b[i]->OnClick = [this, i] { ++clicks[i]; };
    }
  }
  std::string Downs() const {
    std::string s;
    for (auto* x : b) s += x->Down() ? '1' : '0';
    return s;
  }
};

}  // namespace

TEST(SpeedButton, GroupKeepsAtMostOneDown) {
  Group g;
  EXPECT_EQ(g.Downs(), "000");
  g.b[0]->Click();
  EXPECT_EQ(g.Downs(), "100");
  g.b[2]->Click();
  EXPECT_EQ(g.Downs(), "001");
  // Without AllowAllUp, clicking the down button keeps it down.
  g.b[2]->Click();
  EXPECT_EQ(g.Downs(), "001");
  g.b[2]->SetDown(false);
  EXPECT_EQ(g.Downs(), "001");
  EXPECT_EQ(g.clicks[0], 1);
  EXPECT_EQ(g.clicks[2], 2);
  // AllowAllUp is a property of the group.
  g.b[0]->SetAllowAllUp(true);
  EXPECT_TRUE(g.b[2]->AllowAllUp());
  g.b[2]->Click();
  EXPECT_EQ(g.Downs(), "000");
  g.b[1]->SetDown(true);
  g.b[1]->SetDown(false);
  EXPECT_EQ(g.Downs(), "000");
}

TEST(SpeedButton, SettingDownFiresNoClick) {
  Group g;
  g.b[1]->SetDown(true);
  EXPECT_EQ(g.Downs(), "010");
  g.b[0]->SetDown(true);
  EXPECT_EQ(g.Downs(), "100");
  EXPECT_EQ(g.clicks[0] + g.clicks[1] + g.clicks[2], 0);
  // The widget shows the state.
  g.b[0]->Click();  // stays down, fires
  EXPECT_EQ(g.clicks[0], 1);
}

TEST(SpeedButton, ToggleUngroupedAndRegrouping) {
  Group g;
  // A button of its own group with AllowAllUp toggles.
  SpeedButton* gen = new SpeedButton(g.bar);
  gen->SetGroupIndex(7);
  gen->SetAllowAllUp(true);
  gen->Click();
  EXPECT_TRUE(gen->Down());
  gen->Click();
  EXPECT_FALSE(gen->Down());
  // Group 0: never stays down.
  SpeedButton* plain = new SpeedButton(g.bar);
  plain->Click();
  plain->SetDown(true);
  EXPECT_FALSE(plain->Down());
  // Moving a down button into a group raises the others there.
  g.b[0]->SetDown(true);
  gen->SetDown(true);
  EXPECT_TRUE(gen->Down());
  gen->SetGroupIndex(1);
  EXPECT_TRUE(gen->Down());
  EXPECT_EQ(g.Downs(), "000");
  g.b[2]->Click();
  EXPECT_FALSE(gen->Down());
  // Taken out of the group again, it no longer affects it.
  g.b[1]->SetGroupIndex(3);
  g.b[1]->SetDown(true);
  EXPECT_TRUE(g.b[2]->Down());
  // Disabled buttons do not react to clicks.
  g.b[0]->SetEnabled(false);
  g.b[0]->Click();
  EXPECT_FALSE(g.b[0]->Down());
}

// The command a click starts is named while its handler runs, by the
// caption the person read (an accelerator's mark dropped), or the hint of
// a button without one; the innermost of clicks that lead to each other,
// the outer one again after it, and none outside a click.
TEST(Controls, TheRunningCommandIsTheClickedControlsCaption) {
  uitest::App();
  Form form;
  auto* outer = new Button(&form, "&Сгладить");
  auto* glyph = new SpeedButton(&form);
  glyph->SetHint("Удалить дубликаты");
  MenuItem item("Пересчет координат");
  std::vector<std::string> seen;
  item.OnClick = [&] { seen.push_back(RunningCommand()); };
  glyph->OnClick = [&] {
    seen.push_back(RunningCommand());
    item.Click();
    seen.push_back(RunningCommand());
  };
  outer->OnClick = [&] {
    seen.push_back(RunningCommand());
    glyph->Click();
    seen.push_back(RunningCommand());
  };
  EXPECT_EQ(RunningCommand(), "");
  outer->Click();
  EXPECT_EQ(RunningCommand(), "");
  EXPECT_EQ(seen, (std::vector<std::string>{"Сгладить", "Удалить дубликаты", "Пересчет координат", "Удалить дубликаты",
                                            "Сгладить"}));
}

TEST(Controls, ButtonsHandTheirModalResultToTheForm) {
  uitest::App();
  Form f;
  Button* ok = new Button(&f, "OK");
  ok->ModalResult = mrOk;
  int clicked = 0;
  ok->OnClick = [&] { ++clicked; };
  Panel* p = new Panel(&f);
  BitBtn* yes = new BitBtn(p, "Показать на карте");
  yes->ModalResult = mrYes;
  ok->Click();
  EXPECT_EQ(clicked, 1);
  EXPECT_EQ(f.ModalResult(), mrOk);
  yes->Click();
  EXPECT_EQ(f.ModalResult(), mrYes);
  EXPECT_EQ(yes->Caption(), "Показать на карте");
}

TEST(Controls, RunTimeItemsAndPages) {
  uitest::App();
  Form f;
  RadioGroup* rg = new RadioGroup(&f, "Вид");
  int clicks = 0;
  rg->OnClick = [&] { ++clicks; };
  rg->SetColumns(2);
  rg->SetItems({"Точки", "Линии", "Площади"});
  rg->SetItemIndex(1);
  EXPECT_EQ(rg->ItemIndex(), 1);
  EXPECT_EQ(clicks, 1);
  rg->AddItem("Подписи");
  EXPECT_EQ(rg->Count(), 4);
  EXPECT_EQ(rg->Item(3), "Подписи");
  EXPECT_EQ(rg->ItemIndex(), 1);
  rg->ClearItems();
  EXPECT_EQ(rg->ItemIndex(), -1);

  PageControl* pc = new PageControl(&f);
  TabSheet* a = new TabSheet(pc, "Список");
  TabSheet* b = new TabSheet(pc, "Здания");
  TabSheet* c = new TabSheet(pc, "KML");
  EXPECT_EQ(pc->PageCount(), 3);
  EXPECT_EQ(b->PageIndex(), 1);
  b->SetPageControl(nullptr);  // the page is removed at run time
  EXPECT_EQ(pc->PageCount(), 2);
  EXPECT_EQ(c->PageIndex(), 1);
  EXPECT_EQ(b->PageIndex(), -1);
  pc->SetActivePageIndex(0);
  EXPECT_EQ(pc->ActivePage(), a);
  delete c;
  EXPECT_EQ(pc->PageCount(), 1);

  MainMenu menu(&f);
  MenuItem* file = menu.Items().Add("Файл");
  int opened = 0;
  file->Add("Открыть", [&] { ++opened; });
  file->Add("Конвертировать в обменный");
  file->Add("-");
  EXPECT_EQ(file->Count(), 3);
  MenuItem* conv = menu.Items().Find("Конвертировать в обменный");
  ASSERT_NE(conv, nullptr);
  file->Delete(1);
  EXPECT_EQ(file->Count(), 2);
  EXPECT_EQ(menu.Items().Find("Конвертировать в обменный"), nullptr);
  file->Items(0)->Click();
  EXPECT_EQ(opened, 1);
  file->Items(0)->SetEnabled(false);
  file->Items(0)->Click();
  EXPECT_EQ(opened, 1);

  StatusBar* sb = new StatusBar(&f);
  sb->AddPanel("карта", 120);
  sb->AddPanel("Kув", 70);
  sb->SetPanelText(1, "1:25000");
  EXPECT_EQ(sb->PanelText(1), "1:25000");
  EXPECT_EQ(sb->PanelCount(), 2);

  ToolBar* tb = new ToolBar(&f);
  ToolButton* t1 = new ToolButton(tb);
  ToolButton* t2 = new ToolButton(tb);
  t1->SetGroupIndex(4);
  t2->SetGroupIndex(4);
  t1->Click();
  t2->Click();
  EXPECT_FALSE(t1->Down());
  EXPECT_TRUE(t2->Down());
  EXPECT_EQ(tb->ButtonCount(), 2);
  EXPECT_GT(t2->Left(), t1->Left());
}

TEST(Controls, ListsAndEdits) {
  uitest::App();
  Form f;
  ListView* lv = new ListView(&f);
  lv->AddColumn("Номер", 60);
  lv->AddColumn("Код", 80);
  lv->SetCheckBoxes(true);
  for (const char* n : {"10", "9", "100", "9a", "10a"}) {
    ListItem* it = lv->Add();
    it->SetCaption(n);
    it->AddSubItem(std::string("к") + n);
  }
  // Numbers compare as numbers, other texts by character codes.
  lv->OnCompare = [](ListItem* a, ListItem* b, int, int& c) {
    char* ea;
    char* eb;
    std::string sa = a->Caption(), sb = b->Caption();
    double x = std::strtod(sa.c_str(), &ea), y = std::strtod(sb.c_str(), &eb);
    if (*ea == 0 && *eb == 0)
      c = x > y ? 1 : x < y ? -1 : 0;
    else
      c = sa > sb ? 1 : sa < sb ? -1 : 0;
  };
  int col = -1;
  lv->OnColumnClick = [&](int c) { col = c; };
  lv->Item(2)->SetSelected(true);
  std::vector<std::pair<ListItem*, bool>> selections;
  lv->OnSelectItem = [&](ListItem* it, bool s) { selections.emplace_back(it, s); };
  lv->CustomSort(0);
  std::string order;
  for (int i = 0; i < lv->Count(); ++i) order += lv->Item(i)->Caption() + " ";
  EXPECT_EQ(order, "9 10 100 10a 9a ");
  ASSERT_NE(lv->Selected(), nullptr);
  EXPECT_EQ(lv->Selected()->Caption(), "100");  // the selection follows its item
  EXPECT_EQ(lv->Item(1)->SubItem(0), "к10");
  lv->Item(0)->SetChecked(true);
  EXPECT_TRUE(lv->Item(0)->Checked());
  lv->Item(3)->SetSelected(true);
  ASSERT_FALSE(selections.empty());
  EXPECT_EQ(selections.back().first->Caption(), "10a");
  EXPECT_TRUE(selections.back().second);
  lv->Delete(0);
  EXPECT_EQ(lv->Count(), 4);

  CheckListBox* cl = new CheckListBox(&f);
  cl->SetItems({"1", "2", "3"});
  cl->SetChecked(1, true);
  EXPECT_TRUE(cl->Checked(1));
  EXPECT_FALSE(cl->Checked(0));

  ComboBox* cb = new ComboBox(&f, true);
  cb->SetItems({"Arial", "Tahoma"});
  cb->SetItemIndex(1);
  EXPECT_EQ(cb->Text(), "Tahoma");
  cb->SetText("Своё");
  EXPECT_EQ(cb->ItemIndex(), -1);
  EXPECT_EQ(cb->Text(), "Своё");

  LabeledEdit* le = new LabeledEdit(&f, "Шаг");
  le->SetText("1.5");
  EXPECT_EQ(le->Text(), "1.5");
  EXPECT_EQ(le->LabelCaption(), "Шаг");
  // Placed after it was made, the edit takes its label along.
  le->SetBounds(40, 100, 120, 21);
  Label* lab = nullptr;
  for (int i = 0; i < f.ControlCount(); ++i)
    if (f.Controls(i)->Caption() == "Шаг" && f.Controls(i) != le) lab = static_cast<Label*>(f.Controls(i));
  ASSERT_NE(lab, nullptr);
  EXPECT_EQ(lab->Left(), 40);
  EXPECT_EQ(lab->Top(), 84);
  // A label longer than its edit is not cut to the edit's width.
  le->SetLabelCaption("Угол постановки точек [град]");
  le->SetBounds(40, 100, 30, 21);
  EXPECT_GT(lab->Width(), 100);
  le->Hide();
  EXPECT_FALSE(lab->Visible());
  le->Show();
  EXPECT_TRUE(lab->Visible());
  delete le;  // takes its label along

  Memo* m = new Memo(&f);
  m->AddLine("строка 1");
  m->AddLine("строка 2");
  EXPECT_EQ(m->Lines(), (std::vector<std::string>{"строка 1", "строка 2"}));
}

TEST(Controls, ScrollBarStepsAndEndsScrolling) {
  uitest::App();
  Form f;
  ScrollBar* sb = new ScrollBar(&f, false);
  sb->SetParams(0, 0, 100);
  sb->SetPageSize(20);
  sb->SmallChange = 5;
  sb->LargeChange = 20;
  std::vector<ScrollCode> codes;
  int changes = 0;
  sb->OnScroll = [&](ScrollCode c, int&) { codes.push_back(c); };
  sb->OnChange = [&] { ++changes; };
  sb->Scroll(ScrollCode::LineDown);
  EXPECT_EQ(sb->Position(), 5);
  sb->Scroll(ScrollCode::PageDown);
  EXPECT_EQ(sb->Position(), 25);
  sb->Scroll(ScrollCode::Bottom);
  EXPECT_EQ(sb->Position(), 81);  // the page covers the rest
  sb->Scroll(ScrollCode::EndScroll);
  EXPECT_EQ(codes.back(), ScrollCode::EndScroll);
  EXPECT_EQ(changes, 3);
  // A handler may change where the scroll goes.
  sb->OnScroll = [](ScrollCode, int& pos) { pos = 50; };
  sb->Scroll(ScrollCode::LineUp);
  EXPECT_EQ(sb->Position(), 50);
}

TEST(Controls, FormWithControlsRendersOffscreen) {
  uitest::App();
  Form f;
  f.SetCaption("Map Viewer");
  MainMenu menu(&f);
  menu.Items().Add("Файл");
  menu.Items().Add("Вид");
  f.SetClientSize(320, 200);
  Panel* top = new Panel(&f);
  top->SetHeight(30);
  top->SetAlign(Align::Top);
  SpeedButton* zoom = new SpeedButton(top);
  zoom->SetCaption("+");
  zoom->SetBounds(4, 4, 23, 22);
  zoom->SetGroupIndex(1);
  zoom->SetDown(true);
  Panel* swatch = new Panel(top);
  swatch->SetBounds(40, 4, 40, 22);
  swatch->SetBevelOuter(Panel::Bevel::None);
  swatch->SetColor(gdi::clRed);
  StatusBar* sb = new StatusBar(&f);
  sb->AddPanel("карта", 120);
  sb->AddPanel("Гаусс", 150);
  PaintBox* pb = new PaintBox(&f);
  pb->SetAlign(Align::Client);
  int painted = 0;
  pb->OnPaint = [&] {
    ++painted;
    gdi::Canvas& c = pb->Canvas();
    c.brush.color = 0xC0C0C0;
    c.FillRect({0, 0, pb->Width(), pb->Height()});
    c.pen.color = gdi::clBlue;
    c.brush.style = gdi::BrushStyle::Clear;
    c.Rectangle(10, 10, 110, 60);
  };
  gdi::Bitmap shot;
  ASSERT_TRUE(f.RenderTo(shot));
  EXPECT_EQ(shot.Width(), f.Width());
  EXPECT_EQ(shot.Height(), f.Height());
  EXPECT_GT(painted, 0);
  // The swatch shows its colour, the paint box its picture.
  int sx = swatch->Left() + top->Left() + 20, sy = top->Top() + swatch->Top() + 11;
  int menuH = f.Height() - 200;
  EXPECT_EQ(shot.Pixel(sx, sy + menuH), gdi::clRed);
  EXPECT_EQ(shot.Pixel(pb->Left() + 10, pb->Top() + 30 + menuH), gdi::clBlue);
  EXPECT_EQ(shot.Pixel(pb->Left() + 50, pb->Top() + 30 + menuH), 0xC0C0C0u);
  EXPECT_EQ(pb->Top(), 30);
  EXPECT_EQ(pb->Height(), 200 - 30 - sb->Height());
  if (const char* out = std::getenv("LS_UI_SCREENSHOT")) {
    EXPECT_TRUE(shot.SaveToFile(out));
  }
}

namespace {

// A list of rows its owner keeps: a million rows are listed, chosen and
// drawn without an item or a widget per row; the choice reports its row.
TEST(Controls, ListViewRowSource) {
  uitest::App();
  Form f;
  f.SetClientSize(300, 200);
  ListView* lv = new ListView(&f);
  lv->SetBounds(0, 0, 300, 200);
  lv->AddColumn("№", 80);
  lv->AddColumn("Код", 120);
  int asked = 0;
  lv->SetRowSource(
      [&](int row, int col) {
        ++asked;
        return col == 0 ? std::to_string(row + 1) : std::string("к").append(std::to_string(row * 2));
      },
      1000000);
  EXPECT_EQ(lv->Count(), 1000000);
  EXPECT_EQ(lv->Add(), nullptr);
  EXPECT_EQ(lv->Item(0), nullptr);
  std::vector<std::pair<int, bool>> seen;
  lv->OnSelectRow = [&](int row, bool s) { seen.emplace_back(row, s); };
  lv->SetItemIndex(999998);
  lv->MakeVisible(999998);
  EXPECT_EQ(lv->ItemIndex(), 999998);
  lv->SetItemIndex(5);
  EXPECT_EQ(seen, (std::vector<std::pair<int, bool>>{{999998, true}, {999998, false}, {5, true}}));
  EXPECT_EQ(lv->CellText(999999, 1), "к1999998");
  gdi::Bitmap bmp;
  asked = 0;
  ASSERT_TRUE(f.RenderTo(bmp));
  EXPECT_GT(asked, 0);
  EXPECT_LT(asked, 1000);  // only the rows on screen
  lv->RowsChanged(3);
  EXPECT_EQ(lv->Count(), 3);
  EXPECT_EQ(lv->ItemIndex(), -1);
  // Back to items.
  lv->SetRowSource(nullptr, 0);
  ListItem* it = lv->Add();
  it->SetCaption("a");
  it->SetSelected(true);
  EXPECT_EQ(lv->ItemIndex(), 0);
  EXPECT_EQ(lv->Selected(), it);
  EXPECT_EQ(it->Index(), 0);
}

// A box switched between a fixed list and free text keeps its items and
// reports the person's typing again once editable.
TEST(Controls, ComboBoxModes) {
  uitest::App();
  Form f;
  ComboBox* cb = new ComboBox(&f, true);
  cb->SetItems({"1  Один", "2  Два"});
  cb->SetEditable(false);
  EXPECT_FALSE(cb->Editable());
  cb->SetItemIndex(1);
  EXPECT_EQ(cb->Text(), "2  Два");
  cb->SetEditable(true);
  EXPECT_TRUE(cb->Editable());
  EXPECT_EQ(cb->Count(), 2);
  cb->SetText("свой");
  EXPECT_EQ(cb->Text(), "свой");
  EXPECT_EQ(cb->ItemIndex(), -1);
}

}  // namespace

// A tool window shown by the program must never drop behind the main window
// when the map is clicked: every other form is owned by the main form, shown
// plainly, modally or brought to the front; the main form owns itself to no one.
TEST(Controls, FormsAreOwnedByTheMainForm) {
  ui::Application& app = uitest::App();
  ui::Form first;
  if (app.MainForm() == nullptr) first.SetVisible(true);
  ui::Form* main = app.MainForm();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->Owner(), nullptr);

  ui::Form tool, front;
  EXPECT_EQ(tool.Owner(), nullptr) << "not owned before it is shown";
  tool.SetVisible(true);
  EXPECT_EQ(tool.Owner(), main);
  front.BringToFront();
  EXPECT_EQ(front.Owner(), main);
  tool.SetVisible(false);
  front.SetVisible(false);
  if (main == &first) {
    first.SetVisible(false);
    app.SetMainForm(nullptr);
  }
}

// A window of its own is never owned by the main form (a window manager
// minimises an owned window with its owner, and every window the owner
// owns with it); minimised, it is brought back restored and in front.
TEST(Controls, StandaloneFormsAreOwnedByNoneAndComeBackFromMinimised) {
  ui::Application& app = uitest::App();
  ui::Form first;
  if (app.MainForm() == nullptr) first.SetVisible(true);
  ui::Form* main = app.MainForm();
  ASSERT_NE(main, nullptr);
  ui::Form own;
  own.SetStandalone(true);
  EXPECT_TRUE(own.Standalone());
  own.SetVisible(true);
  EXPECT_EQ(own.Owner(), nullptr);
  own.BringToFront();
  EXPECT_EQ(own.Owner(), nullptr);
  own.SetState(WindowState::Minimized);
  EXPECT_EQ(own.State(), WindowState::Minimized);
  EXPECT_NE(main->State(), WindowState::Minimized);
  own.BringToFront();
  EXPECT_TRUE(own.Visible());
  EXPECT_NE(own.State(), WindowState::Minimized);
  // Made standalone after it was owned, it is owned no longer.
  ui::Form later;
  later.SetVisible(true);
  EXPECT_EQ(later.Owner(), main);
  later.SetStandalone(true);
  EXPECT_EQ(later.Owner(), nullptr);
  own.SetVisible(false);
  later.SetVisible(false);
  if (main == &first) {
    first.SetVisible(false);
    app.SetMainForm(nullptr);
  }
}

// A form is put by the corner of its frame, and tells its outer size,
// never smaller than its client area.
TEST(Controls, FormsArePlacedByTheirFrame) {
  uitest::App();
  Form f;
  f.SetClientSize(300, 120);
  EXPECT_GT(f.FrameWidth(), 300);
  EXPECT_GT(f.FrameHeight(), 120);
  f.MoveFrame(40, 70);
  EXPECT_EQ(f.Left(), 40);
  EXPECT_EQ(f.Top(), 70);
  // A point of a control on the screen: where the window is, plus where
  // the control is in it.
  Panel* corner = new Panel(&f);
  corner->SetBounds(0, 0, 5, 5);
  Panel* p = new Panel(&f);
  p->SetBounds(10, 20, 50, 50);
  int x = 5, y = 6, cx = 0, cy = 0;
  p->ClientToScreen(x, y);
  corner->ClientToScreen(cx, cy);
  EXPECT_GE(cx, 40);
  EXPECT_GE(cy, 70);
  EXPECT_EQ(x - cx, 15);
  EXPECT_EQ(y - cy, 26);
}

// The last panel of a status bar takes the rest of the bar: a long read-out
// in it is drawn whole, past the panel's own width.
TEST(Controls, StatusBarLastPanelTakesTheRestOfTheBar) {
  uitest::App();
  Form f;
  f.SetClientSize(600, 60);
  StatusBar* sb = new StatusBar(&f);
  sb->SetHeight(22);
  sb->AddPanel("карта", 100);
  sb->AddPanel("", 60);
  sb->SetFont("Tahoma", 8);
  const std::string readOut = "т.810/1199; X=6165699 Y=7504725";
  sb->SetPanelText(1, readOut);
  f.Show();
  gdi::Bitmap shot;
  ASSERT_TRUE(f.RenderTo(shot));
  const int top = f.Height() - 60 + sb->Top();
  int inkPast = 0;  // ink right of the panel's own width
  for (int y = top; y < top + sb->Height(); ++y)
    for (int x = 180; x < 600; ++x) {
      const uint32_t p = shot.Pixel(x, y);
      inkPast += ((p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF)) < 200;
    }
  EXPECT_GT(inkPast, 20);
  for (const std::string& fault : LayoutFaults(f)) EXPECT_EQ(fault.find(readOut), std::string::npos) << fault;
  f.Hide();
}

// A list box in a fixed-pitch type, and the size that shows every item
// whole: a list sized to it needs no more, one item longer needs more.
TEST(Controls, ListBoxShowsItsItemsWholeAtTheSizeItNeeds) {
  uitest::App();
  Form f;
  f.SetClientSize(600, 400);
  ListBox* l = new ListBox(&f);
  l->SetFont("Courier New", 9);
  l->SetItems({"Esc               - прервать", "F1                - эта краткая документация"});
  const int w = ListWidthNeeded(*l), h = ListHeightNeeded(*l);
  EXPECT_GT(w, 0);
  EXPECT_GT(h, 0);
  // Fixed pitch: sixty narrow letters take the room of sixty wide ones.
  l->AddItem(std::string(60, 'W'));
  const int wW = ListWidthNeeded(*l);
  l->SetItem(2, std::string(60, 'i'));
  EXPECT_NEAR(ListWidthNeeded(*l), wW, 2);
  EXPECT_GT(wW, w);
  EXPECT_GT(ListHeightNeeded(*l), h);
  // An edit: the width its text needs grows with the text.
  Edit* e = new Edit(&f);
  EXPECT_GT(TextWidthNeeded(*e, "-00000000.000000000"), TextWidthNeeded(*e, "0.5"));
  EXPECT_EQ(TextWidthNeeded(*l, "x"), 0);
}

// A caption wider than its tool button is drawn whole in a smaller type, not
// cut at both ends: the dark ink of the text stays clear of the button's
// left and right borders, and a caption that fits keeps the normal type.
TEST(Controls, ToolButtonCaptionsFitTheirButtons) {
  uitest::App();
  Form f;
  f.SetClientSize(200, 60);
  ToolBar* bar = new ToolBar(&f);
  bar->SetBounds(0, 0, 200, 40);
  ToolButton* wide = new ToolButton(bar);
  wide->SetBounds(0, 0, 64, 36);
  wide->SetCaption("Создать д.");
  bar->Relayout();
  gdi::Bitmap shot;
  ASSERT_TRUE(f.RenderTo(shot));
  const int top = f.Height() - 60;
  auto dark = [&](int x) {
    for (int y = top + wide->Top() + 4; y < top + wide->Top() + wide->Height() - 4; ++y) {
      const uint32_t p = shot.Pixel(x, y);
      if (((p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF)) < 200) return true;
    }
    return false;
  };
  int first = -1, last = -1;
  for (int x = wide->Left(); x < wide->Left() + wide->Width(); ++x)
    if (dark(x)) {
      if (first < 0) first = x;
      last = x;
    }
  ASSERT_GE(first, 0) << "the caption is drawn";
  EXPECT_GT(first, wide->Left() + 1);
  EXPECT_LT(last, wide->Left() + wide->Width() - 2);
  if (const char* out = std::getenv("LS_UI_SCREENSHOT")) {
    EXPECT_TRUE(shot.SaveToFile(out));
  }
}

// The status bar's type reaches its panels: the same text set larger
// covers more of the bar.
TEST(Controls, StatusBarFontReachesItsPanels) {
  uitest::App();
  Form f;
  f.SetClientSize(400, 80);
  StatusBar* sb = new StatusBar(&f);
  sb->SetHeight(40);
  sb->AddPanel("Xг=12345.6м", 380);
  auto ink = [&] {
    gdi::Bitmap shot;
    EXPECT_TRUE(f.RenderTo(shot));
    const int top = f.Height() - 80 + sb->Top();
    int n = 0;
    for (int y = top; y < top + sb->Height(); ++y)
      for (int x = 0; x < 400; ++x) {
        const uint32_t p = shot.Pixel(x, y);
        n += ((p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF)) < 200;
      }
    return n;
  };
  sb->SetFont("Tahoma", 8);
  EXPECT_EQ(sb->FontName(), "Tahoma");
  EXPECT_EQ(sb->FontSize(), 8);
  const int small = ink();
  sb->SetFont("Courier New", 16);
  EXPECT_EQ(sb->FontName(), "Courier New");
  EXPECT_EQ(sb->FontSize(), 16);
  EXPECT_GT(ink(), small * 2);
  // A panel made afterwards takes the bar's type too.
  sb->AddPanel("", 10);
  EXPECT_GT(ink(), small * 2);
}
