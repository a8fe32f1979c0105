#include "landscribe/relief/utilities/Pickets.h"

#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "landscribe/kernel/FileUtils.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/ProgressUnit.h"
#include "landscribe/mapstore/AreaCleanup.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/MapOps.h"
#include "landscribe/mapstore/NewMapBuild.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapview/view/Navigation.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/relief/isolines/Isolines.h"
#include "landscribe/relief/utilities/LineJoining.h"
#include "landscribe/relief/utilities/UtilsStatus.h"
#include "platform/sys/file.h"
#include "platform/sys/path.h"
#include "platform/sys/numtext.h"
#include "platform/ui/interaction.h"

namespace {

constexpr const char* kSpotCode = "12500000";
constexpr const char* kIsoCode = "21210000";
// One arc second taken as 30 m on the ground (maps in degrees).
constexpr double kMetresPerDegree = 30.0 * 60.0 * 60.0;

double MetresToMapUnits(double V) { return MetricCoords ? V : V / kMetresPerDegree; }

// The file could not be read or written: the command ends with the error.
void FileError(const std::string& File) {
  UtilsError("Ошибка ввода-вывода: файл " + File);
}

// The lines of a text file, any line end; false when it cannot be read.
bool ReadTextLines(const std::string& File, std::vector<std::string>& Lines) {
  std::string all;
  Lines.clear();
  if (!sys::ReadWholeFile(File, all)) return false;
  size_t i = 0;
  const size_t n = all.size();
  while (i < n) {
    size_t j = i;
    while (j < n && all[j] != '\r' && all[j] != '\n') ++j;
    Lines.emplace_back(all, i, j - i);
    if (j < n) {
      const char c = all[j++];
      if (j < n && (all[j] == '\r' || all[j] == '\n') && all[j] != c) ++j;
    }
    i = j;
  }
  return true;
}

std::vector<std::string> Words(std::string_view Line) {
  const std::string s = NormalizeSeparators(Line);
  std::vector<std::string> w;
  size_t i = 0;
  while (i < s.size()) {
    size_t j = s.find(' ', i);
    if (j == std::string::npos) j = s.size();
    w.emplace_back(s, i, j - i);
    i = j + 1;
  }
  return w;
}

bool Num(const std::string& S, double& V) { return sys::ParseDoubleText(S, V); }

// The new map started in the work map, beside its name (an earlier map of
// the name stays as it was until the new one is whole); false, with a
// message naming the file (the map store's own when the name is that of an
// open map), when it cannot be made.
bool StartNewMap(TNewMapBuild& Build) {
  if (WorkMap == nullptr) return false;
  if (Build.Start() && WorkMap->Reset()) return true;
  Build.Drop();
  if (!Build.NameInUse()) UtilsWriteError(Build.FileName());
  return false;
}

// The new map written out and put in its name's place; when any write
// fails the person is told the file, and neither the half-written map nor
// anything in place of an earlier map of the name is left.
[[nodiscard]] bool FinishNewMap(TNewMapBuild& Build, bool Ok) {
  Ok = WorkMap->FinishWriteFromMemToFile() && Ok;
  Ok = RecalcFrameOfObjects(WorkMap) && Ok;
  Ok = Ok && Build.Commit();
  Build.Drop();
  if (Ok) return true;
  UtilsWriteError(Build.FileName());
  return false;
}

bool OpenMapOk(int32_t k) {
  return Project.ElProject[k].SFFileOpen && Project.ElProject[k].SFFile != nullptr;
}

// The start of an import: both names given, the text read whole, the new
// map started in the work map for the name with ".sf".
bool BeginImport(const std::string& TxtFile, const std::string& MapFile, std::optional<TNewMapBuild>& Build,
                 std::vector<std::string>& Lines) {
  if (TxtFile.empty() || MapFile.empty()) return false;
  const std::string txt = ChangeFileExt(TxtFile, ".txt");
  if (!ReadTextLines(txt, Lines)) {
    FileError(txt);
    return false;
  }
  SetUtilsStatus(" Процесс запущен... ");
  Build.emplace(WorkMap, ChangeFileExt(MapFile, ".sf"));
  return StartNewMap(*Build);
}

}  // namespace

bool ImportPicketsTxt(const std::string& TxtFile, const std::string& MapFile) {
  std::optional<TNewMapBuild> build;
  std::vector<std::string> lines;
  if (!BeginImport(TxtFile, MapFile, build, lines)) return false;
  TPolyMetric m;
  TStringCont names, values;
  bool ok = true;
  for (const std::string& line : lines) {
    const std::vector<std::string> w = Words(line);
    double x = 0, y = 0, h = 0;
    if (w.size() < 3 || !Num(w[0], x) || !Num(w[1], y) || !Num(w[2], h)) continue;
    const TPointDouble p{x, y};
    const int32_t one = 1;
    if (!m.SetMetric(&p, &one, 1)) {
      ok = false;
      continue;
    }
    names.Clear();
    values.Clear();
    names.AddVal("141");
    values.AddVal(sys::FormatShortest(h));
    if (w.size() >= 4) {
      names.AddVal("180");
      values.AddVal(w[3]);
    }
    ok = WorkMap->AddObjToMem(kSpotCode, 1, &names, &values, &m, nullptr) && ok;
  }
  if (!FinishNewMap(*build, ok)) return false;
  SetUtilsStatus(" Выполнено ");
  return true;
}

bool ImportIsolinesTxt(const std::string& TxtFile, const std::string& MapFile) {
  std::optional<TNewMapBuild> build;
  std::vector<std::string> lines;
  if (!BeginImport(TxtFile, MapFile, build, lines)) return false;
  std::vector<TPointDouble> pts;
  std::string hText, name;
  int32_t pointLines = 0;
  bool ok = true;
  TPolyMetric m;
  TStringCont names, values;
  auto flush = [&] {
    if (pointLines == 0) return;
    names.Clear();
    values.Clear();
    if (!hText.empty()) {
      names.AddVal("141");
      values.AddVal(hText);
    }
    if (!name.empty()) {
      names.AddVal("180");
      values.AddVal(name);
    }
    const int32_t n = int32_t(pts.size());
    // A line object needs points: a header followed only by unusable lines
    // writes nothing.
    if (n > 0) {
      ok = m.SetMetric(pts.data(), &n, 1) && WorkMap->AddObjToMem(kIsoCode, 2, &names, &values, &m, nullptr) && ok;
    }
  };
  for (const std::string& line : lines) {
    if (line.size() >= 2 && (line[0] == 'Z' || line[0] == 'z') && line[1] == '=') {
      flush();
      pts.clear();
      hText.clear();
      name.clear();
      pointLines = 0;
      const std::vector<std::string> w = Words(line);
      double h = 0;
      if (w.size() >= 2 && Num(w[1], h)) hText = sys::FormatShortest(h);
      if (w.size() >= 3) name = w[2];
      continue;
    }
    const std::vector<std::string> w = Words(line);
    if (w.empty()) continue;
    ++pointLines;
    double x = 0, y = 0;
    if (w.size() >= 2 && Num(w[0], x) && Num(w[1], y)) pts.push_back(TPointDouble{x, y});
  }
  flush();
  if (!FinishNewMap(*build, ok)) return false;
  SetUtilsStatus(" Выполнено ");
  return true;
}

namespace {

// Every object of localisation Loc of the open maps with a numeric "141"
// and a point; Fn(SF, H, Metric).
template <class Fn>
void ForObjectsWithHeight(int32_t Loc, Fn F) {
  TPolyMetric m;
  std::string hText;
  for (int32_t k = 1; k <= Project.Count && k <= kMaxProjectMaps; ++k) {
    if (!OpenMapOk(k)) continue;
    ISFFile* SF = Project.ElProject[k].SFFile;
    if (!SF->Reset()) continue;
    while (SF->GetNextObject()) {
      if (SF->GetLoc() != Loc) continue;
      double h = 0;
      if (!GetAttrValueByName(SF, "141", hText) || !sys::ParseDoubleText(hText, h)) continue;
      if (!GetObjMetric(SF, m) || m.CountPoints() < 1) continue;
      F(SF, h, m);
    }
  }
}

// The text goes to a temporary beside File and replaces it only when whole:
// a write that fails is told and leaves an earlier File as it was.
bool WriteText(const std::string& File, const std::string& Text) {
  const std::string part = File + ".part";
  if (sys::WriteWholeFile(part, Text) && sys::MoveFile(part, File, true)) return true;
  (void)sys::DeleteFile(part);  // best effort: what is left of it is no result; the failure is told
  FileError(File);
  return false;
}

}  // namespace

bool ExportSpotHeightsTxt(const std::string& TxtFile) {
  if (TxtFile.empty() || Project.Count == 0) return false;
  const std::string txt = ChangeFileExt(TxtFile, ".txt");
  SetUtilsStatus(" Процесс запущен... ");
  std::string out;
  ForObjectsWithHeight(1, [&](ISFFile* SF, double H, const TPolyMetric& M) {
    const TPointDouble p = M.GetMetricVal(1);
    out += "  " + sys::FormatExp23(p.X) + "  " + sys::FormatExp23(p.Y) + "  " + sys::FormatExp23(H) + "   " +
           SF->GetCharCode() + "\r\n";
  });
  if (!WriteText(txt, out)) return false;
  SetUtilsStatus(" Выполнено ");
  return true;
}

bool ExportIsolinesTxt(const std::string& TxtFile) {
  if (TxtFile.empty() || Project.Count == 0) return false;
  const std::string txt = ChangeFileExt(TxtFile, ".txt");
  SetUtilsStatus(" Процесс запущен... ");
  std::string out;
  ForObjectsWithHeight(2, [&](ISFFile* SF, double H, const TPolyMetric& M) {
    out += "Z= " + sys::FormatExp23(H) + "  " + std::to_string(M.CountPoints()) + "   " + SF->GetCharCode() + "\r\n";
    for (int32_t i = 1; i <= M.CountPoints(); ++i) {
      const TPointDouble p = M.GetMetricVal(i);
      out += "  " + sys::FormatExp23(p.X) + "  " + sys::FormatExp23(p.Y) + "\r\n";
    }
  });
  if (!WriteText(txt, out)) return false;
  SetUtilsStatus(" Выполнено ");
  return true;
}

int32_t DeleteSpotHeightsNearWater(const std::string& PointMask, const std::string& AreaMask,
                                   const std::string& LineMask, double DistMetres) {
  const double dist = MetresToMapUnits(DistMetres);
  int32_t total = 0;
  const int32_t count = Project.Count;
  TMapGuard edit(SetUtilsStatus);
  if (!edit.KeepOpenMaps()) return 0;
  for (int32_t k = 1; k <= count && k <= kMaxProjectMaps; ++k) {
    SetUtilsStatus("Выполняется расчет...  файл " + std::to_string(k) + "/" + std::to_string(count));
    if (!OpenMapOk(k)) continue;
    int32_t n = 0;
    // False only without a map, which OpenMapOk ruled out; a deletion that
    // could not be written is the kept map's to tell.
    (void)DelPointsNearObjects(Project.ElProject[k].SFFile, PointMask, AreaMask, dist, LineMask, n);
    total += n;
    PumpUtilsMessages();
  }
  if (edit.Told()) {
    RedrawVectorMaps();
    return 0;
  }
  SetUtilsStatus("Удалено " + std::to_string(total) + " объектов");
  RedrawVectorMaps();
  return total;
}

namespace {

void Rerank(int32_t k) {
  TElProject& el = Project.ElProject[k];
  if (el.RankOut == nullptr) return;
  el.RankOut->Clear();
  el.RankOut->Rank(el.SFFile, true);
}

}  // namespace

void IsolinesOnOpenMaps(bool All, const std::string& Code, const std::string& AttrName, bool Bezier,
                        double StepOrH, double HEps) {
  // Every map would refuse it: told before anything is done.
  if (All && !(std::isfinite(StepOrH) && StepOrH > 0)) {
    UtilsError(kBadIsolineStepText);
    return;
  }
  SetUtilsStatus(" Процесс запущен... ");
  const int32_t count = Project.Count;
  // The maps whose isolines could not be built or written whole: then no
  // map keeps isolines of the run.
  TMapGuard edit(SetUtilsStatus);
  if (!edit.KeepOpenMaps()) return;
  for (int32_t k = 1; k <= count && k <= kMaxProjectMaps; ++k) {
    SetUtilsStatus("Карта " + std::to_string(k) + "/" + std::to_string(count));
    if (!OpenMapOk(k)) continue;
    ISFFile* SF = Project.ElProject[k].SFFile;
    const bool made = All ? CreateAllIsolines(SF, Code, AttrName, Bezier, StepOrH, HEps)
                          : CreateIsoline(SF, Code, AttrName, Bezier, StepOrH, HEps);
    if (made)
      Rerank(k);
    else
      edit.Failed(Project.ElProject[k].FileName);
  }
  if (!edit.Told("Не могу построить изолинии на карте ")) SetUtilsStatus(" Выполнено ");
  RedrawVectorMaps();
}

int32_t JoinLinesOnOpenMaps(const std::string& Mask, int32_t JointMode, int32_t CrossMode, int32_t AttrMode,
                            double EpsMetres) {
  SetUtilsStatus(" Выполнение расчета ...");
  TLineJoiner joiner;
  // The engine's own progress goes to the joining window's status line.
  if (ClipForm != nullptr) joiner.OnStatus = [](const std::string& S) { ClipForm->StatusBar1->SetSimpleText(S); };
  int32_t total = 0;
  // The maps left with joins that could not be written: then no map keeps
  // the joins of the run.
  TMapGuard edit(SetUtilsStatus);
  if (!edit.KeepOpenMaps()) return 0;
  for (int32_t k = 1; k <= Project.Count && k <= kMaxProjectMaps; ++k) {
    if (!OpenMapOk(k)) continue;
    while (true) {
      int32_t joins = 0;
      const int32_t failedBefore = joiner.UnwrittenJoins();
      joiner.JoinLinesInMap(Project.ElProject[k].SFFile, Mask, JointMode, joins, CrossMode, AttrMode, EpsMetres);
      SetUtilsStatus(" Очередная итерация: " + std::to_string(joins) + " сшивок");
      total += joins;
      if (joins > 0) continue;
      if (joiner.UnwrittenJoins() > failedBefore) edit.Failed(Project.ElProject[k].FileName);
      break;
    }
  }
  const bool failed = edit.Told("Не могу записать сшивку в карту ");
  for (int32_t k = 1; k <= Project.Count && k <= kMaxProjectMaps; ++k)
    if (OpenMapOk(k)) Rerank(k);
  if (!failed) SetUtilsStatus(" Выполнено!  Сделано " + std::to_string(total) + " сшивок");
  RedrawVectorMaps();
  return failed ? 0 : total;
}

namespace {

// A stroke map that could not be written whole: the file is named. The map
// store built it beside its name and has removed it, so an earlier map of
// the name stays as it was.
void FailStrokeMap(const std::string& Name) {
  ResetProgress();
  HideProgress();
  SetUtilsStatus(" Не выполнено ");
  WorkMap->Close();
  UtilsError("Не могу записать файл " + Name);
}

}  // namespace

void SplitOpenMapsToStrokes(std::string Suffix, const std::string& Code, bool OpenAfter, bool LinesOnly,
                            bool KeepAttr) {
  if (Project.Count == 0) {
    ui::MessageBox("Откройте карту!");
    return;
  }
  if (Suffix.empty()) Suffix = "_sh";
  SetUtilsStatus(" Процесс запущен... ");
  ShowProgress();
  ResetProgress();
  SetProgressCaption("Формирование штрихов");
  std::string last;
  for (int32_t k = 1; k <= Project.Count && k <= kMaxProjectMaps; ++k) {
    if (!OpenMapOk(k)) continue;
    last = ChangeFileExt(Project.ElProject[k].FileName, (Suffix + ".sf").c_str());
    // The map store refuses (with its message) a name that is an open map's.
    if (OpenMapUsingFile(last, WorkMap) != nullptr) {
      UtilsError("Файл " + last + " открыт: файл штрихов не записан");
      continue;
    }
    if (!SplitLinesToSegments(Project.ElProject[k].SFFile, last, Code, LinesOnly, KeepAttr)) {
      FailStrokeMap(last);
      return;
    }
  }
  SetUtilsStatus(" Выполнено ");
  ResetProgress();
  HideProgress();
  if (last.empty() || !sys::FileExists(last)) {
    ui::MessageBox("Файл штрихов не создан!");
    return;
  }
  if (OpenAfter && MapListSeams().CloseAllMaps() && !MapListSeams().OpenMapFile(last))
    SetUtilsStatus(kResultNotOpenedText + last);
}

void AssembleStrokesOfOpenMaps(std::string Suffix, const std::string& Code, bool OpenAfter, bool Filter,
                               bool DelDbl, double ThinMetres, double EpsMetres) {
  if (Suffix.empty()) Suffix = "_sb";
  const double thin = MetresToMapUnits(ThinMetres), eps = MetresToMapUnits(EpsMetres);
  SetUtilsStatus(" Процесс запущен... ");
  std::string last;
  for (int32_t k = 1; k <= Project.Count && k <= kMaxProjectMaps; ++k) {
    if (!OpenMapOk(k)) continue;
    last = ChangeFileExt(Project.ElProject[k].FileName, (Suffix + ".sf").c_str());
    if (OpenMapUsingFile(last, WorkMap) != nullptr) {
      UtilsError("Файл " + last + " открыт: файл линий не записан");
      continue;
    }
    if (!JoinSegmentsToLines(Project.ElProject[k].SFFile, last, Code, eps, DelDbl, Filter, thin, true)) {
      FailStrokeMap(last);
      return;
    }
  }
  SetUtilsStatus(" Выполнено ");
  ResetProgress();
  HideProgress();
  if (OpenAfter && !last.empty() && sys::FileExists(last) && MapListSeams().CloseAllMaps() &&
      !MapListSeams().OpenMapFile(last))
    SetUtilsStatus(kResultNotOpenedText + last);
}
