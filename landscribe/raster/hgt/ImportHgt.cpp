/*
 * Runs two outside programs in turn to make terrain tiles, and if asked one raster, from a folder
 * of height files, and moves tiles between a folder and its degree-block sub-folders. ImportHgt
 * takes its settings from a modal dialog and passes each command line to RunAndWait, whose answer
 * decides whether the next step runs. Sorting works from names alone: ParseTawsName reads the
 * tile's corner, TawsBlockDirName turns it into a block folder and DistributeTawsToDirs moves the
 * file, while GatherTawsFromDirs undoes this without reading names. The routines share one
 * progress window, so a path that leaves after showing it must hide it again.
 */
#include "landscribe/raster/hgt/ImportHgt.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "landscribe/kernel/FileUtils.h"
#include "landscribe/kernel/ProgressUnit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/MapFilesGuard.h"
#include "landscribe/mapstore/ZConsoleRunner.h"
#include "landscribe/raster/dem/Pyramids.h"
#include "landscribe/raster/process/RasterHandles.h"
#include "landscribe/raster/window/MyRastr.h"
#include "platform/sys/path.h"
#include "platform/ui/application.h"
#include "platform/ui/interaction.h"

// Null until set elsewhere; ImportHgt does nothing while its form is null.
TImportHgtForm* ImportHgtForm = nullptr;
TTawsCatalogsForm* TawsCatalogsForm = nullptr;

namespace {

void SetWindowStatus(const std::string& Text) {
  // The window, its bar or its panels may be absent, and then the text is dropped; otherwise it
  // goes to the last panel.
  if (MyRastrForm != nullptr && MyRastrForm->StatusBar1 != nullptr && MyRastrForm->StatusBar1->PanelCount() > 0)
    MyRastrForm->StatusBar1->SetPanelText(MyRastrForm->StatusBar1->PanelCount() - 1, Text);
}

std::string Counter(size_t i, size_t n) { return std::to_string(i) + "/" + std::to_string(n); }

// The outside program Name of the program's folder, then without ".exe";
// empty (after a message naming it) when neither exists.
std::string FindProgram(const std::string& Name) {
  std::string p = sys::ProgramDir() + "/" + Name + ".exe";
  if (!sys::FileExists(p)) p = sys::ProgramDir() + "/" + Name;
  if (sys::FileExists(p)) return p;
  ui::MessageBox(std::string(kNoTileToGrid) + Name + ".exe", "", ui::MsgKind::Error, ui::MsgButtons::Ok);
  return {};
}

// Starts CommandLine on the raster window's second runner and waits for it:
// false when the person stopped it (said in the window's status).
[[nodiscard]] bool RunAndWait(const std::string& CommandLine) {
  TZConsoleRunner& runner = RastrConsoleRunner2();
  runner.CommandLine = CommandLine;
  RastrRunnerFinished = false;
  // When Execute returns false nothing is waited for and the result is still true, so true means
  // "not stopped", not "succeeded". Callers that need a result must look for the output file.
  const bool ended = !runner.Execute() || WaitConsoleRunner();
  RastrRunnerFinished = true;
  if (!ended) SetWindowStatus(kProgramStoppedText + ProgramNameOf(CommandLine));
  return ended;
}

std::string FileNameOnly(const std::string& Path) {
  // Both separators count, because paths here are joined with either one. A bare name comes back
  // whole.
  const size_t s = Path.find_last_of("/\\");
  return s == std::string::npos ? Path : Path.substr(s + 1);
}

bool ParseInt(const std::string& Text, int32_t& V) {
  const char* b = Text.data();
  const char* e = b + Text.size();
  // The number must reach the end of the text: "30" passes, while "30 ", " 30", "+30" and an empty
  // text fail.
  return !Text.empty() && std::from_chars(b, e, V).ptr == e;
}

std::string Joined(const std::string& Folder, const std::string& Name) { return Folder + "\\" + Name; }

}  // namespace

// Pads on the left up to Length, so "7" with 3 gives "007"; a longer text is left as it is, never
// cut.
void PadLeftZeros(const std::string& Text, int32_t Length, std::string& Result) {
  Result = Text;
  while (int32_t(Result.size()) < Length) Result.insert(Result.begin(), '0');
}

// Reads the name by fixed positions after dropping folder and extension and raising the case:
// "e037n55.taws" gives E, N, Lat 55, Lon 37. Characters after the seventh are ignored. The outputs
// are written only on success, and the hemisphere stays in the letters, so the caller applies the
// sign.
bool ParseTawsName(const std::string& FileName, char& EW, char& NS, int32_t& Lat, int32_t& Lon) {
  std::string name = FileNameOnly(FileName);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  name = UpperCaseAnsiStr(name);
  // The length test comes first so that the positions read after it exist.
  if (name.size() < 7 || (name[0] != 'E' && name[0] != 'W') || (name[4] != 'N' && name[4] != 'S')) return false;
  int32_t lon = 0, lat = 0;
  if (!ParseInt(name.substr(1, 3), lon) || !ParseInt(name.substr(5, 2), lat)) return false;
  EW = name[0];
  NS = name[4];
  Lat = lat;
  Lon = lon;
  return true;
}

// Finds the block that holds the tile's centre and names it by its two corners. E037N55 with
// blocks of 30 x 30 has its centre at 37.5, 54.5, which falls in 30..60 both ways and gives
// "E030N30_E060N60". False for a block size below 1, an unreadable name or a centre outside the
// grid.
bool TawsBlockDirName(const std::string& TileName, int32_t BlockLon, int32_t BlockLat, std::string& DirName) {
  char ew = 0, ns = 0;
  int32_t lat = 0, lon = 0;
  if (BlockLon <= 0 || BlockLat <= 0 || !ParseTawsName(TileName, ew, ns, lat, lon)) return false;
  if (ew == 'W') lon = -lon;
  if (ns == 'S') lat = -lat;
  // The name gives the west and north edges of a one-degree tile, so the centre lies half a degree
  // east and south. Centres end in .5 and block edges are whole degrees, so a centre never sits on
  // an edge between two blocks.
  const double cx = lon + 0.5, cy = lat - 0.5;
  // Rounded up to a multiple of the block size, so that the grid covers the globe and 0 is always
  // a block edge: 50 gives 200, 30 gives 180. No block then straddles the equator or the zero
  // meridian, and one letter pair serves both corners.
  const int32_t Lx = (180 + BlockLon - 1) / BlockLon * BlockLon;
  const int32_t Ly = (90 + BlockLat - 1) / BlockLat * BlockLat;
  bool found = false;
  int32_t a = -Lx, c = -Ly;
  for (a = -Lx; !found && a < Lx; a += BlockLon) {
    if (!(a <= cx && cx <= a + BlockLon)) continue;
    for (c = -Ly; c < Ly; c += BlockLat)
      if (c <= cy && cy <= c + BlockLat) {
        found = true;
        break;
      }
    // Leaves before the loop's step is added, so a is still the west edge of the block found.
    if (found) break;
  }
  if (!found) return false;
  std::string x1, x2, y1, y2;
  // A grid rounded up past the globe is cut back in the name: with blocks of 50 the last one runs
  // from 150 to 200 and is written 150 and 180.
  PadLeftZeros(std::to_string(std::min(std::abs(a), 180)), 3, x1);
  PadLeftZeros(std::to_string(std::min(std::abs(a + BlockLon), 180)), 3, x2);
  PadLeftZeros(std::to_string(std::min(std::abs(c), 90)), 2, y1);
  PadLeftZeros(std::to_string(std::min(std::abs(c + BlockLat), 90)), 2, y2);
  const char xe = cx > 0 ? 'E' : 'W', yn = cy > 0 ? 'N' : 'S';
  // West and south of zero the absolute values run backwards, so they are exchanged to put the
  // corner nearer zero first: W045S10 with 30 x 30 blocks gives "W030S00_W060S30".
  if (xe == 'W') std::swap(x1, x2);
  if (yn == 'S') std::swap(y1, y2);
  DirName = std::string(1, xe) + x1 + yn + y1 + "_" + xe + x2 + yn + y2;
  return true;
}

bool DistributeTawsToDirs(const std::string& Folder, int32_t BlockLon, int32_t BlockLat) {
  if (Folder.empty() || BlockLon <= 0 || BlockLat <= 0) return false;
  ui::SetScreenCursor(ui::crHourGlass);
  ShowProgress();
  ResetProgress();
  SetProgressBarText("Поиск файлов...");
  TStringCont files;
  if (!FindFilesInDir("*.taws", Folder, files)) {
    ResetProgress();
    HideProgress();
    ui::SetScreenCursor(ui::crDefault);
    return false;  // the caller names the folder
  }
  SetProgressCaption("Перемещение файлов");
  int32_t unplaced = 0;
  const int32_t n = files.Count();
  for (int32_t i = 0; i < n; ++i) {
    ui::ProcessMessages();
    // The 64-bit product keeps the multiplication by 100 from overflowing on a very long list; the
    // last file gives exactly 100.
    SetProgressPos(int32_t(int64_t(i + 1) * 100 / n));
    SetProgressStatus(Counter(size_t(i + 1), size_t(n)));
    const std::string file = files.GetVal(i + 1);
    std::string dir;
    // A tile whose name gives no block stays where it is and is only counted for the closing
    // message.
    if (!TawsBlockDirName(file, BlockLon, BlockLat, dir)) {
      ++unplaced;
      continue;
    }
    const std::string sub = Joined(Folder, dir);
    if (!sys::DirectoryExists(sub)) (void)sys::CreateDir(sub);  // if not made, the move below fails and counts
    // A tile that could not be moved stays and is counted with the rest.
    if (!sys::MoveFile(file, Joined(sub, FileNameOnly(file)), true)) ++unplaced;
  }
  ResetProgress();
  HideProgress();
  files.Clear();
  ui::SetScreenCursor(ui::crDefault);
  ui::MessageBox(unplaced == 0 ? std::string(" Выполнено ")
                               : " Не определен каталог перемещения для " + std::to_string(unplaced) + " TAWS-ов");
  return true;
}

void GatherTawsFromDirs(const std::string& Folder) {
  ShowProgress();
  ResetProgress();
  SetProgressBarText("Поиск файлов...");
  TStringCont files;
  if (!FindFilesInSubDirs("*.taws", Folder, files)) {
    HideProgress();
    ui::MessageBox(kCantOpenFolder + Folder, std::string(), ui::MsgKind::Error);
    return;
  }
  if (files.Count() == 0) {
    HideProgress();
    ui::MessageBox(kNoTawsFound);
    return;
  }
  SetProgressCaption("Перемещение файлов");
  const int32_t n = files.Count();
  std::string firstFailed;
  int32_t failed = 0;
  for (int32_t i = 0; i < n; ++i) {
    ui::ProcessMessages();
    SetProgressPos(int32_t(int64_t(i + 1) * 100 / n));
    SetProgressStatus(Counter(size_t(i + 1), size_t(n)));
    const std::string file = files.GetVal(i + 1);
    // The count rises only when a move fails, and the first failure keeps its name; with three
    // failures the message names that file and adds 2 more.
    if (!sys::MoveFile(file, Joined(Folder, FileNameOnly(file)), true) && failed++ == 0) firstFailed = file;
  }
  // Listed after the moves, so the folders they have just emptied are included; one that still
  // holds a tile is not empty and stays.
  TStringCont empty;
  ListEmptySubDirs(Folder, empty);
  // A folder that stays is empty and harms nothing.
  for (int32_t i = 1; i <= empty.Count(); ++i) (void)sys::RemoveDir(empty.GetVal(i));
  ResetProgress();
  HideProgress();
  ui::SetScreenCursor(ui::crDefault);
  files.Clear();
  if (failed > 0)
    ui::MessageBox("Не могу переместить файл " + firstFailed +
                       (failed > 1 ? " и ещё " + std::to_string(failed - 1) : std::string()),
                   std::string(), ui::MsgKind::Error);
  else
    ui::MessageBox("Выполнено");
}

void ImportHgt() {
  if (ImportHgtForm == nullptr) return;
  TRasterCommandGuard guard;
  if (!guard.Taken()) return;
  TImportHgtForm& f = *ImportHgtForm;
  if (f.ShowModal() != ui::mrOk || f.LabeledEdit1->Text().empty()) return;
  const std::string folder = f.LabeledEdit1->Text();
  LastResultFolder = folder;  // the tiles go beside the heights
  int32_t resolution = 0;
  // A resolution that is no whole number ends the command silently, before any window or program
  // is started.
  if (!ParseInt(f.LabeledEdit3->Text(), resolution)) return;
  const int32_t type = f.RadioGroup1->ItemIndex();
  const std::string rasterName = f.LabeledEdit4->Text();
  // With an empty raster name only tiles are made. They are then kept even under the third import
  // type, since the deletion lies inside the raster branch.
  const bool toRaster = (type == 1 || type == 2) && !rasterName.empty();
  // Both programs are looked for before anything runs, so a missing one
  // leaves the folder as it was.
  const std::string srtm = FindProgram("srtmtotile");
  if (srtm.empty()) return;
  const std::string grid = toRaster ? FindProgram("tiletogrid") : std::string();
  if (toRaster && grid.empty()) return;

  ClearProgressBar();
  ShowProgress();
  SetProgressCaption("Импорт HGT");
  SetProgressBarText("Анализ исходных данных...");
  TStringCont files;
  if (!FindFilesInDir("*.hgt", folder, files)) {
    ClearProgressBar();
    HideProgress();
    ui::MessageBox(kCantOpenFolder + folder, std::string(), ui::MsgKind::Error);
    return;
  }
  // Sub-folders are searched only when the folder itself holds no height file.
  if (files.Count() == 0) {
    TStringCont subs, found;
    (void)ListSubDirs(folder, subs);  // folder was just listed, so it is one
    for (int32_t s = 1; s <= subs.Count(); ++s) {
      const std::string sub = subs.GetVal(s);
      if (!sys::DirectoryExists(sub)) continue;
      (void)FindFilesInDir("*.hgt", sub, found);  // sub was found a folder just above
      for (int32_t k = 1; k <= found.Count(); ++k) files.AddVal(found.GetVal(k));
    }
  }
  // The searches close the progress window behind them.
  ShowProgress();
  SetProgressCaption("Импорт HGT");
  const int32_t n = files.Count();
  // The tiles a stopped run had begun go; those there before stay.
  const TFilesBefore tiles(folder, "*.taws");
  bool ended = true;
  // A stopped run ends the loop and also bars the raster step. With no height files the loop is
  // passed over, ended stays true and the raster step works on the tiles already in the folder.
  for (int32_t i = 1; ended && i <= n; ++i) {
    SetProgressPos(int32_t(std::nearbyint(double(i) * 100 / n)));
    SetWindowStatus(Counter(size_t(i), size_t(n)));
    // The picked folder follows -d even for a height file found in a sub-folder, because the
    // raster step takes its tiles from that folder alone.
    ended = RunAndWait(srtm + " \"" + files.GetVal(i) + "\" " + std::to_string(resolution) + " -d\"" + folder + "\"");
  }
  if (!ended) tiles.RemoveNew();
  if (ended && toRaster) {
    SetProgressBarText("Создание растра...");
    ui::SetScreenCursor(ui::crHourGlass);
    const std::string raster = Joined(folder, rasterName + ".raster");
    // A raster the stopped program was writing is half a raster.
    if (!RunAndWait("\"" + grid + "\" \"" + raster + "\" \"" + folder + "\\*.taws\""))
      (void)sys::DeleteFile(raster);  // one that cannot go is seen as it is
    ui::SetScreenCursor(ui::crDefault);
    // The file's presence, not the run's answer, decides about the pyramid and the deletion.
    const bool made = sys::FileExists(raster);
    if (made && f.CheckBox1->Checked()) BuildPyramidHeld(raster);
    // The tiles go only when the raster holds them.
    if (type == 2 && made) {
      // The same pattern fed the raster program, so tiles that were there before this import go
      // too.
      SetProgressBarText("Удаление промежуточных TAWS...");
      ClearFolderFiles("*.taws", folder);
    }
  }
  ClearProgressBar();
  HideProgress();
  files.Clear();
}

namespace {

ui::Button* OkButton(ui::Form* F, int X, int Y) {
  ui::Button* b = new ui::Button(F, "OK");
  b->SetBounds(X, Y, 80, 27);
  b->ModalResult = ui::mrOk;
  b->Default = true;
  return b;
}
ui::Button* CancelButton(ui::Form* F, int X, int Y) {
  ui::Button* b = new ui::Button(F, "Cancel");
  b->SetBounds(X, Y, 80, 27);
  b->ModalResult = ui::mrCancel;
  b->Cancel = true;
  return b;
}

// The source-folder edit and its "Задать" button of both dialogs.
template <class F>
void FolderRow(ui::Form* Owner, ui::LabeledEdit*& Edit, ui::SpeedButton*& Button, F Click) {
  // Edit and Button are references to the form's own members, so the pointers are set there before
  // a click can use them.
  Edit = new ui::LabeledEdit(Owner, "   Каталог исходных данных");
  Edit->SetBounds(12, 28, 320, 21);
  Button = new ui::SpeedButton(Owner);
  Button->SetCaption("Задать");
  Button->SetBounds(340, 26, 78, 25);
  Button->OnClick = Click;
}

// The folder picker of both dialogs, into Edit.
void PickFolder(const char* Title, ui::LabeledEdit* Edit) {
  std::string dir;
  SelectFolderDialog(Title, LastFolder, nullptr, dir);
  // No folder chosen: the edit and LastFolder keep their values. LastFolder is shared, so a choice
  // in one dialog is handed to the picker of the other.
  if (dir.empty()) return;
  LastFolder = dir;
  Edit->SetText(dir);
}

}  // namespace

TImportHgtForm::TImportHgtForm() {
  SetCaption("Импорт HGT=>TAWS=>Raster");
  SetClientSize(430, 330);
  FolderRow(this, LabeledEdit1, SpeedButton1, [this] { SpeedButton1Click(); });
  LabeledEdit3 = new ui::LabeledEdit(this, "Разрешение [угл. сек.] = ");
  LabeledEdit3->SetBounds(12, 76, 80, 21);
  LabeledEdit3->SetText("3");
  RadioGroup1 = new ui::RadioGroup(this, " Тип импорта ");
  RadioGroup1->SetBounds(12, 108, 406, 100);
  // ImportHgt reads the item's index as the import type (0 tiles, 1 raster, 2 raster with the
  // tiles deleted), so the order here must match its tests.
  RadioGroup1->SetItems({"HGT => TAWS", "HGT => TAWS => Raster", "HGT => TAWS => Raster (+ del TAWS)"});
  RadioGroup1->SetItemIndex(2);
  LabeledEdit4 = new ui::LabeledEdit(this, "Имя создаваемого растра ");
  LabeledEdit4->SetBounds(12, 232, 180, 21);
  LabeledEdit4->SetText("ALL");
  CheckBox1 = new ui::CheckBox(this, " Построить пирамиду растра ");
  CheckBox1->SetBounds(204, 232, 222, 21);
  CheckBox1->SetChecked(true);
  ButtonOk = OkButton(this, 248, 292);
  ButtonCancel = CancelButton(this, 338, 292);
  Center();
}

void TImportHgtForm::SpeedButton1Click() { PickFolder("Выберите каталог исходных данных (.hgt)", LabeledEdit1); }

TTawsCatalogsForm::TTawsCatalogsForm() {
  SetCaption("Раскидка TAWS по каталогам");
  SetClientSize(430, 200);
  FolderRow(this, LabeledEdit1, SpeedButton1, [this] { SpeedButton1Click(); });
  LabeledEdit3 = new ui::LabeledEdit(this, "Размер ячейки по долготе [град]  ");
  LabeledEdit3->SetBounds(12, 76, 80, 21);
  LabeledEdit3->SetText("30");
  LabeledEdit4 = new ui::LabeledEdit(this, "Размер ячейки по широте [град]  ");
  LabeledEdit4->SetBounds(12, 124, 80, 21);
  LabeledEdit4->SetText("30");
  ButtonOk = OkButton(this, 248, 162);
  ButtonCancel = CancelButton(this, 338, 162);
  Center();
}

void TTawsCatalogsForm::SpeedButton1Click() { PickFolder("Выберите каталог исходных данных (.taws)", LabeledEdit1); }
