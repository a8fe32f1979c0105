// The program: creates its windows, main window first, runs the message
// loop until the main window closes, then frees the windows in the reverse
// order.
#include <clocale>
#include <functional>
#include <string>
#include <vector>

#include "landscribe/hydro/GidroUnit.h"
#include "landscribe/hydro/HydroBasin.h"
#include "landscribe/hydro/HydroGroups.h"
#include "landscribe/hydro/HydroServices.h"
#include "landscribe/mapstore/ExchangeForms.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapview/OptionEditUnit.h"
#include "landscribe/app/SF_Form.h"
#include "landscribe/app/dialogs/FindForm.h"
#include "landscribe/app/dialogs/MainInfoForm.h"
#include "landscribe/app/dialogs/NewMapForm.h"
#include "landscribe/mapview/dialogs/ParamDialogs.h"
#include "landscribe/mapview/dialogs/SmallDialogs.h"
#include "landscribe/mapview/edit/CodeForm.h"
#include "landscribe/mapview/edit/CreateList.h"
#include "landscribe/mapview/flow/FlowInfo.h"
#include "landscribe/mapview/render/MapRender.h"
#include "landscribe/mapview/settings/DisplayForms.h"
#include "landscribe/mapview/settings/NavigatForm.h"
#include "landscribe/mapview/tools/AddToolsForm.h"
#include "landscribe/mapview/tools/BufZoneForm.h"
#include "landscribe/mapview/tools/HiddenForms.h"
#include "landscribe/mapview/tools/ToolsForm.h"
#include "landscribe/raster/RasterWorkObjects.h"
#include "landscribe/raster/colorsep/CDivForm.h"
#include "landscribe/raster/colorsep/CDivUnit.h"
#include "landscribe/raster/colorsep/ShowPalleteForm.h"
#include "landscribe/raster/dem/Pyramids.h"
#include "landscribe/raster/dialogs/RastrDialogs.h"
#include "landscribe/raster/dialogs/RastrInfo.h"
#include "landscribe/raster/dialogs/TableRastr.h"
#include "landscribe/raster/edit/RasterEdit.h"
#include "landscribe/raster/georef/ElemOrientForm.h"
#include "landscribe/raster/georef/RastrPrivForm.h"
#include "landscribe/raster/hgt/ImportHgt.h"
#include "landscribe/raster/import/ImportRasters.h"
#include "landscribe/raster/reproject/ReprojectMenu.h"
#include "landscribe/raster/tiff/ExportRasters.h"
#include "landscribe/raster/trace/TraceLine.h"
#include "landscribe/raster/utils/RastrUtilsForm.h"
#include "landscribe/raster/utils/dem/DemTools.h"
#include "landscribe/raster/utils/dem/OsrForm.h"
#include "landscribe/raster/window/MyRastr.h"
#include "landscribe/raster/window/RastrParamForm.h"
#include "landscribe/relief/TriangulationHooks.h"
#include "landscribe/relief/passport/PassportUnit.h"
#include "landscribe/relief/profile/BezierUnit.h"
#include "landscribe/relief/profile/ProfilUnit.h"
#include "landscribe/relief/utilities/LineJoining.h"
#include "landscribe/relief/utilities/ParamProjUnit.h"
#include "landscribe/relief/utilities/UtilsUnit.h"
#include "landscribe/selops/ClassifyObjectsForm.h"
#include "landscribe/selops/info/AddAttrForm.h"
#include "landscribe/selops/info/SFInfoFormNew.h"
#include "landscribe/selops/list/QCoordForm.h"
#include "landscribe/selops/lists/SpisokForm.h"
#include "landscribe/selops/window/ListViewForm.h"
#include "landscribe/selops/window/SelectQueryForm.h"
#include "landscribe/selops/window/SelectedWorkForm.h"
#include "platform/sys/path.h"
#include "platform/ui/application.h"

namespace {

// What frees the windows made so far, in the order they were made.
std::vector<std::function<void()>> Frees;

template <class T>
void Make(T*& Global) {
  Global = new T;
  Frees.push_back([&Global] {
    delete Global;
    Global = nullptr;
  });
}

// Windows that come in a set made and freed by routines of their own.
void MakeSet(void (*Create)(), void (*Free)()) {
  Create();
  Frees.push_back(Free);
}

}  // namespace

int main(int argc, char** argv) {
  ui::Application app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  for (int i = 1; i < argc; ++i) CommandLineParams.push_back(sys::FromSystemPath(argv[i]));
  RegisterRasterWorkObjects();
  RegisterTraceHooks();
  RegisterHydroWorkObjects();
  RegisterHydroMouseHooks();
  RegisterReliefWorkObjects();
  CreateCDivObj();
  // The windows in the program's order: the main window fixes the paths,
  // the second makes the program-wide work objects, the drawing window
  // loads the symbol libraries.
  Make(SF_Form);
  Make(MyGlobalObjForm);
  MyGlobalObjForm->Create();
  Make(BufZoneForm);
  Make(FormConvToObm);
  Make(CreateObjSpisForm);
  Make(CreateSpisokForm);
  Make(EditObjSpisForm);
  Make(ElemOrientForm);
  Make(ExportGeoTIFFForm);
  MakeSet(CreateParamDialogs, FreeParamDialogs);
  Make(GotoForm);
  Make(MainInfoForm);
  Make(MatrParamForm);
  Make(MyRastrForm);
  WireRasterConversionCommands(*MyRastrForm);
  WireReprojectCommands(*MyRastrForm);
  WireRasterEditCommands(*MyRastrForm);
  WireRasterExportCommands();
  Make(NavigatForm);
  Make(PassportForm);
  Make(ProfilForm);
  WireProfileTool(*ProfilForm);
  Make(RastrInfoForm);
  Make(RastrParamForm);
  Make(RastrPrivForm);
  Make(ClipboardForm);
  Make(SF_Find_Form);
  Make(Form_Sloi);
  Make(Form_Sp_SXF);
  Make(SpisokForm);
  Make(TableRastrForm);
  Make(ToolsForm);
  Make(CodeForm);
  Make(RankOutForm);
  Make(VidForm);
  Make(OsrForm);
  Make(ParamProjForm);
  Make(BezierForm);
  Make(GidroForm);
  Make(ViewForm);
  Make(BrushStyleForm);
  Make(PenStyleForm);
  Make(SelectedWorkForm);
  Make(SelectQueryForm);
  Make(ClipForm);
  Make(OptionEditForm);
  MakeSet(CreateFlowForms, FreeFlowForms);
  Make(HotKeysForm);
  Make(CoordInfoForm);
  Make(SFInfoFormNew);
  Make(AddAttrForm);
  Make(ChoiceRastrForm);
  Make(QCoordForm);
  Make(ListViewForm);
  Make(QueryRastrsImportForm);
  Make(NewObjMapForm);
  Make(AddToolsForm);
  Make(Form10);
  Make(ClassifyObjectsForm);
  Make(NewMapForm);
  Make(UtilsForm);
  WireUtilsHydroTabs(*UtilsForm);
  Make(SfDrawForm);
  Make(RastrCreateForm);
  Make(CDivForm);
  Make(ShowPalleteForm);
  Make(ImportHgtForm);
  Make(TawsCatalogsForm);
  Make(RastrUtilsForm);
  WireDemTools(*RastrUtilsForm);
  app.SetMainForm(SF_Form);
  // Without a window manager nothing maximises: the screen's size is set
  // first.
  SF_Form->SetBounds(0, 0, ui::ScreenWidth(), ui::ScreenHeight());
  SF_Form->SetState(ui::WindowState::Maximized);
  SF_Form->Show();
  SF_Form->FormResize();
  app.Run();
  // The main window and the work objects go last, as they came first.
  for (size_t i = Frees.size(); i > 2; --i) Frees[i - 1]();
  Frees[0]();
  Frees[1]();
  FreeCDivObj();
  return 0;
}
