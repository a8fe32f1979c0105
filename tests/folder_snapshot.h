// Every file of a folder with its bytes, for the tests that hold a command
// to leaving the folder as it found it (no half result, no work file left,
// an earlier result byte for byte), and the names of what differs. The lock
// files and idle journals of the maps open in the program are not among
// them (IsOpenMapsOwn).
#pragma once
#include <filesystem>
#include <map>
#include <string>

#include "landscribe/mapstore/KeepJournal.h"
#include "landscribe/mapstore/MapLock.h"
#include "platform/sys/file.h"
#include "platform/sys/filelock.h"
#include "platform/sys/path.h"

namespace testfolder {

using TFolder = std::map<std::string, std::string>;

// Whether the file at Path is the lock file of a map this program has open
// ("a.sf.lock~"): it is there exactly while the map is open, so what a
// command leaves in a folder is judged without it. One left behind once the
// map is closed is held by nobody, and counts as any other file.
inline bool IsOpenMapLock(const std::filesystem::path& Path) {
  return Path.filename().string().ends_with(".lock~") && sys::FileLock::HeldHere(Path.string());
}

// Whether the file at Path is the journal of a map this program has open
// ("a$$$.sf.keep~") and guards no command: it serves the map from command
// to command and goes when the map is closed.
inline bool IsOpenMapJournal(const std::filesystem::path& Path) {
  const std::string name = sys::FromSystemPath(Path.string());
  if (!name.ends_with(".keep~")) return false;
  const std::string sf = name.substr(0, name.size() - 6);
  return sys::FileLock::HeldHere(MapLockSystemPath(sf)) && !JournalHoldsACommand(sf);
}

// What an open map has beside it while it is open: its lock file, its idle
// journal.
inline bool IsOpenMapsOwn(const std::filesystem::path& Path) { return IsOpenMapLock(Path) || IsOpenMapJournal(Path); }

inline TFolder Snapshot(const std::string& Dir) {
  TFolder all;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(Dir, ec)) {
    if (!e.is_regular_file() || IsOpenMapsOwn(e.path())) continue;
    std::string bytes;
    if (!sys::ReadWholeFile(e.path().string(), bytes)) bytes = "<unreadable>";
    all[e.path().filename().string()] = bytes;
  }
  return all;
}

// Every file of a folder and of the folders in it, named by its path from
// Dir ("sub/a.sf"), and every folder in it as its path with a "/" at the
// end (no bytes).
inline TFolder SnapshotTree(const std::string& Dir) {
  TFolder all;
  std::error_code ec;
  const std::filesystem::path root = sys::ToSystemPath(Dir);
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    const std::string name = std::filesystem::relative(it->path(), root, ec).string();
    if (it->is_directory()) {
      all[name + "/"] = "";
    } else if (!IsOpenMapsOwn(it->path())) {
      std::string bytes;
      if (!sys::ReadWholeFile(it->path().string(), bytes)) bytes = "<unreadable>";
      all[name] = bytes;
    }
  }
  return all;
}

// The files made, changed or gone between two snapshots, each with what
// happened to it; empty when the folder is as it was.
inline std::string Changes(const TFolder& Before, const TFolder& After) {
  std::string out;
  for (const auto& [name, bytes] : After) {
    const auto was = Before.find(name);
    if (was == Before.end())
      out += name + " made; ";
    else if (was->second != bytes)
      out += name + " changed; ";
  }
  for (const auto& [name, bytes] : Before)
    if (After.find(name) == After.end()) out += name + " gone; ";
  return out;
}

}  // namespace testfolder
