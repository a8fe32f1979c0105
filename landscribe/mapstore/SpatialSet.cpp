#include "landscribe/mapstore/SpatialSet.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "geokern/api/passport.h"
#include "geokern/api/spatial.h"
#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/FileUtils.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/PolyMetricVariants.h"
#include "landscribe/kernel/ProgressUnit.h"
#include "landscribe/kernel/ViewHelpers.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/NewMapBuild.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapstore/SpatialComponents.h"
#include "platform/sys/path.h"
#include "platform/sys/stream.h"
#include "platform/ui/application.h"
#include "platform/ui/interaction.h"

namespace {

// The extension of the last path component, with its dot; empty when none.
std::string FileExt(const std::string& Name) {
  const size_t comp = Name.find_last_of("/\\:");
  const size_t dot = Name.rfind('.');
  if (dot == std::string::npos || (comp != std::string::npos && dot < comp)) return std::string();
  return Name.substr(dot);
}

// Texts of a passport come out only when they fit; they are short lines.
constexpr int32_t kPassportText = 4096;

[[nodiscard]] bool PassportAttr(void* MP, const char* Name, std::string& Value) {
  std::vector<char> buf(kPassportText);
  if (!GetAttributeMP(MP, Name, buf.data(), int32_t(buf.size()))) return false;
  Value = buf.data();
  return true;
}

// A whole number, the text being nothing else (blanks around it allowed).
template <class T>
[[nodiscard]] bool WholeNumber(const std::string& Text, T& Out) {
  size_t b = 0, e = Text.size();
  while (b < e && static_cast<unsigned char>(Text[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(Text[e - 1]) <= ' ') --e;
  if (b == e) return false;
  int64_t v = 0;
  const char* first = Text.data() + b;
  const char* last = Text.data() + e;
  if (*first == '+') ++first;
  auto r = std::from_chars(first, last, v);
  if (r.ec != std::errc() || r.ptr != last) return false;
  if (v < int64_t(std::numeric_limits<T>::min()) || v > int64_t(std::numeric_limits<T>::max())) return false;
  Out = T(v);
  return true;
}

// Copies at most Size bytes of Text into a fixed header field, zero-filled.
void SetHeaderText(char* Field, size_t Size, const std::string& Text) {
  std::memset(Field, 0, Size);
  std::memcpy(Field, Text.data(), std::min(Size, Text.size()));
}

// A header field up to its first NUL.
std::string HeaderText(const char* Field, size_t Size) {
  const void* end = std::memchr(Field, 0, Size);
  return std::string(Field, end ? size_t(static_cast<const char*>(end) - Field) : Size);
}

// The map's attribute line separates with ":" and "/".
void ReplaceSeparators(std::string& S) {
  for (char& c : S) {
    if (c == '/')
      c = '\\';
    else if (c == ':')
      c = '-';
  }
}

// ---------------------------------------------------------------------------
// Import

class TSpatialImport {
 public:
  TSpatialImport(TAttributeReader& Reader, TSpatialReader& SReader) : R(Reader), S(SReader) {}
  ~TSpatialImport();
  [[nodiscard]] bool Run(std::string& FileName);

 private:
  [[nodiscard]] bool FindPartner(int32_t Id);
  void BuildIndex();
  [[nodiscard]] bool AddRecord(const std::string& Code);
  [[nodiscard]] bool AddPart(const std::string& Code, int32_t Loc, int32_t First, const int32_t* Counts, int32_t Parts,
                             bool Area);
  void ReadAttributes();
  [[nodiscard]] bool SetHeader(void* MP);
  void Discard();
  bool LeaveOut() {
    ++fLeftOut;
    return true;
  }

  TAttributeReader& R;
  TSpatialReader& S;
  std::string fMapName;
  // The map is built beside fMapName: an earlier import of the set stays
  // as it was until the new map is whole.
  std::optional<TNewMapBuild> fBuild;
  void* fPassport = nullptr;
  bool fProgressShown = false;
  // Positions of the geometry records by id, made at the first record
  // whose partner is not the next one in the geometry file.
  std::unordered_map<int32_t, int64_t> fIndex;
  bool fIndexed = false;
  bool fSpatialEnded = false;
  int64_t fSpatialRecords = 0;
  int64_t fAttrRecords = 0;
  int64_t fLeftOut = 0;
  int64_t fPaired = 0;
  int64_t fObjects = 0;
  std::vector<int32_t> fOne;  // the part count of one vector
  // The attributes of the record in hand. Lists of the import's own: the
  // program-wide AttrNames holds the map files of the command line, which
  // an import at start-up must not overwrite.
  TStringCont fNames, fValues;
};

TSpatialImport::~TSpatialImport() {
  if (fPassport) FreeMP(fPassport);
  if (fProgressShown) HideProgress();
}

// The partner of the attribute record Id: the next geometry record while
// the two files go in step, else the record of that id wherever it is.
bool TSpatialImport::FindPartner(int32_t Id) {
  if (!fIndexed && !fSpatialEnded) {
    if (S.Next()) {
      ++fSpatialRecords;
      if (S.Id() == Id) return true;
    } else {
      fSpatialEnded = true;
    }
  }
  if (!fIndexed) BuildIndex();
  auto it = fIndex.find(Id);
  return it != fIndex.end() && S.SetPosition(it->second) && S.Id() == Id;
}

void TSpatialImport::BuildIndex() {
  fIndexed = true;
  fIndex.clear();
  fSpatialRecords = 0;
  S.Reset();
  while (S.Next()) {
    ++fSpatialRecords;
    fIndex.emplace(S.Id(), S.Position());
  }
}

void TSpatialImport::ReadAttributes() {
  fNames.Clear();
  fValues.Clear();
  const int32_t n = R.AttributeCount();
  for (int32_t i = 0; i < n; ++i) {
    std::string id = R.GetAttributeId(i);
    std::string value = R.GetAttribute(i);
    ReplaceSeparators(id);
    ReplaceSeparators(value);
    fNames.AddVal(id);
    fValues.AddVal(value);
  }
}

// One object of Parts vectors of the current record, starting at vertex
// First (0-based): swapped into northing/easting, with the record's heights
// when it has them. False only when the map refuses it; an area that
// normalisation empties is left out.
bool TSpatialImport::AddPart(const std::string& Code, int32_t Loc, int32_t First, const int32_t* Counts,
                             int32_t Parts, bool Area) {
  int64_t total = 0;
  for (int32_t i = 0; i < Parts; ++i) total += Counts[i];
  if (total < 1) return LeaveOut();
  const base::VERTEX* v = S.Metric() + First;
  const double* z = S.Z();
  if (z) {
    TPolyMetric3D& m = *WorkMetric3D;
    if (!m.PrepareToDirectMove(int32_t(total), Parts)) return false;
    TXYZ* p = m.GetPointerToPoints();
    for (int64_t i = 0; i < total; ++i) p[i] = TXYZ{v[i].y, v[i].x, z[First + i]};
    std::copy(Counts, Counts + Parts, m.GetPointerToArrCount());
    if (Area) m.NormalizeMetric();
    if (m.CountPoints() == 0) return LeaveOut();
    if (!WorkMap->AddObjToMem(Code.c_str(), Loc, &fNames, &fValues, nullptr, &m)) return false;
  } else {
    TPolyMetric& m = *WorkMetric;
    if (!m.PrepareToDirectMove(int32_t(total), Parts)) return false;
    TPointDouble* p = m.GetPointerToPoints();
    for (int64_t i = 0; i < total; ++i) p[i] = TPointDouble{v[i].y, v[i].x};
    std::copy(Counts, Counts + Parts, m.GetPointerToArrCount());
    if (Area) m.NormalizeMetric();
    if (m.CountPoints() == 0) return LeaveOut();
    if (!WorkMap->AddObjToMem(Code.c_str(), Loc, &fNames, &fValues, &m, nullptr)) return false;
  }
  ++fObjects;
  return true;
}

bool TSpatialImport::AddRecord(const std::string& Code) {
  const int32_t parts = S.VectorCount();
  const int32_t local = S.Local();
  if (parts < 1 || local < 1 || local > 5 || S.Metric() == nullptr) return LeaveOut();
  fOne.resize(size_t(parts));
  for (int32_t i = 0; i < parts; ++i) fOne[size_t(i)] = S.GetVectorSize(i);
  ReadAttributes();
  if (local == 2 && parts > 1) {
    int32_t first = 0;
    for (int32_t i = 0; i < parts; ++i) {
      if (!AddPart(Code, 2, first, &fOne[size_t(i)], 1, false)) return false;
      first += fOne[size_t(i)];
    }
    return true;
  }
  // Several points make a multi-point, which the map keeps as one part of
  // all its points (it keeps part lists for lines, areas and captions only).
  if (local == 1 && S.VertexCount() > 1) {
    const int32_t all = S.VertexCount();
    return AddPart(Code, 6, 0, &all, 1, false);
  }
  return AddPart(Code, local, 0, fOne.data(), parts, local == 3);
}

bool TSpatialImport::SetHeader(void* MP) {
  BaseSFType h;
  if (!WorkMap->GetSFHdr(h)) return false;
  h.GaussUnit = 1;
  const TGabarit& g = h.GabaritList;
  const TFrameDouble frame{g.Xmax, g.Ymin, g.Xmax, g.Ymax, g.Xmin, g.Ymax, g.Xmin, g.Ymin};
  h.RectGaussD = frame;
  h.AngleLocD = frame;
  std::vector<char> alias(kPassportText);
  if (GetAliasMP(MP, alias.data(), int32_t(alias.size()))) SetHeaderText(h.NameSity, sizeof h.NameSity, alias.data());
  std::string v;
  int32_t scale = 0;
  h.Scale = (PassportAttr(MP, "scale", v) && WholeNumber(v, scale)) ? scale : 0;
  if (PassportAttr(MP, "nomen", v)) SetHeaderText(h.Name, sizeof h.Name, v);
  uint16_t w = 0;
  if (PassportAttr(MP, "DATUM", v) && WholeNumber(v, w)) h.SistKoord = w;
  if (PassportAttr(MP, "projection", v) && WholeNumber(v, w)) h.Projection = w;
  if (PassportAttr(MP, "SistHeight", v) && WholeNumber(v, w)) h.SistHeight = w;
  return WorkMap->SetSFHdr(h);
}

// An import that stops leaves nothing behind: the map being built is
// closed and its files deleted, the readers closed.
void TSpatialImport::Discard() {
  if (fBuild) fBuild->Drop();
  R.SetFileName(std::string());
  S.SetFileName(std::string());
}

bool TSpatialImport::Run(std::string& FileName) {
  if (!WorkMap || !WorkMetric || !WorkMetric3D) return false;
  if (!sys::FileExists(FileName)) return false;
  const std::string ext = UpperCaseAnsiStr(FileExt(FileName));
  if (ext != ".BSPATIAL" && ext != ".SPATIAL") return false;
  const bool binary = ext == ".BSPATIAL";
  const std::string base = ChangeFileExt(FileName, "");
  const std::string attrName = base + (binary ? ".battribute" : ".attribute");
  fMapName = base + "###.sf";

  const int64_t attrSize = sys::FileSize(attrName);
  fBuild.emplace(WorkMap, fMapName);
  if (!fBuild->Start()) {
    // A map of the name that is open has been named by Start.
    if (!fBuild->NameInUse()) ui::ShowMessage("Не удалось записать карту " + fMapName);
    return false;
  }
  if (!WorkMap->Reset()) {
    Discard();
    ui::ShowMessage("Не удалось записать карту " + fMapName);
    return false;
  }
  try {
    R.SetFileName(attrName);
    S.SetFileName(FileName);
  } catch (const sys::EStreamError& e) {
    Discard();
    ui::ShowMessage(std::string(e.what()) + " " + FileName);
    return false;
  }
  fPassport = CreateMP();
  (void)LoadMP(fPassport, (base + ".passport").c_str());  // a set without a passport reads without one
  ShowProgress();
  fProgressShown = true;
  ResetProgress();
  SetProgressCaption("Загрузка файла  " + FileName);
  R.Reset();
  S.Reset();

  // A file under 100 bytes would give a divisor of 0.
  const int64_t step = std::max<int64_t>(1, attrSize / 100);
  bool unpairedTail = false;
  while (R.Next()) {
    ui::ProcessMessages();
    ++fAttrRecords;
    if (fAttrRecords % 100 == 0) SetProgressPos(int32_t(std::min<int64_t>(100, R.Position() / step)));
    if (!FindPartner(R.Id())) {
      ++fLeftOut;
      unpairedTail = true;
      continue;
    }
    unpairedTail = false;
    ++fPaired;
    std::string code = R.ClassCode();
    if (!code.empty()) code.pop_back();
    if (!AddRecord(code)) {
      Discard();
      ui::ShowMessage("Не удалось записать карту " + fMapName);
      return false;
    }
  }
  // Geometry records that no attribute record asked for are left out too.
  if (!fIndexed && !fSpatialEnded)
    while (S.Next()) ++fSpatialRecords;
  fLeftOut += std::max<int64_t>(0, fSpatialRecords - fPaired);
  // Records after the last pair that lack their partners, with the geometry
  // file holding fewer records: it ends early, cut or broken.
  if (unpairedTail && fSpatialRecords < fAttrRecords) {
    Discard();
    ui::ShowMessage("Файл " + FileName + " короче файла " + attrName);
    return false;
  }
  if (fObjects == 0) {
    Discard();
    ui::ShowMessage("Нет объектов для карты " + fMapName);
    return false;
  }
  bool ok = WorkMap->FinishWriteFromMemToFile();
  ok = ok && SetHeader(fPassport) && RecalcMapFrame(WorkMap) && fBuild->Commit();
  if (!ok) {
    Discard();
    ui::ShowMessage("Не удалось записать карту " + fMapName);
    return false;
  }
  R.SetFileName(std::string());
  S.SetFileName(std::string());
  if (fLeftOut > 0) ui::ShowMessage("Пропущено записей: " + std::to_string(fLeftOut));
  FileName = fMapName;
  return true;
}

// ---------------------------------------------------------------------------
// Export

class TSpatialExport {
 public:
  TSpatialExport(ISFFile* SF, TAttributeWriter& Writer, TSpatialWriter& SWriter) : fSF(SF), W(Writer), SW(SWriter) {}
  [[nodiscard]] bool Run(const std::string& FileName);

 private:
  [[nodiscard]] bool WriteObject(int32_t N);
  // The file that does not read back as written; empty when both do.
  std::string CheckFiles() const;
  [[nodiscard]] bool WritePassport() const;
  // Closes and removes what was written; false.
  bool Fail(const std::string& File);

  ISFFile* fSF;
  TAttributeWriter& W;
  TSpatialWriter& SW;
  // The set's files, and where they are written: beside them under a
  // base with ".new~", moved over them only when all three are whole, so
  // that a failed export leaves an earlier one as it was.
  std::string fSpatial, fAttribute, fPassportBase;
  std::string fPartSpatial, fPartAttribute, fPartBase;
  std::string fFailed;  // the file a write failed on
  bool fBinary = false;
  std::vector<base::VERTEX> fVert;
  std::vector<double> fZ;
  std::vector<int32_t> fCounts;
  // The last pair written, to read back once the files are complete.
  int64_t fLastSpatial = -1, fLastAttr = -1;
  int32_t fLastId = 0, fLastAttrCount = 0;
  TStringCont fNames, fValues;  // the attributes of the object in hand
};

// Both records of the object or neither: everything is read before either
// is written, and an attribute record follows only a written geometry.
bool TSpatialExport::WriteObject(int32_t N) {
  int32_t loc = fSF->GetLoc();
  if (loc < 1) return true;  // a damaged record
  ConvertLocToBase(loc);
  const bool is3D = fSF->GetMetricDimension() == 3;
  // Old-generation maps keep no dimension: their objects are plane.
  if (!GetObjMetric2D3D(fSF, *WorkMetric, *WorkMetric3D)) return true;
  const int32_t parts = WorkMetric->CountPoly();
  const int32_t* counts = WorkMetric->GetPointerToArrCount();
  const int32_t n = WorkMetric->CountPoints();
  fVert.resize(size_t(n));
  fZ.resize(is3D ? size_t(n) : 0);
  fCounts.clear();
  // Parts of no points cannot be written; they carry nothing.
  for (int32_t i = 0; i < parts; ++i)
    if (counts[i] > 0) fCounts.push_back(counts[i]);
  if (fCounts.empty()) return true;
  if (is3D) {
    const TXYZ* p = WorkMetric3D->GetPointerToPoints();
    for (int32_t i = 0; i < n; ++i) {
      fVert[size_t(i)] = base::VERTEX{p[i].Y, p[i].X};
      fZ[size_t(i)] = p[i].Z;
    }
  } else {
    const TPointDouble* p = WorkMetric->GetPointerToPoints();
    for (int32_t i = 0; i < n; ++i) fVert[size_t(i)] = base::VERTEX{p[i].Y, p[i].X};
  }
  if (!GetAttribLists(fSF, fNames, fValues)) {
    fNames.Clear();
    fValues.Clear();
  }
  const std::string code = std::string(fSF->GetCharCode()) + char('0' + loc);

  const int32_t vc = int32_t(fCounts.size());
  const int64_t sp = is3D ? SW.AddRecord3D(N, loc, fCounts.data(), fVert.data(), vc, fZ.data())
                          : SW.AddRecord(N, loc, fCounts.data(), fVert.data(), vc);
  if (sp < 0) {
    fFailed = fSpatial;
    return false;
  }
  const int64_t ap = W.AddRecord(N, N, code.c_str());
  if (ap < 0) {
    fFailed = fAttribute;
    return false;
  }
  const int32_t na = fNames.Count();
  for (int32_t i = 1; i <= na; ++i) W.AddAtribute(fNames.GetPointerToString(i), fValues.GetPointerToString(i));
  fLastSpatial = sp;
  fLastAttr = ap;
  fLastId = N;
  fLastAttrCount = na;
  return true;
}

// The writers complete their files only when freed, and the library does
// not report what goes wrong then: the last pair is read back.
std::string TSpatialExport::CheckFiles() const {
  std::string bad;
  void* s = CreateExSR(fPartSpatial.c_str(), fBinary);
  if (s == nullptr || (fLastSpatial >= 0 && !(SetPositionSR(s, fLastSpatial) && GetIdSR(s) == fLastId)))
    bad = fPartSpatial;
  FreeSR(s);
  void* a = CreateExAR(fPartAttribute.c_str(), fBinary);
  if (bad.empty() && (a == nullptr || (fLastAttr >= 0 && !(SetPositionAR(a, fLastAttr) && GetIdAR(a) == fLastId &&
                                                           GetAttributeCountAR(a) == fLastAttrCount))))
    bad = fPartAttribute;
  FreeAR(a);
  return bad;
}

bool TSpatialExport::WritePassport() const {
  BaseSFType h;
  if (!fSF->GetSFHdr(h)) return false;
  void* mp = CreateMP();
  // The library takes the name without its extension.
  SetFileNameMP(mp, (fPartBase + ".passport").c_str());
  const std::string alias = HeaderText(h.NameSity, sizeof h.NameSity);
  if (!alias.empty()) SetAliasMP(mp, alias.c_str());
  const TGabarit& g = h.GabaritList;
  const BOUND b{g.Ymin, g.Xmin, g.Ymax, g.Xmax};
  SetBoundMP(mp, &b);
  // Plain names with numbers always fit; a sheet name with a line break
  // cannot be held by the file and is left out.
  bool fits = AddAttributeMP(mp, "src", "SF");
  fits = AddAttributeMP(mp, "scale", std::to_string(h.Scale).c_str()) && fits;
  const std::string nomen = HeaderText(h.Name, sizeof h.Name);
  if (!nomen.empty()) (void)AddAttributeMP(mp, "nomen", nomen.c_str());  // left out when it cannot be held
  fits = AddAttributeMP(mp, "DATUM", std::to_string(h.SistKoord).c_str()) && fits;
  fits = AddAttributeMP(mp, "projection", std::to_string(h.Projection).c_str()) && fits;
  fits = AddAttributeMP(mp, "SistHeight", std::to_string(h.SistHeight).c_str()) && fits;
  const bool ok = fits && SaveMP(mp);
  FreeMP(mp);
  return ok;
}

bool TSpatialExport::Fail(const std::string& File) {
  W.SetFileName(std::string());
  SW.SetFileName(std::string());
  for (const std::string& f : {fPartSpatial, fPartAttribute, fPartBase + ".passport"})
    if (sys::FileExists(f)) (void)sys::DeleteFile(f);  // the export has failed either way
  ui::ShowMessage("Не удалось записать файл " + File);
  return false;
}

bool TSpatialExport::Run(const std::string& FileName) {
  if (fSF == nullptr || !WorkMetric || !WorkMetric3D) return false;
  const std::string ext = UpperCaseAnsiStr(FileExt(FileName));
  fBinary = ext == ".BSPATIAL" || ext == ".BATTRIBUTE";
  fSpatial = ChangeFileExt(FileName, fBinary ? ".bspatial" : ".spatial");
  fAttribute = ChangeFileExt(FileName, fBinary ? ".battribute" : ".attribute");
  fPassportBase = ChangeFileExt(FileName, "");
  fPartBase = fPassportBase + ".new~";
  fPartSpatial = fPartBase + (fBinary ? ".bspatial" : ".spatial");
  fPartAttribute = fPartBase + (fBinary ? ".battribute" : ".attribute");
  SW.SetFileName(fPartSpatial);
  W.SetFileName(fPartAttribute);
  if (!SW.HasHandle()) return Fail(fSpatial);
  if (!W.HasHandle()) return Fail(fAttribute);

  int32_t n = 0;
  if (!fSF->Reset()) return Fail(fSpatial);
  while (fSF->GetNextObject()) {
    if (!WriteObject(++n)) return Fail(fFailed);
  }
  W.SetFileName(std::string());
  SW.SetFileName(std::string());
  const std::string bad = CheckFiles();
  if (!bad.empty()) return Fail(bad == fPartSpatial ? fSpatial : fAttribute);
  if (!WritePassport()) return Fail(fPassportBase + ".passport");
  // The three moves: one that fails leaves those before it moved, the set
  // then mixed and told as failed.
  for (const auto& [from, to] : {std::pair{fPartSpatial, fSpatial}, std::pair{fPartAttribute, fAttribute},
                                 std::pair{fPartBase + ".passport", fPassportBase + ".passport"}})
    if (!sys::MoveFile(from, to, true)) return Fail(to);
  return true;
}

}  // namespace

[[nodiscard]] bool ImportSpatialSet(std::string& FileName, TAttributeReader& Reader, TSpatialReader& SReader) {
  TSpatialImport imp(Reader, SReader);
  return imp.Run(FileName);
}

[[nodiscard]] bool ExportSpatialSet(ISFFile* SF, const std::string& FileName, TAttributeWriter& Writer,
                                    TSpatialWriter& SWriter) {
  TSpatialExport exp(SF, Writer, SWriter);
  return exp.Run(FileName);
}
