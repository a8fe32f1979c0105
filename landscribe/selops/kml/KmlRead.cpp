#include "landscribe/selops/kml/KmlRead.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <filesystem>

#include "landscribe/kernel/FileUtils.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/NewMapBuild.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SfFile.h"
#include "platform/sys/file.h"
#include "platform/sys/numtext.h"
#include "platform/sys/path.h"

namespace {

constexpr std::string_view kOpen = "<coordinates>";
constexpr std::string_view kClose = "</coordinates>";

std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return r;
}

bool Number(std::string_view w, double& v) { return !w.empty() && sys::ParseDoubleText(w, v); }

// The blanks of std::isspace in the "C" locale.
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A value of a tuple: no blanks inside (the tuple was cut at blanks), an
// optional leading '+'; the text must be a number as a whole.
bool TupleNumber(const char* b, const char* e, double& v) {
  if (b < e && *b == '+') ++b;
  if (b == e) return false;
  const auto r = std::from_chars(b, e, v);
  return (r.ec == std::errc() || r.ec == std::errc::result_out_of_range) && r.ptr == e;
}

// The tuples of a line with commas, tuple by tuple: each run of non-blank
// characters, its values the non-empty pieces between commas; two or three
// values that are numbers give the point (latitude, longitude).
template <class Add>
void ReadTuples(std::string_view Line, Add&& AddPoint) {
  const char* p = Line.data();
  const char* end = p + Line.size();
  while (p < end) {
    while (p < end && IsBlank(*p)) ++p;
    const char* t = p;
    while (p < end && !IsBlank(*p)) ++p;
    if (t == p) break;
    const char* v[3][2];
    int n = 0;
    for (const char* q = t; q < p;) {
      const char* s = q;
      while (q < p && *q != ',') ++q;
      if (q > s) {
        if (n == 3) {
          n = 4;
          break;
        }
        v[n][0] = s;
        v[n][1] = q;
        ++n;
      }
      if (q < p) ++q;
    }
    double lon = 0, lat = 0;
    if (n >= 2 && n <= 3 && TupleNumber(v[0][0], v[0][1], lon) && TupleNumber(v[1][0], v[1][1], lat))
      AddPoint(lat, lon);
  }
}

// The end of the XML declaration at the start of Line (after a byte-order
// mark), as the XML grammar has it: a version 1.x, then an optional
// encoding and an optional standalone, in that order, each quoted with
// either quote, blanks free around '='. Only UTF-8 (its name in any case) is
// read; npos, with Why saying what is wrong, otherwise.
size_t DeclarationEnd(std::string_view Line, std::string& Why) {
  size_t i = 0;
  if (Line.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
  const auto blank = [&](size_t k) { return k < Line.size() && (Line[k] == ' ' || Line[k] == '\t'); };
  const auto skipBlanks = [&] {
    const size_t b = i;
    while (blank(i)) ++i;
    return i > b;
  };
  // One pseudo-attribute: Name Eq quoted value; false when it is not there.
  const auto attribute = [&](std::string_view Name, std::string& Value) {
    const size_t back = i;
    if (!skipBlanks() || Line.substr(i, Name.size()) != Name) {
      i = back;
      return false;
    }
    i += Name.size();
    skipBlanks();
    if (i >= Line.size() || Line[i] != '=') {
      i = back;
      return false;
    }
    ++i;
    skipBlanks();
    if (i >= Line.size() || (Line[i] != '"' && Line[i] != '\'')) {
      i = back;
      return false;
    }
    const size_t end = Line.find(Line[i], i + 1);
    if (end == std::string_view::npos) {
      i = back;
      return false;
    }
    Value = std::string(Line.substr(i + 1, end - i - 1));
    i = end + 1;
    return true;
  };
  Why = kKmlNoDeclarationText;
  if (Line.substr(i, 5) != "<?xml") return std::string_view::npos;
  i += 5;
  std::string version, encoding, standalone;
  if (!attribute("version", version)) return std::string_view::npos;
  if (version.size() < 3 || version.compare(0, 2, "1.") != 0 ||
      version.find_first_not_of("0123456789", 2) != std::string::npos) {
    Why = kKmlBadVersionText + version;
    return std::string_view::npos;
  }
  const bool hasEncoding = attribute("encoding", encoding);
  if (attribute("standalone", standalone) && standalone != "yes" && standalone != "no")
    return std::string_view::npos;
  skipBlanks();
  if (Line.substr(i, 2) != "?>") return std::string_view::npos;
  if (hasEncoding && Lower(encoding) != "utf-8") {
    Why = kKmlBadEncodingText + encoding;
    return std::string_view::npos;
  }
  Why.clear();
  return i + 2;
}

// Whether Line holds Tag (lower case), letters compared without regard to
// case; no copy of the line is made.
bool HasTag(std::string_view Line, std::string_view Tag) {
  if (Line.size() < Tag.size()) return false;
  const size_t last = Line.size() - Tag.size();
  for (size_t i = 0; i <= last; ++i) {
    const void* lt = std::memchr(Line.data() + i, '<', last - i + 1);
    if (lt == nullptr) return false;
    i = size_t(static_cast<const char*>(lt) - Line.data());
    size_t k = 1;
    while (k < Tag.size()) {
      char c = Line[i + k];
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
      if (c != Tag[k]) break;
      ++k;
    }
    if (k == Tag.size()) return true;
  }
  return false;
}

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

// The lines of a text file read in pieces into one reused buffer, with the
// line ends of NextTextLine (CR, LF, CR LF and LF CR). A line stays valid
// until the next call. Large files are not read whole: fresh memory for a
// whole file costs more in page faults than the reading itself.
class TLineReader {
 public:
  bool Open(const std::string& Name) {
    fBeg = fEnd = 0;
    fOffset = 0;
    fEof = false;
    if (!fFile.Open(Name, sys::File::kRead)) return false;
    // A small file gets a buffer of about its own size: clearing a whole
    // piece for it would cost more than reading it.
    const int64_t size = fFile.Size();
    const size_t want = size >= 0 && uint64_t(size) < kPiece ? std::max<size_t>(size_t(size) + 1, 4096) : kPiece;
    if (fBuf.size() < want) fBuf.resize(want);
    return true;
  }
  void Close() { fFile.Close(); }
  bool Next(std::string_view& Line) {
    for (;;) {
      const char* b = fBuf.data() + fBeg;
      const char* e = fBuf.data() + fEnd;
      const char* p = b;
      while (p < e && *p != '\n' && *p != '\r') ++p;
      if (p < e && (p + 1 < e || fEof)) {
        Line = std::string_view(b, size_t(p - b));
        fBeg = size_t(p - fBuf.data()) + 1;
        if (fBeg < fEnd && (fBuf[fBeg] == '\n' || fBuf[fBeg] == '\r') && fBuf[fBeg] != *p) ++fBeg;
        return true;
      }
      if (p == e && fEof) {
        if (fBeg == fEnd) return false;
        Line = std::string_view(b, size_t(e - b));
        fBeg = fEnd;
        return true;
      }
      if (!Fill()) return false;
    }
  }

 private:
  static constexpr size_t kPiece = size_t(4) << 20;
  // Keeps the unread rest at the front and reads on behind it; a line
  // longer than the buffer doubles it.
  bool Fill() {
    const size_t rest = fEnd - fBeg;
    if (rest > 0 && fBeg > 0) std::memmove(fBuf.data(), fBuf.data() + fBeg, rest);
    fBeg = 0;
    fEnd = rest;
    if (fEnd == fBuf.size()) fBuf.resize(fBuf.size() * 2);
    const size_t room = fBuf.size() - fEnd;
    const int64_t got = fFile.ReadAt(fOffset, fBuf.data() + fEnd, room);
    if (got < 0) return false;
    fOffset += got;
    fEnd += size_t(got);
    // A read that fills less than it asked for has met the end (it goes on
    // over short transfers): a small file takes one read, not three.
    if (size_t(got) < room) fEof = true;
    return true;
  }
  sys::File fFile;
  std::string fBuf;
  size_t fBeg = 0, fEnd = 0;
  int64_t fOffset = 0;
  bool fEof = false;
};

// KmlBlockLinePoints into a point list.
void KmlBlockLineInto(std::string_view Line, std::vector<TPointDouble>& Points) {
  if (std::memchr(Line.data(), ',', Line.size()) == nullptr) {
    std::vector<std::pair<double, double>> three;
    ReadInThrees(NormalizeSeparators(Line), three);
    for (const auto& [x, y] : three) Points.push_back(TPointDouble{x, y});
    return;
  }
  ReadTuples(Line, [&](double lat, double lon) { Points.push_back(TPointDouble{lat, lon}); });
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

  // Reads the file; false, with Why, when it is passed over.
  bool File(const std::string& Name, std::string& Why) {
    WorkMetric->Clear();
    std::string_view line;
    bool read = false;
    if (!fLines.Open(Name)) {
      Why = kKmlCannotOpenText;
    } else if (!fLines.Next(line)) {
      Why = kKmlNoDeclarationText;
    } else if (const size_t end = DeclarationEnd(line, Why); end != std::string_view::npos) {
      // The root element may follow the declaration on its line.
      const std::string rest(line.substr(end));
      Line(rest);
      while (fLines.Next(line)) Line(line);
      read = true;
    }
    fLines.Close();
    WorkMetric->Clear();
    return read;
  }
  int32_t Written() const { return fWritten; }
  // An object the new map would not take: the map is not made, as it
  // would lack it.
  bool Failed() const { return fFailed; }

 private:
  void Line(std::string_view line) {
    // Every test is of a tag: a line without '<' has none.
    if (line.empty() || std::memchr(line.data(), '<', line.size()) == nullptr) return;
    if (HasTag(line, "<point>")) fKind = 1;
    if (HasTag(line, "<linestring>")) fKind = fConvert ? 3 : 2;
    if (HasTag(line, "<linearring>")) fKind = 3;
    if (!HasTag(line, kOpen)) return;
    if (HasTag(line, kClose)) {
      const std::string low = Lower(line);
      SingleLine(low, low.find(kOpen));
      return;
    }
    Block();
  }

  void SingleLine(std::string s, size_t o) {
    s.erase(o, kOpen.size());
    s.erase(s.find(kClose), kClose.size());
    const std::string norm = NormalizeSeparators(s);
    const std::vector<std::string_view> w = Words(norm, ' ');
    WorkMetric->Clear();
    double lon = 0, lat = 0;
    if (w.size() >= 2 && Number(w[0], lon) && Number(w[1], lat) && fKind == 1) {
      const TPointDouble p{lat, lon};
      if (WorkMetric->AddSubObj(&p, 1))
        Write(fPoint);
      else
        fFailed = true;
    }
    WorkMetric->Clear();
  }

  void Block() {
    std::string_view line;
    fPts.clear();
    while (fLines.Next(line)) {
      if (line.empty()) continue;
      if (std::memchr(line.data(), '<', line.size()) != nullptr && HasTag(line, kClose)) {
        WorkMetric->Clear();
        // A block without any point describes no object: nothing is written.
        if (fPts.empty()) return;
        if (!WorkMetric->AddSubObj(fPts.data(), int(fPts.size())) || (fKind == 3 && !WorkMetric->LockMetric()))
          fFailed = true;
        else
          Write(fKind == 2 ? fLine : fKind == 3 ? fArea : fPoint);
        WorkMetric->Clear();
        return;
      }
      KmlBlockLineInto(line, fPts);
    }
    // cut off by the end of the file: nothing is written
  }

  void Write(const std::string& Code) {
    if (WorkMap->AddObjToMem(Code.c_str(), fKind, nullptr, nullptr, WorkMetric, nullptr))
      ++fWritten;
    else
      fFailed = true;
  }

  std::string fPoint, fLine, fArea;
  bool fConvert;
  int32_t fKind = 0;
  int32_t fWritten = 0;
  bool fFailed = false;
  std::vector<TPointDouble> fPts;
  TLineReader fLines;  // the points of the block being read, kept from block to block
};

}  // namespace

void KmlBlockLinePoints(std::string_view Line, std::vector<std::pair<double, double>>& Points) {
  if (Line.find(',') == std::string_view::npos) {
    ReadInThrees(NormalizeSeparators(Line), Points);
    return;
  }
  ReadTuples(Line, [&](double lat, double lon) { Points.push_back({lat, lon}); });
}

bool ReadKmlFiles(const std::vector<std::string>& Files, const std::string& SfName, const std::string& PointCode,
                  const std::string& LineCode, const std::string& AreaCode, bool ConvertLines,
                  std::vector<std::string>* Skipped) {
  if (Skipped != nullptr) Skipped->clear();
  if (Files.empty() || SfName.empty() || PointCode.empty() || LineCode.empty() || WorkMap == nullptr ||
      WorkMetric == nullptr)
    return false;
  // A map that is open in the window is never replaced.
  if (IsOpenMap(SfName)) return false;
  // The map is built beside its name and replaces an earlier one only when
  // whole: a failed reading leaves that as it was and nothing of itself.
  TNewMapBuild build(WorkMap, SfName);
  if (!build.Start() || !WorkMap->Reset()) return false;  // the false reports the failure
  TKmlReader reader(PointCode, LineCode, AreaCode, ConvertLines);
  std::string why;
  for (const std::string& f : Files)
    if (!reader.File(f, why) && Skipped != nullptr) Skipped->push_back(f + " - " + why);
  // Nothing read makes no map.
  bool ok = !reader.Failed() && reader.Written() > 0 && WorkMap->FinishWriteFromMemToFile();
  if (ok && !IsMapEmpty(WorkMap)) ok = RecalcMapFrame(WorkMap) && FrameInOwnCoordinates(WorkMap);
  ok = ok && build.Commit();
  build.Drop();
  WorkMetric->Clear();
  return ok;
}
