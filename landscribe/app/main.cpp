// The program: wires its windows and seams, main window first, runs the
// message loop until the main window closes, then frees the windows in the
// reverse order.
#include <clocale>

#include "landscribe/app/FirstPicture.h"
#include "landscribe/app/SF_Form.h"
#include "landscribe/app/Wiring.h"
#include "platform/sys/path.h"
#include "platform/ui/application.h"

int main(int argc, char** argv) {
  ui::Application app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  for (int i = 1; i < argc; ++i) CommandLineParams.push_back(sys::FromSystemPath(argv[i]));
  WireProgram();
  // Only for timing the start from outside (unset in use): see FirstPicture.h.
  WatchFirstPictureFromEnvironment();
  app.SetMainForm(SF_Form);
  // Without a window manager nothing maximises: the screen's size is set
  // first.
  SF_Form->SetBounds(0, 0, ui::ScreenWidth(), ui::ScreenHeight());
  SF_Form->SetState(ui::WindowState::Maximized);
  SF_Form->Show();
  SF_Form->FormResize();
  app.Run();
  UnwireProgram();
  return 0;
}
