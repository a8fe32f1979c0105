#include "landscribe/selops/special/SpecialPage.h"

#include "landscribe/selops/Selection.h"
#include "landscribe/selops/special/RightAngles.h"
#include "landscribe/selops/window/PageLayout.h"
#include "platform/sys/numtext.h"
#include "platform/ui/interaction.h"

bool TSpecialPage::AngleLimits(double& MinDev, double& MaxDev) const {
  return sys::ParseDoubleText(EditMinDev->Text(), MinDev, true) && sys::ParseDoubleText(EditMaxDev->Text(), MaxDev, true);
}

void TSpecialPage::Build(ui::WinControl* Page) {
  TPageColumn c{Page};
  c.W = 300;
  c.Group(" Площ. об. с углами, близкими к 90 ");
  EditMinDev = c.Edit("Мин. угол несовпадения с 90 [град]", "0.1", 60);
  EditMaxDev = c.Edit("Макс. угол несовпадения с 90 [град]", "10", 60);
  CheckAnglesSel = c.Check("Только выделенное", 150);
  ButtonAnglesSelect = c.Push("Выделить", 140);
  c.Y -= 30;
  c.X += 150;
  ButtonAnglesCorrect = c.Push("Исправить", 140);
  c.X -= 150;
  ButtonAnglesActive = c.Push("Исправ. последн. ред. объект", 290);

  ButtonAnglesSelect->OnClick = [this] {
    double mn = 0, mx = 0;
    if (AngleLimits(mn, mx)) RunSelOperation([&] { SelectNearlyRectangular(CheckAnglesSel->Checked(), mn, mx); });
  };
  ButtonAnglesCorrect->OnClick = [this] {
    double mn = 0, mx = 0;
    if (AngleLimits(mn, mx)) RunSelOperation([&] { CorrectNearlyRectangular(CheckAnglesSel->Checked(), mn, mx); });
  };
  ButtonAnglesActive->OnClick = [this] {
    double mn = 0, mx = 0;
    bool done = false;
    if (AngleLimits(mn, mx)) RunSelOperation([&] { done = CorrectActiveObjectAngles(mn, mx); });
    if (!done) ui::MessageBox(kNotCorrectedMessage);
  };
}
