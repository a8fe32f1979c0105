// A new map that takes the place of a map of its name only when it is whole.
// Imports and commands that write a result map (a Spatial set's "###.sf",
// KML, pickets, isolines, cuts, unions, spot heights) build it beside the
// name under NewMapTempName and move it over the name as one replacement
// (MoveMapFiles): a failed or stopped run leaves an earlier result of that
// name byte for byte as it was, and nothing of itself.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "platform/sys/filelock.h"

class ISFFile;

// MoveMapFiles of a build's files onto its name; OtherSpelling := whether a
// file of Dst was there spelled otherwise than Dst (it took the new file
// under that spelling, which the build then gives the name as given).
// NameLock: Dst's lock, which the build holds (see TakeMapLockHeld).
[[nodiscard]] bool MoveBuiltMap(const std::string& Src, const std::string& Dst, bool& OtherSpelling,
                                const sys::FileLock* NameLock = nullptr);

class TNewMapBuild {
 public:
  // The map is built on SF (closed first by Start) and is to be FileName.
  TNewMapBuild(ISFFile* SF, std::string FileName);
  // A build not committed is dropped.
  ~TNewMapBuild();
  TNewMapBuild(const TNewMapBuild&) = delete;
  TNewMapBuild& operator=(const TNewMapBuild&) = delete;

  // SF holds the new, empty map, made under WorkName(). False when
  // FileName is an open map's (said, as a new map over it is refused
  // everywhere), or when the map cannot be made (not said: the caller
  // names FileName in its own message).
  [[nodiscard]] bool Start();
  // Saves the map, closes SF and moves the map over FileName; false, with
  // the build's files removed and FileName's map as it was, when a step
  // fails (the caller names FileName). While a TNewMapBatch lives, the
  // saved map waits beside its name for the batch to place it.
  [[nodiscard]] bool Commit();
  // Closes SF, forgetting what it has not written, and removes the build's
  // files. Nothing when the build was not started or is already done.
  void Drop();

  const std::string& FileName() const { return fName; }
  // Where the map is built ("a.sf$$$.sf" beside "a.sf").
  const std::string& WorkName() const { return fWork; }
  bool Started() const { return fStarted; }
  // Start refused the name because a map of it is open (and said so).
  bool NameInUse() const { return fInUse; }

 private:
  ISFFile* fSF;
  std::string fName, fWork;
  // The lock of the name, from the start until the map is in its place.
  sys::FileLock fLock;
  bool fStarted = false;
  bool fInUse = false;
};

// The maps of one command that writes several (the cuts into sheets, the
// copies with overlap) take their names together: while a batch lives, a
// committed build stays whole beside its name, and a map of a name that the
// command would remove stays too; Place then moves them all over their
// names and removes those. A batch that ends unplaced (the command failed
// or was stopped on a later map) deletes its builds, and no map of those
// names has changed.
class TNewMapBatch {
 public:
  TNewMapBatch();
  ~TNewMapBatch();
  TNewMapBatch(const TNewMapBatch&) = delete;
  TNewMapBatch& operator=(const TNewMapBatch&) = delete;

  // The batch the builds commit into now; null when none lives.
  static TNewMapBatch* Active();
  // A saved build under Work that is to become Name, with the name's lock
  // (its lock file standing), held until the build is placed or dropped.
  void Add(const std::string& Work, const std::string& Name, sys::FileLock&& Lock);
  // The map of Name is to go when the batch is placed: its lock is taken
  // now and held until then. False, kMapInUseText and the map told, when
  // another program has it open (it stays then).
  [[nodiscard]] bool Remove(const std::string& Name);
  // Moves every build over its name and removes the maps to go, in the
  // order they came. Every build is first made ready beside its name: one
  // that cannot be leaves every name as it was (false, Failed that name).
  // Past that each name is replaced or removed on its own, the names after
  // one that fails still placed; false, Failed the first that failed (a
  // replacement whose renames failed twice is finished by the next open).
  [[nodiscard]] bool Place(std::string& Failed);

 private:
  struct TItem {
    std::string Work, Name;  // Work empty: the map of Name goes
    sys::FileLock Lock;      // a build's name's, or the lock of a map to go
  };
  std::vector<TItem> fItems;
  TNewMapBatch* fOuter;
};

// Deletes the map of FileName (DeleteMapFiles), or, while a batch lives,
// leaves that to the batch's placement (TNewMapBatch::Remove); false, told,
// when another program has the map open.
[[nodiscard]] bool RemoveMapOfName(const std::string& FileName);
