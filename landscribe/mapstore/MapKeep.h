// TMapKeep: an open map of the window kept as it is before a command that
// changes it in place and may fail half way (the coordinate recalculation,
// the spot heights for a DEM, the transformations by special objects, the
// basin runs). The map's unsaved edits live only in its working files (its
// work copy); a command that fails puts the map back as it was kept, edits
// included, instead of reading it again from its saved files, and the map
// stays on the files it was on. The keep follows the map object, not the
// slot it was in: a map moved to another slot meanwhile (the maps put in
// another order) is still the one whose failed writes are noticed and that
// is put back.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "landscribe/mapstore/ProjectTables.h"

class TSFFile;

class TMapKeep {
 public:
  TMapKeep() = default;
  // A map still kept (a command left by an exception) is put back.
  ~TMapKeep();
  TMapKeep(const TMapKeep&) = delete;
  TMapKeep& operator=(const TMapKeep&) = delete;

  // Keeps El's map before the command touches it: false, the person told,
  // when it cannot be kept; the command must then leave the map alone. A
  // slot whose map object has no map open has nothing to keep (true).
  [[nodiscard]] bool Keep(TElProject& El);
  // The command failed: the map, its header copy, extents and drawing order
  // as they were kept. When that cannot be done the person is told that the
  // map holds part of the command's work.
  void PutBack();
  // The command is done with the map: its work stays.
  void Done();
  // Whether a write into the kept map has failed since it was kept, whether
  // or not the command's own calls reported it, or a file of the map has
  // been cut short meanwhile.
  [[nodiscard]] bool WriteFailed() const;
  // The kept map's file name (empty when nothing is kept).
  std::string FileName() const;

 private:
  // The slot that holds the kept map object now; none when no slot does
  // (the object is then not touched: it may be gone).
  TElProject* Slot() const;

  TSFFile* fFile = nullptr;
  std::string fFileName;
  BaseSFType fBaseSF{};
  TRectGauss fGaussMeter{};
  TGabarit fGabaritGauss{};
  int32_t fCountObj = 0;
};

// Every open map of the window kept together, for a command that changes
// them in place one after another: a failure on any of them puts them all
// back, so that the command leaves the window's maps as they were whatever
// it had done to the others.
class TOpenMapsKeep {
 public:
  TOpenMapsKeep() = default;
  TOpenMapsKeep(const TOpenMapsKeep&) = delete;
  TOpenMapsKeep& operator=(const TOpenMapsKeep&) = delete;

  // Keeps every open map: false, the person told, when one cannot be kept
  // (none is kept then, and the command must leave the maps alone).
  [[nodiscard]] bool Keep();
  // The file of the first kept map into which a write has failed; empty
  // when none has.
  std::string FailedMap() const;
  void PutBack();
  void Done();

 private:
  std::vector<std::unique_ptr<TMapKeep>> fKeeps;
};

// A map whose file another program has cut short while it is open reads
// zeros past the cut and takes no write (TSFFile::CutFile): a command that
// would keep it is refused with kMapCutText and the file, and one during
// which a file was cut puts the maps back as for a failed write.
inline constexpr const char* kMapCutText = "Файл карты укорочен другой программой, карта не записывается: ";
// Each open map found cut short now is told, once per map opened, with
// kMapCutText and the file, from the event loop after the caller's work
// (a drawing pass looks once per pass).
void TellCutMaps();

// The messages of a map that could not be kept or put back, followed by
// its file name.
inline constexpr const char* kMapNotKeptText = "Команда не выполнена: не могу сохранить состояние карты ";
inline constexpr const char* kMapNotPutBackText =
    "Не могу вернуть карту к состоянию до команды, в ней осталась часть работы команды: ";
