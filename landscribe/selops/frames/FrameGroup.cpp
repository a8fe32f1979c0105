/*
 * Lays out the sheet-frame controls from top to bottom in a page column, then hangs a click
 * handler on each of the three buttons. The handlers read the controls when clicked, not when
 * built, and pass the work to the frame operations through RunSelOperation. All three use the same
 * code mask.
 */
#include "landscribe/selops/frames/FrameGroup.h"

#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapview/Selection.h"
#include "landscribe/selops/frames/SheetFrame.h"
#include "landscribe/selops/objects/ObjectsPage.h"
#include "landscribe/selops/window/PageLayout.h"
#include "platform/sys/numtext.h"

void TFrameGroup::Build(TPageColumn& C) {
  C.Group(" Объекты за рамкой листа ");
  EditMask = C.Edit("Маска кода рамки", "1300*", 100);
  CheckSelectSel = C.Check(kOnlySelectedCaption, 150);
  C.Y -= 22;
  C.X += 170;
  ButtonSelect = C.Push("Выделить", 120);
  C.X -= 170;
  C.X += 10;
  C.Group(" Обрезать, удалить ");
  CheckCut = C.Check("Обрезать частично выходящие", 220);
  CheckDelWhole = C.Check("Удалить, если весь за рамкой", 220);
  CheckDelCentre = C.Check("Удалить, если центр за рамкой", 220);
  // With all three on, the centre test comes first in CutObjectsByFrame: a crossing object whose
  // box centre lies off the frame's box is deleted, not cut.
  for (ui::CheckBox* b : {CheckCut, CheckDelWhole, CheckDelCentre}) b->SetChecked(true);
  ButtonCut = C.Push("  Выполнить", 120);
  C.Group(" Дотянуть до рамки ");
  EditEps = C.Edit("Eps-окрестность [м] ", "50", 80);
  C.Y -= 30;
  C.X += 100;
  ButtonExtend = C.Push("Выполнить (для выделенных)", 200);
  // Undoes the button's 100 and the earlier indent of 10, so the shifts made here sum to zero.
  C.X -= 110;

  ButtonSelect->OnClick = [this] {
    RunSelOperation([this] { SelectObjectsBeyondFrame(EditMask->Text(), CheckSelectSel->Checked()); });
  };
  ButtonCut->OnClick = [this] {
    RunSelOperation([this] {
      CutObjectsByFrame(EditMask->Text(), CheckSelectSel->Checked(), CheckCut->Checked(), CheckDelWhole->Checked(),
                        CheckDelCentre->Checked());
    });
  };
  ButtonExtend->OnClick = [this] {
    double eps = 0;
    if (!sys::ParseDoubleText(EditEps->Text(), eps, true)) return;  // nothing happens
    RunSelOperation([&] {
      int32_t objs = 0, pts = 0;
      ExtendObjectsToFrame(true, EditMask->Text(), MetricCoords, objs, pts, eps);
    });
  };
}
