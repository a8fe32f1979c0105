#include "landscribe/selops/kml/KmlRead.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "landscribe/kernel/FileUtils.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SfFile.h"
#include "platform/sys/file.h"
#include "platform/sys/numtext.h"
#include "platform/sys/path.h"

namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
constexpr std::string_view kOpen = "<coordinates>";
constexpr std::string_view kClose = "</coordinates>";

std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return r;
}

bool Number(std::string_view w, double& v) { return !w.empty() && sys::ParseDoubleText(w, v); }

std::vector<std::string_view> Words(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == sep || (sep == ' ' && std::isspace(static_cast<unsigned char>(s[i]))))) ++i;
    size_t j = i;
    while (j < s.size() && !(s[j] == sep || (sep == ' ' && std::isspace(static_cast<unsigned char>(s[j]))))) ++j;
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

// Words of a normalised line consumed in threes; a word that is not a
// number is dropped and the next word starts a tuple again.
void ReadInThrees(const std::string& norm, std::vector<std::pair<double, double>>& Points) {
  const std::vector<std::string_view> w = Words(norm, ' ');
  size_t i = 0;
  while (i < w.size()) {
    double lon = 0, lat = 0;
    if (!Number(w[i], lon)) {
      ++i;
      continue;
    }
    ++i;
    while (i < w.size() && !Number(w[i], lat)) ++i;
    if (i >= w.size()) break;
    ++i;
    Points.push_back({lat, lon});
    if (i < w.size()) ++i;  // the altitude
  }
}

std::string FullName(const std::string& Name) {
  std::error_code ec;
  auto p = std::filesystem::weakly_canonical(std::filesystem::path(sys::ToSystemPath(ChangeFileExt(Name, ".sf"))), ec);
  return ec ? Name : p.string();
}

bool SameFile(const std::string& a, const std::string& b) { return FullName(a) == FullName(b); }

bool IsOpenMap(const std::string& SfName) {
  for (int32_t k = 1; k <= Project.Count; ++k)
    if (Project.ElProject[k].SFFileOpen && SameFile(Project.ElProject[k].FileName, SfName)) return true;
  return false;
}

// The sheet's plane frame is the frame of its own degrees, so that the map
// passes the checks of the map window when it is opened (a zero plane frame
// is refused there).
bool FrameInOwnCoordinates(ISFFile* SF) {
  BaseSFType h;
  if (!SF->GetSFHdr(h)) return false;
  h.RectGaussD = h.AngleLocD;
  h.GaussUnit = 1;
  return SF->SetSFHdr(h);
}

class TKmlReader {
 public:
  TKmlReader(const std::string& P, const std::string& L, const std::string& A, bool Convert)
      : fPoint(P), fLine(L), fArea(A), fConvert(Convert) {}

  void File(const std::string& Name) {
    WorkMetric->Clear();
    std::string text;
    if (!sys::ReadWholeFile(Name, text)) return;
    size_t pos = 0;
    std::string_view line;
    if (!NextTextLine(text, pos, line) || line != kDeclaration) return;
    while (NextTextLine(text, pos, line)) {
      if (line.empty()) continue;
      const std::string low = Lower(line);
      if (low.find("<point>") != std::string::npos) fKind = 1;
      if (low.find("<linestring>") != std::string::npos) fKind = fConvert ? 3 : 2;
      if (low.find("<linearring>") != std::string::npos) fKind = 3;
      const size_t o = low.find(kOpen);
      if (o == std::string::npos) continue;
      if (low.find(kClose) != std::string::npos) {
        SingleLine(low, o);
        continue;
      }
      Block(text, pos);
    }
    WorkMetric->Clear();
  }

 private:
  void SingleLine(std::string s, size_t o) {
    s.erase(o, kOpen.size());
    s.erase(s.find(kClose), kClose.size());
    const std::string norm = NormalizeSeparators(s);
    const std::vector<std::string_view> w = Words(norm, ' ');
    WorkMetric->Clear();
    double lon = 0, lat = 0;
    if (w.size() >= 2 && Number(w[0], lon) && Number(w[1], lat) && fKind == 1) {
      const TPointDouble p{lat, lon};
      WorkMetric->AddSubObj(&p, 1);
      Write(fPoint);
    }
    WorkMetric->Clear();
  }

  void Block(std::string_view text, size_t& pos) {
    std::string_view line;
    std::vector<std::pair<double, double>> pts;
    while (NextTextLine(text, pos, line)) {
      if (line.empty()) continue;
      const std::string low = Lower(line);
      if (low.find(kClose) != std::string::npos) {
        WorkMetric->Clear();
        // A block without any point describes no object: nothing is written.
        if (pts.empty()) return;
        WorkMetric->AddEmptySubObj();
        for (const auto& [x, y] : pts) WorkMetric->AddPointToLastSubObj(TPointDouble{x, y});
        if (fKind == 3) WorkMetric->LockMetric();
        Write(fKind == 2 ? fLine : fKind == 3 ? fArea : fPoint);
        WorkMetric->Clear();
        return;
      }
      KmlBlockLinePoints(low, pts);
    }
    // cut off by the end of the file: nothing is written
  }

  void Write(const std::string& Code) {
    WorkMap->AddObjToMem(Code.c_str(), fKind, nullptr, nullptr, WorkMetric, nullptr);
  }

  std::string fPoint, fLine, fArea;
  bool fConvert;
  int32_t fKind = 0;
};

}  // namespace

void KmlBlockLinePoints(std::string_view Line, std::vector<std::pair<double, double>>& Points) {
  if (Line.find(',') == std::string_view::npos) {
    ReadInThrees(NormalizeSeparators(Line), Points);
    return;
  }
  for (std::string_view tuple : Words(Line, ' ')) {
    const std::vector<std::string_view> v = Words(tuple, ',');
    double lon = 0, lat = 0;
    if (v.size() >= 2 && v.size() <= 3 && Number(v[0], lon) && Number(v[1], lat)) Points.push_back({lat, lon});
  }
}

bool ReadKmlFiles(const std::vector<std::string>& Files, const std::string& SfName, const std::string& PointCode,
                  const std::string& LineCode, const std::string& AreaCode, bool ConvertLines) {
  if (Files.empty() || SfName.empty() || PointCode.empty() || LineCode.empty() || WorkMap == nullptr ||
      WorkMetric == nullptr)
    return false;
  // NewMap would overwrite the files of a map that is open in the window.
  if (IsOpenMap(SfName)) return false;
  WorkMap->Close();
  if (!WorkMap->NewMap(SfName.c_str()) || !WorkMap->Reset()) {
    WorkMap->Close();
    DeleteMapFiles(SfName);
    return false;
  }
  TKmlReader reader(PointCode, LineCode, AreaCode, ConvertLines);
  for (const std::string& f : Files) reader.File(f);
  bool ok = WorkMap->FinishWriteFromMemToFile();
  if (ok && !IsMapEmpty(WorkMap)) ok = RecalcMapFrame(WorkMap) && FrameInOwnCoordinates(WorkMap);
  ok = ok && WorkMap->SaveToFile(SfName.c_str());
  WorkMap->Close();
  WorkMetric->Clear();
  if (!ok) DeleteMapFiles(SfName);
  return ok;
}
