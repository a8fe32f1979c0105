// The program: creates its windows, main window first, runs the message
// loop until the main window closes.
#include <clocale>
#include <string>
#include <vector>

#include "landscribe/hydro/HydroGroups.h"
#include "landscribe/mapstore/ExchangeForms.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapwindow/SF_Form.h"
#include "landscribe/mapwindow/dialogs/ParamDialogs.h"
#include "landscribe/mapwindow/render/MapRender.h"
#include "landscribe/raster/RasterWorkObjects.h"
#include "landscribe/raster/colorsep/CDivUnit.h"
#include "landscribe/raster/dem/Pyramids.h"
#include "landscribe/raster/dialogs/RastrDialogs.h"
#include "landscribe/raster/dialogs/RastrInfo.h"
#include "landscribe/raster/dialogs/TableRastr.h"
#include "landscribe/raster/window/MyRastr.h"
#include "landscribe/raster/window/RastrParamForm.h"
#include "platform/sys/path.h"
#include "platform/ui/application.h"

int main(int argc, char** argv) {
  ui::Application app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  for (int i = 1; i < argc; ++i) CommandLineParams.push_back(sys::FromSystemPath(argv[i]));
  RegisterRasterWorkObjects();
  RegisterHydroWorkObjects();
  CreateCDivObj();
  SF_Form = new TSF_Form;
  MyGlobalObjForm = new TMyGlobalObjForm;
  MyGlobalObjForm->Create();
  FormConvToObm = new TFormConvToObm;
  CreateParamDialogs();
  MatrParamForm = new TMatrParamForm;
  MyRastrForm = new TMyRastrForm;
  WireRasterConversionCommands(*MyRastrForm);
  RastrInfoForm = new TRastrInfoForm;
  RastrParamForm = new TRastrParamForm;
  Form_Sp_SXF = new TForm_Sp_SXF;
  TableRastrForm = new TTableRastrForm;
  ChoiceRastrForm = new TChoiceRastrForm;
  SfDrawForm = new TSfDrawForm;
  RastrCreateForm = new TRastrCreateForm;
  app.SetMainForm(SF_Form);
  // Without a window manager nothing maximises: the screen's size is set
  // first.
  SF_Form->SetBounds(0, 0, ui::ScreenWidth(), ui::ScreenHeight());
  SF_Form->SetState(ui::WindowState::Maximized);
  SF_Form->Show();
  SF_Form->FormResize();
  app.Run();
  FreeRasterDialogs();
  delete MyRastrForm;
  delete SfDrawForm;
  SfDrawForm = nullptr;
  delete Form_Sp_SXF;
  Form_Sp_SXF = nullptr;
  FreeParamDialogs();
  delete FormConvToObm;
  FormConvToObm = nullptr;
  delete SF_Form;
  SF_Form = nullptr;
  delete MyGlobalObjForm;
  MyGlobalObjForm = nullptr;
  FreeCDivObj();
  return 0;
}
