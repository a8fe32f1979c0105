// The first stage of the hydrography of a map: the water objects are picked
// (rivers by a mask, areal water without the seas and the other kinds that
// carry no water course), each becomes one network link with the points of
// its first part, the water-edge marks give their heights (kind 2), and the
// links are sorted into connected river systems (groups of HydroGroups)
// whose joints are recorded and cleaned. The seas and the areal water that
// already has a height are listed in HydroKnownAreaList instead.
//
// The links of a group are found through a grid index of their edges:
// every point asks only the frames around it. Joining a link may move one
// of its vertices onto the point that reached it, or insert a point into
// either link, so the network's geometry can differ slightly from the map.
//
// A height attribute that is not a number stops the routine with
// EConvertError (the command that started it shows it, RunHydroCommand).
#pragma once
#include <cstdint>
#include <string>

class ISFFile;
class TIntCont;
class TGroupLinkExt;
class TArrGroupLinkExt;

// The whole first stage on one map into HydroGroups (emptied first). True
// when at least one group was formed; False (network empty) when the map
// cannot be rewound or no object gives a link.
[[nodiscard]] bool SelectHydroAndFormChains(ISFFile* SF, const std::string& RiverMask, bool OneGroup, double Eps,
                              double FormFactor, bool ExcludeKnownAreas, const std::string& AttrH,
                              const std::string& AttrMark, const std::string& AttrName);

// Builds a link of every listed record (records 0 and objects whose first
// part has fewer than two points give none), gives them the marks' heights
// and fills Network: one group with OneGroup, else the connected groups
// with their joints. False for an empty list or when no link was formed.
[[nodiscard]] bool FormHydroChains(bool OneGroup, const TIntCont& List, ISFFile* SF, double Eps, double FormFactor,
                     const std::string& LakeMask, const std::string& ReservoirMask, const std::string& AttrH,
                     const std::string& AttrMark, const std::string& AttrName, TArrGroupLinkExt& Network);

// Clas := 1 on every link whose code text matches Mask. False without a
// group.
[[nodiscard]] bool MarkLinksClassByMask(const std::string& Mask, TArrGroupLinkExt& Network);

// Moves every link of Source into connected groups of Network (emptied
// first); SkipKind2 1 keeps the points of height kind 2 from joining.
// Source is left empty. False for an empty source.
[[nodiscard]] bool DistributeLinksToGroups(TGroupLinkExt& Source, TArrGroupLinkExt& Network, int32_t SkipKind2, double Eps);

// The joints of every group, found through the index of the link extents
// and cleaned. False for an empty network.
[[nodiscard]] bool SetGroupJoints(TArrGroupLinkExt& Network, double Eps);

// Pos := the position of the link with that ID; False when there is none.
[[nodiscard]] bool FindLinkByID(int32_t ID, const TGroupLinkExt& Group, int32_t& Pos);

// Moves the river system of the link built from map record Record out of
// Source into the single group of Target (emptied first); the links not
// connected to it stay in Source. False when Source is empty or holds no
// link of that record.
[[nodiscard]] bool CollectConnectedLinks(int32_t Record, TGroupLinkExt& Source, TArrGroupLinkExt& Target, int32_t SkipKind2,
                           double Eps);

// The memory the system can still give, in units of 1,000,000 bytes (0
// when it cannot be read).
int64_t AvailableMemoryMB();
