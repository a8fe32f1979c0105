// TSFInfoFormNew ("Информация по объектам"): the objects of FoundObjects
// with their codes and classification names, the attributes of the chosen
// one decoded with the main classification, its area, length and point
// counts. The operator edits, deletes and adds attributes; the edits of an
// object are written back as its whole attribute line when another object
// is chosen, on "Выйти" or Enter, or after the question asked when the
// window hides with edits pending. Shown modally by the information tool
// and by the commit of a new object (Execute).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/controls.h"

class TSFInfoFormNew : public ui::Form {
 public:
  TSFInfoFormNew();
  ~TSFInfoFormNew() override;

  ui::Button* ButtonExit;      // "Выйти", modal result 1 after the write-back
  ui::Button* ButtonShow;      // " Объекты ": "Показать на карте", modal result 6
  ui::Button* ButtonAdd;       // " Атрибуты ": "Добавить"
  ui::Button* ButtonDelete;    // "Удалить"
  ui::Button* ButtonLine;      // "Строка", hidden and disabled
  ui::CheckBox* CheckNoDecode;  // " Не делать расшифровку перечисляемых атрибутов "
  ui::ListView* ListObjects;   // " Список объектов ": "№", "Запись", "Карта", "Код объекта", "Наименование"
  ui::ListView* ListAttrs;     // " Список атрибутов ": "№", "Код", "Имя", "Индекс", "Значение"
  ui::ComboBox* ComboEdit;     // " Редактирование атрибута "
  ui::StatusBar* StatusBar1;   // S, L, points and parts

  // Prepares the window over FoundObjects, shows it modally and, as it
  // hides with edits pending, asks whether to save them. The modal result:
  // 1 OK, 2 Cancel, 6 Yes (Project's active map and object then set).
  int Execute();

  // The 1-based object row whose attributes were changed and not written;
  // 0 for none.
  int32_t PendingEditRow = 0;
  // Writes the attribute rows back to the object of PendingEditRow; true
  // when nothing was pending or they were written; false, with
  // kCantWriteAttrsText and the map's file told, when the write failed (the
  // edit stays pending).
  [[nodiscard]] bool WriteBackObjectAttributes();
  void ShowObjectMetricStats();

  // Handlers, as the person's actions call them.
  void FormShow();
  void FormHide();
  void ObjectRowChosen();
  void AttrRowChosen();
  void EditChanged();
  void ExitClick();
  void ShowClick();
  void AddClick();
  void DeleteClick();
  void LineClick();
  void NoDecodeClick();

 private:
  // Map and record of object row Row (0-based); false outside the list.
  [[nodiscard]] bool RowObject(int Row, int32_t& Map, int32_t& Rec) const;
  int ChosenObjectRow() const;  // 0-based, -1 for none
  // The object rows, one per found object, kept compactly and handed to
  // the list cell by cell: a search may find a million objects, which rows
  // of their own would take the list seconds to hold. Each object is read
  // once as the window is prepared, never as the list draws (a drawing pass
  // beneath the window walks the same maps).
  struct TObjectRow {
    int32_t Map, Rec;
    int32_t Name;  // index into names_; -1: the object could not be read
    char Code[9];  // as stored, zero-terminated
    int8_t Loc;    // base localisation
  };
  void FillObjectRows();
  std::string ObjectCell(int Row, int Column) const;
  std::vector<TObjectRow> rows_;
  std::vector<std::string> names_;
  int shownRow_ = -1;            // the object row the attribute list belongs to
  bool reselecting_ = false;
};
extern TSFInfoFormNew* SFInfoFormNew;
