/*
 * Lays out the controls of a page that exports map objects to KML and imports KML files into a new
 * map, and runs those operations. Build must come first: it stores the dialogs, creates the
 * controls and ties the buttons to WriteLines, WritePoints and ReadFiles. These take their
 * settings from the controls at each press; only the line colour is held in the page itself. Both
 * writers get their target from KmlFileNameFor and treat 0 from the exporter as success, while
 * ReadFiles passes the names from two dialogs to ReadKmlFiles and reports what it returns.
 */
#include "landscribe/selops/kml/KmlPage.h"

#include <climits>

#include "landscribe/mapstore/KML_Unit.h"
#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SF_Types.h"
#include "landscribe/mapview/view/Navigation.h"
#include "landscribe/mapview/Selection.h"
#include "landscribe/selops/kml/KmlRead.h"
#include "landscribe/selops/window/PageLayout.h"
#include "platform/sys/numtext.h"
#include "platform/ui/interaction.h"

std::string KmlFileNameFor(bool ByMapName, const std::string& Typed) {
  if (Project.Count < 1) return std::string();
  // ElProject counts from 1, so the check above must come first.
  std::string name = Project.ElProject[1].FileName;
  if (!ByMapName) {
    // A name typed with its own folder (from the root or a drive) is taken
    // as it is; a bare name goes beside the first map.
    const bool rooted =
        !Typed.empty() && (Typed[0] == '/' || Typed[0] == '\\' || (Typed.size() > 1 && Typed[1] == ':'));
    // Either slash ends the folder, and the slash itself is kept: a first map "C:\maps\a.sf" with
    // "test" typed gives "C:\maps\test.KML". A map name without a folder leaves the typed name
    // alone.
    const size_t slash = name.find_last_of("/\\");
    name = rooted ? Typed : (slash == std::string::npos ? std::string() : name.substr(0, slash + 1)) + Typed;
  }
  // A typed name loses whatever follows its last dot: "plan.v2" becomes "plan.KML".
  return ChangeFileExt(name, ".KML");
}

void TKmlPage::Build(ui::WinControl* Page, ui::ColorDialog* Color, ui::OpenDialog* OpenKml, ui::SaveDialog* SaveMap) {
  color_ = Color;
  openKml_ = OpenKml;
  saveMap_ = SaveMap;
  openKml_->MultiSelect = true;
  TPageColumn c{Page};
  c.W = 330;
  c.Group(" Записать объекты в файлы .KML ");
  CheckOnlySelected = c.Check(" только выделенные объекты ");
  CheckNameByMap = c.Check(" имя файла .KML = имя файла .SF");
  CheckNameByMap->SetChecked(true);
  EditName = c.Edit("Задаваемое имя файла ", "test", 200);
  // Matches the box checked above; the handler that keeps the two in step is assigned only further
  // down.
  EditName->SetEnabled(false);
  CheckOpenAfter = c.Check(" Запустить Google-Earth");
  ButtonWritePoints = c.Push("Записать/Показать точечные объекты", 280);
  ButtonWritePoints->SetHint("Записать в файл");
  c.Next(330);
  c.Group(" Линейные объекты ");
  EditStep = c.Edit("Вставить доп. точки через [угл.град.]  ", "1", 100);
  EditMaxPoints = c.Edit("Длина лин. объектов не более [точек]  ", "32000", 100);
  EditWidth = c.Edit("Толщина линии  ", "2", 100);
  ButtonColor = c.Push(" Задать цвет", 120);
  PanelColor = c.Swatch("Цвет линий", 140);
  PanelColor->SetWidth(100);
  PanelColor->SetColor(LineColor);
  PanelColor->SetHint("Текущий цвет отображения");
  ButtonWriteLines = c.Push("Записать/Показать линейные объекты", 280);
  ButtonWriteLines->SetHint("Записать в файл");
  c.Next(330);
  c.Group(" Чтение KML-файлов ");
  EditPointCode = c.Edit("Код точечных объектов ", "32500000", 120);
  EditLineCode = c.Edit("Код линейных объектов ", "32500000", 120);
  EditAreaCode = c.Edit("Код площадных объектов ", "32500000", 120);
  CheckConvertLines = c.Check(" Преобразовать линии в площадные объекты");
  CheckConvertLines->SetChecked(true);
  CheckOpenMap = c.Check("Открыть созданный файл ");
  CheckOpenMap->SetChecked(true);
  ButtonRead = c.Push("Выполнить", 120);
  ButtonRead->SetHint("Записать в файл");

  CheckNameByMap->OnClick = [this] { EditName->SetEnabled(!CheckNameByMap->Checked()); };
  ButtonColor->OnClick = [this] {
    // The dialog starts from the current colour, and cancelling it leaves both LineColor and the
    // swatch as they were.
    color_->Color = LineColor;
    if (!color_->Execute()) return;
    LineColor = color_->Color;
    PanelColor->SetColor(LineColor);
  };
  // The handlers capture this, so the page must stay at its address for as long as the buttons can
  // be pressed.
  ButtonWriteLines->OnClick = [this] { RunSelOperation([this] { WriteLines(); }); };
  ButtonWritePoints->OnClick = [this] { RunSelOperation([this] { WritePoints(); }); };
  ButtonRead->OnClick = [this] { RunSelOperation([this] { ReadFiles(); }); };
}

void TKmlPage::WriteLines() {
  const bool only = CheckOnlySelected->Checked(), byMap = CheckNameByMap->Checked(),
             open = CheckOpenAfter->Checked();
  double step = 0;
  int32_t maxPoints = 0, width = 0;
  // A field that does not parse ends the method here, before the status or the cursor has changed.
  if (!sys::ParseDoubleText(EditStep->Text(), step, true) || !IntField(EditMaxPoints, maxPoints) ||
      !IntField(EditWidth, width))
    return;
  const std::string name = KmlFileNameFor(byMap, EditName->Text());
  SelStatus(kKmlWritingText);
  SetWaitCursor();
  // Without an open map there is nothing to write; a writer that failed has
  // said why, and the status must not claim success.
  const int32_t r =
      name.empty() ? 0 : ExportLinesToKml(name, only, open, step, maxPoints, width, int32_t(LineColor & 0xFFFFFF));
  SelStatus(r == 0 ? kKmlDoneText : "");
  RestoreCursor();
  // r is also 0 when no map is open, so the name is tested too: there is no file to tell of then.
  if (r == 0 && !name.empty()) TellWrittenFiles({name});
}

void TKmlPage::WritePoints() {
  const bool only = CheckOnlySelected->Checked(), byMap = CheckNameByMap->Checked(),
             open = CheckOpenAfter->Checked();
  const std::string name = KmlFileNameFor(byMap, EditName->Text());
  SelStatus(kKmlWritingText);
  SetWaitCursor();
  const int32_t r = name.empty() ? 0 : ExportPointsToKml(name, only, open);
  SelStatus(r == 0 ? kKmlDoneText : "");
  RestoreCursor();
  if (r == 0 && !name.empty()) TellWrittenFiles({name});
}

void TKmlPage::ReadFiles() {
  // An empty point or line code makes ReadKmlFiles return false at once, which ends in the failure
  // message below.
  const std::string point = EditPointCode->Text(), line = EditLineCode->Text(), area = EditAreaCode->Text();
  const bool convert = CheckConvertLines->Checked(), openMap = CheckOpenMap->Checked();
  if (!openKml_->Execute()) return;
  const std::vector<std::string> files = openKml_->Files;
  if (!saveMap_->Execute() || saveMap_->FileName.empty()) return;
  // Any extension chosen in the dialog gives way to ".sf".
  const std::string sf = ChangeFileExt(saveMap_->FileName, ".sf");
  SelStatus(kProcessStartedText);
  std::vector<std::string> unread, partly;
  // The map can be made although some files failed, so both lists matter even when this is true.
  const bool made = ReadKmlFiles(files, sf, point, line, area, convert, &unread, &partly);
  std::string text;
  // Two unread files and one partly read give five lines: a heading with two names, then a heading
  // with one.
  for (const auto& [head, list] : {std::pair{kKmlUnreadText, &unread}, std::pair{kKmlPartlyReadText, &partly}}) {
    if (list->empty()) continue;
    if (!text.empty()) text += "\n";
    text += head;
    for (const std::string& s : *list) text += "\n" + s;
  }
  if (!made) {
    // Opening the name now would close the open maps for nothing.
    SelStatus(kKmlReadFailedText);
    ui::MessageBox(std::string(kKmlReadFailedText) + sf + (text.empty() ? "" : "\n" + text), std::string(),
                   ui::MsgKind::Error);
    return;
  }
  if (!text.empty()) ui::MessageBox(text, std::string(), ui::MsgKind::Warning);
  SelStatus(kKmlDoneText);
  // The map is already on disk by now; a failed opening only replaces the done status.
  if (openMap && !MapListSeams().OpenMapFile(sf)) SelStatus(kResultNotOpenedText + sf);
}
