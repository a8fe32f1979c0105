// The rows of the list " Список выделенных объектов ": one per selected
// object that could be opened, kept compactly (a million rows are a few
// tens of megabytes) and handed to the list view cell by cell. Sorting
// reorders the rows; every row keeps its map and record.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class TIntIntCont;
class TZClassification;

inline constexpr const char* kOutsideClassListText = "Вне классификатора";

struct TSelListRow {
  int32_t Pos;  // position in SelObjects when the list was filled
  int32_t Map;
  int32_t Rec;
  int32_t Name;  // index into the names
  char Code[9];  // as stored, zero-terminated
  int8_t Loc;    // reduced to the single-part form
};

class TSelListRows {
 public:
  // One row per (record, map) pair of Sel whose object opens; names from
  // Cls (code + localisation digit, upper case), else "Вне классификатора".
  void Fill(const TIntIntCont& Sel, TZClassification* Cls);
  void Clear();
  int32_t Count() const { return int32_t(fRows.size()); }
  const TSelListRow& Row(int32_t I) const { return fRows[size_t(I)]; }
  const std::string& Name(int32_t I) const { return fNames[size_t(fRows[size_t(I)].Name)]; }
  // Column 0 "№", 1 "Карта", 2 "Запись", 3 "Код", 4 "Лок", 5 "Наименование".
  std::string Cell(int32_t I, int Column) const;
  // Ascending by a column, numbers by value where both cells are numbers,
  // else by bytes; equal rows keep their order.
  void Sort(int Column);
  void Remove(int32_t I);
  // The row of (Map, Rec); -1 for none.
  int32_t Find(int32_t Map, int32_t Rec) const;

 private:
  std::vector<TSelListRow> fRows;
  std::vector<std::string> fNames;
};
