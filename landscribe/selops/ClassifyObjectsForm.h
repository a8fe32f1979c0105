// "Список объектов классификатора": the features of a classification as a
// table (number, code, localisation, name) that sorts by the column clicked;
// the code dialog takes a code and localisation from the row chosen here.
#pragma once
#include <string>

#include "platform/ui/controls.h"

class TZClassification;

class TClassifyObjectsForm : public ui::Form {
 public:
  // Filled from MainClassifier.
  TClassifyObjectsForm();
  void ListViewColumnClick(int Column);
  // The selected row's code and localisation texts; false without one.
  [[nodiscard]] bool SelectedRow(std::string& Code, std::string& Loc) const;
  ui::ListView* ListView1;  // "№", "Код", "Лок.", "Наименование"
  ui::Button* BitBtn1;      // OK
  ui::Button* BitBtn2;      // Cancel
};
extern TClassifyObjectsForm* ClassifyObjectsForm;

// Refills the table of ClassifyObjectsForm with the features of Classifier
// in order: row number from 1, identifier without its last character,
// localisation, name; the first row selected. Nothing without the window.
void FillClassifyObjectsList(TZClassification* Classifier);
