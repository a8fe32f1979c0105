#include "landscribe/mapstore/MapLock.h"

#include "landscribe/kernel/FileUtils.h"
#include "landscribe/mapstore/SF_Types.h"
#include "landscribe/mapstore/SfFile.h"
#include "platform/sys/codepage.h"
#include "platform/sys/path.h"

namespace {

// Whether Text ends with Tail, letters compared without regard to case.
bool EndsWithNoCase(const std::string& Text, const std::string& Tail) {
  return Text.size() >= Tail.size() && UpperCaseAnsiStr(Text.substr(Text.size() - Tail.size())) == UpperCaseAnsiStr(Tail);
}

}  // namespace

std::string MapOwningName(const std::string& FileName) {
  std::string base = ChangeFileExt(FileName, "");
  for (const char* copy : {"$$$", "$$tool"}) {
    if (!EndsWithNoCase(base, copy)) continue;
    base.resize(base.size() - std::char_traits<char>::length(copy));
    // "a.sf$$$": a new map built beside the map "a.sf".
    return EndsWithNoCase(base, ".sf") ? base : base + ".sf";
  }
  return base + ".sf";
}

std::string MapLockSystemPath(const std::string& FileName) {
  const std::string own = MapOwningName(FileName);
  const size_t cut = own.find_last_of("/\\");
  const std::string folder = cut == std::string::npos ? std::string() : own.substr(0, cut + 1);
  return sys::SystemPathAsSpelled(folder, sys::LowerCp1251(own.substr(folder.size())) + ".lock~");
}

std::string MapLockFileName(const std::string& FileName) { return sys::FromSystemPath(MapLockSystemPath(FileName)); }

std::vector<std::string> MapLeftoverNames(const std::string& FileName) {
  const std::string own = MapOwningName(FileName), base = ChangeFileExt(own, "");
  // Not the journals of the map's own files or of its work copies: those
  // put back a command a killed program left half done, and the open that
  // takes the files settles them (used, or told and removed).
  return {base + "$$tool.sf", base + "$$tool.mf", base + "$$tool.hf", base + "$$tool.sf.keep~",
          NewMapTempName(own) + ".keep~"};
}

namespace {

// The lock file's system path with its folder taken as spelled: mostly the
// folder is there so, and the look that would find it so is saved.
std::string MapLockSpelledPath(const std::string& FileName) {
  const std::string own = MapOwningName(FileName);
  const size_t cut = own.find_last_of("/\\");
  const std::string folder = cut == std::string::npos ? std::string() : own.substr(0, cut + 1);
  return sys::SpelledSystemPath(folder + sys::LowerCp1251(own.substr(folder.size())) + ".lock~");
}

}  // namespace

bool TakeMapLock(sys::FileLock& Lock, const std::string& FileName) {
  const std::string spelled = MapLockSpelledPath(FileName);
  sys::FileLock::Result got = Lock.Take(spelled);
  // A folder spelled otherwise than it is: found ignoring case.
  if (got == sys::FileLock::Result::Unavailable) {
    const std::string found = MapLockSystemPath(FileName);
    if (found != spelled) got = Lock.Take(found);
  }
  switch (got) {
    case sys::FileLock::Result::Busy:
      return false;
    case sys::FileLock::Result::Taken: {
      // A lock file there already is a program's that was killed (one that
      // ends lets its lock go and removes the file): its tools' copies and
      // spill files are left, under any spelling it may have given the
      // map. Without one, nothing was left, and no name is tried: the lock
      // is taken at every open, a reading of many small files included.
      if (!Lock.FoundLeft()) return true;
      const std::vector<std::string> left = MapLeftoverNames(FileName);
      const size_t cut = left[0].find_last_of("/\\");
      const std::string folder = cut == std::string::npos ? std::string() : left[0].substr(0, cut + 1);
      std::vector<std::string> names;
      for (const std::string& f : left) names.push_back(f.substr(folder.size()));
      std::string dir;
      // One that stays is removed at a later open.
      (void)sys::DeleteFilesIn(folder, names, dir, true);
      return true;
    }
    default:
      return true;
  }
}
