// The results of the hydrography written into the map: one spot height
// (code 12500000) for every point of the network with a known height, on
// the removed links and on the groups, either one object at a time (with
// attribute 666, the record number of the source object) or appended in one
// call per link or group; water bodies with islands whose outline carries
// spot heights give their islands spot heights of the nearest one; and the
// network written as a text report.
//
// A write that fails is reported: the routine gives False and the status
// says so; objects already written stay.
#pragma once
#include "platform/sys/file.h"
#include <cstdint>
#include <string>

class ISFFile;
class TIntCont;
class TDoubleDoubleCont;
class TLinkExt;
class TGroupLinkExt;

// Status texts.
inline constexpr const char* kHydroWriteDone = "Запись выполнена";
inline constexpr const char* kHydroWriteFailed = "Запись не выполнена";
inline constexpr const char* kIslandLoadError = "Ошибка загрузки отметок высот ";

// The spot heights of the removed links and of every group of HydroGroups.
// False when the map cannot be rewound (nothing written) or a write failed.
[[nodiscard]] bool WriteHydroResult(ISFFile* SF, const std::string& AttrH, bool OneByOne);
// The known heights of one link: Round2 rounds them to 0.01 in the bulk way
// (the removed links). False when a write failed.
[[nodiscard]] bool WriteLinkSpotHeights(const TLinkExt& Link, ISFFile* SF, const std::string& AttrH, bool OneByOne,
                          bool Round2 = true);
[[nodiscard]] bool WriteGroupSpotHeights(const TGroupLinkExt& Group, ISFFile* SF, const std::string& AttrH, bool OneByOne);

// Spot heights on the islands of the multi-part water bodies ("3*",
// localisation 9, no height) whose outline has spot heights at its first and
// middle vertices (within Tolerance in X and Y).
[[nodiscard]] bool FillIslandSpotHeights(ISFFile* SF, const std::string& AttrH, double Tolerance);

// Every point of every object whose code matches CodeMask and whose
// localisation digit matches LocMask (and, unless AttrName is "*", that has
// a non-empty AttrName), with its record number. False when the map cannot
// be rewound.
[[nodiscard]] bool CollectObjectPoints(ISFFile* SF, const std::string& CodeMask, const std::string& LocMask, TIntCont& Recs,
                         TDoubleDoubleCont& Points, const std::string& AttrName);

// The network as a text report (CP1251, CR LF). False when the file cannot
// be written; the report it replaces is then left as it was. With Into the
// report is written beside its name into that set, to take its name with
// the other files of the set.
[[nodiscard]] bool WriteHydroGroupsReport(const std::string& FileName, sys::WholeFiles* Into = nullptr);
