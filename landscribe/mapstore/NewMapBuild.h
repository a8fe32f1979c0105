// A new map that takes the place of a map of its name only when it is whole.
// Imports and commands that write a result map (a Spatial set's "###.sf",
// KML, pickets, isolines, cuts, unions, spot heights) build it beside the
// name under NewMapTempName and move it over the name as one replacement
// (MoveMapFiles): a failed or stopped run leaves an earlier result of that
// name byte for byte as it was, and nothing of itself.
#pragma once
#include <string>

class ISFFile;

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
  // fails (the caller names FileName).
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
  bool fStarted = false;
  bool fInUse = false;
};
