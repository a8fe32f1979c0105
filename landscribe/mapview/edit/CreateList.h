// The list of objects to create: a small classification of its own kept in
// "ClassList.cls" in the Ini directory, edited from the main classification
// in TEditObjSpisForm and offered while drawing in the pick list
// TCreateObjSpisForm. A feature's Id is the 8-character code followed by
// the localisation digit, its Name2 "1" for a point made by one click.
#pragma once
#include <string>

#include "platform/ui/controls.h"

class TZClassification;

extern TZClassification* CreateListClassifier;
// Set when "ClassList.cls" could not be read: the file is then not written
// over at close.
extern bool CreateListUnreadable;

class TEditObjSpisForm : public ui::Form {
 public:
  TEditObjSpisForm();
  ~TEditObjSpisForm() override;
  void ListViewObjSelect();
  void CheckBox1Click();
  void AddObjectClick();
  void AddAttributeClick();
  void DeleteObjectClick();
  void DeleteAttributeClick();
  void MoveObject(int Step);
  void MoveAttribute(int Step);
  void RefillObjects();
  void RefillAttributes();
  void SaveClick();
  void LoadClick();
  ui::ListView* ListViewObj;   // "Список объектов"
  ui::ListView* ListViewAttr;  // "Список атрибутов"
  ui::ComboBox* ComboBoxObj;
  ui::ComboBox* ComboBoxAttr;
  ui::CheckBox* CheckBox1;  // "Одна точка"
  ui::Button *ButtonSave, *ButtonLoad, *ButtonClose, *ObjUp, *ObjDown, *ObjDelete, *ObjRefill, *ObjAdd, *AttrAdd,
      *AttrUp, *AttrDown, *AttrDelete, *AttrRefill;

 private:
  std::string CurrentId() const;
  bool filling_ = false;
};
extern TEditObjSpisForm* EditObjSpisForm;

class TCreateObjSpisForm : public ui::Form {
 public:
  TCreateObjSpisForm();
  ~TCreateObjSpisForm() override;
  // Refilled from the editor's object list, the former selection kept.
  void Refill();
  void SpeedButton1Click();
  ui::ListBox* ListBox1;
  ui::SpeedButton* SpeedButton1;  // "...", " Редактировать список "
};
extern TCreateObjSpisForm* CreateObjSpisForm;

// Fills the editor's combo boxes from Main and loads List from FileName;
// a file that does not parse leaves the list empty, is reported and kept.
void LoadCreateList(TZClassification& Main, TZClassification& List, const std::string& FileName);
// Writes the list at close unless it could not be read; a failed write is
// told (kCantWriteListFileText + FileName).
void SaveCreateList(const std::string& FileName);
// The selected line of the list of objects to create ("" when none).
std::string CreateListLine();
// The feature of the create list with identifier Id: its second name and
// attribute identifiers; false when unknown.
[[nodiscard]] bool CreateListFeature(const std::string& Id, std::string& Name2, std::vector<std::string>& Attrs);

inline constexpr const char* kObjectExistsText = "Такой объект уже есть";
inline constexpr const char* kNoSuchAttrText = "Нет такого атрибута в исходном классификаторе";
inline constexpr const char* kAttrExistsText = "Такой атрибут у объекта уже есть";
inline constexpr const char* kListUnreadableText = "Список создаваемых объектов не прочитан: начат пустой список";
inline const std::string kCantWriteListFileText = "Не могу записать файл ";
