/*
 * Builds map file sets in two ways: record by record with TSfRawWriter, or through ISFFile. The
 * raw writer needs Create, then header changes and Add calls, then Finish; its running file sizes
 * supply the positions stored in the object records, and a failed write is remembered until Finish
 * reports it. SampleMapObjects describes one set of test objects that feeds both ways.
 * WriteSampleMap sends the old generation through the raw writer and the new one through
 * WriteMapThroughSF, which adds objects in bulk and then corrects attribute lines, deletions,
 * frame and header before saving.
 */
#include "landscribe/mapstore/SfRawWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/PolyMetricVariants.h"
#include "landscribe/mapstore/AttribLine.h"
#include "landscribe/mapstore/SfFile.h"
#include "platform/sys/path.h"

namespace {

// Gives each file a 1 MiB buffer, so a full disk may show only when the buffer is flushed. For
// that reason Finish checks the result of fclose as well as those of the writes.
std::FILE* OpenOut(const std::string& name) {
  std::FILE* f = std::fopen(sys::ToSystemPath(name).c_str(), "wb");
  if (f) std::setvbuf(f, nullptr, _IOFBF, 1 << 20);
  return f;
}

// Rounds first and clamps second, so the cast stays in range: -3 gives 0 and 70000 gives 65535.
// Under the default rounding mode ties go to the even number, so 2.5 gives 2.
uint16_t ToWord(double v) {
  double r = std::nearbyint(v);
  return uint16_t(std::clamp(r, 0.0, 65535.0));
}

}  // namespace

// Closes what Finish has not closed, including the files a partly failed Create did open. Finish
// sets the pointers to null, so nothing is closed twice.
TSfRawWriter::~TSfRawWriter() {
  for (std::FILE* f : {fSF, fMF, fHF})
    if (f) std::fclose(f);
}

// Resets the header, so callers must change Header() after this call. File sizes and the record
// count start at zero only in a new writer, hence one writer makes one file set.
bool TSfRawWriter::Create(const std::string& FileName, bool NewFormat, const char* ExtSF, const char* ExtMF,
                          const char* ExtHF) {
  fNew = NewFormat;
  fSF = OpenOut(ChangeFileExt(FileName, ExtSF));
  fMF = OpenOut(ChangeFileExt(FileName, ExtMF));
  fHF = OpenOut(ChangeFileExt(FileName, ExtHF));
  if (!fSF || !fMF || !fHF) return fOk = false;
  if (NewFormat) {
    InitNewHeader(fHdr);
  } else {
    std::memset(&fHdr, 0, sizeof(fHdr));
  }
  fHdr.GaussUnit = 1;
  // The header goes in place at Finish.
  static const BaseSFType zero{};
  // A zero header holds the place, and it also moves fSizeSF past the header, so the RecPos of the
  // first record equals sizeof(BaseSFType).
  return Put(fSF, &zero, sizeof(zero), fSizeSF);
}

// Sequential append that also tracks the file's size in the caller's counter. The size grows even
// after a short write, and fOk is never set back to true here, so one failure makes Finish return
// false whatever follows.
bool TSfRawWriter::Put(std::FILE* f, const void* p, size_t n, int64_t& size) {
  if (n == 0) return true;
  if (std::fwrite(p, 1, n, f) != n) fOk = false;
  size += int64_t(n);
  return fOk;
}

// Writes the metric first, the attributes second and the object record last, because the record
// stores where the other two begin. The record number counts every call, deleted objects included.
TSfRawPlaced TSfRawWriter::Add(const TSfRawObject& Obj) {
  TSfRawPlaced placed;
  placed.NumbZap = ++fRecords;
  placed.RecPos = fSizeSF;
  const int32_t n = int32_t(Obj.Points.size());
  int32_t number = Obj.No;
  // A missing number becomes the highest so far plus one. Deleted objects use up a number too: in
  // the old-generation sample the deleted tenth object takes 10 and the next one gets 11, while
  // Count ends at 10.
  if (number <= 0) number = fHdr.NumbMax + 1;
  if (number > fHdr.NumbMax) fHdr.NumbMax = number;
  if (!Obj.Deleted) ++fHdr.Count;

  double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  for (int32_t i = 0; i < n; ++i) {
    double x = Obj.Points[i].X, y = Obj.Points[i].Y;
    // The old generation stores whole words, so the bounds are taken from the rounded values and
    // agree with the stored points: an X of 100.6 counts as 101.
    if (!fNew) {
      x = ToWord(x);
      y = ToWord(y);
    }
    if (i == 0 || x < xmin) xmin = x;
    if (i == 0 || y < ymin) ymin = y;
    if (i == 0 || x > xmax) xmax = x;
    if (i == 0 || y > ymax) ymax = y;
  }
  const bool multi = Obj.Loc == '7' || Obj.Loc == '8' || Obj.Loc == '9';
  // A new-generation plane point needs no metric record, since its bounds already hold it: the
  // sample point (200.25, 300.25) is stored as both minimum and maximum. With heights it gets a
  // record, because the bounds have no Z.
  const bool inRecord = fNew && Obj.Loc == '1' && n == 1 && Obj.Dimension != 3 && !Obj.SegOfsMetric &&
                        !Obj.NoMetricRecord;
  const bool metricRecord = n > 0 && !inRecord && !Obj.NoMetricRecord;

  // Metric record.
  if (metricRecord) {
    placed.MetricPos = fSizeMF;
    fBuf.clear();
    auto put = [&](const void* p, size_t k) {
      size_t at = fBuf.size();
      fBuf.resize(at + k);
      std::memcpy(fBuf.data() + at, p, k);
    };
    if (fNew) {
      // A plane object copies just the first 16 bytes of each TXYZ, its X and Y, so the order of
      // those fields is part of the file layout.
      int32_t ps = Obj.Dimension == 3 ? 24 : 16;
      // The length covers the head and the points but not the part table put after them. Five
      // plane points give 10 + 16 * 5 = 90, with or without parts.
      RecHeadNew h{kDVDConst, 10 + ps * n, number};
      put(&h, sizeof(h));
      for (const TXYZ& p : Obj.Points) put(&p, size_t(ps));
    } else {
      RecHead h{kDVDConst, uint16_t(8 + 4 * n), number};
      put(&h, sizeof(h));
      for (const TXYZ& p : Obj.Points) {
        uint16_t xy[2] = {ToWord(p.X), ToWord(p.Y)};
        put(xy, 4);
      }
    }
    // The table is the number of parts followed by their sizes: the '8' sample with parts {3, 2}
    // adds 2, 3, 2, or 12 bytes. Other localisations get no table, even if Parts is filled.
    if (multi) {
      std::vector<int32_t> parts = Obj.Parts.empty() ? std::vector<int32_t>{n} : Obj.Parts;
      int32_t k = int32_t(parts.size());
      put(&k, 4);
      put(parts.data(), 4 * parts.size());
    }
    (void)Put(fMF, fBuf.data(), fBuf.size(), fSizeMF);  // a failure stays in fOk for Finish
  }

  // Attribute record.
  uint16_t segH = 0, ofsH = 0;
  bool bigH = fNew && !Obj.SmallAttrSegments;
  if (!Obj.AttribLine.empty()) {
    placed.AttrPos = fSizeHF;
    // Must run before the two writes below, while fSizeHF is still the start of the new record.
    // Without a line the segment and offset stay 0.
    AttrPosForAppend(fSizeHF, bigH, segH, ofsH);
    RecHead h{kDVDConst, uint16_t(8 + Obj.AttribLine.size()), number};
    (void)Put(fHF, &h, sizeof(h), fSizeHF);                                 // a failure stays in fOk for Finish
    (void)Put(fHF, Obj.AttribLine.data(), Obj.AttribLine.size(), fSizeHF);  // a failure stays in fOk for Finish
  }

  // Object record.
  if (fNew) {
    // Zeroed first, so an object without a metric record keeps zeros in its metric position
    // fields.
    BlockSFNewType r{};
    r.No = Obj.Deleted ? 0 : number;
    r.NoRestore = Obj.Deleted ? number : 0;
    CodeFromText(r.Ko, Obj.Code);
    r.Loc = Obj.Loc;
    r.Xmin = xmin;
    r.Ymin = ymin;
    r.Xmax = xmax;
    r.Ymax = ymax;
    r.Dimension = uint16_t(Obj.Dimension);
    if (inRecord) {
      // Offset 0 is also what the first metric record in the file gets, so flag and offset alone
      // do not tell the two cases apart.
      r.BigFileM = kFlBigFile;
      r.OffsetM = 0;
    } else if (metricRecord && !Obj.SegOfsMetric) {
      r.BigFileM = kFlBigFile;
      r.OffsetM = uint32_t(placed.MetricPos);
    } else if (metricRecord) {
      uint16_t seg, ofs;
      MetricSegOfsForAppend(placed.MetricPos, seg, ofs);
      r.SegM = seg;
      r.OfsM = ofs;
    }
    r.SegH = segH;
    r.OfsH = ofsH;
    r.BigFileH = bigH ? kFlBigFile : 0;
    (void)Put(fSF, &r, sizeof(r), fSizeSF);  // a failure stays in fOk for Finish
    // An object without points has bounds of 0 and would pull the minimum of the map's frame down
    // to zero, so it is left out, as deleted objects are.
    if (!Obj.Deleted && n > 0) {
      TGabarit g = fHdr.GabaritList;
      if (xmin < g.Xmin) g.Xmin = xmin;
      if (ymin < g.Ymin) g.Ymin = ymin;
      if (xmax > g.Xmax) g.Xmax = xmax;
      if (ymax > g.Ymax) g.Ymax = ymax;
      fHdr.GabaritList = g;
    }
  } else {
    BlockSFType r{};
    r.No = Obj.Deleted ? 0 : number;
    CodeFromText(r.Ko, Obj.Code);
    r.Loc = Obj.Loc;
    // These casts lose nothing, since the bounds were built from values that had already passed
    // ToWord.
    r.Xmin = uint16_t(xmin);
    r.Ymin = uint16_t(ymin);
    r.Xmax = uint16_t(xmax);
    r.Ymax = uint16_t(ymax);
    if (metricRecord) {
      uint16_t seg, ofs;
      MetricSegOfsForAppend(placed.MetricPos, seg, ofs);
      r.SegM = seg;
      r.OfsM = ofs;
    }
    r.SegH = segH;
    r.OfsH = ofsH;
    (void)Put(fSF, &r, sizeof(r), fSizeSF);  // a failure stays in fOk for Finish
    // Only maxima are kept here, so the zero bounds of an object without points change nothing and
    // no test of n is needed.
    if (!Obj.Deleted) {
      if (r.Xmax > fHdr.Xmax) fHdr.Xmax = r.Xmax;
      if (r.Ymax > fHdr.Ymax) fHdr.Ymax = r.Ymax;
    }
  }
  return placed;
}

// Returns false when the object file is not open, which includes a second call. The header is
// written last because Add changes its counts and extents up to the end.
bool TSfRawWriter::Finish() {
  if (!fSF) return false;
  if (std::fseek(fSF, 0, SEEK_SET) != 0 || std::fwrite(&fHdr, 1, sizeof(fHdr), fSF) != sizeof(fHdr)) fOk = false;
  for (std::FILE** f : {&fSF, &fMF, &fHF}) {
    if (*f && std::fclose(*f) != 0) fOk = false;
    *f = nullptr;
  }
  return fOk;
}

// ---------------------------------------------------------------------------
// The sample map

namespace {

TSfRawObject Obj(const char* code, char loc, std::vector<TXYZ> pts, std::string attr = std::string(),
                 std::vector<int32_t> parts = {}) {
  TSfRawObject o;
  o.Code = code;
  o.Loc = loc;
  o.Points = std::move(pts);
  o.Parts = std::move(parts);
  o.AttribLine = std::move(attr);
  return o;
}

}  // namespace

// Gives 11 objects for the old generation and 15 for the new. Part sizes must add up to the number
// of points, as in 5 + 4 + 4 = 13 for the contour with two holes. The order matters, as record
// numbers follow from it.
std::vector<TSfRawObject> SampleMapObjects(bool NewFormat) {
  // New-generation coordinates carry fractions that the old one cannot hold.
  const double f = NewFormat ? 0.25 : 0;
  // Only X and Y are shifted; heights stay as given, so P(10, 20, 150.5) becomes (10.25, 20.25,
  // 150.5).
  auto P = [f](double x, double y, double z = 0) { return TXYZ{x + f, y + f, z}; };
  std::vector<TSfRawObject> v;
  // First with a metric record, so its metric lies at offset 0 of ".mf".
  v.push_back(Obj("12500000", '1', {P(100, 100), P(110, 120), P(130, 105)}, "141:15/"));
  v.push_back(Obj("12500000", '1', {P(200, 300)}, "141:152.5/9:A/"));
  v.push_back(Obj("31110000", '2', {P(10, 10), P(20, 15), P(30, 30), P(40, 35), P(50, 60)}, "5141:1/141:2"));
  v.push_back(Obj("31110000", '8', {P(60, 60), P(70, 70), P(80, 60), P(90, 90), P(95, 99)}, "", {3, 2}));
  v.push_back(Obj("71100000", '3', {P(0, 0), P(0, 100), P(100, 100), P(100, 0), P(0, 0)}, "abc:x/9:Z/"));
  v.push_back(Obj("71100000", '9',
                  {P(0, 0), P(0, 300), P(300, 300), P(300, 0), P(0, 0),            // outer contour
                   P(10, 10), P(20, 10), P(20, 20), P(10, 10),                     // hole 1
                   P(100, 100), P(200, 100), P(200, 200), P(100, 100)},            // hole 2
                  "141:100", {5, 4, 4}));
  v.push_back(Obj("91000000", '4', {P(400, 400), P(450, 410)}, "9:Река Волга/"));
  v.push_back(Obj("91000000", '7', {P(500, 500), P(520, 500), P(530, 510), P(560, 530)}, "9:Two/",
                  {2, 2}));
  v.push_back(Obj("99999999", '6', {P(600, 600), P(610, 620)}));
  TSfRawObject del = Obj("31110000", '2', {P(1, 1), P(2, 2)}, "141:7/");
  del.Deleted = true;
  v.push_back(del);
  TSfRawObject bare = Obj("12500000", '1', {P(700, 710)});
  bare.NoMetricRecord = true;
  v.push_back(bare);
  if (NewFormat) {
    TSfRawObject l3 = Obj("21210000", '2', {P(10, 20, 150.5), P(30, 40, 151), P(50, 20, 152.25)}, "141:150/");
    l3.Dimension = 3;
    v.push_back(l3);
    TSfRawObject p3 = Obj("12500000", '1', {P(800, 800, 42)});
    p3.Dimension = 3;
    v.push_back(p3);
    TSfRawObject a3 = Obj("71100000", '9',
                          {P(0, 0, 1), P(0, 9, 2), P(9, 9, 3), P(0, 0, 1), P(1, 1, 5), P(2, 1, 5), P(1, 1, 5)},
                          "", {4, 3});
    a3.Dimension = 3;
    v.push_back(a3);
    TSfRawObject seg = Obj("31110000", '2', {P(5, 5), P(6, 7)}, "9:small/141:3");
    seg.SegOfsMetric = true;
    seg.SmallAttrSegments = true;
    v.push_back(seg);
  }
  return v;
}

namespace {

// Copies six letters without a terminator, so the rest of each name field keeps what the header's
// initialisation left there.
void SampleHeader(BaseSFType& h) {
  std::memcpy(h.Name, "N-37-1", 6);
  std::memcpy(h.NameSity, "Sample", 6);
  h.Scale = 200000;
}

}  // namespace

bool WriteRawSampleMap(const std::string& FileName, bool NewFormat, const char* ExtSF, const char* ExtMF,
                       const char* ExtHF) {
  TSfRawWriter w;
  if (!w.Create(FileName, NewFormat, ExtSF, ExtMF, ExtHF)) return false;
  SampleHeader(w.Header());
  // The results of Add are not needed: a failed write stays in the writer and comes out of Finish.
  for (const TSfRawObject& o : SampleMapObjects(NewFormat)) w.Add(o);
  return w.Finish();
}

bool IsRawOnlyLayout(const TSfRawObject& Obj) {
  return Obj.NoMetricRecord || Obj.SegOfsMetric || Obj.SmallAttrSegments;
}

// The caller lends the metrics and lists, so one set serves a whole run of objects. Each metric is
// sized for n points and k parts before its arrays are filled through raw pointers. A localisation
// character becomes its digit, '8' giving 8.
bool AddRawObjectToMem(ISFFile* SF, const TSfRawObject& Obj, TPolyMetric& Metric, TPolyMetric3D& Metric3D,
                       TStringCont& Names, TStringCont& Values) {
  const int32_t n = int32_t(Obj.Points.size());
  std::vector<int32_t> parts = Obj.Parts.empty() ? std::vector<int32_t>{n} : Obj.Parts;
  const int32_t k = int32_t(parts.size());
  if (!ParseAttribLine(Obj.AttribLine, Names, Values)) return false;
  if (Obj.Dimension == 3) {
    if (!Metric3D.PrepareToDirectMove(n, k)) return false;
    std::memcpy(Metric3D.GetPointerToPoints(), Obj.Points.data(), sizeof(TXYZ) * size_t(n));
    std::memcpy(Metric3D.GetPointerToArrCount(), parts.data(), 4 * size_t(k));
    return SF->AddObjToMem(Obj.Code.c_str(), Obj.Loc - '0', &Names, &Values, nullptr, &Metric3D);
  }
  if (!Metric.PrepareToDirectMove(n, k)) return false;
  TPointDouble* p = Metric.GetPointerToPoints();
  for (int32_t i = 0; i < n; ++i) p[i] = TPointDouble{Obj.Points[size_t(i)].X, Obj.Points[size_t(i)].Y};
  std::memcpy(Metric.GetPointerToArrCount(), parts.data(), 4 * size_t(k));
  return SF->AddObjToMem(Obj.Code.c_str(), Obj.Loc - '0', &Names, &Values, &Metric, nullptr);
}

// Objs[i] is addressed as record i + 1 in the later passes, so the map must be new and each object
// must make one record, in order. Once ok is false the remaining steps are skipped, but the bulk
// write is still finished and the map object freed.
bool WriteMapThroughSF(const std::string& FileName, const std::vector<TSfRawObject>& Objs, const BaseSFType* Hdr) {
  ISFFile* sf = nullptr;
  CreateSFFile(sf);
  bool ok = sf->NewMap(ChangeFileExt(FileName, ".sf").c_str());
  {
    TPolyMetric m;
    TPolyMetric3D m3;
    TStringCont names, values;
    for (size_t i = 0; i < Objs.size() && ok; ++i) ok = AddRawObjectToMem(sf, Objs[i], m, m3, names, values);
    ok = sf->FinishWriteFromMemToFile() && ok;
    // What the bulk writer does not lay down: lines without their last
    // slash, and deleted objects.
    std::string made;
    for (size_t i = 0; i < Objs.size() && ok; ++i) {
      const TSfRawObject& o = Objs[i];
      if (o.AttribLine.empty()) continue;
      // Lists refused memory make a line unlike the object's, which is then
      // written as it is.
      if (ParseAttribLine(o.AttribLine, names, values)) {
        // Rebuilding the line shows what the bulk writer stored: "5141:1/141:2" comes back with a
        // slash at its end, differs, and is set again as given.
        MakeAttribLine(names, values, made);
        if (made == o.AttribLine) continue;
      }
      ok = sf->GetNumbObject(int32_t(i) + 1) && sf->SetAttribLine(o.AttribLine.c_str());
    }
    // Deletion waits until the lines are set, since that pass selects objects by number, deleted
    // ones among them.
    for (size_t i = 0; i < Objs.size() && ok; ++i)
      if (Objs[i].Deleted) ok = sf->DelNumbObject(int32_t(i) + 1);
  }
  ok = ok && RecalcMapFrame(sf);
  BaseSFType h;
  // Reads the current header and replaces three fields, so that the frame just recalculated and
  // the counts are kept.
  if (ok && Hdr && sf->GetSFHdr(h)) {
    std::memcpy(h.Name, Hdr->Name, sizeof(h.Name));
    std::memcpy(h.NameSity, Hdr->NameSity, sizeof(h.NameSity));
    h.Scale = Hdr->Scale;
    ok = sf->SetSFHdr(h);
  }
  ok = ok && sf->SaveToFile(ChangeFileExt(FileName, ".sf").c_str());
  FreeSFFile(sf);
  return ok;
}

std::vector<TSfRawObject> SampleMapObjectsThroughSF() {
  std::vector<TSfRawObject> v;
  // The temporary list lives until the loop ends and belongs to nobody else, so its objects can be
  // moved out. Two of the 15 are dropped: the one without a metric record and the one with small
  // segments.
  for (TSfRawObject& o : SampleMapObjects(true))
    if (!IsRawOnlyLayout(o)) v.push_back(std::move(o));
  return v;
}

bool WriteSampleMap(const std::string& FileName, bool NewFormat) {
  if (!NewFormat) return WriteRawSampleMap(FileName, false);
  BaseSFType h{};
  SampleHeader(h);
  return WriteMapThroughSF(FileName, SampleMapObjectsThroughSF(), &h);
}
