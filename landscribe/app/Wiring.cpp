/*
 * Builds the program out of its windows and takes it down again. WireProgram fills the hook
 * tables, registers the work objects and creates the windows one after another, and each Make or
 * MakeSet adds a freeing routine to the shared Frees list. UnwireProgram walks that list
 * backwards, apart from its first two entries, then releases what was made outside it. WireSeams
 * can also run alone, because its lambdas that use a window test the pointer when called.
 */
#include "landscribe/app/Wiring.h"

#include <algorithm>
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
#include "landscribe/app/MapList.h"
#include "landscribe/mapstore/MapWindowServices.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapview/Selection.h"
#include "landscribe/mapview/dialogs/SaveForm.h"
#include "landscribe/mapview/edit/CommitLine.h"
#include "landscribe/mapview/pick/Pickers.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/mapview/view/Navigation.h"
#include "landscribe/relief/utilities/UtilsStatus.h"
#include "landscribe/selops/Capture.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/interaction.h"

namespace {

// What frees the windows made so far, in the order they were made.
std::vector<std::function<void()>> Frees;

// Creates one window and queues its deletion. The pointer is assigned after the constructor
// returns, so code run by the constructor still finds the global's earlier value. The lambda's
// capture refers to the global pointer itself, not to the parameter, so it stays valid after this
// call; a local variable must not be passed.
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
  // One entry covers the whole set, so positions in Frees count Make and MakeSet calls, not
  // windows.
  Create();
  Frees.push_back(Free);
}

}  // namespace

void WireSeams() {
  TMapWindowHooks& w = MapWindowHooks();
  w.ShowSelection = [] { return ShowSelection; };
  w.RequestFullRedraw = [] { RedrawState = 0; };
  w.FormKeyDown = [](uint16_t& Key, ui::Shift Shift) {
    if (SF_Form != nullptr) SF_Form->FormKeyDown(Key, Shift);
  };
  w.AskSave = AskSaveThroughForm;

  // The commit leaves the polygon, in the coordinates of the map under it,
  // in WorkMetric4; the selection window's option says whole or partial.
  CommitHooks().CaptureObjectsInPolygon = [](int32_t Map) {
    int32_t n = 0;
    if (WorkMetric4 != nullptr)
      (void)CaptureObjectsInPolygon(*WorkMetric4, SelCaptureInclusion == 0, n, Map);  // always 1
  };
  CommitHooks().ClearLineTrace = [] { ClearTraceState(); };

  // Without the window the caller gets the same answer as from a cancelled one.
  ShowObjectInfoWindow = [] { return SFInfoFormNew != nullptr ? SFInfoFormNew->Execute() : int(ui::mrCancel); };
  PickCodeFromClassifier = [](std::string& Code, std::string& Loc) {
    // The window must exist and be closed with OK before the row is read. After a cancel
    // SelectedRow is not called, so Code and Loc stay as they were.
    return ClassifyObjectsForm != nullptr && ClassifyObjectsForm->ShowModal() == ui::mrOk &&
           ClassifyObjectsForm->SelectedRow(Code, Loc);
  };

  TMapListSeams& l = MapListSeams();
  l.OpenMapList = [](std::vector<std::string>& Files) { return OpenMapList(Files); };
  l.OpenMapFile = [](const std::string& FileName) { return OpenMapFile(FileName); };
  l.CloseAllMaps = [] { return CloseAllMaps(); };
  l.RestoreWorkspace = [] { return RestoreWorkspace(); };

  // The file dialogs open at first in the folder of the first open map.
  ui::SetDialogStartFolder([] {
    if (Project.Count < 1) return std::string();
    const std::string& name = Project.ElProject[1].FileName;
    const size_t s = name.find_last_of("/\\");
    // Cuts the name before its last separator but keeps at least one character: "/maps/a.sf" has
    // it at 5 and gives "/maps", while "/a.sf" has it at 0 and gives "/" rather than nothing. A
    // bare file name gives an empty folder.
    return s == std::string::npos ? std::string() : name.substr(0, std::max<size_t>(s, 1));
  });

  // A raster that does not open is told by the list opener itself.
  UtilsRasterHooks().OpenRasterList = [](std::vector<std::string>& Files) { (void)OpenRasterList(Files); };
  // The raster window closes the rasters when it exists; without it they are released directly.
  UtilsRasterHooks().CloseAllRasters = [] {
    if (MyRastrForm != nullptr)
      MyRastrForm->CloseRastersClick();
    else
      ReleaseOpenRasters();
  };
}

void WireProgram() {
  // The seams first: a window made below may already reach through one.
  WireSeams();
  RegisterRasterWorkObjects();
  RegisterHydroWorkObjects();
  RegisterReliefWorkObjects();
  // Made before the windows and freed after them in UnwireProgram, so it exists throughout their
  // lives.
  CreateCDivObj();
  // The windows in the program's order: the main window fixes the paths,
  // the second makes the program-wide work objects, the drawing window
  // loads the symbol libraries.
  Make(SF_Form);
  // UnwireProgram relies on the main window and this one being the first two entries of Frees. A
  // Make placed ahead of or between them would change what is freed last.
  Make(MyGlobalObjForm);
  // A separate step after Make, so the global pointer is already set while Create runs.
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
  // These two calls dereference the pointer, so they must follow Make(MyRastrForm).
  WireReprojectCommands(*MyRastrForm);
  WireRasterEditCommands(*MyRastrForm);
  Make(NavigatForm);
  Make(PassportForm);
  Make(ProfilForm);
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
  // Takes a reference to the window, so it must follow its Make.
  WireUtilsHydroTabs(*UtilsForm);
  Make(SfDrawForm);
  Make(RastrCreateForm);
  Make(CDivForm);
  Make(ShowPalleteForm);
  Make(ImportHgtForm);
  Make(TawsCatalogsForm);
  Make(RastrUtilsForm);
}

// Frees in reverse order of creation down to entry 2, then entry 0, then entry 1. With five
// entries the order is 4, 3, 2, 0, 1, so the main window is destroyed while entry 1 still exists.
// With two entries or fewer the loop does not run. The hook tables stay filled, and their null
// tests then find the cleared pointers.
void UnwireProgram() {
  // The main window and the work objects go last, as they came first.
  for (size_t i = Frees.size(); i > 2; --i) Frees[i - 1]();
  if (Frees.size() > 0) Frees[0]();
  if (Frees.size() > 1) Frees[1]();
  // Emptied so that a second call does not run the entries again and a new WireProgram starts at
  // entry 0.
  Frees.clear();
  FreeCDivObj();
  // The save form is not created through Make, so Frees has no entry for it.
  FreeSaveForm();
}
