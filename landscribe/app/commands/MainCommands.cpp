#include "landscribe/app/commands/MainCommands.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "geokern/api/indices.h"
#include "landscribe/kernel/ProgressUnit.h"
#include "landscribe/kernel/SpisokUnit.h"
#include "landscribe/kernel/TransformFit.h"
#include "landscribe/kernel/ViewHelpers.h"
#include "landscribe/mapstore/ClassifierChecks.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/GraphData.h"
#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapstore/SxfImport.h"
#include "landscribe/mapstore/Txf.h"
#include "landscribe/mapstore/UnDo.h"
#include "landscribe/mapstore/Workspace.h"
#include "landscribe/mapstore/ZClassification.h"
#include "landscribe/app/Heartbeat.h"
#include "landscribe/app/MapList.h"
#include "landscribe/app/SF_Form.h"
#include "landscribe/selops/ClassifyObjectsForm.h"
#include "landscribe/selops/info/SFInfoFormNew.h"
#include "landscribe/app/commands/KeyBindings.h"
#include "landscribe/app/dialogs/FindForm.h"
#include "landscribe/app/dialogs/NewMapForm.h"
#include "landscribe/mapview/Tools.h"
#include "landscribe/mapview/dialogs/SmallDialogs.h"
#include "landscribe/app/mouse/MouseTools.h"
#include "landscribe/mapview/pick/Blinker.h"
#include "landscribe/mapview/pick/ObjectSearch.h"
#include "landscribe/mapview/pick/Pickers.h"
#include "landscribe/mapview/render/MapRender.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/mapview/view/MapView.h"
#include "landscribe/relief/passport/SheetFrame.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"
#include "platform/sys/clock.h"
#include "platform/sys/numtext.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/interaction.h"

namespace {

std::string WithExtension(const std::string& F, const char* Ext) {
  const size_t s = F.find_last_of("/\\");
  const size_t d = F.find_last_of('.');
  const bool has = d != std::string::npos && (s == std::string::npos || d > s);
  return (has ? F.substr(0, d) : F) + Ext;
}

std::string UpperExtension(const std::string& F) {
  const size_t s = F.find_last_of("/\\");
  const size_t d = F.find_last_of('.');
  if (d == std::string::npos || (s != std::string::npos && d < s)) return std::string();
  std::string e = F.substr(d);
  for (char& c : e)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return e;
}

bool ReadField(const ui::Edit& E, const std::string& Label, double& V) {
  if (sys::ParseDoubleText(E.Text(), V, true) && std::isfinite(V)) return true;
  ReportBadField(Label, E.Text());
  return false;
}

bool ReadWhole(const std::string& Text, const std::string& Label, int64_t& V) {
  if (sys::ParseIntText(Text, V)) return true;
  ReportBadField(Label, Text);
  return false;
}

void Buttons(bool Undo, bool Redo) {
  if (UndoButton != nullptr) UndoButton->SetEnabled(Undo);
  if (RedoButton != nullptr) RedoButton->SetEnabled(Redo);
}

// The object window over FoundObjects; "Показать на карте" shows the object
// it made active.
void ShowFoundObjects() {
  const int r = SFInfoFormNew != nullptr ? SFInfoFormNew->Execute() : int(ui::mrCancel);
  if (r == ui::mrYes) ShowMapObject(Project.ActiveMap, Project.ActiveObject, true);
}

}  // namespace

void ReportBadField(const std::string& Label, const std::string& Text) {
  ui::MessageBox("'" + Text + "' - неверное значение поля \"" + Label + "\"", "", ui::MsgKind::Error,
                 ui::MsgButtons::Ok);
}

bool NewMapCommand() {
  if (NewMapForm == nullptr || WorkMap == nullptr) return false;
  TNewMapForm& f = *NewMapForm;
  if (f.ShowModal() != ui::mrOk) return false;
  // Every field first: nothing is closed or written for a bad one.
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  if (!ReadField(*f.Edit1, "Xmin", xmin) || !ReadField(*f.Edit2, "Xmax", xmax) || !ReadField(*f.Edit3, "Ymin", ymin) ||
      !ReadField(*f.Edit4, "Ymax", ymax))
    return false;
  const int sk = f.ComboBox1->ItemIndex(), pr = f.ComboBox3->ItemIndex();
  const bool frame = f.CheckBox1->Checked();
  if (frame && (sk < 1 || pr < 1)) {
    ui::MessageBox(kNoSystemOrProjectionText, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
    return false;
  }
  ui::SaveDialog local;
  ui::SaveDialog& dlg = SF_Form != nullptr ? SF_Form->SaveSFDialog : local;
  dlg.Filter = "SF|*.sf";
  if (!dlg.Execute()) return false;
  const std::string name = WithExtension(dlg.FileName, ".sf");
  WorkMap->Close();
  // The map is built whole beside its name before the open maps are closed:
  // one that cannot be made is named, leaves nothing of itself, an earlier
  // map of the name as it was and the open maps open as they are, unsaved
  // edits and all; it takes its name only once they are closed.
  const std::string part = NewMapTempName(name);
  const auto refuse = [&name, &part] {
    WorkMap->Close();
    (void)DeleteMapFiles(part);  // best effort: the refusal is told below
    ui::MessageBox(kCantWriteFileText + name, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
    return false;
  };
  if (!WorkMap->NewMap(part.c_str())) return refuse();
  BaseSFType h;
  std::memset(&h, 0, sizeof h);
  h.GaussUnit = 1;
  h.GabaritList = TGabarit{xmin, ymin, xmax, ymax};
  h.RectGaussD = TFrameDouble{xmax, ymin, xmax, ymax, xmin, ymax, xmin, ymin};
  h.AngleLocD = h.RectGaussD;
  h.SistKoord = uint16_t(std::max(0, sk));
  h.Projection = uint16_t(std::max(0, pr));
  if (frame) {
    // The frame is divided in the map's own system: the header goes first.
    if (!WorkMap->SetSFHdr(h) ||
        !CreateFrameObject(TPointDouble{xmin, ymin}, TPointDouble{xmin, ymax}, TPointDouble{xmax, ymax}, "", false,
                           WorkMap, pr, sk, TPointDouble{xmax, ymin}))
      return refuse();
  }
  if (!WorkMap->SetSFHdr(h) || !WorkMap->SaveToFile(part.c_str())) return refuse();
  WorkMap->Close();
  // The maps open now: they come back when the new one cannot take its
  // name or be opened after they were closed.
  std::vector<std::string> before;
  for (int32_t i = 1; i <= Project.Count; ++i) before.push_back(Project.ElProject[i].FileName);
  if (!CloseAllMaps()) {
    (void)DeleteMapFiles(part);  // the person kept the maps: the new one is not wanted
    return false;
  }
  ClearPaintBox();
  ClearBackBuffer();
  (void)DeleteWorkspaceFile();  // one that stays only records the session before
  Project.Count = 0;
  if (!MoveMapFiles(part, name)) {
    (void)refuse();  // always false: it tells the name that could not be taken
    if (!before.empty()) (void)OpenMapList(before);  // each that does not open is named by the open
    return false;
  }
  (void)DeleteMapFiles(part);  // best effort: a copy left where the move could not rename
  std::vector<std::string> one{name};
  if (OpenMapList(one) == 1) return true;
  // The new map is whole under its name; it has been told why it did not
  // open.
  if (!before.empty()) (void)OpenMapList(before);
  return false;
}

void ImportExchangeFiles(const std::vector<std::string>& Files) {
  if (Files.empty()) return;
  ResetProgress();
  ShowProgress();
  const size_t n = Files.size();
  // The maps to open afterwards: those imported, and those left alone
  // because they are open; a failed import opens nothing in its place.
  std::vector<std::string> maps;
  for (size_t i = 0; i < n; ++i) {
    ResetProgress();
    SetProgressBarText("Конвертирование " + std::to_string(i + 1) + "/" + std::to_string(n));
    const std::string& file = Files[i];
    const std::string ext = UpperExtension(file);
    if (ext != ".SXF" && ext != ".TXF") continue;
    // The converter writes the map files beside the file: never over an
    // open map's.
    if (IsOpenMapName(WithExtension(file, ".sf"))) {
      ui::MessageBox(kOpenMapImportText + file, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
      maps.push_back(WithExtension(file, ".sf"));
      continue;
    }
    // The binary reader names the file of its own failures; the text one
    // reports none. A binary file with nothing importable makes no map: an
    // earlier map of the name is not its result and is not opened.
    int32_t written = 0;
    const bool ok = ext == ".SXF" ? ImportSxf(file, file, &written) : ImportTxf(file, file);
    if (ok && ext == ".SXF" && written == 0)
      ui::MessageBox(kNothingImportedText + file, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
    else if (ok)
      maps.push_back(WithExtension(file, ".sf"));
    else if (ext == ".TXF")
      ui::MessageBox(kImportFailedText + file, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
  }
  ResetProgress();
  HideProgress();
  // Nothing imported: the maps the user has stay open as they are.
  if (maps.empty()) return;
  // Each map that does not open is named by the open itself, and with none
  // open the maps the user had come back: nothing is left to do here.
  (void)OpenMapList(maps);
}

void ExportAllTxf() {
  ResetProgress();
  ShowProgress();
  SetProgressBarText("Конвертирование...");
  std::string text;
  std::vector<std::string> written;
  for (int32_t i = 1; i <= Project.Count; ++i) {
    TElProject& el = Project.ElProject[i];
    if (el.SFFile == nullptr) continue;
    std::string line;
    if (IsMapEmpty(el.SFFile))
      line = kNoObjectsText + el.FileName;
    else if (!ExportTxf(el.SFFile, el.FileName))
      line = kCantWriteFileText + WithExtension(el.FileName, ".txf");
    else
      written.push_back(WithExtension(el.FileName, ".txf"));
    if (!line.empty()) text += (text.empty() ? "" : "\n") + line;
  }
  ResetProgress();
  HideProgress();
  // One message for every file not written, naming those written too; the
  // files written alone are named in a message of their own.
  if (text.empty()) {
    TellWrittenFiles(written);
    return;
  }
  if (!written.empty()) (text += '\n') += WrittenFilesText(written);
  ui::MessageBox(text, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
}

void CopyToBitmapCommand() {
  if (Project.Count < 1 || BackBuffer == nullptr || ClipboardForm == nullptr) return;
  BlinkerStop();
  CopyZoom = ZoomFactor;
  CopyImageWidth = BackBuffer->Width();
  CopyImageHeight = BackBuffer->Height();
  // The modal seam may answer without showing the window: its show and
  // hide are done here.
  ClipboardForm->FormShow();
  const int r = ClipboardForm->ShowModal();
  ClipboardForm->FormHide();
  if (r != ui::mrOk) return;
  const int32_t W = ViewWidth, H = ViewHeight;
  double x1, y1, x2, y2;
  if (!TransPointAfBack(Project.KoefGaussScr, 0, 0, x1, y1) || !TransPointAfBack(Project.KoefGaussScr, W, H, x2, y2))
    return;
  const double ratio = ZoomFactor != 0 ? CopyZoom / ZoomFactor : 0;
  if (!(CopyZoom > 0) || !std::isfinite(ratio) || !(ratio > 0)) {
    ui::MessageBox(kBadZoomText, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
    return;
  }
  const double bw = std::nearbyint(BackBuffer->Width() * ratio), bh = std::nearbyint(BackBuffer->Height() * ratio);
  const std::string size = sys::FormatC("%.0f", bw) + " х " + sys::FormatC("%.0f", bh);
  // Beyond 2^15 pixels a side, or an empty picture, nothing is drawn.
  constexpr double kMaxSide = 32767;
  if (bw < 1 || bh < 1 || bw > kMaxSide || bh > kMaxSide ||
      !BackBuffer->SetSize(int(bw), int(bh)) || !BackBuffer->SetFormat(gdi::PixelFormat::pf24bit)) {
    (void)ResizeViewBuffers(W, H);  // false during a pass: the size is taken once it unwinds
    ui::MessageBox(kNoMemoryForCopyText + size, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
    return;
  }
  // The view is the paint box at the new magnification, in the middle of
  // the enlarged buffer.
  ViewWidth = int32_t(std::nearbyint(W * ratio));
  ViewHeight = int32_t(std::nearbyint(H * ratio));
  BufOffsetX = (BackBuffer->Width() - ViewWidth) / 2;
  BufOffsetY = (BackBuffer->Height() - ViewHeight) / 2;
  ZoomToExtents(TGabarit{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)});
  ui::SaveDialog local;
  ui::SaveDialog& dlg = SF_Form != nullptr ? SF_Form->SaveDialogBMP : local;
  dlg.Filter = "BMP-files|*.BMP";
  if (dlg.Execute()) {
    const std::string name = WithExtension(dlg.FileName, ".bmp");
    if (!BackBuffer->SaveToFile(name))
      ui::MessageBox("Не могу записать файл " + name, std::string(), ui::MsgKind::Error);
  }
  // Whatever the answer: the buffers of the paint box and the view before
  // (false during a pass: the size is taken once it unwinds).
  (void)ResizeViewBuffers(W, H);
  (void)BackBuffer->SetFormat(gdi::PixelFormat::pf24bit);  // short of memory the map stays blank
  RestorePrevView();
  RedrawMap();
}

namespace {

// The add merge of one object (map, record) into the selection: a pair
// selected already keeps its place. False when the selection was refused
// the memory to grow (told); the index names only what the list holds.
bool AddToSelection(int32_t Map, int32_t Rec) {
  const int64_t key = (int64_t(Map) << 32) + Rec;
  int32_t v = 0;
  if (FindII64(SelObjectsIndex, key, &v)) return true;
  if (!SelObjects->AddVal(TPoint{Rec, Map})) return false;
  (void)InsertII64(SelObjectsIndex, key, SelObjects->Count());  // new: FindII64 just missed it
  return true;
}

}  // namespace

void AddSpisokToSelection(const TSpisok& Spisok) {
  if (SelObjects == nullptr || SelObjectsIndex == nullptr) return;
  TElSpis el{};
  for (int32_t i = 1; i <= Spisok.Count(); ++i) {
    Spisok.Get(i, el);
    // Short of memory the rest stays unselected.
    if (!AddToSelection(el.NumbMapInProject, el.NumbZap)) break;
  }
}

namespace {

bool gSearchRuns = false;
bool gSearchStop = false;

// The search's progress on the main window's status bar, one text across
// it: the share of the records walked and the objects found, then the
// share of those listed. Written when the share changes; the bar's panels
// come back when the search ends.
class TSearchProgress {
 public:
  explicit TSearchProgress(int64_t Records) : fRecords(std::max<int64_t>(Records, 1)) {
    if (MainStatusBar == nullptr) return;
    MainStatusBar->SetSimpleText(std::string());
    MainStatusBar->SetSimplePanel(true);
  }
  ~TSearchProgress() { End(); }
  // The bar's panels back: the search has ended, before anything is told
  // or shown of it.
  void End() {
    if (fEnded || MainStatusBar == nullptr) return;
    fEnded = true;
    MainStatusBar->SetSimpleText(std::string());
    MainStatusBar->SetSimplePanel(false);
  }
  TSearchProgress(const TSearchProgress&) = delete;
  TSearchProgress& operator=(const TSearchProgress&) = delete;

  // One more record walked; Found objects found so far. The share is
  // worked out only when it can have changed: a division per record would
  // cost the walk more than the rest of its look.
  void Walked(int64_t Found) {
    if (++fWalked < fNextShare) return;
    const int64_t pct = fWalked * 100 / fRecords;
    fNextShare = ((pct + 1) * fRecords + 99) / 100;
    Show(kSearchProgressText, pct, Found);
  }
  // Listed objects listed of Found.
  void Listed(int64_t Listed, int64_t Found) { Show(kListProgressText, Listed * 100 / std::max<int64_t>(Found, 1), -1); }

 private:
  void Show(const char* Text, int64_t Percent, int64_t Found) {
    Percent = std::clamp<int64_t>(Percent, 0, 100);
    if (Text == fText && Percent == fPercent) return;
    fText = Text;
    fPercent = Percent;
    if (MainStatusBar == nullptr) return;
    std::string t = Text + std::to_string(Percent) + "%";
    if (Found >= 0) t += kSearchFoundText + std::to_string(Found);
    MainStatusBar->SetSimpleText(t);
  }
  int64_t fRecords, fWalked = 0, fNextShare = 0;
  const char* fText = nullptr;
  int64_t fPercent = -1;
  bool fEnded = false;
};

TSearchProgress* gSearchProgress = nullptr;
int64_t gSearchFound = 0;  // objects found by the maps walked before

// The search's message point while it walks the maps: the pass's, so that
// what happens beneath it can be observed and provoked as beneath a
// drawing.
bool SearchKeepGoing() {
  if (gSearchProgress != nullptr) gSearchProgress->Walked(gSearchFound + (ObjSpisok ? ObjSpisok->Count() : 0));
  ProcessPassMessages();
  return !gSearchStop;
}

// The search's own stop request and progress, for as long as it runs (a
// search started beneath another leaves the outer one's state as it was).
class TSearchRun {
 public:
  explicit TSearchRun(TSearchProgress& Progress)
      : fRuns(gSearchRuns), fStop(gSearchStop), fProgress(gSearchProgress), fFound(gSearchFound) {
    gSearchRuns = true;
    gSearchStop = false;
    gSearchProgress = &Progress;
    gSearchFound = 0;
  }
  ~TSearchRun() {
    gSearchRuns = fRuns;
    gSearchStop = fStop;
    gSearchProgress = fProgress;
    gSearchFound = fFound;
  }
  TSearchRun(const TSearchRun&) = delete;
  TSearchRun& operator=(const TSearchRun&) = delete;

 private:
  bool fRuns, fStop;
  TSearchProgress* fProgress;
  int64_t fFound;
};

}  // namespace

bool SearchRuns() { return gSearchRuns; }

void RequestSearchStop() {
  if (gSearchRuns) gSearchStop = true;
}

void FindCommand() {
  if (Project.Count < 1 || SF_Find_Form == nullptr || ObjSpisok == nullptr) return;
  BlinkerStop();
  TSF_Find_Form& f = *SF_Find_Form;
  const int r = f.ShowModal();
  TZClassification* classif = MainClassifier;
  if (r == kFindOutsideResult) {
    if (classif == nullptr) return;
    FindInfoOutsideClassifier(f.RadioGroup1->ItemIndex(), false, *classif, *ObjSpisok);
    if (ObjSpisok->Count() > 0)
      ShowFoundObjects();
    else
      ui::MessageBox(kSearchNothingFoundText);
    return;
  }
  if (r == kFindDeleteResult) {
    if (classif != nullptr) DeleteInfoOutsideClassifier(f.RadioGroup1->ItemIndex(), *classif);
    return;
  }
  if (r != ui::mrOk) return;
  const std::string context = f.EditContext->Text(), code = f.EditCode->Text(), loc = f.EditLoc->Text(),
                    numb = f.EditNumb->Text(), attr = f.EditNumbAttr->Text(), zap = f.EditNumbZap->Text();
  // Numbers are checked before anything is searched.
  int64_t rec = 0, objNumber = 0;
  if (!zap.empty() && !ReadWhole(zap, " По номеру записи ", rec)) return;
  if (!numb.empty() && !ReadWhole(numb, " По номеру объекта ", objNumber)) return;
  for (int l = 1; l <= 10; ++l) SearchLayers[l] = false;
  const int layer = f.RadioGroupFind->ItemIndex();
  if (layer >= 0 && layer < 10) SearchLayers[layer + 1] = true;
  ClearFoundObjects();
  SetDrawBusy();
  const bool byFields = !context.empty() || !code.empty() || !loc.empty() || !numb.empty() || !attr.empty();
  // The person may stop the search (Esc) at any moment of it, once: no
  // further record or map is searched, and what was found up to then is
  // the result, listed whole and told with its number before it is shown.
  bool stopped = false;
  std::vector<TPoint> found;  // (map, record)
  int64_t records = 0;
  for (int32_t m = 1; m <= Project.Count; ++m) records += std::max<int32_t>(Project.ElProject[m].BaseSF.Count, 0) + 1;
  TSearchProgress progress(records);
  std::optional<TSearchRun> running(std::in_place, progress);
  for (int32_t m = 1; m <= Project.Count && !stopped; ++m) {
    ObjSpisok->Clear();
    TGabarit g{};
    GetGabaritList(Project.ElProject[m].BaseSF, g);
    int32_t count = 0;
    if (byFields) {
      bool any = false;
      for (int l = 1; l <= 10; ++l) any = any || SearchLayers[l];
      if (!any)
        for (int l = 1; l <= 10; ++l) SearchLayers[l] = true;
      stopped = !SearchObjectsInMap(g, context, code, *ObjSpisok, count, m, attr, numb, loc, SearchKeepGoing);
    } else if (zap.empty()) {
      stopped = !ListMapObjects(m, *ObjSpisok, SearchKeepGoing);
      count = ObjSpisok->Count();
    }
    // A record number names a record the map holds: one it does not hold
    // (past its end, or deleted) is not found.
    ISFFile* sf = Project.ElProject[m].SFFile;
    if (!stopped && !zap.empty() && rec >= 1 && rec <= INT32_MAX && sf != nullptr && sf->GetNumbObject(int32_t(rec))) {
      ObjSpisok->Add(TElSpis{m, int32_t(rec), 1, 0, 0});
      ++count;
    }
    TElSpis el{};
    for (int32_t i = 1; count > 0 && i <= ObjSpisok->Count(); ++i) {
      ObjSpisok->Get(i, el);
      found.push_back(TPoint{el.NumbMapInProject, el.NumbZap});
    }
    gSearchFound = int64_t(found.size());
  }
  // The listing: each object found goes into the found objects (which the
  // object window shows) and the selection. Until the person stops the
  // search, the window's messages are let through between any two, so that
  // an Esc is heard here too; from the stop on, the rest is listed without
  // a look at them, which takes a million objects a fraction of a second.
  // The stop never drops what was found.
  bool selecting = SelectOnSearch != 0 && SelObjects != nullptr && SelObjectsIndex != nullptr;
  const int64_t total = int64_t(found.size());
  // Room for all at once: grown an element at a time, the lists would be
  // copied over and over where the allocator cannot grow them in place.
  // Short of memory (told) they grow as far as they can below.
  const auto room = [](TIntIntCont& List, int64_t N) {
    if (N > 0) (void)List.SetMem(int32_t(std::min<int64_t>(N, INT32_MAX)));  // see above
  };
  bool listing = FoundObjects != nullptr;
  if (listing) room(*FoundObjects, total);
  if (selecting) room(*SelObjects, SelObjects->Count() + total);
  int64_t listed = 0;
  for (const TPoint& p : found) {
    if (!stopped) {
      progress.Listed(listed, total);
      ProcessPassMessages();
      stopped = gSearchStop;
    }
    // Short of memory (told once) the rest stays unlisted, or unselected.
    listing = listing && AddFoundObject(p.X, p.Y);
    selecting = selecting && AddToSelection(p.X, p.Y);
    ++listed;
  }
  running.reset();
  progress.End();
  if (stopped) ui::MessageBox(kStoppedFindText + std::to_string(total));
  if (total > 0) {
    ShowFoundObjects();
    if (SelObjects != nullptr && SelObjects->Count() > 0 && ShowSelection) RedrawMap();
  }
  // What waited for the search (a new size, a redraw, a close) goes on now.
  EndPass();
  // Said as the search outside the classification says it: the dialog is
  // gone, and the person would otherwise not know the search was made. A
  // search the person stopped has said so.
  if (total == 0 && !stopped) ui::MessageBox(kSearchNothingFoundText);
}

bool SignedDegMinSec(const std::string& D, const std::string& M, const std::string& S, double& V) {
  int64_t d = 0, m = 0, s = 0;
  if (!ReadWhole(D, "Град", d) || !ReadWhole(M, "Мин", m) || !ReadWhole(S, "Сек", s)) return false;
  const size_t first = D.find_first_not_of(' ');
  const bool negative = d < 0 || (first != std::string::npos && D[first] == '-');
  const double mag = std::fabs(double(d)) + std::fabs(double(m)) / 60 + std::fabs(double(s)) / 3600;
  V = negative ? -mag : mag;
  return true;
}

void GotoCommand() {
  if (Project.Count < 1 || GotoForm == nullptr) return;
  TGotoForm& f = *GotoForm;
  if (f.ShowModal() != ui::mrOk) return;
  double x = 0, y = 0;
  const int unit = f.RadioGroup1->ItemIndex();
  if (unit == 1) {
    if (!ReadField(*f.Edit3, "Сев. широта   B=", x) || !ReadField(*f.Edit4, "Вост. долгота  L =", y)) return;
  } else if (unit == 2) {
    if (!SignedDegMinSec(f.Edit5->Text(), f.Edit6->Text(), f.Edit7->Text(), x) ||
        !SignedDegMinSec(f.Edit8->Text(), f.Edit9->Text(), f.Edit10->Text(), y))
      return;
  } else if (!ReadField(*f.Edit1, "Xг = ", x) || !ReadField(*f.Edit2, "Yг =", y)) {
    return;
  }
  BlinkerStop();
  (void)CenterMapOn(x, y);  // centres and redraws: always true
}

void RememberView() {
  StoreView(Project.KoefScreenPlace);
  if (SF_Form != nullptr) SF_Form->SpeedButtonRestore->SetEnabled(true);
}

// The button is enabled only once a view was remembered; before that there
// is no view to go back to and nothing changes.
void RestoreRememberedView() { (void)LoadView(Project.KoefScreenPlace); }

void ShowUndoState() {
  const bool store = MapUnDo != nullptr;
  Buttons(store && MapUnDo->fCntCurr > 0, store && MapUnDo->fCntCurr < MapUnDo->fCnt);
}

void UndoCommand() {
  if (MapUnDo == nullptr) return;
  // Nothing changed: no step left, or its map or records are no longer as
  // it left them; there is nothing to redo then either.
  if (!MapUnDo->UnDoFunc(Project.ActiveMap)) return;
  RedrawMap();
  ShowUndoState();
}

void RedoCommand() {
  if (MapUnDo == nullptr) return;
  if (!MapUnDo->ReDoFunc(Project.ActiveMap)) return;  // nothing changed, as for undo
  RedrawMap();
  ShowUndoState();
}

void SaveCommand(bool FromButton) {
  const bool saved = SaveChangedMaps("");  // a map that could not be saved is named by it
  if (FromButton) LastAutosaveTime = MainClock;
  // Undo steps of a map that could not be saved are the only way back to
  // its edits: they are kept when any save failed.
  if (!saved) return;
  if (MapUnDo != nullptr) MapUnDo->Clear();
  Buttons(false, false);
}

bool LoadClassification(TZClassification& Classif, const std::string& FileName) {
  // A trial load first: a file that fails leaves the loaded one alone.
  bool ok = false;
  try {
    TZClassification trial;
    ok = trial.Load(FileName);
  } catch (...) {
    ok = false;
  }
  if (ok) {
    Classif.Clear();
    try {
      ok = Classif.Load(FileName);
    } catch (...) {
      ok = false;
    }
  }
  if (!ok) {
    ui::MessageBox(kClassifyLoadFailedText + FileName, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
    return false;
  }
  MainClassifier = &Classif;
  if (GraphStyles != nullptr) (void)GraphStyles->LoadFromClassif(&Classif);  // not null: never refused
  FillClassifyObjectsList(&Classif);
  RedrawMap();
  return true;
}

bool AllMapsNewFormat() {
  if (Project.Count < 1) return false;
  for (int32_t i = 1; i <= Project.Count; ++i) {
    ISFFile* sf = Project.ElProject[i].SFFile;
    if (sf == nullptr || !sf->GetNewFormat()) return false;
  }
  return true;
}

void TestButtonCommand() {
  if (BackBuffer == nullptr || OverlayBitmap == nullptr || MainPaintBox == nullptr) return;
  // The window of the back buffer that the map surface shows, copied to the
  // surface's own place: the picture is timed as it is drawn, never shifted.
  const TRect view{0, 0, ViewWidth, ViewHeight};
  const TRect shown{BufOffsetX, BufOffsetY, BufOffsetX + ViewWidth, BufOffsetY + ViewHeight};
  // What the surface and the overlay showed (a line being drawn, the
  // blinker) comes back whole afterwards.
  gdi::Bitmap screen(MainPaintBox->Canvas().bitmap());
  const gdi::Bitmap overlay(*OverlayBitmap);
  // The tick count bounds each run and is not shown.
  const auto run = [&](gdi::Canvas& Dest) {
    const uint32_t start = sys::TickCount();
    for (int i = 0; i < kTestCopies && sys::TickCount() - start < kTestRunTicks; ++i)
      CopyCanvasRect(BackBuffer->canvas(), Dest, shown, view);
  };
  run(OverlayBitmap->canvas());
  run(MainPaintBox->Canvas());
  *OverlayBitmap = overlay;
  CopyCanvasRect(screen.canvas(), MainPaintBox->Canvas(), view, view);
  MainPaintBox->Invalidate();
}
