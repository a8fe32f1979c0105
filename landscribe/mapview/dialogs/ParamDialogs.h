// The three small prompts that commands all over the program borrow: one
// value, one yes/no choice, and a rectangle of four coordinates. Each is made
// once by the main block; the caller fills the controls, shows the window
// modally and reads the controls back when the result is OK.
#pragma once
#include "platform/ui/controls.h"

// "Get Param": Label1 names the value, Edit1 holds it.
class TGetParamForm : public ui::Form {
 public:
  TGetParamForm();
  ui::Label* Label1;
  ui::Edit* Edit1;
  ui::Button* Button1;  // "OK", modal result 1
  ui::Button* Button2;  // "Cancel", modal result 2
};
extern TGetParamForm* GetParamForm;

// "Get Boolean Param": Label1 says what is asked, CheckBox1 is the answer.
class TGetBoolForm : public ui::Form {
 public:
  TGetBoolForm();
  ui::Label* Label1;
  ui::CheckBox* CheckBox1;
  ui::Button* Button1;  // "OK", modal result 1
  ui::Button* Button2;  // "Cancel", modal result 2
};
extern TGetBoolForm* GetBoolForm;

// "Координаты": the start and end corners of a rectangle.
class TKoordForm : public ui::Form {
 public:
  TKoordForm();
  ui::LabeledEdit *Edit1, *Edit2, *Edit3, *Edit4;  // "Xнач.", "Yнач.", "Xкон.", "Yкон."
  ui::Button* Button1;                             // "OK", modal result 1
  ui::Button* Button2;                             // "Cancel", modal result 2
};
extern TKoordForm* KoordForm;

// OK (modal result 1, the default button) and Cancel (2, Esc) side by
// side about the middle of a dialog of the given client width.
void AddDialogButtons(ui::Form* Form, int Width, int Top, ui::Button*& Ok, ui::Button*& Cancel);

// Makes the three windows (the main block's order puts them among the
// others); FreeParamDialogs frees them at exit.
void CreateParamDialogs();
void FreeParamDialogs();
