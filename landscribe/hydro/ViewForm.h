// The hydrography's debugging viewer: shows one link (ViewLink) filled,
// with its bank correspondences, sources and mouths, joints, sea junctions
// and points, and its counts in the status bar. The bank pairing shows each
// bank link in it, modally, and goes on only when "Следующий" is chosen.
#pragma once
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/ui/controls.h"

class TLinkExt;

class TViewForm : public ui::Form {
 public:
  // FormCreate: the controls, the screen-point buffer and ViewLink.
  TViewForm();
  // FormDestroy: frees them.
  ~TViewForm() override;

  ui::PaintBox* PaintBox1;
  ui::Button* Button1;  // "Следующий": modal result OK
  ui::Button* Button2;  // "Закончить": modal result Cancel
  ui::StatusBar* StatusBar1;

  // Draws ViewLink into the paint box (FormShow and every paint); nothing
  // when the link has no point or all its points share one X or one Y.
  void DrawLink();
  // Shows the window modally (through the interaction seam) after drawing;
  // true when "Следующий" was chosen.
  [[nodiscard]] bool ShowLink();

 private:
  std::vector<gdi::Point> fScreen;  // the link's points on the screen
};

extern TViewForm* ViewForm;
// The link the viewer shows; made and freed by the viewer.
extern TLinkExt* ViewLink;
