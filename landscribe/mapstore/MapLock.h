// One running program at a time on a map. A map's three files, its "$$$"
// work copies, the copies its tools work on ("$$tool") and the spill files
// of bytes kept for an undo (".keep~") belong to the program that holds the
// map's lock, an advisory lock on a file beside the map ("a.sf.lock~") that
// the system lets go when the program ends, however it ends. Every map
// object takes it when it opens or makes a map and lets it go when it
// closes; the map objects of one program share it. A second program finds
// the map in use and leaves everything of it alone.
//
// The lock file is there only while a program has the map open: the last
// map object that closes it removes it. One left beside a map was left by a
// program that was killed (or in a folder that refused its removal); it
// stops nothing, and the next open takes it as its own.
#pragma once
#include <string>
#include <vector>

#include "platform/sys/filelock.h"

// The ".sf" of the map that a name belongs to: the map itself, or the map
// whose work copy ("a$$$.sf"), tool's copy ("a$$tool.sf") or new map built
// to take its place ("a.sf$$$.sf") the name is.
std::string MapOwningName(const std::string& FileName);
// The lock file of that map, beside its ".sf", named by the map's name in
// lower case: every spelling of the map leads to that one file, and taking
// the lock never lists the folder (a new map's name is not there yet to be
// found). MapLockSystemPath: the same as a system path, the name as spelled.
std::string MapLockFileName(const std::string& FileName);
std::string MapLockSystemPath(const std::string& FileName);
// What a killed program may have left of the map of FileName, never the
// person's only copy of anything: its tools' copies and their journals.
std::vector<std::string> MapLeftoverNames(const std::string& FileName);

// Takes the lock of the map of FileName into Lock; false when another
// running program holds it (Lock then holds nothing). When no program held
// it, what a killed program left (MapLeftoverNames) is removed first: as
// FileName spells them, and under every spelling (the folder listed) when
// the lock file was left too, as a killed program leaves it. In a
// folder where no lock file can be made, nothing is held and nothing is
// removed, and the map opens as before: no program can make work copies
// there either.
[[nodiscard]] bool TakeMapLock(sys::FileLock& Lock, const std::string& FileName);

// An open refused because another program has the map, followed by its name.
inline constexpr const char* kMapInUseText = "Карта открыта в другой программе: ";
