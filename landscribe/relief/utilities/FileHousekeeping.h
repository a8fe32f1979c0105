// File housekeeping of the map utilities: the attribute texts of the open
// maps recoded between the DOS and Windows Cyrillic code pages; files moved,
// copied, deleted and counted by masks in a folder tree; maps with too few
// objects deleted; characters removed from map file names.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Every attribute line of every open map, byte by byte: 866 to 1251
// (DosToWin) or back. The count of objects rewritten.
int32_t RecodeAttribLines(bool DosToWin);
inline int32_t RecodeAttribLinesDosToWin() { return RecodeAttribLines(true); }
inline int32_t RecodeAttribLinesWinToDos() { return RecodeAttribLines(false); }

// The non-empty lines of a mask memo's text.
std::vector<std::string> MaskLines(const std::string& MemoText);

// Files moved or copied from ReadDir's subfolders into WriteDir; deleted or
// counted in the tree of ReadDir. Sums over the masks. The files of a map a
// running program has open, this one included, are left where they are
// (TMapFilesGuard); InUse names those maps, one report line each.
int32_t MoveOrCopyByMasks(bool Copy, const std::vector<std::string>& Masks, const std::string& ReadDir,
                          const std::string& WriteDir, std::vector<std::string>& InUse);
int32_t DeleteByMasks(const std::vector<std::string>& Masks, const std::string& ReadDir,
                      std::vector<std::string>& InUse);
int32_t CountByMasks(const std::vector<std::string>& Masks, const std::string& ReadDir);

// Maps of the tree of Dir with fewer than MinCount objects deleted
// (DeleteSmallMaps); -1 when no map was found. The maps open here stay
// open. InUse names the maps left, one report line each.
int32_t DeleteSmallMapsInTree(int32_t MinCount, const std::string& Dir, std::vector<std::string>& InUse);

// Every occurrence of Text removed from the names of the maps in the tree of
// Dir. A map's three files are renamed together or not at all (none when a
// target exists); Renamed counts the files renamed. A map a running program
// has open, this one included, keeps its names, and InUse names it. False
// when a search finds nothing.
[[nodiscard]] bool CleanMapNamesInTree(const std::string& Text, const std::string& Dir, int32_t& Renamed,
                                       std::vector<std::string>& InUse);
