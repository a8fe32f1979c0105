// A command that walks the open maps reads them record after record from
// each map's current record, and lets the window messages through between
// records. What those messages run (a redraw, a reading at the cursor)
// reads the same maps and moves their current records: the walk would then
// go on from wherever they were left, skipping objects, or end at once and
// be told as done. A TMapCursorsKeep puts every open map's current record
// back as it found it.
#pragma once
#include <cstdint>
#include <vector>

class ISFFile;

class TMapCursorsKeep {
 public:
  TMapCursorsKeep();
  ~TMapCursorsKeep();
  TMapCursorsKeep(const TMapCursorsKeep&) = delete;
  TMapCursorsKeep& operator=(const TMapCursorsKeep&) = delete;

 private:
  struct TAt {
    int32_t Slot;
    ISFFile* Map;
    int32_t Record;
  };
  std::vector<TAt> fAt;
};
