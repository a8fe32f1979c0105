// TSpisok: a growable list of references to places in the open maps (map
// number, object record, vertex and the point itself), with its binary list
// file (".spi": Int32 count, then 28-byte records), the text listing written
// beside it (".cross") and loading from an outside text file of
// easting-northing pairs.
#pragma once

#include <cstdint>
#include <string>

#include "platform/sys/file.h"

#pragma pack(push, 1)
// One element; also the record of the list file.
struct TElSpis {
  int32_t NumbMapInProject;  // map number in the project table, 1-based
  int32_t NumbZap;           // object record number, 0 for none
  int32_t NumbVertex;        // global vertex number, 0 for none
  double Xloc;               // northing
  double Yloc;               // easting
};
#pragma pack(pop)
static_assert(sizeof(TElSpis) == 28);

using pSpisArr = TElSpis*;

struct TSpis {
  int32_t Numb = 0;        // number of elements
  int32_t NumbMem = 0;     // room in SpisArr
  int32_t NumbActive = 0;  // 1 after a successful load from a file
  std::string DefFileName = "Spi.spi";
  pSpisArr SpisArr = nullptr;
};

class TSpisok {
 public:
  TSpisok() = default;
  ~TSpisok();
  TSpisok(const TSpisok&) = delete;
  TSpisok& operator=(const TSpisok&) = delete;

  int32_t Count() const { return fDataSpisok.Numb; }
  int32_t CountMem() const { return fDataSpisok.NumbMem; }
  int32_t NumbActive() const { return fDataSpisok.NumbActive; }
  const std::string& DefFileName() const { return fDataSpisok.DefFileName; }
  void SetDefFileName(const std::string& Name) { fDataSpisok.DefFileName = Name; }

  // Count and NumbActive to 0; the array stays.
  void Clear();
  // Releases the array as well.
  void ClearAll();
  // Appends a copy; the capacity becomes count + 100 when it runs out. When
  // the memory cannot be had the element is not added and nothing changes.
  void Add(const TElSpis& El);
  // Element I (1..Count) into El; any other index leaves El unchanged.
  void Get(int32_t I, TElSpis& El) const;
  [[nodiscard]] bool Delete(int32_t I);

  // Writes the list file and, for a non-empty list, the text listing under
  // the same name with the extension ".cross". False when a file cannot be
  // written; each file is replaced whole or left as it was. With Into both
  // are written beside their names into that set, to take their names with
  // the other files of the set.
  [[nodiscard]] bool SaveToFile(const std::string& FileName, sys::WholeFiles* Into = nullptr) const;
  // Replaces the contents with the records of a list file. A file that
  // cannot be read, or whose count does not fit its size, gives false and
  // leaves the list as it was.
  [[nodiscard]] bool LoadFromFile(const std::string& FileName);
  // Replaces the contents with the points of a text file, one "easting
  // northing" pair a line (map 1, no record, no vertex); blank lines are
  // skipped. A missing file, or a line that does not begin with two
  // numbers, gives false and leaves the list as it was.
  [[nodiscard]] bool LoadFromVneshFile(const std::string& FileName);

 private:
  // Makes the array exactly Mem elements long; false when refused.
  [[nodiscard]] bool Resize(int32_t Mem);

  TSpis fDataSpisok;
};

// The name with its extension (after the last '.' of the last component)
// replaced by Ext, or Ext appended when it has none.
std::string ChangeSpisokExt(const std::string& FileName, const std::string& Ext);

// Deletes a list file written by SaveToFile and its ".cross" listing, those
// that exist.
void DeleteSpisokFiles(const std::string& FileName);
