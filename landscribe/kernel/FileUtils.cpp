#include "landscribe/kernel/FileUtils.h"

#include <cmath>
#include <ios>
#include <set>
#include <vector>

#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/ProgressUnit.h"
#include "platform/sys/codepage.h"
#include "platform/sys/path.h"
#include "platform/sys/systemfile.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/interaction.h"

// ---------------------------------------------------------------------------
// Code pages

void ConvertOemToAnsi(void* Buf, size_t Count) {
  if (!Buf) return;
  auto* p = static_cast<uint8_t*>(Buf);
  for (size_t i = 0; i < Count; ++i) {
    uint8_t c = p[i];
    if (c >= 128 && c <= 175) {
      p[i] = uint8_t(c + 64);
    } else if (c >= 176 && c <= 223) {
      p[i] = 183;
    } else if (c >= 224 && c <= 239) {
      p[i] = uint8_t(c + 16);
    }
  }
}

void ConvertAnsiToOem(void* Buf, size_t Count) {
  if (!Buf) return;
  auto* p = static_cast<uint8_t*>(Buf);
  for (size_t i = 0; i < Count; ++i) {
    uint8_t c = p[i];
    if (c >= 192 && c <= 239) {
      p[i] = uint8_t(c - 64);
    } else if (c >= 240) {
      p[i] = uint8_t(c - 16);
    }
  }
}

// ---------------------------------------------------------------------------
// Folder picker

void SelectFolderDialog(const std::string& Title, const std::string& InitialDir, void* OwnerHandle,
                        std::string& Dir) {
  (void)OwnerHandle;  // the toolkit owns its dialogs by the active window
  std::string folder = InitialDir;
  if (!ui::SelectDirectory(Title, folder)) {
    Dir.clear();
    return;
  }
  Dir = folder.size() > 260 ? folder.substr(0, 260) : folder;
}

// ---------------------------------------------------------------------------
// Searches

namespace {

std::string Join(const std::string& Dir, const std::string& Name) { return Dir + "\\" + Name; }

// The matching files of Dir, appended to List; true when there was one.
bool AddMatchingFiles(const std::string& Mask, const std::string& Dir, TStringCont& List) {
  bool any = false;
  for (const sys::DirEntry& e : sys::ListDirectory(Dir, Mask)) {
    if (e.is_dir || e.hidden) continue;
    List.AddVal(Join(Dir, e.name));
    any = true;
  }
  return any;
}

// Entries of Dir taken as sub-folders: everything that is not hidden.
std::vector<std::string> SubEntries(const std::string& Dir) {
  std::vector<std::string> out;
  for (const sys::DirEntry& e : sys::ListDirectory(Dir, "*"))
    if (!e.hidden) out.push_back(Join(Dir, e.name));
  return out;
}

void SearchSubDirs(const std::string& Mask, const std::string& Dir, TStringCont& List) {
  for (const std::string& e : SubEntries(Dir)) {
    if (AddMatchingFiles(Mask, e, List)) continue;
    for (const std::string& f : SubEntries(e)) AddMatchingFiles(Mask, f, List);
  }
}

[[nodiscard]] bool DirUsable(const std::string& Dir) { return !Dir.empty() && sys::DirectoryExists(Dir); }

// Shows the window for a search and hides it again.
class SearchProgress {
 public:
  SearchProgress() {
    ShowProgress();
    ResetProgress();
    SetProgressBarText("Поиск файлов...");
  }
  ~SearchProgress() {
    ResetProgress();
    HideProgress();
  }
};

}  // namespace

bool FindFilesInDir(const std::string& Mask, const std::string& Dir, TStringCont& List) {
  List.Clear();
  if (!DirUsable(Dir)) return false;
  SearchProgress progress;
  AddMatchingFiles(Mask, Dir, List);
  return true;
}

bool FindFilesInTree(const std::string& Mask, const std::string& Dir, TStringCont& List) {
  List.Clear();
  if (!DirUsable(Dir)) return false;
  SearchProgress progress;
  if (!AddMatchingFiles(Mask, Dir, List)) SearchSubDirs(Mask, Dir, List);
  return true;
}

bool FindFilesInSubDirs(const std::string& Mask, const std::string& Dir, TStringCont& List) {
  List.Clear();
  if (!DirUsable(Dir)) return false;
  SearchProgress progress;
  SearchSubDirs(Mask, Dir, List);
  return true;
}

bool ListSubDirs(const std::string& Dir, TStringCont& List) {
  List.Clear();
  if (!DirUsable(Dir)) return false;
  for (const std::string& e : SubEntries(Dir)) List.AddVal(e);
  return true;
}

void ListEmptySubDirs(const std::string& Dir, TStringCont& List) {
  List.Clear();
  if (!DirUsable(Dir)) return;
  for (const sys::DirEntry& e : sys::ListDirectory(Dir, "*")) {
    std::string path = Join(Dir, e.name);
    TStringCont files;
    if (!AddMatchingFiles("*.*", path, files)) List.AddVal(path);
  }
}

void CutLastPathElement(const std::string& Path, std::string& Result) {
  size_t p = Path.find_last_of("\\/");
  Result = p == std::string::npos ? Path : Path.substr(0, p);
}

// ---------------------------------------------------------------------------
// Bulk operations

namespace {

// Before file i of n: the bar at Round(i * 100 / n) %, the status "i/n".
void StepProgress(int32_t i, int32_t n) {
  SetProgressPos(int32_t(std::nearbyint(double(i) * 100.0 / double(n))));
  SetProgressStatus(std::to_string(i) + "/" + std::to_string(n));
}

std::string FileNameOf(const std::string& Path) {
  size_t p = Path.find_last_of("\\/");
  return p == std::string::npos ? Path : Path.substr(p + 1);
}

// The names taken in a folder that files are copied or moved into, looked
// at once: a name is taken when a name of the folder equals it ignoring
// case (as on Windows), and a file put there takes its name. Each target is
// a system path made from the folder's, so that no file copied or moved
// has the folder listed again in search of another spelling of a name
// that is not there.
class TTargets {
 public:
  explicit TTargets(const std::string& DestDir) : fSystemDir(sys::ToSystemPath(DestDir)) {
    if (fSystemDir.empty() || fSystemDir.back() != '/') fSystemDir += '/';
    for (const sys::DirEntry& e : sys::ListDirectory(DestDir)) fTaken.insert(UpperCaseAnsiStr(e.name));
  }
  // The system path of DestDir\Name, or of the first of Name_1.ext,
  // Name_2.ext, ... that is free; taken from now on.
  std::string Free(const std::string& Name) {
    std::string target = Name;
    if (fTaken.count(UpperCaseAnsiStr(target)) != 0) {
      const size_t dot = Name.rfind('.');
      const std::string stem = dot == std::string::npos ? Name : Name.substr(0, dot);
      const std::string ext = dot == std::string::npos ? std::string() : Name.substr(dot);
      for (int64_t k = 1; fTaken.count(UpperCaseAnsiStr(target = stem + "_" + std::to_string(k) + ext)) != 0; ++k) {
      }
    }
    fTaken.insert(UpperCaseAnsiStr(target));
    return fSystemDir + sys::Cp1251ToUtf8(target);
  }

 private:
  std::string fSystemDir;
  std::set<std::string> fTaken;
};

// Creates a folder and any missing folders above it.
[[nodiscard]] bool ForceDirectories(const std::string& Dir) {
  if (Dir.empty()) return false;
  if (sys::DirectoryExists(Dir)) return true;
  std::string parent;
  CutLastPathElement(Dir, parent);
  if (!parent.empty() && parent != Dir && !sys::DirectoryExists(parent) && !ForceDirectories(parent))
    return false;
  return sys::CreateDir(Dir) || sys::DirectoryExists(Dir);
}

// From and To system paths.
[[nodiscard]] bool MoveOne(const std::string& From, const std::string& To) {
  if (sys::MoveSystemFile(From, To, false)) return true;
  // Across volumes: copy, then delete; a source that cannot be deleted
  // leaves no half-made move behind.
  if (!sys::CopySystemFile(From, To, true)) return false;
  if (sys::DeleteSystemFile(From)) return true;
  (void)sys::DeleteSystemFile(To);  // the move has failed either way; the source is whole
  return false;
}

}  // namespace

void DeleteFilesInDir(const std::string& Mask, const std::string& Dir, TBulkFileGuard& Guard) {
  TStringCont list;
  if (!FindFilesInDir(Mask, Dir, list)) return;
  for (int32_t i = 1; i <= list.Count(); ++i) {
    const std::string file = list.GetVal(i);
    if (!Guard.MayTouch(file, TBulkFileOp::Delete)) continue;
    (void)sys::DeleteFile(file);  // clearing a folder before it is filled: a file that stays is an old one
  }
}

bool DeleteFilesInTree(const std::string& Mask, const std::string& Dir, int32_t& Count, TBulkFileGuard& Guard) {
  Count = 0;
  TStringCont list;
  if (!FindFilesInTree(Mask, Dir, list)) return false;
  int32_t n = list.Count();
  ShowProgress();
  SetProgressCaption("Удаление файлов");
  for (int32_t i = 1; i <= n; ++i) {
    StepProgress(i, n);
    const std::string file = list.GetVal(i);
    if (Guard.MayTouch(file, TBulkFileOp::Delete) && sys::DeleteFile(file)) ++Count;
  }
  ResetProgress();
  HideProgress();
  return true;
}

bool CopyOrMoveFiles(bool Copy, const std::string& Mask, const std::string& SrcDir, int32_t& Count,
                     const std::string& DestDir, TBulkFileGuard& Guard) {
  Count = 0;
  if (!DirUsable(SrcDir) || DestDir.empty()) return false;
  if (!sys::DirectoryExists(DestDir)) {
    int answer = ui::MessageBox("Каталога" + DestDir + " не существует.  Создать?", std::string(),
                                ui::MsgKind::Confirmation, ui::MsgButtons::YesNo);
    if (answer == ui::mrNo) return false;
    if (!ForceDirectories(DestDir)) {
      ui::MessageBox("Не могу создать каталог " + DestDir, std::string(), ui::MsgKind::Error);
      return false;
    }
  }
  // The whole list first, so that the copies made are never found again.
  TStringCont list;
  if (!FindFilesInSubDirs(Mask, SrcDir, list)) return false;
  TTargets targets(DestDir);
  int32_t n = list.Count();
  ShowProgress();
  SetProgressCaption(Copy ? "Копирование файлов" : "Перемещение файлов");
  for (int32_t i = 1; i <= n; ++i) {
    StepProgress(i, n);
    std::string from = list.GetVal(i);
    if (!Guard.MayTouch(from, Copy ? TBulkFileOp::Copy : TBulkFileOp::Move)) continue;
    const std::string source = sys::ToSystemPath(from), to = targets.Free(FileNameOf(from));
    const bool ok = Copy ? sys::CopySystemFile(source, to, true) : MoveOne(source, to);
    if (ok) ++Count;
  }
  ResetProgress();
  HideProgress();
  return true;
}

// ---------------------------------------------------------------------------
// Text helpers

std::string UpperCaseAnsiStr(std::string_view S) { return sys::UpperCp1251(S); }

std::string NormalizeSeparators(std::string_view S) {
  std::string t(S);
  for (char& c : t)
    if (c == '\t' || c == ':' || c == ',' || c == '|') c = ' ';
  size_t b = 0, e = t.size();
  while (b < e && static_cast<unsigned char>(t[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(t[e - 1]) <= ' ') --e;
  std::string r = t.substr(b, e - b);
  DelDoubleSpaces(r);
  return r;
}

void ReadLineNormalized(std::istream& F, std::string& S) {
  S.clear();
  std::istream::sentry guard(F, true);
  std::streambuf* sb = F.rdbuf();
  if (guard && sb) {
    for (;;) {
      int c = sb->sbumpc();
      if (c == std::char_traits<char>::eof()) {
        F.setstate(std::ios_base::eofbit);
        break;
      }
      if (c == '\r' || c == '\n') {
        // CR LF and LF CR end one line.
        int next = sb->sgetc();
        if ((c == '\r' && next == '\n') || (c == '\n' && next == '\r')) sb->sbumpc();
        break;
      }
      S.push_back(char(c));
    }
  }
  if (F.bad()) throw std::ios_base::failure("I/O error");
  S = UpperCaseAnsiStr(NormalizeSeparators(S));
}

bool CutFirstWord(std::string& S, std::string& Word) {
  if (S.empty()) {
    Word.clear();
    return false;
  }
  size_t p = S.find(' ');
  if (p == std::string::npos) {
    Word = S;
    S.clear();
  } else {
    Word = S.substr(0, p);
    S.erase(0, p + 1);
  }
  return true;
}

bool CutWordN(int32_t N, std::string& S, std::string& Word) {
  Word.clear();
  if (N < 1) return false;
  for (int32_t i = 0; i < N; ++i) {
    if (!CutFirstWord(S, Word)) {
      Word.clear();
      return false;
    }
  }
  return true;
}

void DelDoubleSpaces(std::string& S) {
  std::string r;
  r.reserve(S.size());
  for (char c : S)
    if (!(c == ' ' && !r.empty() && r.back() == ' ')) r.push_back(c);
  S.swap(r);
}

bool ConvertPathChars(std::string& S) {
  if (S.empty()) return false;
  for (char& c : S) {
    if (c == '/') c = '\\';
    else if (c == ':') c = '-';
  }
  return true;
}

std::string DeleteSubStr(std::string_view S, int32_t Index, int32_t Count) {
  std::string r(S);
  if (Index < 1 || size_t(Index) > r.size() || Count <= 0) return r;
  r.erase(size_t(Index - 1), size_t(Count));
  return r;
}

// ---------------------------------------------------------------------------

bool IsLineEndInRect(const TRect& Rect, const TPolyMetric& Metric) {
  // A geometry without points has no ends to test.
  if (Metric.CountPoly() > 1 || Metric.CountPoints() < 1) return false;
  TGabarit g;
  (void)RectToGabarit(Rect, g);  // never refused: it only orders the corners
  TPointDouble a = Metric.GetMetricVal(1), b = Metric.GetMetricVal(Metric.CountPoints());
  return IsPointInGabarit(g, a.X, a.Y) || IsPointInGabarit(g, b.X, b.Y);
}

bool NextTextLine(std::string_view Text, size_t& Pos, std::string_view& Line) {
  if (Pos >= Text.size()) return false;
  size_t end = Text.find_first_of("\r\n", Pos);
  if (end == std::string_view::npos) end = Text.size();
  Line = Text.substr(Pos, end - Pos);
  Pos = end;
  if (Pos < Text.size()) {
    const char c = Text[Pos++];
    if (Pos < Text.size() && (Text[Pos] == '\r' || Text[Pos] == '\n') && Text[Pos] != c) ++Pos;
  }
  return true;
}
