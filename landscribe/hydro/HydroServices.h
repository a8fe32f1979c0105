// What the rest of the program asks of the hydrography: the steps the
// object list of non-monotonic rivers runs on one map, and the river-system
// pick of the map window (its mouse-tool hooks).
//
// The list steps are reached through THydroListSteps so that the caller
// depends on their arguments and order only; every member starts as the
// hydrography routine of the same name (HeightSources.h,
// ContourAdjacency.h, ContourCrossings.h). A caller runs them inside
// RunHydroCommand, which keeps them off a running hydrography command's
// work state and shows a height that is not a number.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class ISFFile;
class TSpisok;

struct THydroListSteps {
  std::function<bool(ISFFile* SF, const std::string& Mask, bool Assign, int32_t& Count, double H,
                     const std::string& AttrH)>
      AssignSeaHeights;
  std::function<bool(ISFFile* SF, const std::string& RiverMask, const std::string& AttrH)> SelectRiversAndFormChains;
  std::function<bool(ISFFile* SF, const std::string& AreaMask, const std::string& AttrH, int32_t& Count, double Eps,
                     double FormFactor)>
      FindContourAdjacency;
  std::function<bool(ISFFile* SF, const std::string& LakeMask, const std::string& ReservoirMask, double Eps,
                     const std::string& AttrH, const std::string& AttrMark)>
      AssignHeightsFromWaterEdges;
  std::function<bool(ISFFile* SF, const std::string& ContourMask, const std::string& AttrH, double Eps)>
      AddRiverContourCrossings;
  std::function<bool(TSpisok& ErrList, int32_t& CountNonMono)> CheckRiversMonotonic;
};
// The steps in use; ResetHydroListSteps puts the routines back.
THydroListSteps& HydroListSteps();
void ResetHydroListSteps();

// What the river-system pick forms the network with: the settings of the
// options page "Гидро-связи" as the pick hands them over.
struct THydroPick {
  std::string Mask;                       // code mask of the water courses
  double Eps = 0;                         // map units (degrees on a geodetic map)
  double FormFactor = 0;                  // areas more compact than this keep one level
  bool ExcludeKnownAreas = false;         // seas and areas of known height break the links
  bool BreakAtWaterEdges = false;         // water-edge points join no links
  std::string AttrH, AttrMark, AttrName;  // height, water-edge height, proper name
};

// The river-system pick of the map window: forming the network of map Map
// from the objects matching the pick's mask within its Eps as one group
// (SelectHydroAndFormChains), giving the number of groups; collecting the
// river system of record Rec from it (CollectConnectedLinks), giving the
// number of groups and the links' records. Each runs through
// RunHydroCommand and answers 0 groups while another hydrography command
// runs or when the work objects do not exist; the network is emptied once
// the links are collected or the forming gave no single group.
int32_t FormPickChains(int32_t Map, const THydroPick& Pick);
int32_t CollectPickLinks(int32_t Rec, std::vector<int32_t>& Links);
