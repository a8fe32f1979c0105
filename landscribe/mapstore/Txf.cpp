#include "landscribe/mapstore/Txf.h"

#include <cstring>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/PolyMetricVariants.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/NewMapBuild.h"
#include "landscribe/mapstore/SfFile.h"
#include "platform/sys/codepage.h"
#include "platform/sys/file.h"
#include "platform/sys/numtext.h"
#include "platform/sys/path.h"

namespace {

constexpr size_t kMapNameLen = 20;
constexpr int32_t kMaxTxfScale = 16000000;
// The text is written out whenever this much has gathered.
constexpr size_t kFlushBytes = 1 << 20;

const char* const kSections[] = {".DAT", ".OBJ", ".KEY", ".POS", ".GEN", ".SEG", ".SCL",
                                 ".ALG", ".SPL", ".MET", ".SEM", ".IMG", ".V3D", ".END"};
// Passed over between ".OBJ" and the metric, each in this order.
const char* const kObjectHeads[] = {".KEY", ".POS", ".GEN", ".SEG", ".SCL", ".ALG", ".SPL"};

[[nodiscard]] bool Has(const std::string& Line, const char* Key) { return Line.find(Key) != std::string::npos; }

// The n-th blank-separated word (1-based) of a normalised line.
std::string Word(const std::string& Line, int n) {
  size_t b = 0;
  for (int i = 1; i < n; ++i) {
    b = Line.find(' ', b);
    if (b == std::string::npos) return std::string();
    ++b;
  }
  size_t e = Line.find(' ', b);
  return Line.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

// The line after its first word.
std::string Rest(const std::string& Line) {
  size_t b = Line.find(' ');
  return b == std::string::npos ? std::string() : Line.substr(b + 1);
}

[[nodiscard]] bool IntWord(const std::string& w, int32_t& v) {
  int64_t x = 0;
  if (w.empty() || !sys::ParseIntText(w, x) || x < INT32_MIN || x > INT32_MAX) return false;
  v = int32_t(x);
  return true;
}

// A line that starts with a section keyword ends a list of points or
// attributes whose count promised more lines.
[[nodiscard]] bool StartsSection(const std::string& Line) {
  for (const char* k : kSections)
    if (Line.compare(0, std::strlen(k), k) == 0) return true;
  return false;
}

int32_t KindLoc(const std::string& Kind) {
  if (Kind == "SQR") return 3;
  if (Kind == "LIN") return 2;
  if (Kind == "DOT" || Kind == "VEC") return 1;
  if (Kind == "TIT" || Kind == "MIX") return 4;
  return 0;
}

// Output gathered in memory and written in large pieces.
class TTxfWriter {
 public:
  [[nodiscard]] bool Open(const std::string& Name) { return fFile.Open(Name, sys::File::kCreate); }
  void Line(const std::string& s) {
    fBuf += s;
    fBuf += "\r\n";
    if (fBuf.size() >= kFlushBytes) (void)Flush();  // a failure stays in fOk for Close
  }
  [[nodiscard]] bool Flush() {
    if (!fBuf.empty() && !fFile.Write(fBuf.data(), fBuf.size())) fOk = false;
    fBuf.clear();
    return fOk;
  }
  [[nodiscard]] bool Close() {
    (void)Flush();  // a failure stays in fOk, returned below
    fFile.Close();
    return fOk;
  }

 private:
  sys::File fFile;
  std::string fBuf;
  bool fOk = true;
};

std::string Num(double v) { return GeneralFloatText(v); }

// The reading of one import: the passport's values and the object loop.
class TTxfImport {
 public:
  explicit TTxfImport(std::string Text) : fLines(std::move(Text)) {}
  [[nodiscard]] bool Passport();
  // False when an object could not be added to the map: the import stops.
  [[nodiscard]] bool Objects();
  // The header values of the passport.
  std::string Name;
  int32_t Scale = 0, P116 = 0, P117 = 0, P119 = 0;

 private:
  // Reads one object from its ".OBJ" line; Line is left at the line the
  // main loop has to look at next (empty: read a new one). False when the
  // map refused the object.
  [[nodiscard]] bool Object(std::string& Line);
  [[nodiscard]] bool Next(std::string& Line) { return fLines.Next(Line); }
  TTxfLines fLines;
  TPolyMetric fMetric;
  TStringCont fNames, fValues;
};

bool TTxfImport::Passport() {
  std::string line;
  if (!Next(line) || !(Has(line, ".SXF") || Has(line, ".SIT"))) return false;
  while (Next(line)) {
    if (Has(line, ".DAT")) return true;
    int32_t v = 0;
    if (Has(line, "P001")) {
      size_t at = line.find("P001") + 4;
      Name = at < line.size() ? line.substr(at + (line[at] == ' ' ? 1 : 0)) : std::string();
    } else if (Has(line, "P116")) {
      if (IntWord(Word(line, 2), v)) P116 = v;
    } else if (Has(line, "P117")) {
      if (IntWord(Word(line, 2), v)) P117 = v;
    } else if (Has(line, "P119")) {
      if (IntWord(Word(line, 2), v)) P119 = v;
    } else if (Has(line, "P207")) {
      if (IntWord(Word(line, 2), v)) Scale = v;
    }
  }
  return false;
}

bool TTxfImport::Object(std::string& Line) {
  const std::string code = Word(Line, 2);
  int32_t loc = KindLoc(Word(Line, 3));
  Line.clear();
  if (loc == 0) return true;  // an unknown kind: the object is dropped
  std::string l;
  if (!Next(l)) return true;
  for (const char* k : kObjectHeads)
    if (Has(l, k) && !Next(l)) return true;
  int32_t parts = 1;
  if (Has(l, ".MET")) {
    if (!IntWord(Word(l, 2), parts) || parts < 0 || parts == INT32_MAX) return true;
    ++parts;
    if (!Next(l)) return true;
  }
  int32_t count = 0;
  if (!IntWord(Word(l, 1), count)) {
    Line = l;  // not part of this object: may start the next
    return true;
  }
  if (parts > 1) loc = MultiPartLoc(loc);

  fMetric.Clear();
  bool cut = false;  // a count promised more lines than the part has
  for (int32_t p = 1; p <= parts && !cut; ++p) {
    if (p > 1) {
      if (!Next(l) || StartsSection(l)) {
        cut = true;
        break;
      }
      int32_t c = 0;
      if (IntWord(Word(l, 1), c)) count = c;
    }
    // A part refused memory (the user told) ends the geometry here.
    if (!fMetric.AddEmptySubObj()) {
      cut = true;
      break;
    }
    for (int32_t i = 0; i < count; ++i) {
      if (!Next(l) || StartsSection(l)) {
        cut = true;
        break;
      }
      double x = 0, y = 0;
      if (sys::ParseDoubleText(Word(l, 1), x) && sys::ParseDoubleText(Word(l, 2), y))
        (void)fMetric.AddPointToLastSubObj({x, y});  // always true: a point refused memory (the user told) is left out
    }
  }
  // Parts left without points are not kept.
  (void)fMetric.KeepSubObjs([](int, int n) { return n > 0; });  // says only whether a part went

  std::string sec;
  if (cut && StartsSection(l)) sec = l;
  else if (!cut)
    (void)SkipToTxfSection(fLines, sec);  // at the end sec stays empty: no section follows
  fNames.Clear();
  fValues.Clear();
  if (Has(sec, ".SEM") && !Has(sec, ".OBJ")) {
    int32_t n = 0;
    if (!IntWord(Word(sec, 2), n)) return true;
    sec.clear();
    for (int32_t i = 0; i < n; ++i) {
      if (!Next(l)) break;
      if (StartsSection(l)) {
        sec = l;
        break;
      }
      fNames.AddVal(Word(l, 1));
      fValues.AddVal(Rest(l));
    }
  }
  Line = sec;
  // An object without points is left out; one the map refuses stops the import.
  return fMetric.CountPoints() == 0 ||
         WorkMap->AddObjToMem(code.c_str(), fMetric.CountPoly() > 1 ? loc : SinglePartLoc(loc), &fNames, &fValues,
                              &fMetric, nullptr);
}

bool TTxfImport::Objects() {
  std::string line;
  while (true) {
    if (line.empty() && !Next(line)) break;
    if (Has(line, ".END")) break;
    if (Has(line, ".OBJ")) {
      if (!Object(line)) return false;
      continue;
    }
    line.clear();
  }
  return true;
}

}  // namespace

std::string NormaliseTxfLine(std::string_view Raw) {
  std::string s;
  s.reserve(Raw.size());
  bool blank = false;
  for (char c : Raw) {
    if (c == '\t' || c == ':' || c == ',' || c == '|' || c == ' ') {
      blank = !s.empty();
      continue;
    }
    if (blank) s += ' ';
    blank = false;
    s += sys::UpperCp1251(c);
  }
  return s;
}

bool TTxfLines::Next(std::string& Line) {
  Line.clear();
  if (fPos >= fText.size()) return false;
  size_t e = fText.find_first_of("\r\n", fPos);
  if (e == std::string::npos) e = fText.size();
  Line = NormaliseTxfLine(std::string_view(fText).substr(fPos, e - fPos));
  fPos = e;
  // CR LF, LF, CR and LF CR all end one line.
  if (fPos < fText.size()) {
    char c = fText[fPos++];
    if (fPos < fText.size() && (fText[fPos] == '\r' || fText[fPos] == '\n') && fText[fPos] != c) ++fPos;
  }
  return true;
}

std::string TxfSectionOf(const std::string& Line) {
  for (const char* k : kSections)
    if (Has(Line, k)) return k;
  return std::string();
}

int32_t SkipToTxfSection(TTxfLines& F, std::string& Line) {
  while (F.Next(Line))
    if (!TxfSectionOf(Line).empty()) return 1;
  Line.clear();
  return 0;
}

[[nodiscard]] bool ExportTxf(ISFFile* SF, const std::string& FileName) {
  BaseSFType hdr{};
  if (SF == nullptr || FileName.empty() || !SF->GetSFHdr(hdr)) return false;
  int32_t count = 0;
  if (!SF->Reset()) return false;
  while (SF->GetNextObject()) ++count;
  if (count == 0) return false;

  // Written beside the result and moved over it only when whole, so that a
  // refused write leaves no half file and the earlier one as it was.
  const std::string txf = ChangeFileExt(FileName, ".txf"), part = txf + "$$$";
  TTxfWriter w;
  if (!w.Open(part)) {
    (void)sys::DeleteFile(part);  // the export has failed either way
    return false;
  }
  w.Line(".SXF 4.0");
  std::string name(hdr.Name, strnlen(hdr.Name, sizeof(hdr.Name)));
  if (!name.empty()) w.Line("P000 " + name);
  w.Line("P002 1");
  const TFrameDouble r = hdr.RectGaussD;
  w.Line("P109 " + Num(r.X4) + " " + Num(r.Y4));
  w.Line("P110 " + Num(r.X1) + " " + Num(r.Y1));
  w.Line("P111 " + Num(r.X2) + " " + Num(r.Y2));
  w.Line("P112 " + Num(r.X3) + " " + Num(r.Y3));
  for (const char* l : {"P116 1", "P117 1", "P118 1", "P119 1", "P121 0"}) w.Line(l);
  const int32_t scale = hdr.Scale;
  if (scale > 100 && scale <= kMaxTxfScale) w.Line("P207 " + std::to_string(scale));
  w.Line(".DAT " + std::to_string(count));

  TPolyMetric m;
  TPolyMetric3D m3;
  TStringCont names, values;
  int32_t key = 0;
  // The second pass over the map: one that cannot start leaves the file unfinished, and it goes.
  const bool reread = SF->Reset();
  while (reread && SF->GetNextObject()) {
    ++key;
    if (!GetObjMetric2D3D(SF, m, m3) || m.CountPoints() < 1) continue;
    const int32_t loc = SinglePartLoc(SF->GetLoc());
    std::string text9;
    const bool hasText = GetAttrValueByName(SF, "9", text9);
    const char* kind = "";
    switch (loc) {
      case 3: kind = "SQR"; break;
      case 2: kind = "LIN"; break;
      case 4: kind = text9.find('|') != std::string::npos ? "MIX" : "TIT"; break;
      default: kind = m.CountPoints() == 1 ? "DOT" : "VEC"; break;
    }
    w.Line(std::string(".OBJ ") + SF->GetCharCode() + " " + kind);
    w.Line(".KEY " + std::to_string(key));
    if (m.CountPoly() > 1) w.Line(".MET " + std::to_string(m.CountPoly() - 1));
    const TPointDouble* p = m.GetPointerToPoints();
    for (int32_t k = 1; k <= m.CountPoly(); ++k) {
      const int32_t n = m.GetArrCountVal(k);
      w.Line(std::to_string(n));
      for (int32_t i = 0; i < n; ++i, ++p) w.Line(Num(p->X) + " " + Num(p->Y));
    }
    if (GetAttribLists(SF, names, values) && names.Count() > 0) {
      if (loc == 4 && hasText && !text9.empty()) w.Line(">" + text9);
      w.Line(".SEM " + std::to_string(names.Count()));
      for (int32_t i = 1; i <= names.Count(); ++i) w.Line(names.GetVal(i) + " " + values.GetVal(i));
    }
  }
  w.Line(".END");
  const bool closed = w.Close();
  if (reread && closed && sys::MoveFile(part, txf, true)) return true;
  (void)sys::DeleteFile(part);  // the export has failed either way
  return false;
}

[[nodiscard]] bool ImportTxf(const std::string& FileName, const std::string& NewFileName) {
  if (FileName.empty() || NewFileName.empty() || WorkMap == nullptr) return false;
  std::string text;
  if (!sys::ReadWholeFile(FileName, text)) return false;
  TTxfImport imp(std::move(text));
  if (!imp.Passport()) return false;
  const std::string newName = ChangeFileExt(NewFileName, ".sf");
  WorkMap->Close();
  // The map is built beside the target and moved over it only when whole:
  // a failed import leaves an earlier map of that name as it was.
  TNewMapBuild build(WorkMap, newName);
  if (!build.Start()) return false;
  bool ok = imp.Objects() && WorkMap->FinishWriteFromMemToFile();
  if (ok && !IsMapEmpty(WorkMap)) ok = RecalcMapFrame(WorkMap);
  BaseSFType hdr{};
  ok = ok && WorkMap->GetSFHdr(hdr);
  if (ok) {
    std::memset(hdr.Name, 0, sizeof(hdr.Name));
    std::memcpy(hdr.Name, imp.Name.data(), std::min(imp.Name.size(), kMapNameLen));
    hdr.Scale = imp.Scale;
    hdr.SistKoord = imp.P116 == 1 ? 1 : 0;
    hdr.Projection = imp.P119 == 1 ? 1 : 0;
    hdr.SistHeight = imp.P117 == 1 ? 1 : 0;
    ok = WorkMap->SetSFHdr(hdr) && build.Commit();
  }
  // A build not placed leaves nothing of itself.
  build.Drop();
  return ok;
}
