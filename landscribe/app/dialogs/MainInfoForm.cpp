/*
 * Shows, for the open project, one row of check counts per map, their object total and the
 * drawing-style protocol. FormShow gathers everything anew at each showing, running the classifier
 * check map by map under a progress bar. Rows are added in map order, and ListView1DblClick relies
 * on that to get from a row back to its map and start the log viewer. MapLogArgument turns that
 * map's file name into the viewer's argument.
 */
#include "landscribe/app/dialogs/MainInfoForm.h"

#include "landscribe/kernel/ProgressUnit.h"
#include "landscribe/mapstore/ClassifierChecks.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/GraphData.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/app/commands/OutsidePrograms.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/kernel/SpisokUnit.h"
#include "platform/ui/application.h"

TMainInfoForm* MainInfoForm = nullptr;

namespace {

std::string WithoutFolder(const std::string& F) {
  const size_t s = F.find_last_of("/\\");
  return s == std::string::npos ? F : F.substr(s + 1);
}

// Two counts in one cell: 5 and 2 read "5  ( 2 )".
std::string Pair(int32_t A, int32_t B) { return std::to_string(A) + "  ( " + std::to_string(B) + " )"; }

}  // namespace

// Works on the text alone and does not look at the disk. For "plan_000001.sf" the base is the 11
// characters "plan_000001"; taking off 7 leaves "plan", so the result is "plan.log" in quotes. A
// base name of 7 characters or fewer is cut to nothing, leaving just ".log" after the folder.
std::string MapLogArgument(const std::string& MapFile) {
  const size_t s = MapFile.find_last_of("/\\");
  const size_t d = MapFile.find_last_of('.');
  // A dot counts as the start of the extension only after the last separator, so a dot in a folder
  // name does not cut the path.
  std::string base = d != std::string::npos && (s == std::string::npos || d > s) ? MapFile.substr(0, d) : MapFile;
  const size_t nameStart = s == std::string::npos ? 0 : s + 1;
  const size_t nameLen = base.size() - nameStart;
  base.resize(nameStart + (nameLen > 7 ? nameLen - 7 : 0));
  return "\"" + base + ".log\"";
}

TMainInfoForm::TMainInfoForm() {
  SetCaption("Информация о проекте");
  SetClientSize(640, 420);
  PageControl1 = new ui::PageControl(this);
  PageControl1->SetAlign(ui::Align::Client);
  auto* general = new ui::TabSheet(PageControl1, "Общая");
  auto* graph = new ui::TabSheet(PageControl1, "Файл графики");
  StatusBar2 = new ui::StatusBar(general);
  StatusBar2->AddPanel("", 300);
  StatusBar2->SetHeight(20);
  StatusBar2->SetAlign(ui::Align::Bottom);
  StatusBar1 = new ui::StatusBar(general);
  StatusBar1->AddPanel("", 300);
  StatusBar1->SetHeight(20);
  StatusBar1->SetAlign(ui::Align::Bottom);
  ListView1 = new ui::ListView(general);
  ListView1->AddColumn("файл", 200);
  ListView1->AddColumn("Объектов", 80);
  ListView1->AddColumn("Вне класс.", 100);
  ListView1->AddColumn("Хар-к вне класс.", 110);
  ListView1->AddColumn("Без графики", 100);
  ListView1->SetAlign(ui::Align::Client);
  general->Realign();
  Memo1 = new ui::Memo(graph);
  Memo1->SetAlign(ui::Align::Client);
  Memo1->SetReadOnly(true);
  graph->Realign();
  Realign();
  ListView1->OnDblClick = [this] { ListView1DblClick(); };
  OnShow = [this] { FormShow(); };
  Center();
}

// Both handlers capture this, so they are dropped before the base class is torn down and cannot
// call into a half-destroyed form.
TMainInfoForm::~TMainInfoForm() {
  OnShow = nullptr;
  ListView1->OnDblClick = nullptr;
}

void TMainInfoForm::FormShow() {
  ShowProgress();
  SetProgressBarText("Сбор информации");
  ListView1->Clear();
  int64_t total = 0;
  // Maps are numbered from 1. Without a classifier or an object list the loop does not run, and
  // the window shows no rows and a total of 0.
  for (int32_t m = 1; m <= Project.Count && MainClassifier != nullptr && ObjSpisok != nullptr; ++m) {
    ui::ProcessMessages();
    TClassifierCounts c;
    // A failed check ends the whole gathering: this map and the later ones get no row, and the
    // total covers just the rows shown.
    if (!CheckMapByClassifier(3, m, *MainClassifier, c, *ObjSpisok)) break;
    SetProgressPos(m * 100 / Project.Count);
    ui::ListItem* it = ListView1->Add();
    it->SetCaption(WithoutFolder(Project.ElProject[m].FileName));
    it->AddSubItem(std::to_string(c.Total));
    it->AddSubItem(Pair(c.Unknown, c.UnknownKeys));
    it->AddSubItem(Pair(c.AttrErrors, c.BadAttrNames));
    it->AddSubItem(Pair(c.Graphless, c.GraphlessKeys));
    total += c.Total;
  }
  StatusBar1->SetPanelText(0, "Общее кол-во объектов = " + std::to_string(total));
  Memo1->Clear();
  if (GraphStyles != nullptr && GraphStyles->GetCountLinesProt() > 0) {
    const TStringCont& p = GraphStyles->GetStringsProt();
    for (int32_t i = 1; i <= p.Count(); ++i) Memo1->AddLine(p.GetVal(i));
  } else {
    Memo1->AddLine(kNoStyleErrorsText);
  }
  HideProgress();
}

void TMainInfoForm::ListView1DblClick() {
  ui::ListItem* it = ListView1->Selected();
  if (it == nullptr) return;
  // Row indexes start at 0 and map numbers at 1. Sorting or filtering the list would break this
  // link.
  const int32_t m = it->Index() + 1;
  // The project may hold fewer maps now than when the list was filled, so the number is checked
  // before it indexes ElProject.
  if (m < 1 || m > Project.Count) return;
  // A missing program, or one that does not start, is told by the start.
  (void)StartOutsideProgram(kStatProgram, MapLogArgument(Project.ElProject[m].FileName));
}
