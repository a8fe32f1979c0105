// The two exchange conversion windows. Each runs outside converters from the
// program's directory (ExeDir) one after another through its own console
// runner and lists what they write.
//
// A conversion is refused while the window's runner is busy or its queue is
// not empty: starting a run would stop the one going on half way. A program
// that cannot be started is listed by name and counted, and the final status
// says how many runs failed instead of claiming success.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "landscribe/mapstore/SpatialComponents.h"
#include "landscribe/mapstore/ZConsoleRunner.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"

inline constexpr const char* kConvBusyText = "Дождитесь окончания преобразования";
// A chosen file that does not open as a map.
inline constexpr const char* kConvNotAMapText = "Неверный формат файла ";
// A chosen map that did not open for a reason told in a message of its own.
inline constexpr const char* kConvNotOpenedText = "Карта не открыта: ";

// One queued outside run: the full command line and the program it starts.
struct TConvCommand {
  std::string Line;
  std::string Program;
};

// Shared by both windows: the queue, its counters and the runner.
class TConvFormBase : public ui::Form {
 public:
  TConvFormBase();
  ~TConvFormBase() override;

  ui::ListBox* ListBox1;
  ui::StatusBar* StatusBar1;
  ui::OpenDialog OpenDialog1;
  ui::Timer Timer1;
  TZConsoleRunner ZConsoleRunner1;

  bool FilesChosen = false;
  int32_t Total = 0;
  int32_t Done = 0;
  int32_t Failed = 0;  // runs of the current conversion that could not start
  std::vector<std::string> Files;
  std::deque<TConvCommand> Queue;

  // A run or a queue is going on.
  [[nodiscard]] bool Busy() const;
  std::string Status() const { return StatusBar1->SimpleText(); }

 protected:
  // The open dialog; on OK the files chosen are the new progress total.
  void ChooseFiles();
  // True when a new conversion may start; otherwise tells the person why not.
  [[nodiscard]] bool MayStart();
  // Starts the command; a program that cannot start is listed and counted.
  [[nodiscard]] bool Start(const TConvCommand& Cmd);
  // The queue's step at a timer tick with the runner idle: true when the
  // queue has just become empty (the final status is the caller's).
  // Progress is shown by Shown(done).
  [[nodiscard]] bool Advance(const std::function<void()>& Shown);
  void SetStatus(const std::string& S) { StatusBar1->SetSimpleText(S); }
  // The final status: Ok when every run started, else a count of failures.
  void Finish(const std::string& Ok);
  bool Waiting = false;  // a button handler waits for a run
};

class TFormConvToObm : public TConvFormBase {
 public:
  TFormConvToObm();
  ui::Button* Open1;
  ui::Button* Button1;     // "Конвертировать формат"
  ui::Button* Button3;     // "Конвертировать классификатор"
  ui::Button* Button2;     // "Протокол"
  ui::Button* ButtonEXIT;  // "Выход"
  TAttributeWriter AttributeWriter1;
  TSpatialWriter SpatialWriter1;

  bool Recoding = false;
  bool RunEnded = false;

  void Open1Click();
  void Button1Click();
  void Button3Click();
  void Button2Click();
  void ButtonEXITClick();
  void FormActivate();
  void Timer1Timer();
  void ZConsoleRunner1DataArriveEvent();
  void ZConsoleRunner1ExecutedEvent();
};

class TForm_Sp_SXF : public TConvFormBase {
 public:
  TForm_Sp_SXF();
  ui::Button* FileOpen1;  // "OpenFile"
  ui::Button* Button1;    // "Преобразовать классификатор"
  ui::Button* Button2;    // "Преобразовать формат"
  ui::Button* Button3;    // "Протокол", no action
  ui::Button* Button4;    // "Выйти "

  bool Recoding = false;
  bool Format = false;

  void FileOpen1Click();
  void Button1Click();
  void Button2Click();
  void Button4Click();
  void FormActivate();
  void Timer1Timer();
  void ZConsoleRunner1DataArriveEvent();
};

extern TFormConvToObm* FormConvToObm;
extern TForm_Sp_SXF* Form_Sp_SXF;
