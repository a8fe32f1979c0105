/*
 * Lays out a page of buttons, edit fields and check boxes, and gives each button a click handler
 * that starts a batch edit of map objects. Controls are placed through one column cursor, whose X
 * and Y are moved by hand where two controls stand side by side. A handler first reads the numbers
 * it needs and only then passes the edit to RunSelOperation. Handlers that use fields keep the
 * page pointer and read them at the click, so the page must outlive its buttons.
 */
#include "landscribe/selops/objects/ObjectsPage.h"

#include <cctype>

#include "landscribe/mapview/Selection.h"
#include "landscribe/selops/objects/ObjectOps.h"
#include "landscribe/selops/window/PageLayout.h"
#include "platform/sys/numtext.h"
#include "platform/ui/interaction.h"

namespace {

bool ReadReal(const ui::Edit* E, double& V) { return sys::ParseDoubleText(E->Text(), V, true); }
// Parses into 64 bits and checks the range before narrowing, so 3000000000 is refused instead of
// wrapping to a negative number. V keeps its old value when the result is false.
bool ReadInt(const ui::Edit* E, int32_t& V) {
  int64_t v = 0;
  if (!sys::ParseIntText(E->Text(), v) || v < INT32_MIN || v > INT32_MAX) return false;
  V = int32_t(v);
  return true;
}

}  // namespace

void TObjectsPage::Build(ui::WinControl* Page) {
  TPageColumn c{Page};
  c.W = 330;
  ButtonDelete = c.Push(" Удалить из карты выделенные объекты");
  ButtonOpen = c.Push(" Разомкнуть выделенные");
  ButtonClose = c.Push(" Замкнуть выделенные");
  c.Gap();
  c.Group(" Смена кода и лок. ");
  EditNewCode = c.Edit("Новый код (* - сохр. стар. )", "", 120);
  // Moves the cursor back up and to the right, so that the localisation field stands beside the
  // code field. Each such shift of X is taken back afterwards, or the following controls would
  // start too far right.
  c.Y -= 44;
  c.X += 170;
  EditNewLoc = c.Edit("Нов.лок. (* - сохр. стар. )", "*", 60);
  c.X -= 170;
  CheckRecodeSel = c.Check(kOnlySelectedCaption, 150);
  c.Y -= 22;
  c.X += 170;
  ButtonRecode = c.Push(" Сменить код", 120);
  c.X -= 170;
  c.Group(" Вставка точек в метрику ");
  EditDensify = c.Edit("Расстояние вставки [м] ", "20", 80);
  DigitsOnly(EditDensify);
  CheckDensifySel = c.Check(kOnlySelectedCaption, 150);
  c.Y -= 22;
  c.X += 170;
  ButtonDensify = c.Push(" Вставить", 120);
  c.X -= 170;
  c.Group(" Прореживание точек  ");
  EditThin = c.Edit("Поперечное расстояние [м] ", "2", 80);
  CheckThinSel = c.Check(kOnlySelectedCaption, 150);
  c.Y -= 22;
  c.X += 170;
  ButtonThin = c.Push("Выполнить", 120);
  c.X -= 170;
  c.Next(330);
  c.Group(" Сдвиг объектов ");
  EditShiftRight = c.Edit("Сдвиг вправо (+) ", "10", 80);
  c.Y -= 44;
  c.X += 150;
  EditShiftUp = c.Edit("Сдвиг вверх (+) ", "10", 80);
  c.X -= 150;
  c.Group("Сдвиг - в Метрах !");
  CheckShiftSel = c.Check(kOnlySelectedCaption, 150);
  c.Y -= 22;
  c.X += 170;
  ButtonShift = c.Push("  Сдвинуть", 120);
  c.X -= 170;
  c.Group(" Реверсировать метрику ");
  CheckReverseSel = c.Check(kOnlySelectedCaption, 150);
  c.Y -= 22;
  c.X += 170;
  ButtonReverse = c.Push(" Выполнить", 120);
  c.X -= 170;
  Frame.Build(c);
  c.Next(330);
  c.Group(" Сглаживание кривыми Безье ");
  EditBezierPoints = c.Edit("Кол-во вставл. точек в интервал  ", "1", 60);
  DigitsOnly(EditBezierPoints);
  EditBezierAngle = c.Edit("Угол прореживания [град] (<180)  ", "175", 60);
  DigitsOnly(EditBezierAngle);
  CheckBezierSel = c.Check(kOnlySelectedCaption, 150);
  c.Y -= 22;
  c.X += 170;
  ButtonBezier = c.Push("Выполнить", 120);
  c.X -= 170;
  c.Group(" Разобрать метрику на отрезки ");
  EditSplit = c.Edit("Длина отрезков [кол-во точек] ", "32000", 80);
  ButtonSplit = c.Push("Выполнить (для выделенных)", 200);

  // The lambda drops the count that DeleteSelectedObjects returns; the next two operations return
  // nothing and are passed directly.
  ButtonDelete->OnClick = [] { RunSelOperation([] { DeleteSelectedObjects(); }); };
  ButtonOpen->OnClick = [] { RunSelOperation(OpenSelectedObjects); };
  ButtonClose->OnClick = [] { RunSelOperation(CloseSelectedObjects); };
  ButtonRecode->OnClick = [this] {
    // The localisation is checked here, so that a change the person declined
    // is not told as a wrong number.
    int64_t loc = 0;
    if (EditNewLoc->Text() != "*" && !sys::ParseIntText(EditNewLoc->Text(), loc)) {
      ui::MessageBox(kBadLocText + EditNewLoc->Text(), "", ui::MsgKind::Error, ui::MsgButtons::Ok);
      return;
    }
    // Only the page pointer is captured, so the texts are read again when the operation runs. They
    // go on as raw strings because "*" has its own meaning in ChangeCodeAndLoc.
    RunSelOperation([this] {
      // False now only when the person declined the change over all maps.
      (void)ChangeCodeAndLoc(CheckRecodeSel->Checked(), EditNewCode->Text(), EditNewLoc->Text());
    });
  };
  ButtonDensify->OnClick = [this] {
    double d = 0;
    // d is a local captured by reference, so RunSelOperation has to finish the edit before it
    // returns. The same holds for the handlers below that capture with [&].
    if (ReadReal(EditDensify, d)) RunSelOperation([&] { DensifyObjects(CheckDensifySel->Checked(), d); });
  };
  ButtonThin->OnClick = [this] {
    double d = 0;
    if (ReadReal(EditThin, d)) RunSelOperation([&] { ThinObjects(CheckThinSel->Checked(), d); });
  };
  ButtonShift->OnClick = [this] {
    double r = 0, u = 0;
    if (ReadReal(EditShiftRight, r) && ReadReal(EditShiftUp, u))
      RunSelOperation([&] { ShiftObjects(CheckShiftSel->Checked(), r, u); });
  };
  ButtonReverse->OnClick = [this] { RunSelOperation([this] { ReverseObjects(CheckReverseSel->Checked()); }); };
  ButtonBezier->OnClick = [this] {
    int32_t k = 0;
    double a = 0;
    if (ReadInt(EditBezierPoints, k) && ReadReal(EditBezierAngle, a))
      RunSelOperation([&] {
        // Takes the count that SmoothObjectsBezier hands back by reference; nothing on the page
        // uses it.
        int32_t n = 0;
        SmoothObjectsBezier(CheckBezierSel->Checked(), k, n, a);
      });
  };
  ButtonSplit->OnClick = [this] {
    int32_t n = 0;
    if (!ReadInt(EditSplit, n)) return;
    // Neighbouring pieces share a point, so a piece of n points advances by n - 1: with 2 the
    // split moves on by one point, with 1 it would not move.
    if (n < 2) {
      ui::MessageBox(kSplitRefusedText, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
      return;
    }
    RunSelOperation([&] { (void)SplitObjectsIntoPieces(true, n); });  // false only for n below 2, refused above
  };
}
