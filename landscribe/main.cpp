// The program: creates its windows, main window first, runs the message
// loop until the main window closes.
#include <clocale>
#include <string>
#include <vector>

#include "landscribe/hydro/GidroUnit.h"
#include "landscribe/hydro/HydroGroups.h"
#include "landscribe/mapstore/ExchangeForms.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapwindow/SF_Form.h"
#include "landscribe/mapwindow/dialogs/ParamDialogs.h"
#include "landscribe/mapwindow/render/MapRender.h"
#include "landscribe/raster/RasterWorkObjects.h"
#include "platform/sys/path.h"
#include "platform/ui/application.h"

int main(int argc, char** argv) {
  ui::Application app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  for (int i = 1; i < argc; ++i) CommandLineParams.push_back(sys::FromSystemPath(argv[i]));
  RegisterRasterWorkObjects();
  RegisterHydroWorkObjects();
  SF_Form = new TSF_Form;
  MyGlobalObjForm = new TMyGlobalObjForm;
  MyGlobalObjForm->Create();
  FormConvToObm = new TFormConvToObm;
  CreateParamDialogs();
  Form_Sp_SXF = new TForm_Sp_SXF;
  GidroForm = new TGidroForm;
  ViewForm = new TViewForm;
  SfDrawForm = new TSfDrawForm;
  app.SetMainForm(SF_Form);
  // Without a window manager nothing maximises: the screen's size is set
  // first.
  SF_Form->SetBounds(0, 0, ui::ScreenWidth(), ui::ScreenHeight());
  SF_Form->SetState(ui::WindowState::Maximized);
  SF_Form->Show();
  SF_Form->FormResize();
  app.Run();
  delete SfDrawForm;
  SfDrawForm = nullptr;
  delete ViewForm;
  delete GidroForm;
  delete Form_Sp_SXF;
  Form_Sp_SXF = nullptr;
  FreeParamDialogs();
  delete FormConvToObm;
  FormConvToObm = nullptr;
  delete SF_Form;
  SF_Form = nullptr;
  delete MyGlobalObjForm;
  MyGlobalObjForm = nullptr;
  return 0;
}
