/*
 * Builds the dialog and keeps its estimate of output points current. The caller passes the cell
 * count to SetSourceCount before showing it and reads the size back through WindowSize, the same
 * check the estimate uses.
 */
#include "landscribe/raster/utils/dem/OsrForm.h"

#include <string>

#include "landscribe/mapview/dialogs/ParamDialogs.h"
#include "platform/sys/numtext.h"

TOsrForm* OsrForm = nullptr;

TOsrForm::TOsrForm() {
  SetCaption("Обработка DEM");
  SetClientSize(300, 292);
  const int top[3] = {28, 76, 124};
  const char* labels[3] = {"исх. DEM", "обработка окном ", "вых. точек"};
  const char* units[3] = {"[эл]", "[эл]", "[шт]"};
  ui::LabeledEdit** edits[3] = {&Edit1, &Edit2, &Edit3};
  for (int i = 0; i < 3; ++i) {
    *edits[i] = new ui::LabeledEdit(this, labels[i]);
    (*edits[i])->SetBounds(16, top[i], 200, 21);
    auto* u = new ui::Label(this, units[i]);
    u->SetBounds(224, top[i] + 3, 60, 16);
  }
  Edit1->SetReadOnly(true);
  Edit3->SetReadOnly(true);
  Edit2->SetText("1");
  RadioGroup1 = new ui::RadioGroup(this, " Ф-ция обработки ");
  RadioGroup1->SetItems({"Первый элемент", "Среднее значение", "Min по Z", "Max по Z"});
  RadioGroup1->SetItemIndex(0);
  RadioGroup1->SetBounds(16, 156, 268, 92);
  RadioGroup1->SetColumns(2);
  AddDialogButtons(this, 300, 258, Button1, Button2);
  Edit2->OnChange = [this] { Edit2Change(); };
  Center();
}

bool TOsrForm::WindowSize(int32_t& N) const {
  int64_t v = 0;
  // The range is tested on the 64-bit value before narrowing, so 3000000000 is refused instead of
  // wrapping; N is left untouched on failure.
  if (!sys::ParseIntText(Edit2->Text(), v) || v < 1 || v > INT32_MAX) return false;
  N = int32_t(v);
  return true;
}

void TOsrForm::SetSourceCount(int64_t Count) {
  SourceCount = Count;
  Edit1->SetText(std::to_string(Count));
  // Called directly because a new source count changes the estimate even when the window text
  // stays the same.
  Edit2Change();
}

void TOsrForm::Edit2Change() {
  int32_t n = 0;
  // A window of 0 or text that is no whole number leaves the count empty
  // rather than dividing by zero or throwing out of the edit's handler.
  if (!WindowSize(n)) {
    Edit3->SetText("");
    return;
  }
  // The square is taken in 64 bits, since n = 50000 already gives 2500000000. Division truncates:
  // 1000 cells with n = 3 show 111.
  Edit3->SetText(std::to_string(SourceCount / (int64_t(n) * int64_t(n))));
}
