#include "landscribe/raster/reproject/ReprojectMenu.h"

#include <string>
#include <vector>

#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/raster/reproject/CornersDatum.h"
#include "landscribe/raster/reproject/LevelRaster.h"
#include "landscribe/raster/reproject/Orthophoto.h"
#include "landscribe/raster/reproject/ReprojectGK.h"
#include "landscribe/raster/window/MyRastr.h"

void LevelOpenRasters() {
  std::vector<std::string> names;
  for (int32_t i = 1; i <= std::min(RastrProject.CountRastrs, kMaxProjectRastrs); ++i)
    names.push_back(RastrProject.ElRastrs[i].FileName);
  for (const std::string& n : names) {
    // A raster that could not be levelled has said why (or its grid was
    // cancelled by the person); the others are levelled all the same.
    if (!LevelRaster(n)) continue;
  }
}

void WireReprojectCommands(TMyRastrForm& Form) {
  if (!Form.MainMenu1) return;
  ui::MenuItem* utils = Form.MainMenu1->Items().Find("Утилиты");
  if (utils == nullptr) return;
  utils->Add("Горизонтирование", [] { LevelOpenRasters(); });
  utils->Add("BL (WGS84 или СК42) ==> Гаусс-Крюгер (СК42)", [] { (void)ReprojectBLToGK(); });  // told inside, or cancelled
  utils->Add(" Гаусс-Крюгер (СК42) ==> BL (WGS84 или СК42)", [] { (void)ReprojectGKToBL(); });  // told inside, or cancelled
  utils->Add("Орто-фото-трансформирование", [] { (void)MakeOrthophoto(); });  // told inside, or cancelled
  ui::MenuItem* sides = utils->Add(" Трансформация привязки ");
  sides->Add("BL (СК42) ==> BL (WGS84)", [] { RunCornersCommand(TCornersCommand::SK42ToWGS84); });
  sides->Add("BL (WGS84) ==> BL (СК42)", [] { RunCornersCommand(TCornersCommand::WGS84ToSK42); });
  sides->Add("BL (WGS84) ==> XY (СК42)", [] { RunCornersCommand(TCornersCommand::WGS84ToGauss); });
  sides->Add("BL (СК42) ==> XY (СК42)", [] { RunCornersCommand(TCornersCommand::SK42ToGauss); });
}
