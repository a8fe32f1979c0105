// The small windows of the main window's commands: the copy into a bitmap
// file, the go-to-point dialog, the key summary, the cursor coordinates and
// the choice of the map that receives new objects. Each is made once by the
// main block; the commands that open them and act on their results are the
// main window's.
#pragma once
#include <cstdint>
#include <string>

#include "platform/ui/controls.h"

// The copy dialog's values: the magnification and the picture's size at it.
extern double CopyZoom;
extern int32_t CopyImageWidth, CopyImageHeight;
extern bool HotKeysLoaded;

inline constexpr const char* kHotKeysFile = "Hot_Keys.txt";
inline constexpr const char* kNoHotKeysText = "Отсутствует файл описания  Hot_Keys.txt";
inline constexpr const char* kAutoNewObjMapText = "Определять автоматически";
inline constexpr const char* kNoCursorCoordsText = "Не могу перевести положение курсора в координаты карты";

// "Диалог копирования в BMP-файл".
class TClipboardForm : public ui::Form {
 public:
  TClipboardForm();
  ~TClipboardForm() override;
  void FormShow();   // Edit1 from CopyZoom, Label3 the picture's size
  void Edit1Change();  // a number gives the size at it, else CopyZoom back
  void FormHide();   // CopyZoom := the magnification last read
  ui::Label *Label1, *Label2, *Label3;
  ui::Edit* Edit1;
  ui::Button *BitBtn1, *BitBtn2;

 private:
  double Pending = 1;
  bool Rewriting = false;
};
extern TClipboardForm* ClipboardForm;

// "Перейти к точке с координатами...".
class TGotoForm : public ui::Form {
 public:
  TGotoForm();
  void RadioGroup1Click();  // the edits of the chosen unit enabled
  ui::RadioGroup* RadioGroup1;
  ui::LabeledEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit6, *Edit7, *Edit8, *Edit9, *Edit10;
  ui::Button *BitBtn1, *BitBtn2;
  ui::LabeledEdit* Edits(int i) const;  // 1..10
};
extern TGotoForm* GotoForm;

// "Краткая документация (F1)": the lines of "Hot_Keys.txt" of the current
// directory, read when the window is made, in a fixed-pitch type in a
// window that shows each line whole; Esc closes it.
inline constexpr const char* kHotKeysFontName = "Courier New";
inline constexpr int kHotKeysFontSize = 9;
// The margin keeps the window inside the screen with its frame; the room
// of a scroll bar; a little room after the longest line.
inline constexpr int kHotKeysScreenMargin = 80;
inline constexpr int kHotKeysScrollBar = 24;
inline constexpr int kHotKeysLineRoom = 8;
class THotKeysForm : public ui::Form {
 public:
  THotKeysForm();
  ~THotKeysForm() override;
  void LoadKeys();  // then FitToLines
  void FitToLines();
  ui::ListBox* ListBox1;
};
extern THotKeysForm* HotKeysForm;

// "Координаты курсора".
class TCoordInfoForm : public ui::Form {
 public:
  TCoordInfoForm();
  ~TCoordInfoForm() override;
  // The last cursor position of the map window in both systems; false,
  // nothing written, when it cannot be taken to the plane.
  [[nodiscard]] bool FormShow();
  ui::LabeledEdit *LabeledEdit1, *LabeledEdit2, *LabeledEdit3, *LabeledEdit4, *LabeledEdit5, *LabeledEdit6,
      *LabeledEdit7, *LabeledEdit8, *LabeledEdit9, *LabeledEdit10;
};
extern TCoordInfoForm* CoordInfoForm;

// "Выбор карты для записи новых объектов".
class TNewObjMapForm : public ui::Form {
 public:
  TNewObjMapForm();
  void RadioGroup1Click();  // NewObjectMap := the item chosen
  ui::RadioGroup* RadioGroup1;
  ui::Button* Button1;  // "OK": closes the window (so do Enter and Esc)
};
extern TNewObjMapForm* NewObjMapForm;

// What the key C and the key F1 and the button "F1" show.
void ShowCoordInfoWindow();
void ShowHotKeysWindow();
// "Карта для записи новых объектов": the list filled and sized, shown.
void ChooseNewObjectMap();
