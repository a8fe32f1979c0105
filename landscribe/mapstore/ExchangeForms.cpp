#include "landscribe/mapstore/ExchangeForms.h"

#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/MapOpen.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/SF_Types.h"
#include "landscribe/mapstore/SpatialSet.h"
#include "landscribe/mapstore/Workspace.h"
#include "platform/sys/path.h"
#include "platform/ui/interaction.h"

TFormConvToObm* FormConvToObm = nullptr;
TForm_Sp_SXF* Form_Sp_SXF = nullptr;

namespace {

const char Q = '"';

// The extension of the name's last component with its dot; empty when none.
std::string ExtOf(const std::string& Name) {
  const size_t slash = Name.find_last_of("/\\");
  const size_t dot = Name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
  return Name.substr(dot);
}

std::string WithoutExt(const std::string& Name) { return Name.substr(0, Name.size() - ExtOf(Name).size()); }

}  // namespace

TConvFormBase::TConvFormBase() {
  ListBox1 = new ui::ListBox(this);
  StatusBar1 = new ui::StatusBar(this);
  StatusBar1->SetSimplePanel(true);
  StatusBar1->SetHeight(22);
  StatusBar1->SetAlign(ui::Align::Bottom);
  Timer1.SetEnabled(false);
  Timer1.SetInterval(1000);
  // Esc here, as in the main window, ends the program a conversion waits for.
  OnKeyDown = [](uint16_t& Key, ui::Shift) {
    if (Key == ui::VK_ESCAPE) StopWaitedProgram();
  };
}

TConvFormBase::~TConvFormBase() {
  // The runner's events reach the list and the status: the child is stopped
  // and its reader joined while they still exist.
  Timer1.SetEnabled(false);
  Timer1.OnTimer = nullptr;
  ZConsoleRunner1.OnDataArriveEvent = nullptr;
  ZConsoleRunner1.OnExecutedEvent = nullptr;
  ZConsoleRunner1.OnTerminatedEvent = nullptr;
  ZConsoleRunner1.Terminate();
}

bool TConvFormBase::Busy() const { return Waiting || ZConsoleRunner1.Running() || !Queue.empty(); }

bool TConvFormBase::MayStart() {
  if (!FilesChosen) return false;
  if (!Busy()) return true;
  ui::MessageBox(kConvBusyText, Caption(), ui::MsgKind::Warning);
  return false;
}

void TConvFormBase::ChooseFiles() {
  if (!OpenDialog1.Execute()) return;
  Files = OpenDialog1.Files;
  FilesChosen = !Files.empty();
  Total = int32_t(Files.size());
}

bool TConvFormBase::Start(const TConvCommand& Cmd) {
  ZConsoleRunner1.CommandLine = Cmd.Line;
  if (ZConsoleRunner1.Execute()) return true;
  ++Failed;
  ListBox1->AddItem("Не удалось запустить программу " + Cmd.Program);
  return false;
}

bool TConvFormBase::Advance(const std::function<void()>& Shown) {
  if (Queue.size() >= 2) {
    ++Done;
    Shown();
    Queue.pop_front();
    (void)Start(Queue.front());  // a refusal is listed and counted in Failed
    return false;
  }
  Queue.pop_front();
  return true;
}

void TConvFormBase::Finish(const std::string& Ok) {
  if (Failed == 0)
    SetStatus(Ok);
  else
    SetStatus("Не выполнено " + std::to_string(Failed) + "/" + std::to_string(Total));
}

// ---------------------------------------------------------------------------

TFormConvToObm::TFormConvToObm() {
  SetCaption("Преобразование в обменный формат");
  SetClientSize(520, 380);
  Open1 = new ui::Button(this, "Open");
  Open1->SetBounds(8, 8, 90, 25);
  Button1 = new ui::Button(this, "Конвертировать формат");
  Button1->SetBounds(104, 8, 170, 25);
  Button3 = new ui::Button(this, "Конвертировать классификатор");
  Button3->SetBounds(280, 8, 230, 25);
  Button2 = new ui::Button(this, "Протокол");
  Button2->SetBounds(8, 40, 90, 25);
  ButtonEXIT = new ui::Button(this, "Выход");
  ButtonEXIT->SetBounds(420, 40, 90, 25);
  ListBox1->SetBounds(8, 72, 504, 278);
  OpenDialog1.MultiSelect = true;
  OpenDialog1.Filter =
      "SF|*.sf|SXF-бин.|*.sxf|SXF-текст.|*.txf|Морские|*.crt|Горизонтали (текст)|*.txt|Другое|*.*";
  Open1->OnClick = [this] { Open1Click(); };
  Button1->OnClick = [this] { Button1Click(); };
  Button3->OnClick = [this] { Button3Click(); };
  Button2->OnClick = [this] { Button2Click(); };
  ButtonEXIT->OnClick = [this] { ButtonEXITClick(); };
  // The window has no activation of its own here: showing it is one.
  OnActivate = [this] { FormActivate(); };
  OnShow = OnActivate;
  Timer1.OnTimer = [this] { Timer1Timer(); };
  ZConsoleRunner1.OnDataArriveEvent = [this] { ZConsoleRunner1DataArriveEvent(); };
  ZConsoleRunner1.OnExecutedEvent = [this] { ZConsoleRunner1ExecutedEvent(); };
  ZConsoleRunner1.OnTerminatedEvent = [this] { RunEnded = true; };
  Center();
}

void TFormConvToObm::Open1Click() { ChooseFiles(); }

void TFormConvToObm::Button1Click() {
  if (!MayStart()) return;
  const std::string ext = ExtOf(Files[0]);
  Failed = 0;
  if (ext == ".sf") {
    if (WorkMap2 != nullptr) WorkMap2->Close();
    const size_t n = Files.size();
    for (size_t i = 0; i < n; ++i) {
      ListBox1->AddItem(std::to_string(i + 1) + "/" + std::to_string(n) + "    " + Files[i]);
      ui::ProcessMessages();
      int32_t err = 0;
      // A map of the list open in the window is converted as the person
      // sees it, unsaved edits included, not from its saved files.
      ISFFile* map = WindowMapOf(Files[i]);
      if (map == nullptr && WorkMap2 != nullptr && WorkMap2->Open(Files[i].c_str(), false, err)) map = WorkMap2;
      if (map == nullptr) {
        ++Failed;
        // Why, as the map window says it: another program's map, a
        // replacement of its files left unfinished, a file of no map; a
        // journal's outcome has been told in its own message.
        const std::string why = MapOpenFailureText(WorkMap2, Files[i], TMapOpenFor::Tool, err, kConvNotAMapText);
        ListBox1->AddItem(why.empty() ? kConvNotOpenedText + Files[i] : why);
        continue;
      }
      // A set that cannot be written has been named in a message and
      // removed by the export.
      if (!ExportSpatialSet(map, Files[i], AttributeWriter1, SpatialWriter1)) ++Failed;
      if (WorkMap2 != nullptr) WorkMap2->Close();
    }
    if (Failed == 0) {
      ListBox1->AddItem("Выполнено");
      return;
    }
    Finish("");
    ListBox1->AddItem(Status());
    return;
  }
  Recoding = false;
  Done = 0;
  if (ext == ".txt") {
    const size_t n = Files.size();
    Waiting = true;
    for (size_t i = 0; i < n; ++i) {
      ListBox1->AddItem(" ");
      ListBox1->AddItem("Обработка файла " + std::to_string(i + 1) + "/" + std::to_string(n));
      RunEnded = false;
      // A program that could not start reports no end: nothing to wait for.
      if (!Start({ExeDir + "demtospat.exe" + " " + Q + Files[i] + Q, "demtospat.exe"})) continue;
      // The end is told by an event from the reader, which finishes just
      // after: wait for both, so that the next file starts on a free
      // runner and the form is idle when the last one returns.
      // Esc ends a program that never ends; the files after it are left.
      if (!WaitForProgram(ZConsoleRunner1, [this] { return RunEnded && !ZConsoleRunner1.Running(); }, 1)) {
        ++Failed;
        ListBox1->AddItem(kProgramStoppedText + std::string("demtospat.exe"));
        break;
      }
    }
    Waiting = false;
    if (Failed > 0) Finish("");
    return;
  }
  std::string line = ExeDir + "import.exe";
  for (const std::string& f : Files) line += std::string(" ") + Q + f + Q;
  if (!Start({line, "import.exe"})) Finish("");
}

void TFormConvToObm::Button3Click() {
  if (!MayStart()) return;
  for (const std::string& f : Files) {
    const std::string pass = WithoutExt(f) + ".passport";
    const std::string copy = WithoutExt(f) + "_new.passport";
    if (sys::FileExists(pass) && !sys::CopyFile(pass, copy, false)) {
      ui::MessageBox("Не могу записать файл " + copy, Caption(), ui::MsgKind::Error);
      return;
    }
  }
  Recoding = true;
  for (const std::string& f : Files)
    Queue.push_back({ExeDir + "encoder.exe " + Q + ExeDir + "smallscale_exch.enc" + Q + " " + Q + f + Q, "encoder.exe"});
  Done = 0;
  Failed = 0;
  (void)Start(Queue.front());  // a refusal is listed and counted in Failed
  SetStatus("");
}

void TFormConvToObm::Button2Click() {
  if (Files.empty()) return;
  const std::string log = WithoutExt(Files[0]) + ".log";
  if (!ui::StartProgram(ExeDir + "stat.exe", {log})) ListBox1->AddItem("Не удалось запустить программу stat.exe");
}

void TFormConvToObm::ButtonEXITClick() {
  Timer1.SetEnabled(false);
  SetModalResult(ui::mrOk);
  Close();
}

void TFormConvToObm::FormActivate() {
  ListBox1->Clear();
  Recoding = false;
  Timer1.SetEnabled(true);
}

void TFormConvToObm::Timer1Timer() {
  if (!Recoding || Queue.empty() || ZConsoleRunner1.Running()) return;
  if (Advance([this] { SetStatus("Выполнено " + std::to_string(Done) + "/" + std::to_string(Total)); }))
    Finish("Перекодировка 100% OK");
}

void TFormConvToObm::ZConsoleRunner1DataArriveEvent() {
  const std::string& line = ZConsoleRunner1.LastData();
  ListBox1->AddItem(line);
  if (!Recoding && line.find("loading") != std::string::npos) {
    SetStatus("Выполнено " + std::to_string(Done) + "/" + std::to_string(Total));
    ++Done;
  }
}

void TFormConvToObm::ZConsoleRunner1ExecutedEvent() {
  RunEnded = true;
  if (!Recoding) SetStatus("Импорт 100% OK");
}

// ---------------------------------------------------------------------------

TForm_Sp_SXF::TForm_Sp_SXF() {
  SetCaption("Конвертирование Spatial --> SXF");
  SetClientSize(520, 380);
  FileOpen1 = new ui::Button(this, "OpenFile");
  FileOpen1->SetBounds(8, 8, 90, 25);
  Button1 = new ui::Button(this, "Преобразовать классификатор");
  Button1->SetBounds(104, 8, 220, 25);
  Button2 = new ui::Button(this, "Преобразовать формат");
  Button2->SetBounds(330, 8, 180, 25);
  Button3 = new ui::Button(this, "Протокол");
  Button3->SetBounds(8, 40, 90, 25);
  Button4 = new ui::Button(this, "Выйти ");
  Button4->SetBounds(420, 40, 90, 25);
  ListBox1->SetBounds(8, 72, 504, 278);
  OpenDialog1.MultiSelect = true;
  OpenDialog1.Filter = "SPATIAL|*.Spatial";
  FileOpen1->OnClick = [this] { FileOpen1Click(); };
  Button1->OnClick = [this] { Button1Click(); };
  Button2->OnClick = [this] { Button2Click(); };
  Button4->OnClick = [this] { Button4Click(); };
  // The window has no activation of its own here: showing it is one.
  OnActivate = [this] { FormActivate(); };
  OnShow = OnActivate;
  Timer1.OnTimer = [this] { Timer1Timer(); };
  Timer1.SetEnabled(true);
  ZConsoleRunner1.OnDataArriveEvent = [this] { ZConsoleRunner1DataArriveEvent(); };
  Center();
}

void TForm_Sp_SXF::FileOpen1Click() { ChooseFiles(); }

void TForm_Sp_SXF::Button1Click() {
  if (!MayStart()) return;
  Recoding = true;
  for (const std::string& f : Files)
    Queue.push_back({ExeDir + "encoder.exe " + Q + ExeDir + "internal_exch.enc" + Q + " " + Q + f + Q, "encoder.exe"});
  SetStatus("Перекодировка...");
  Done = 0;
  Failed = 0;
  (void)Start(Queue.front());  // a refusal is listed and counted in Failed
}

void TForm_Sp_SXF::Button2Click() {
  if (!MayStart()) return;
  Format = true;
  for (const std::string& f : Files)
    Queue.push_back({ExeDir + "spatexport.exe " + Q + WithoutExt(f) + "_new.spatial" + Q + " -L", "spatexport.exe"});
  SetStatus("Преобразование формата...");
  Done = 0;
  Failed = 0;
  (void)Start(Queue.front());  // a refusal is listed and counted in Failed
}

void TForm_Sp_SXF::Button4Click() {
  SetModalResult(ui::mrOk);
  Close();
}

void TForm_Sp_SXF::FormActivate() {
  ListBox1->Clear();
  Recoding = false;
  Format = false;
}

void TForm_Sp_SXF::Timer1Timer() {
  const auto percent = [this] { SetStatus("Выполнено " + std::to_string(Total > 0 ? Done * 100 / Total : 0) + "%"); };
  if (Recoding && !Queue.empty() && !ZConsoleRunner1.Running()) {
    if (!Advance(percent)) return;
    Finish("Перекодировка 100% OK");
    Recoding = false;
    Done = 0;
  }
  if (Format && !Queue.empty() && !ZConsoleRunner1.Running()) {
    if (!Advance(percent)) return;
    Finish("Формат преобразован");
    Format = false;
    Done = 0;
  }
}

void TForm_Sp_SXF::ZConsoleRunner1DataArriveEvent() { ListBox1->AddItem(ZConsoleRunner1.LastData()); }
