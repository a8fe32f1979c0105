// Places the controls of a page of the selected-objects window in columns,
// top to bottom: each call makes one control with its caption and moves
// down. Group captions are labels over the controls they head.
#pragma once
#include <cctype>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sys/numtext.h"
#include "platform/ui/controls.h"

struct TPageColumn {
  ui::WinControl* Page;
  int X = 10, Y = 8, W = 250;

  ui::Label* Group(const char* Caption) {
    auto* l = new ui::Label(Page, Caption);
    l->SetBounds(X, Y, W, 16);
    l->SetFontColor(0x800000);
    Y += 20;
    return l;
  }
  ui::LabeledEdit* Edit(const char* Label, const char* Text, int Width = 120) {
    auto* e = new ui::LabeledEdit(Page, Label);
    e->SetText(Text);
    e->SetBounds(X, Y + 16, Width, 21);
    Y += 44;
    return e;
  }
  ui::CheckBox* Check(const char* Caption, int Width = 0) {
    auto* c = new ui::CheckBox(Page, Caption);
    c->SetBounds(X, Y, Width > 0 ? Width : W, 18);
    Y += 22;
    return c;
  }
  ui::RadioGroup* Radio(const char* Caption, const std::vector<std::string>& Items, int Index) {
    auto* g = new ui::RadioGroup(Page, Caption);
    g->SetItems(Items);
    g->SetItemIndex(Index);
    g->SetBounds(X, Y, W, 26 + 21 * int(Items.size()));
    Y += 32 + 21 * int(Items.size());
    return g;
  }
  ui::ComboBox* Combo(const char* Label, const std::vector<std::string>& Items, int Index, int Width = 120) {
    auto* l = new ui::Label(Page, Label);
    l->SetBounds(X, Y, W, 16);
    auto* c = new ui::ComboBox(Page, true);
    c->SetItems(Items);
    c->SetItemIndex(Index);
    c->SetBounds(X, Y + 16, Width, 21);
    Y += 44;
    return c;
  }
  ui::Button* Push(const char* Caption, int Width = 0) {
    auto* b = new ui::Button(Page, Caption);
    b->SetBounds(X, Y, Width > 0 ? Width : W, 25);
    Y += 30;
    return b;
  }
  ui::Panel* Swatch(const char* Caption, int Dx) {
    auto* p = new ui::Panel(Page);
    p->SetCaption(Caption);
    p->SetBounds(X + Dx, Y - 30, 50, 25);
    return p;
  }
  void Gap(int H = 8) { Y += H; }
  void Next(int Width = 0) {
    X += W + 16;
    Y = 8;
    if (Width > 0) W = Width;
  }
};

// A field that takes only digits as typed: anything else typed is dropped.
inline void DigitsOnly(ui::Edit* E) {
  E->OnChange = [E] {
    const std::string t = E->Text();
    std::string d;
    for (char c : t)
      if (std::isdigit(static_cast<unsigned char>(c))) d += c;
    if (d != t) E->SetText(d);
  };
}

// The whole number of a field (32 bits); false when it is none.
[[nodiscard]] inline bool IntField(const ui::LabeledEdit* E, int32_t& V) {
  int64_t v = 0;
  if (!sys::ParseIntText(E->Text(), v) || v < INT32_MIN || v > INT32_MAX) return false;
  V = int32_t(v);
  return true;
}
