/*
 * Writes the selection as numbered text lines and reads such lines back. Loading goes through the
 * candidate list: lines that pass the checks are added there, and only the button's function then
 * turns the candidates into the selection. The two file functions show no messages; the button
 * functions around them own the dialogs, the status text and the error box.
 */
#include "landscribe/selops/SelectionFile.h"

#include <charconv>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/FileUtils.h"
#include "landscribe/kernel/ViewHelpers.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/SF_Types.h"
#include "landscribe/mapview/Selection.h"
#include "platform/sys/file.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/interaction.h"

namespace {

// Four whole numbers separated by blanks or tabs, nothing else on the line.
bool ParseFourInts(std::string_view Line, int32_t (&V)[4]) {
  size_t i = 0;
  auto blank = [&] {
    while (i < Line.size() && (Line[i] == ' ' || Line[i] == '\t')) ++i;
  };
  for (int32_t& v : V) {
    blank();
    const char* b = Line.data() + i;
    const char* e = Line.data() + Line.size();
    // from_chars takes no leading plus, so it is stepped over here.
    if (b < e && *b == '+') ++b;
    const auto r = std::from_chars(b, e, v);
    // A number beyond int32_t is refused as well: from_chars reports it in ec.
    if (r.ec != std::errc() || r.ptr == b) return false;
    i = size_t(r.ptr - Line.data());
    // A number must end at a blank or at the line's end, so "17a" and "17,3" are refused.
    if (i < Line.size() && Line[i] != ' ' && Line[i] != '\t') return false;
  }
  blank();
  return i == Line.size();
}

void IoError(const std::string& Text) { ui::MessageBox(Text, "", ui::MsgKind::Error, ui::MsgButtons::Ok); }

}  // namespace

bool SaveSelectionFile(const std::string& FileName) {
  std::string out;
  // No selection counts as zero objects: an empty file is written, and the result is still that of
  // the write.
  const int32_t n = SelObjects != nullptr ? SelObjects->Count() : 0;
  for (int32_t i = 1; i <= n; ++i) {
    int32_t rec = 0, map = 0, contour = 0;
    (void)UnpackMapZap(SelObjects->GetVal(i), rec, map, contour);  // always true: it only splits the packed pair
    out += std::to_string(i) + "   " + std::to_string(rec) + "   " + std::to_string(map) + "   " +
           std::to_string(contour) + "\r\n";
  }
  return sys::WriteWholeFile(FileName, out);
}

bool LoadSelectionFile(const std::string& FileName, int32_t& Skipped) {
  Skipped = 0;
  std::string text;
  // Tested before the candidates are cleared, so an unreadable file leaves them as they were.
  if (!sys::ReadWholeFile(FileName, text)) return false;
  ClearCandidates();
  size_t pos = 0;
  std::string_view line;
  while (NextTextLine(text, pos, line)) {
    if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
    int32_t v[4] = {0, 0, 0, 0};
    ISFFile* sf = nullptr;
    // The order matters: the parse fills v before the map is looked up, and the map is tested for
    // null before its record is asked for. The entry number in v[0] must parse but is not used.
    if (!ParseFourInts(line, v) || v[3] != 0 || (sf = SelMap(v[2])) == nullptr || !sf->GetNumbObject(v[1])) {
      ++Skipped;
      continue;
    }
    TPoint p{};
    PackMapZap(v[1], v[2], v[3], p);
    AddCandidate(p.X, p.Y);
  }
  return true;
}

void SaveRememberedSelection() {
  ui::SaveDialog d;
  d.Filter = kSelectionFileFilter;
  if (!d.Execute()) return;
  const std::string name = ChangeFileExt(d.FileName, ".txt");
  SelStatus("Запись файла...");
  if (!SaveSelectionFile(name)) {
    SelStatus("");
    IoError("Cannot create file " + name);
    return;
  }
  SelStatus(" Выполнено ");
}

void LoadRememberedSelection() {
  ui::OpenDialog d;
  d.Filter = kSelectionFileFilter;
  if (!d.Execute()) return;
  SelStatus(kProcessStartedText);
  int32_t skipped = 0;
  if (!LoadSelectionFile(d.FileName, skipped)) {
    SelStatus("");
    IoError("Cannot open file " + d.FileName);
    return;
  }
  std::string status = " Загружено " + std::to_string(SelCandidates->Count()) + " объектов";
  if (skipped > 0) status += ";   пропущено строк: " + std::to_string(skipped);
  SelStatus(status);
  ReplaceSelectionByCandidates();
  RecountSelection();
  RequestMainWindow();
}
