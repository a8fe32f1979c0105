// The program: creates its windows, main window first, runs the message
// loop until the main window closes.
#include <clocale>
#include <string>
#include <vector>

#include "landscribe/hydro/HydroGroups.h"
#include "landscribe/mapstore/ExchangeForms.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapwindow/OptionEditUnit.h"
#include "landscribe/mapwindow/SF_Form.h"
#include "landscribe/mapwindow/dialogs/ParamDialogs.h"
#include "landscribe/mapwindow/flow/FlowInfo.h"
#include "landscribe/mapwindow/render/MapRender.h"
#include "landscribe/mapwindow/tools/AddToolsForm.h"
#include "landscribe/mapwindow/tools/BufZoneForm.h"
#include "landscribe/mapwindow/tools/HiddenForms.h"
#include "landscribe/mapwindow/tools/ToolsForm.h"
#include "landscribe/raster/RasterWorkObjects.h"
#include "landscribe/relief/passport/PassportUnit.h"
#include "landscribe/relief/utilities/ParamProjUnit.h"
#include "landscribe/relief/utilities/UtilsUnit.h"
#include "platform/sys/path.h"
#include "platform/ui/application.h"

// Builds the forms on the heap into globals, runs the message loop, then tears them down in
// reverse order of creation, except for the first two.
int main(int argc, char** argv) {
  ui::Application app(argc, argv);
  // Makes the C library read and print numbers with a decimal point whatever the user's locale;
  // placed after the application object, it also overrides a numeric locale set during that
  // construction.
  std::setlocale(LC_NUMERIC, "C");
  // Starts at 1 to skip the program name, and runs before any form exists, so form constructors
  // can already see the parameters.
  for (int i = 1; i < argc; ++i) CommandLineParams.push_back(sys::FromSystemPath(argv[i]));
  RegisterRasterWorkObjects();
  RegisterHydroWorkObjects();
  SF_Form = new TSF_Form;
  MyGlobalObjForm = new TMyGlobalObjForm;
  MyGlobalObjForm->Create();
  BufZoneForm = new TBufZoneForm;
  FormConvToObm = new TFormConvToObm;
  CreateParamDialogs();
  CreateFlowForms();
  PassportForm = new TPassportForm;
  Form_Sp_SXF = new TForm_Sp_SXF;
  ToolsForm = new TToolsForm;
  ParamProjForm = new TParamProjForm;
  BrushStyleForm = new TBrushStyleForm;
  PenStyleForm = new TPenStyleForm;
  OptionEditForm = new TOptionEditForm;
  AddToolsForm = new TAddToolsForm;
  Form10 = new TForm10;
  UtilsForm = new TUtilsForm;
  SfDrawForm = new TSfDrawForm;
  app.SetMainForm(SF_Form);
  // Without a window manager nothing maximises: the screen's size is set
  // first.
  SF_Form->SetBounds(0, 0, ui::ScreenWidth(), ui::ScreenHeight());
  SF_Form->SetState(ui::WindowState::Maximized);
  SF_Form->Show();
  // Called directly, so it runs once before the loop whether or not showing the window raised a
  // resize.
  SF_Form->FormResize();
  app.Run();
  // Each global is cleared right after its delete, so a destructor running later finds null there,
  // not a dangling pointer.
  delete SfDrawForm;
  SfDrawForm = nullptr;
  delete UtilsForm;
  UtilsForm = nullptr;
  delete Form10;
  Form10 = nullptr;
  delete AddToolsForm;
  AddToolsForm = nullptr;
  delete OptionEditForm;
  OptionEditForm = nullptr;
  delete PenStyleForm;
  PenStyleForm = nullptr;
  delete BrushStyleForm;
  BrushStyleForm = nullptr;
  delete ParamProjForm;
  ParamProjForm = nullptr;
  delete ToolsForm;
  ToolsForm = nullptr;
  delete Form_Sp_SXF;
  Form_Sp_SXF = nullptr;
  delete PassportForm;
  PassportForm = nullptr;
  FreeFlowForms();
  FreeParamDialogs();
  delete FormConvToObm;
  FormConvToObm = nullptr;
  delete BufZoneForm;
  BufZoneForm = nullptr;
  // Strict reverse order would delete MyGlobalObjForm first; here it outlives the main window,
  // whose destructor still runs with that global set.
  delete SF_Form;
  SF_Form = nullptr;
  delete MyGlobalObjForm;
  MyGlobalObjForm = nullptr;
  return 0;
}
