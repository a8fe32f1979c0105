#include "landscribe/hydro/HydroBasin.h"

#include <cstdint>
#include <string>
#include <vector>

#include "landscribe/hydro/ArcHeights.h"
#include "landscribe/hydro/ContourAdjacency.h"
#include "landscribe/hydro/ContourCrossings.h"
#include "landscribe/hydro/GidroUnit.h"
#include "landscribe/hydro/HeightSources.h"
#include "landscribe/hydro/HydroResults.h"
#include "landscribe/hydro/MouthsTracks.h"
#include "landscribe/hydro/NetworkSelect.h"
#include "landscribe/hydro/OppositeBanks.h"
#include "landscribe/kernel/SpisokUnit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/mapstore/MapGuard.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/relief/utilities/UtilsStatus.h"
#include "landscribe/relief/utilities/UtilsUnit.h"
#include "platform/sys/file.h"

namespace {

constexpr const char* kContourMask = "2*";
constexpr const char* kDone = "Выполнено";

// Metres typed into an Eps field, in the units of the open maps: on maps in
// geodetic degrees one arc second is taken as 30 m.
bool ReadEps(const ui::LabeledEdit* Edit, double& Eps) {
  if (!ReadTypedReal(Edit->Text(), Eps)) return false;
  if (!MetricCoords) Eps /= 30.0 * 60.0 * 60.0;
  return true;
}

// The maps open in the project, 1 .. Count, with their slots.
template <class Fn>
void ForEachOpenMap(Fn F) {
  const int32_t count = Project.Count;
  for (int32_t i = 1; i <= count; ++i) {
    TElProject& el = Project.ElProject[i];
    if (el.SFFile == nullptr || !el.SFFileOpen) continue;
    F(i, count, el);
  }
}

// A step of "Гидробасс. элем." over every open map, under one guard: a
// height or any other edit that could not be written puts every map back
// as it was, unsaved edits included, and is told, naming the maps' files;
// the status then says the step was not done. True when the step's work
// stands.
template <class Fn>
bool ForEachOpenMapKept(Fn F) {
  TMapGuard guard(SetUtilsStatus);
  if (!guard.KeepOpenMaps()) return false;  // told
  ForEachOpenMap([&](int32_t i, int32_t count, TElProject& el) {
    const THydroUnwrittenCount unwritten(guard, el.FileName);
    F(i, count, el);
  });
  return !guard.Told();
}

// The same for a run whose step on a map can fail: F(i, count, el, guard)
// returns false and the run stops there, false. Each map's turn has a guard
// of its own: a map whose turn fails goes back to how it was before its
// turn, its unsaved edits with it, rather than stay with the run's half-done
// work; a map that cannot be kept so is not run (the person is told). A turn
// that got through with a write into the map that failed (a height the
// conditioning could not write, a record the map refused) fails all the
// same, told naming the map; F looks at guard.Failing() before it writes its
// results, and ends the guard with Told when it has.
template <class Fn>
bool ForEachOpenMapWhileOk(Fn F) {
  const int32_t count = Project.Count;
  for (int32_t i = 1; i <= count; ++i) {
    TElProject& el = Project.ElProject[i];
    if (el.SFFile == nullptr || !el.SFFileOpen) continue;
    TMapGuard guard;
    if (!guard.Keep(el)) return false;
    const THydroUnwrittenCount unwritten(guard, el.FileName);
    // F has told why it stopped (a file of its own, or the guard's failure).
    if (!F(i, count, el, guard)) {
      guard.PutBack();
      return false;
    }
    if (guard.Told()) return false;
  }
  return true;
}

// A map's run stopped by a file it could not write: the person is told the
// file (ForEachOpenMapWhileOk puts the map back).
bool MapWriteFailed(const std::string& File) {
  UtilsWriteError(File);
  return false;
}

// The name a conditioned map is saved under: "_hydro.sf" in place of the
// extension for a map on work copies. A map opened without them holds the
// run's changes in its own files already: it is saved as itself, and no
// "_hydro.sf" copy of it is made.
std::string ConditionedMapName(const TElProject& El) {
  const TSFFile* file = dynamic_cast<const TSFFile*>(El.SFFile);
  if (file != nullptr && !file->OnWorkCopies()) return El.FileName;
  return HydroSiblingName(El.FileName, "_hydro.sf");
}

// The common parameters of "Гидробасс. компл.".
struct TStageParams {
  double Eps = 1;
  double FormFactor = 0.7;
  std::string RiverMask, AttrH, AttrMark, AttrName;
};

bool ReadStageParams(const TUtilsForm& F, TStageParams& P) {
  if (!ReadEps(F.LabeledEditCommonEps, P.Eps)) return false;
  if (!ReadTypedReal(F.LabeledEditFormFactor->Text(), P.FormFactor)) return false;
  P.RiverMask = F.LabeledEditRiverMask->Text();
  P.AttrH = F.LabeledEditHAttr->Text();
  P.AttrMark = F.LabeledEditEdgeAttr->Text();
  P.AttrName = F.LabeledEditNameAttr->Text();
  return true;
}

// The list the stages fill with errors and tracks; the program's own one
// when it exists.
TSpisok& StageList() {
  static TSpisok own;
  TSpisok& l = ObjSpisok3 != nullptr ? *ObjSpisok3 : own;
  l.Clear();
  return l;
}

void Status(const std::string& Text) { SetUtilsStatus(Text); }

// One conditioning step of a run, after its status text. The steps run on
// open maps, so their false never means a map that cannot be read: it says
// only that the step found nothing to do on this map (no network, no
// crossing, no elongated area, no height to take). The map still takes
// every later step, on whatever the work state holds, as the run is meant
// to; what can fail for real, the files written, is checked where written.
template <class Fn>
void Step(const std::string& Text, Fn Routine) {
  Status(Text);
  (void)Routine();  // false: nothing to do on this map, see above
}

// Item 6 of the whole run: the network of the map.
void SelectNetwork(ISFFile* SF, const TStageParams& P) {
  Step("Выборка гидрографии и формир. связ. цепочек", [&] {
    return SelectHydroAndFormChains(SF, P.RiverMask, false, P.Eps, P.FormFactor, true, P.AttrH, P.AttrMark,
                                    P.AttrName);
  });
}

// Items 7 to 12: heights from water bodies, junctions, crossings, banks and
// the interpolation along arcs.
void ConditionNetwork(ISFFile* SF, const TStageParams& P) {
  Step(" Определение достоверных высот точек рек от пл. гидр. с 141 хар.",
       [&] { return HydroGroups != nullptr && AssignRiverHeightsFromAreal(SF, P.AttrH, *HydroGroups, P.Eps); });
  Step(" Маркировка точек примыканий пл. об. к пл.гидр., не вошедшей в звенья (моря, озера с 141х. и...)",
       [&] { return MarkSeaJunctions(SF, P.Eps); });
  Step(" Определение пересечений рек с горизонталями;  определение направления теч. рек",
       [&] { return ProcessRiverContourCrossings(SF, kContourMask, P.AttrH, P.Eps); });
  Step(" Расчет информации о противоположных берегах пл. гидрографии",
       [&] { return CalcOppositeBanks(SF, P.RiverMask, P.AttrH, P.FormFactor); });
  Step(" Интерпол. площ. объектов и участков лин. рек, удаление звеньев с заполн. Н, разбиение на подгруппы",
       [&] { return TransferBankInfo(SF, P.Eps); });
  Step(" Определение напр. теч., интерполяция высот, разбивка на дуги", [&] {
    int32_t n = 0;
    return InterpolateAlongArcs(SF, StageList(), n, P.Eps);
  });
}

// Items 13 to 17: mouths, tracks, the results, the islands and the saved
// map with its report and track list, each file added to Written. False
// when a file could not be written, or a write into the map failed (told;
// the map goes back to how it was before its turn). The report and the
// track list take their names with the map, once it is whole.
[[nodiscard]] bool FinishNetwork(TElProject& El, const TStageParams& P, TMapGuard& Guard,
                                 std::vector<std::string>& Written) {
  ISFFile* SF = El.SFFile;
  Step(" Поиск устьев и истоков в связанных цепочках EXT-рек", [] { return FindMouthsAndSources(StageList()); });
  sys::WholeFiles files;
  const std::string report = HydroSiblingName(El.FileName, ".txt");
  if (!WriteHydroGroupsReport(report, &files)) return MapWriteFailed(report);
  TSpisok& tracks = StageList();
  Step(" Формирование треков, интерполяция", [&] { return FormTracks(SF, tracks, P.AttrH, 3); });
  const std::string trackFile = HydroSiblingName(El.FileName, "_hydro.spi");
  if (!tracks.SaveToFile(trackFile, &files)) return MapWriteFailed(trackFile);
  const std::string result = ConditionedMapName(El);
  Status(" Запись результатов в SF-файл");
  if (!WriteHydroResult(SF, P.AttrH, false)) return MapWriteFailed(result);
  Status(" Заполнение отметками высот островов гидробассейна");
  // False means islands without heights to take, or spot heights that
  // could not be indexed, told by the routine itself: the map is saved
  // with the rest of its conditioning either way.
  (void)FillIslandSpotHeights(SF, P.AttrH, 0.1 * P.Eps);
  // A conditioning that could not be written whole is no result to save:
  // the map goes back, told.
  if (Guard.Failing()) return !Guard.Told();
  Status(" Запись SF-файла");
  if (!SF->SaveToFile(result.c_str())) return MapWriteFailed(result);
  // A map's files are told once its turn is done: a turn that fails is
  // told by the file that failed alone (and the map, when it was written).
  Written.push_back(result);
  std::string failed;
  if (!files.Place(failed)) return MapWriteFailed(failed);
  Written.insert(Written.end() - 1, {report, trackFile});
  return true;
}

// Each map of a multi-stage run starts on an empty work state.
void StartMap(int32_t I, int32_t Count) {
  Status("Обработка файла " + std::to_string(I) + "/" + std::to_string(Count));
  ClearHydroWork();
}

// A run of stages: the work state is emptied after it, also when an error
// ends it; it is done only when F says so (a failure has told the person).
// F adds each file it writes to the list it is given: the results lie
// beside the maps under names of their own (a map's own files do not hold
// its conditioning), so the person is told which files they are, also
// those written before a failure.
template <class Fn>
void RunStages(Fn F) {
  ClickHydroCommand([&] {
    std::vector<std::string> written;
    bool ok = false;
    try {
      ok = F(written);
    } catch (...) {
      ClearHydroWork();
      TellWrittenFiles(written);
      throw;
    }
    ClearHydroWork();
    if (ok) Status(kDone);
    TellWrittenFiles(written);
  });
}

}  // namespace

std::string HydroSiblingName(const std::string& MapFile, const std::string& Suffix) {
  const size_t slash = MapFile.find_last_of("/\\");
  const size_t dot = MapFile.rfind('.');
  const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExt ? MapFile.substr(0, dot) : MapFile) + Suffix;
}

void UtilsHydroFilterClick(TUtilsForm& F) {
  ClickHydroCommand([&F] {
    double eps = 0;
    if (!ReadEps(F.LabeledEditStep1Eps, eps)) return;
    const std::string mask = F.LabeledEditStep1Mask->Text();
    Status("Фильтрация метрики по Eps... ");
    int32_t changed = 0, deleted = 0;
    if (!ForEachOpenMapKept([&](int32_t, int32_t, TElProject& el) {
          int32_t c = 0, d = 0;
          DeleteDuplicateVertices(mask, el.SFFile, c, eps, d);
          changed += c;
          deleted += d;
        }))
      return;
    Status("Профильтровано " + std::to_string(changed) + " объектов;    Удалено вырожденных объектов " +
           std::to_string(deleted));
  });
}

void UtilsHydroSeasClick(TUtilsForm& F) {
  ClickHydroCommand([&F] {
    double h = 0;
    if (!ReadTypedReal(F.LabeledEditSeaH->Text(), h)) return;
    const bool assign = F.CheckBoxSeaAssign->Checked();
    const std::string mask = F.LabeledEditSeaMask->Text(), attr = F.LabeledEditSeaAttr->Text();
    Status(assign ? "Присвоение высоты морям (если не задана)... " : "Поиск незаданных высот морей... ");
    int32_t total = 0;
    if (!ForEachOpenMapKept([&](int32_t, int32_t, TElProject& el) {
          int32_t n = 0;
          if (AssignSeaHeights(el.SFFile, mask, assign, n, h, attr)) total += n;
        }))
      return;
    Status(assign ? "Присвоена высота " + std::to_string(total) + " объектам"
                  : "Найдено " + std::to_string(total) + " объектов с не заданной высотой");
  });
}

void UtilsHydroLakesClick(TUtilsForm& F) {
  ClickHydroCommand([&F] {
    double eps = 0;
    if (!ReadEps(F.LabeledEditStep3Eps, eps)) return;
    Status("Определение высоты озер по урезам... ");
    int32_t total = 0;
    if (!ForEachOpenMapKept([&](int32_t, int32_t, TElProject& el) {
          int32_t n = 0;
          if (AssignLakeHeights(el.SFFile, F.LabeledEditLakeMask->Text(), F.LabeledEditRes1Mask->Text(),
                                F.LabeledEditRes2Mask->Text(), n, eps, F.LabeledEditStep3HAttr->Text(),
                                F.LabeledEditStep3EdgeAttr->Text()))
            total += n;
        }))
      return;
    Status("Присвоена высота " + std::to_string(total) + " объектам");
  });
}

void UtilsHydroAdjacencyClick(TUtilsForm& F) {
  ClickHydroCommand([&F] {
    double eps = 0, form = 0;
    if (!ReadEps(F.LabeledEditStep4Eps, eps)) return;
    if (!ReadTypedReal(F.LabeledEditStep4Form->Text(), form)) return;
    Status("Определение высоты площ. гидрографии по примыкающим горизонталям... ");
    int32_t total = 0;
    if (!ForEachOpenMapKept([&](int32_t, int32_t, TElProject& el) {
          int32_t n = 0;
          if (FindContourAdjacency(el.SFFile, F.LabeledEditStep4Mask->Text(), F.LabeledEditStep4Attr->Text(), n,
                                   eps, form))
            total += n;
        }))
      return;
    Status("Присвоена высота " + std::to_string(total) + " объектам");
  });
}

void UtilsHydroStage1Click(TUtilsForm& F) {
  TStageParams p;
  if (!ReadStageParams(F, p)) return;
  RunStages([&](std::vector<std::string>& written) {
    Status("Выборка гидрографии и формир. связ. цепочек... ");
    return ForEachOpenMapWhileOk([&](int32_t, int32_t, TElProject& el, TMapGuard& guard) {
      // A map without a network gives an empty report, as a step that
      // finds nothing to do (see Step).
      (void)SelectHydroAndFormChains(el.SFFile, p.RiverMask, false, p.Eps, p.FormFactor, true, p.AttrH, p.AttrMark,
                                     p.AttrName);
      if (guard.Failing()) return !guard.Told();  // the map back, told
      const std::string report = HydroSiblingName(el.FileName, ".txt");
      if (!WriteHydroGroupsReport(report)) return MapWriteFailed(report);
      written.push_back(report);
      return true;
    });
  });
}

void UtilsHydroStages12Click(TUtilsForm& F) {
  TStageParams p;
  if (!ReadStageParams(F, p)) return;
  RunStages([&](std::vector<std::string>& written) {
    return ForEachOpenMapWhileOk([&](int32_t i, int32_t count, TElProject& el, TMapGuard& guard) {
      StartMap(i, count);
      SelectNetwork(el.SFFile, p);
      ConditionNetwork(el.SFFile, p);
      Status(" Запись результатов в SF-файл");
      const std::string result = ConditionedMapName(el);
      if (!WriteHydroResult(el.SFFile, p.AttrH, true)) return MapWriteFailed(result);
      // The report takes its name with the map, once it is whole.
      sys::WholeFiles files;
      const std::string report = HydroSiblingName(el.FileName, ".txt");
      if (!WriteHydroGroupsReport(report, &files)) return MapWriteFailed(report);
      if (guard.Failing()) return !guard.Told();  // the map back, told
      if (!el.SFFile->SaveToFile(result.c_str())) return MapWriteFailed(result);
      written.push_back(result);
      std::string failed;
      if (!files.Place(failed)) return MapWriteFailed(failed);
      written.push_back(report);
      return true;
    });
  });
}

void UtilsHydroStages123Click(TUtilsForm& F) {
  TStageParams p;
  if (!ReadStageParams(F, p)) return;
  RunStages([&](std::vector<std::string>& written) {
    return ForEachOpenMapWhileOk([&](int32_t i, int32_t count, TElProject& el, TMapGuard& guard) {
      StartMap(i, count);
      SelectNetwork(el.SFFile, p);
      ConditionNetwork(el.SFFile, p);
      return FinishNetwork(el, p, guard, written);
    });
  });
}

void UtilsHydroBasinClick(TUtilsForm& F) {
  TStageParams p;
  if (!ReadStageParams(F, p)) return;
  double h = 0;
  if (!ReadTypedReal(F.LabeledEditSeaH->Text(), h)) return;
  const std::string filterMask = F.LabeledEditStep1Mask->Text(), seaMask = F.LabeledEditSeaMask->Text();
  const std::string lakeMask = F.LabeledEditLakeMask->Text(), res1Mask = F.LabeledEditRes1Mask->Text(),
                    res2Mask = F.LabeledEditRes2Mask->Text();
  RunStages([&](std::vector<std::string>& written) {
    return ForEachOpenMapWhileOk([&](int32_t i, int32_t count, TElProject& el, TMapGuard& guard) {
      ISFFile* SF = el.SFFile;
      StartMap(i, count);
      Status("Фильтрация метрики по Eps");
      int32_t changed = 0, deleted = 0, n = 0;
      DeleteDuplicateVertices(filterMask, SF, changed, p.Eps, deleted);
      // The seas get their height whatever the step's check box says.
      Step("Присвоение высоты морям (если не задана)",
           [&] { return AssignSeaHeights(SF, seaMask, true, n, h, p.AttrH); });
      Step("Определение высоты озер по урезам",
           [&] { return AssignLakeHeights(SF, lakeMask, res1Mask, res2Mask, n, p.Eps, p.AttrH, p.AttrMark); });
      Step("Определение высоты площ. гидрографии по примыкающим горизонталям",
           [&] { return FindContourAdjacency(SF, filterMask, p.AttrH, n, p.Eps, p.FormFactor); });
      SelectNetwork(SF, p);
      ConditionNetwork(SF, p);
      return FinishNetwork(el, p, guard, written);
    });
  });
}

void WireUtilsHydroTabs(TUtilsForm& F) {
  TUtilsForm* f = &F;
  F.SpeedButton10->OnClick = [f] { UtilsHydroFilterClick(*f); };
  F.SpeedButton8->OnClick = [f] { UtilsHydroSeasClick(*f); };
  F.SpeedButton7->OnClick = [f] { UtilsHydroLakesClick(*f); };
  F.SpeedButton9->OnClick = [f] { UtilsHydroAdjacencyClick(*f); };
  F.SpeedButton14->OnClick = [f] { UtilsHydroStage1Click(*f); };
  F.SpeedButton12->OnClick = [f] { UtilsHydroStages12Click(*f); };
  F.SpeedButton13->OnClick = [f] { UtilsHydroStages123Click(*f); };
  F.SpeedButtonAll->OnClick = [f] { UtilsHydroBasinClick(*f); };
}
