#include "landscribe/relief/utilities/FileHousekeeping.h"

#include <map>

#include "landscribe/kernel/FileUtils.h"
#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/mapstore/MapFilesGuard.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/relief/utilities/UtilsStatus.h"
#include "platform/sys/path.h"

int32_t RecodeAttribLines(bool DosToWin) {
  SetUtilsStatus(" Процесс запущен... ");
  int32_t changed = 0;
  std::string line;
  // A line that could not be written puts every map back: none is left
  // recoded in part.
  TMapGuard edit(SetUtilsStatus);
  if (!edit.KeepOpenMaps()) return 0;
  for (int32_t k = 1; k <= Project.Count && k <= kMaxProjectMaps; ++k) {
    TElProject& el = Project.ElProject[k];
    if (!el.SFFileOpen || el.SFFile == nullptr || !el.SFFile->Reset()) continue;
    ISFFile* SF = el.SFFile;
    while (SF->GetNextObject()) {
      PumpUtilsMessages();
      if (!GetAttribLineStr(SF, line) || line.empty()) continue;
      if (DosToWin)
        ConvertOemToAnsi(line.data(), line.size());
      else
        ConvertAnsiToOem(line.data(), line.size());
      if (SF->SetAttribLine(line.c_str()))
        ++changed;
      else
        edit.Failed(el.FileName);
    }
  }
  if (edit.Told()) return 0;
  SetUtilsStatus(" Выполнено ");
  return changed;
}

std::vector<std::string> MaskLines(const std::string& MemoText) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i <= MemoText.size()) {
    size_t j = MemoText.find_first_of("\r\n", i);
    if (j == std::string::npos) j = MemoText.size();
    std::string m = MemoText.substr(i, j - i);
    while (!m.empty() && m.back() == ' ') m.pop_back();
    while (!m.empty() && m.front() == ' ') m.erase(0, 1);
    if (!m.empty()) out.push_back(m);
    i = j + 1;
  }
  return out;
}

int32_t MoveOrCopyByMasks(bool Copy, const std::vector<std::string>& Masks, const std::string& ReadDir,
                          const std::string& WriteDir, std::vector<std::string>& InUse) {
  int32_t total = 0;
  // One guard over every mask: a map's files found by several masks are
  // held as one map to the end.
  TMapFilesGuard guard;
  for (const std::string& mask : Masks) {
    int32_t n = 0;
    (void)CopyOrMoveFiles(Copy, mask, ReadDir, n, WriteDir, guard);  // n counts the files done; the total tells
    total += n;
  }
  InUse = guard.InUse();
  return total;
}

int32_t DeleteByMasks(const std::vector<std::string>& Masks, const std::string& ReadDir,
                      std::vector<std::string>& InUse) {
  int32_t total = 0;
  TMapFilesGuard guard;
  for (const std::string& mask : Masks) {
    int32_t n = 0;
    (void)DeleteFilesInTree(mask, ReadDir, n, guard);  // n counts the files deleted; the total tells
    total += n;
  }
  InUse = guard.InUse();
  return total;
}

int32_t CountByMasks(const std::vector<std::string>& Masks, const std::string& ReadDir) {
  int32_t total = 0;
  TStringCont list;
  for (const std::string& mask : Masks)
    if (FindFilesInTree(mask, ReadDir, list)) total += list.Count();
  return total;
}

int32_t DeleteSmallMapsInTree(int32_t MinCount, const std::string& Dir, std::vector<std::string>& InUse) {
  InUse.clear();
  TStringCont list;
  if (!FindFilesInTree("*.sf", Dir, list) || list.Count() == 0) return -1;
  // The maps open here stay open, and are left and named (DeleteSmallMaps).
  int32_t count = 0;
  DeleteSmallMaps(MinCount, list, count, &InUse);
  return count;
}

namespace {

// Folder and name part of a path, and its extension (with the point).
void SplitName(const std::string& Path, std::string& Base, std::string& Ext) {
  const size_t slash = Path.find_last_of("\\/");
  const size_t dot = Path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    Base = Path;
    Ext.clear();
  } else {
    Base = Path.substr(0, dot);
    Ext = Path.substr(dot);
  }
}

}  // namespace

bool CleanMapNamesInTree(const std::string& Text, const std::string& Dir, int32_t& Renamed,
                         std::vector<std::string>& InUse) {
  Renamed = 0;
  InUse.clear();
  std::vector<std::string> files;
  TStringCont list;
  for (const char* mask : {"*.sf", "*.mf", "*.hf"}) {
    if (!FindFilesInTree(mask, Dir, list) || list.Count() == 0) return false;
    for (int32_t i = 1; i <= list.Count(); ++i) files.push_back(list.GetVal(i));
  }
  // The files of one map (same folder and name) are renamed as one set.
  std::map<std::string, std::vector<std::string>> sets;
  for (const std::string& f : files) {
    std::string base, ext;
    SplitName(f, base, ext);
    sets[base].push_back(f);
  }
  // A map a running program has open, this one included, keeps its names.
  TMapFilesGuard guard;
  for (auto& [base, set] : sets) {
    if (!guard.MayTouch(set.front(), TBulkFileOp::Move)) continue;
    std::vector<std::pair<std::string, std::string>> moves;
    bool clear = true;
    for (const std::string& f : set) {
      std::string target = f;
      if (RemoveSubstrFromFileName(Text, target) == 0 || target == f) {
        clear = false;
        break;
      }
      if (sys::PathExists(target)) clear = false;
      moves.emplace_back(f, target);
    }
    if (!clear) continue;
    size_t done = 0;
    for (; done < moves.size(); ++done)
      if (!sys::MoveFile(moves[done].first, moves[done].second, false)) break;
    if (done < moves.size()) {
      // A failed rename would split the set: the ones made go back.
      while (done > 0) {
        --done;
        (void)sys::MoveFile(moves[done].second, moves[done].first, false);  // undone as far as the system lets
      }
      continue;
    }
    Renamed += int32_t(moves.size());
  }
  InUse = guard.InUse();
  return true;
}
