/*
 * Turns the entries of an object list into lines of text, looking each record up in its open map,
 * and gives the list's files one fixed extension.
 */
#include "landscribe/selops/lists/SpisokLines.h"

#include <cstdio>

#include "landscribe/kernel/SpisokUnit.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/SF_Types.h"

ISFFile* SpisokEntryObject(const TElSpis& E) {
  const int32_t n = E.NumbMapInProject;
  // Map numbers count from 1; both upper bounds are tested before ElProject is indexed.
  if (n < 1 || n > Project.Count || n > kMaxProjectMaps || E.NumbZap < 1) return nullptr;
  const TElProject& el = Project.ElProject[n];
  if (!el.SFFileOpen || el.SFFile == nullptr || !el.SFFile->GetNumbObject(E.NumbZap)) return nullptr;
  return el.SFFile;
}

std::vector<std::string> SpisokLines(const TSpisok& L) {
  if (L.Count() == 0) return {kSpisokEmptyLine};
  std::vector<std::string> lines;
  char b[96];
  for (int32_t i = 1; i <= L.Count(); ++i) {
    TElSpis e{};
    L.Get(i, e);
    if (e.NumbZap == 0) {
      std::snprintf(b, sizeof b, "%04d   ...", i);
    } else {
      ISFFile* sf = SpisokEntryObject(e);
      // Stopping instead of skipping keeps line k on entry k: with the second of three entries
      // unreadable just "0001" is listed, and the third does not slip into second place.
      if (sf == nullptr) break;
      std::snprintf(b, sizeof b, "%04d   %-12d%d%d", i, e.NumbZap, sf->GetCode(), sf->GetLoc());
    }
    lines.push_back(b);
  }
  return lines;
}

bool SaveSpisok(const TSpisok& L, const std::string& Chosen) { return L.SaveToFile(ChangeFileExt(Chosen, ".spi")); }
bool LoadSpisok(TSpisok& L, const std::string& Chosen) { return L.LoadFromFile(ChangeFileExt(Chosen, ".spi")); }
