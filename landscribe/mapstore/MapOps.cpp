#include "landscribe/mapstore/MapOps.h"

#include <cmath>
#include <string>

#include "landscribe/kernel/GeomTests.h"
#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/JoinStrokes.h"
#include "landscribe/kernel/MessagePump.h"
#include "landscribe/kernel/ProgressUnit.h"
#include "landscribe/kernel/SpatInd.h"
#include "landscribe/kernel/SpatInside.h"
#include "landscribe/kernel/Smoothing.h"
#include "landscribe/kernel/TransformFit.h"
#include "landscribe/kernel/ViewHelpers.h"
#include "landscribe/kernel/WorkBlocks.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/NewMapBuild.h"
#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/mapstore/MapOpen.h"
#include "landscribe/mapstore/SfFile.h"
#include "platform/sys/path.h"
#include "platform/ui/application.h"
#include "platform/ui/interaction.h"

namespace {

void ErrorBox(const std::string& Text) { ui::MessageBox(Text, std::string(), ui::MsgKind::Error); }

// The code, attributes and geometry of the current object of a source.
struct TObjCopy {
  TObjGeom Geom;
  TStringCont Names, Values;
  std::string Code;
  int32_t Loc = 0;
  // Code, localisation and attributes; the geometry apart (ReadGeom).
  void ReadHead(ISFFile* SF) {
    Code = SF->GetCharCode();
    Loc = SF->GetLoc();
    (void)GetAttribLists(SF, Names, Values);  // an object without attributes leaves both lists empty
  }
  [[nodiscard]] bool ReadGeom(ISFFile* SF) { return Geom.Read(SF); }
  [[nodiscard]] bool Append(ISFFile* Dst, int32_t AsLoc) {
    return Dst->AddObjToMem(Code.c_str(), AsLoc, &Names, &Values, Geom.Is3D ? nullptr : &Geom.Metric,
                            Geom.Is3D ? &Geom.Metric3D : nullptr);
  }
  [[nodiscard]] bool AppendPlane(ISFFile* Dst, int32_t AsLoc, TPolyMetric& M, bool WithAttr = true) {
    static TStringCont none;
    return Dst->AddObjToMem(Code.c_str(), AsLoc, WithAttr ? &Names : &none, WithAttr ? &Values : &none, &M,
                            nullptr);
  }
};

// Visits the objects of SF in record order, pending window messages
// processed before each, with the code, attributes and geometry of each in
// Obj; objects whose geometry cannot be read are skipped. Fn gets the
// number of objects visited so far. False when SF cannot be reset or Fn
// returns false (which stops the visit).
template <class Fn>
[[nodiscard]] bool ForEachObject(ISFFile* SF, TObjCopy& Obj, Fn fn) {
  if (!SF->Reset()) return false;
  int64_t n = 0;
  while (SF->GetNextObject()) {
    ui::ProcessMessages();
    ++n;
    Obj.ReadHead(SF);
    if (Obj.ReadGeom(SF) && !fn(n)) return false;
  }
  return true;
}

// A new map that is being written, beside its name (TNewMapBuild): a
// failure anywhere closes and deletes it, so that no partly written map is
// left and an earlier map of the name stays as it was; WorkMap stays closed.
class TNewMapGuard {
 public:
  TNewMapGuard(ISFFile* SF, std::string Name) : SF_(SF), build_(SF, std::move(Name)) {}
  [[nodiscard]] bool Start() { return SF_ != nullptr && build_.Start(); }
  // Start, telling the person the file when the map cannot be made (a map
  // of the name that is open has been told by the build).
  [[nodiscard]] bool StartTold() {
    if (Start()) return true;
    if (!build_.NameInUse()) ErrorBox("Ошибка записи файла " + build_.FileName());
    return false;
  }
  void Fail() {
    build_.Drop();
    if (SF_) SF_->Close();
  }
  // Flush, frame, save, close, and the move over the name; false (and the
  // map deleted) on a failure.
  [[nodiscard]] bool Finish(const BaseSFType* Hdr = nullptr) {
    bool ok = SF_->FinishWriteFromMemToFile();
    if (ok && Hdr) {
      BaseSFType h = *Hdr;
      ok = SF_->SetSFHdr(h);
    }
    // A map without objects has no frame to compute; it is still saved.
    ok = ok && (RecalcMapFrame(SF_) || IsMapEmpty(SF_)) && build_.Commit();
    if (!ok) Fail();
    return ok;
  }

 private:
  ISFFile* SF_;
  TNewMapBuild build_;
};

void GabaritOfRecord(ISFFile* SF, TGabarit& G) {
  TRectDouble r;
  SF->GetGabarit(r);
  G = {std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right), std::max(r.Top, r.Bottom)};
}

int32_t Percent(int64_t n, int32_t Count) { return Count > 0 ? int32_t(n * 100 / Count) : 0; }

// Writes each piece with more than 3 points that is not flat (all X or all
// Y equal) as an area; for lines and captions every piece.
[[nodiscard]] bool WritePieces(ISFFile* Dst, TObjCopy& Obj, cArrPolyMetric* Parts, int32_t Single, int32_t Multi,
                               bool Area, int64_t& Written) {
  if (Parts == nullptr) return true;
  for (int i = 1; i <= Parts->Count(); ++i) {
    TPolyMetric* m = Parts->GetVal(i);
    if (m == nullptr || m->CountPoints() < 1) continue;
    if (Area && (m->CountPoints() <= 3 || m->AllCoordXorY_Eq())) continue;
    if (!Obj.AppendPlane(Dst, m->CountPoly() > 1 ? Multi : Single, *m)) return false;
    ++Written;
  }
  return true;
}

// The cutting polygon prepared for many objects: a grid of its edges finds
// the objects that its border cannot cross, which lie wholly inside or
// wholly outside and need no overlay.
class TCutPolygon {
 public:
  explicit TCutPolygon(const TPolyMetric& Polygon) : fPoly(Polygon) {
    // Coordinates far beyond any map (the "delete inside" rectangle) would
    // make the grid meaningless: such a polygon goes to the overlay only.
    TGabarit g{};
    if (!Polygon.CalcGabarit(g) || !(std::fabs(g.Xmin) < kMaxPrepared && std::fabs(g.Xmax) < kMaxPrepared &&
                                     std::fabs(g.Ymin) < kMaxPrepared && std::fabs(g.Ymax) < kMaxPrepared))
      return;
    fGab = g;
    fReady = fEdges.LoadMetric(Polygon) && fEdges.FormFramesWithEdges(kEdgesPerFrame) &&
             fInside.LoadPolygon(1, kEdgesPerFrame, Polygon);
  }
  [[nodiscard]] bool Ready() const { return fReady; }
  // PointInPolyMetric's answer: 1 inside, 0 on the border, -1 outside.
  int32_t PointIn(double X, double Y) {
    return fReady ? fInside.Inside(X, Y) : PointInPolyMetric(fPoly, X, Y);
  }
  // For an object with extent Box and a point P of it: 1 wholly inside,
  // -1 wholly outside, 0 when the border may meet the box.
  int32_t Locate(const TGabarit& Box, const TPointDouble& P) {
    if (!fReady) return 0;
    if (!IsOverlapGabarits(Box, fGab)) return -1;
    const TGabarit q{std::max(Box.Xmin, fGab.Xmin), std::max(Box.Ymin, fGab.Ymin), std::min(Box.Xmax, fGab.Xmax),
                     std::min(Box.Ymax, fGab.Ymax)};
    if (!fEdges.GetPointsInGabaritM(q, 0, fHits)) return 0;
    for (int32_t i = 1; i <= fHits.Count(); ++i) {
      const TPoint h = fHits.GetVal(i);  // vertex h.X of part h.Y
      const int32_t n = fPoly.GetArrCountVal(h.Y);
      const TPointDouble* p = const_cast<TPolyMetric&>(fPoly).GetPointerToSubObj(h.Y);
      if (p == nullptr || h.X < 1 || h.X > n) return 0;
      for (int32_t v : {h.X - 1, h.X + 1}) {
        if (v < 1 || v > n) continue;
        TGabarit e;
        CalcGabarit2Points(p[h.X - 1], p[v - 1], e);
        if (IsOverlapGabarits(e, Box)) return 0;
      }
    }
    const int32_t in = PointIn(P.X, P.Y);
    return in == 0 ? 0 : in;
  }

 private:
  static constexpr double kMaxPrepared = 1e15;  // metres: far beyond any map
  static constexpr int32_t kEdgesPerFrame = 2;
  const TPolyMetric& fPoly;
  TSpatInd fEdges;
  TSpatInside fInside;
  TIntIntCont fHits;
  TGabarit fGab{};
  bool fReady = false;
};

}  // namespace

// ---------------------------------------------------------------------------
// Cutting

bool CutLineByPolygon(const TPolyMetric& Polygon, const TPolyMetric& Line, TCrossPolyPolygonM& Engine,
                      cArrPolyMetric*& Parts) {
  Parts = nullptr;
  Engine.ClearAll();
  if (!Engine.SetIsxMetric(Polygon) || !Engine.SetProMetric(Line) || !Engine.LineInsideIsxPolygon()) return false;
  if (!Engine.GetNewPolyMetric(Parts)) Parts = nullptr;
  return true;
}

bool CutAreaByPolygon(const TPolyMetric& Polygon, const TPolyMetric& Area, TCrossPolyPolygonM& Engine,
                      cArrPolyMetric*& Parts) {
  Parts = nullptr;
  Engine.ClearAll();
  int err = 0;
  if (!Engine.SetIsxMetric(Polygon) || !Engine.SetProMetric(Area) || !Engine.InsidePolyPolygon(err)) return false;
  if (!Engine.GetNewPolyMetric(Parts)) Parts = nullptr;
  return true;
}

bool CutMapsByPolygon(int32_t ExclMap, int32_t ExclRec, const std::string& CodeMask, const TPolyMetric& Polygon,
                      ISFFile* NewSF, const std::string& NewFileName, bool ShowProgressWin, bool KeepEmpty) {
  if (Project.Count < 1 || NewFileName.empty() || NewSF == nullptr) return false;
  TCrossPolyPolygonM localEngine;
  TCrossPolyPolygonM& engine = CrossPolygons ? *CrossPolygons : localEngine;
  engine.ClearAll();
  TNewMapGuard out(NewSF, NewFileName);
  if (!out.StartTold() || !NewSF->Reset()) return false;
  int64_t written = 0, unprocessed = 0;
  if (ShowProgressWin) ShowProgress();
  TGabarit polyGab{};
  if (!Polygon.CalcGabarit(polyGab)) return false;  // a polygon without points cuts nothing
  TCutPolygon prep(Polygon);
  TGabarit box{};
  TObjCopy obj;
  bool ok = true;
  for (int32_t k = 1; k <= Project.Count && ok; ++k) {
    TElProject& el = Project.ElProject[k];
    ISFFile* SF = el.SFFile;
    if (!el.SFFileOpen || SF == nullptr) continue;
    if (ShowProgressWin) {
      SetProgressCaption("Нарезка: файл " + el.FileName);
      SetProgressStatus(std::to_string(k) + "/" + std::to_string(Project.Count));
    }
    BaseSFType hdr{};
    // Both fail only for a slot without a loaded map, which has nothing to cut, like a closed one.
    if (!SF->GetSFHdr(hdr) || !SF->Reset()) continue;
    int64_t n = 0;
    while (ok && SF->GetNextObject()) {
      ui::ProcessMessages();
      if (++n % 100 == 0 && ShowProgressWin) SetProgressPos(Percent(n, hdr.Count));
      obj.ReadHead(SF);
      const bool whole =
          !sys::MatchMask(obj.Code, CodeMask) || (k == ExclMap && SF->GetNumbZap() == ExclRec);
      if (whole) {
        if (obj.ReadGeom(SF)) {
          ok = obj.Append(NewSF, obj.Loc);
          written += ok;
        }
        continue;
      }
      TGabarit g;
      GabaritOfRecord(SF, g);
      if (!IsOverlapGabarits(g, polyGab) || !obj.ReadGeom(SF)) continue;
      TPolyMetric& m = obj.Geom.Metric;
      cArrPolyMetric* parts = nullptr;
      const int32_t loc = obj.Loc;
      const bool pointLike = loc == 1 || ((loc == 4 || loc == 7) && m.CountPoints() == 1);
      if (pointLike) {
        const TPointDouble p = m.GetMetricVal(1);
        if (prep.PointIn(p.X, p.Y) >= 0) {
          ok = obj.Append(NewSF, loc);
          written += ok;
        }
        continue;
      }
      // An area, or a line of one part, that the border does not reach is
      // its own cut result (inside) or has none (outside).
      const bool area = loc == 3 || loc == 9;
      const bool lineLike = loc == 2 || loc == 8 || loc == 4 || loc == 7;
      if ((area || (lineLike && m.CountPoly() == 1)) && m.CalcGabarit(box)) {
        const int32_t where = prep.Locate(box, m.GetMetricVal(1));
        if (where < 0) continue;
        if (where > 0) {
          if (area && (m.CountPoints() <= 3 || m.AllCoordXorY_Eq())) continue;
          const int32_t single = area ? 3 : (loc == 2 || loc == 8) ? 2 : 4;
          const int32_t multi = area ? 9 : (loc == 2 || loc == 8) ? 8 : 7;
          ok = obj.Append(NewSF, m.CountPoly() > 1 ? multi : single);  // heights kept
          written += ok;
          continue;
        }
      }
      if (loc == 2 || loc == 8 || loc == 4 || loc == 7) {
        if (!CutLineByPolygon(Polygon, m, engine, parts))
          ++unprocessed;
        else if (loc == 2 || loc == 8)
          ok = WritePieces(NewSF, obj, parts, 2, 8, false, written);
        else
          ok = WritePieces(NewSF, obj, parts, 4, 7, false, written);
      } else if (loc == 3 || loc == 9) {
        if (!CutAreaByPolygon(Polygon, m, engine, parts))
          ++unprocessed;
        else
          ok = WritePieces(NewSF, obj, parts, 3, 9, true, written);
      }
    }
    ok = ok && NewSF->FinishWriteFromMemToFile();
    if (ShowProgressWin) ClearProgressBar();
  }
  engine.ClearAll();
  if (ShowProgressWin) HideProgress();
  if (!ok) {
    out.Fail();
    ErrorBox("Ошибка записи файла " + NewFileName);
    return false;
  }
  if (unprocessed > 0) ErrorBox("Необработанных объектов " + std::to_string(unprocessed));
  if (written < 1 && !KeepEmpty) {
    // An empty result is no map: neither the new one nor an earlier one
    // of the name, which would pass for it, is left.
    out.Fail();
    if (!RemoveMapOfName(NewFileName)) {
      ErrorBox("Ошибка записи файла " + NewFileName);
      return false;
    }
    return true;
  }
  if (!out.Finish()) {
    ErrorBox("Ошибка записи файла " + NewFileName);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Plane metres

double GaussToMeters(int32_t GaussUnit, double Value) {
  switch (GaussUnit) {
    case 1:
      return Value;
    case 2:
      return Value / 10;
    case 3:
      return Value / 100;
    default:
      return 0;
  }
}

bool CalcGaussMeter(TElProject& El) {
  const TFrameDouble r = El.BaseSF.RectGaussD;  // the header is packed
  TRectGauss& g = El.GaussMeter;
  g = {r.X1, r.Y1, r.X2, r.Y2, r.X3, r.Y3, r.X4, r.Y4};
  const int32_t unit = El.BaseSF.GaussUnit;
  if (unit < 1 || unit > 3) return false;
  for (double* v : {&g.X1, &g.Y1, &g.X2, &g.Y2, &g.X3, &g.Y3, &g.X4, &g.Y4}) *v = GaussToMeters(unit, *v);
  return true;
}

namespace {
[[nodiscard]] bool AllSame(double a, double b, double c, double d) { return a == b && b == c && c == d; }
[[nodiscard]] bool FlatFrame(TFrameDouble f) {
  return AllSame(f.X1, f.X2, f.X3, f.X4) || AllSame(f.Y1, f.Y2, f.Y3, f.Y4);
}

// The affine coefficients from the sheet's local corners to plane metres;
// false (with the header's frame left) when the unit is wrong or the fit
// fails.
[[nodiscard]] bool LocalToMetres(BaseSFType& Hdr, KoefAfType& K) {
  if (Hdr.GaussUnit < 1 || Hdr.GaussUnit > 3) return false;
  // Copies: the header is packed.
  TFrameDouble g = Hdr.RectGaussD;
  for (double* v : {&g.X1, &g.Y1, &g.X2, &g.Y2, &g.X3, &g.Y3, &g.X4, &g.Y4}) *v = GaussToMeters(Hdr.GaussUnit, *v);
  Hdr.RectGaussD = g;
  TArrPointsXY target{}, source{};
  const TFrameDouble l = Hdr.AngleLocD;
  const double tx[4] = {g.X1, g.X2, g.X3, g.X4}, ty[4] = {g.Y1, g.Y2, g.Y3, g.Y4};
  const double sx[4] = {l.X1, l.X2, l.X3, l.X4}, sy[4] = {l.Y1, l.Y2, l.Y3, l.Y4};
  target.Count = source.Count = 4;
  for (int i = 0; i < 4; ++i) {
    target.X[i] = tx[i];
    target.Y[i] = ty[i];
    source.X[i] = sx[i];
    source.Y[i] = sy[i];
  }
  return CalcKoefAf(target, source, K);
}

void TransformGeom(TObjGeom& G, const KoefAfType& K) {
  // Refused only for a geometry without points, which has nothing to move.
  (void)G.Metric.TransAfForw(K);
  if (G.Is3D) (void)G.Metric3D.TransAfForw(K);
}
}  // namespace

bool VerifySheetFrame(TElProject& El) {
  const BaseSFType& h = El.BaseSF;
  const char* msg = nullptr;
  if (h.GaussUnit < 1 || h.GaussUnit > 3)
    msg = "  Не задана единица измерения Гаусса";
  else if (FlatFrame(h.RectGaussD))
    msg = "  Некорректные координаты Гаусса";
  else if (FlatFrame(h.AngleLocD))
    msg = "  Некорректные локальные координаты";
  else if (h.GabaritList.Xmin >= h.GabaritList.Xmax || h.GabaritList.Ymin >= h.GabaritList.Ymax)
    msg = "  Некорректные габариты листа";
  if (msg == nullptr) return true;
  ErrorBox(El.FileName + msg);
  return false;
}

namespace {

// A map WorkMap2 did not open (CodeErr): why, as the map window says it
// (another program's map, a replacement of its files left unfinished),
// unless a journal's outcome has been told; a file of no map as ever.
void TellNotOpened(const std::string& FileName, int32_t CodeErr) {
  const std::string why = MapOpenFailureText(WorkMap2, FileName, TMapOpenFor::Tool, CodeErr, "Ошибка открытия файла ");
  if (!why.empty()) ErrorBox(why);
}

// One map of a union: a map open in the window, read as the person sees it
// (with its unsaved edits), or a file that the union opens itself.
struct TUnionSource {
  std::string Name;
  ISFFile* Open = nullptr;
};

bool UniteMaps(const std::vector<TUnionSource>& Sources, const std::string& NewFileName) {
  if (Sources.size() < 2 || WorkMap == nullptr || WorkMap2 == nullptr) return false;
  for (const TUnionSource& src : Sources)
    if (SameMapFile(src.Name, NewFileName)) {
      ErrorBox("Файл " + NewFileName + " является исходным: объединение в него невозможно");
      return false;
    }
  WorkMap2->Close();
  TNewMapGuard out(WorkMap, NewFileName);
  if (!out.StartTold()) return false;
  TObjCopy obj;
  const size_t nFiles = Sources.size();
  for (size_t i = 0; i < nFiles; ++i) {
    const std::string& name = Sources[i].Name;
    SetProgressCaption("Объединение: файл " + std::to_string(i + 1) + "/" + std::to_string(nFiles));
    ShowProgress();
    ISFFile* SF = Sources[i].Open;
    bool ok = true;
    if (SF == nullptr) {
      int32_t err = 0;
      SF = WorkMap2;
      ok = WorkMap2->Open(name.c_str(), false, err);
      if (!ok) TellNotOpened(name, err);
    }
    BaseSFType hdr{};
    if (ok && !SF->GetSFHdr(hdr)) {
      ErrorBox("Ошибка чтения заголовка файла " + name);
      ok = false;
    }
    KoefAfType K{};
    if (ok && (hdr.GaussUnit < 1 || hdr.GaussUnit > 3)) {
      ErrorBox("Неверное значение единицы Гаусса !");
      ok = false;
    } else if (ok && !LocalToMetres(hdr, K)) {
      ErrorBox("Не удалось вычислить преобразование координат файла " + name);
      ok = false;
    }
    if (ok && !ForEachObject(SF, obj, [&](int64_t n) {
          if (n % 10 == 0) SetProgressPos(Percent(n, hdr.Count));
          TransformGeom(obj.Geom, K);
          return obj.Append(WorkMap, obj.Loc);
        })) {
      ErrorBox("Ошибка записи файла " + NewFileName);
      ok = false;
    }
    if (ok && !WorkMap->FinishWriteFromMemToFile()) {
      ErrorBox("Ошибка записи файла " + NewFileName);
      ok = false;
    }
    WorkMap2->Close();
    HideProgress();
    if (!ok) return false;  // the guard deletes the partly written map
  }
  if (!out.Finish()) {
    ErrorBox("Ошибка записи файла " + NewFileName);
    return false;
  }
  return true;
}

}  // namespace

bool UnionMaps(const std::vector<std::string>& Files, const std::string& NewFileName) {
  std::vector<TUnionSource> sources;
  for (const std::string& f : Files) sources.push_back({f, nullptr});
  return UniteMaps(sources, NewFileName);
}

bool UnionAllMaps(const std::string& NewFileName) {
  if (Project.Count < 2) return false;
  // A save that failed has been told; a prompt closed without an answer
  // stops the command.
  const TSaveOutcome asked = AskAndSaveChangedMaps();
  if (asked == TSaveOutcome::SaveFailed || asked == TSaveOutcome::NoAnswer) return false;
  // The open maps are read as the person sees them, unsaved edits and all,
  // whatever the answer: never their saved files.
  std::vector<TUnionSource> sources;
  for (int32_t k = 1; k <= Project.Count; ++k) {
    const TElProject& el = Project.ElProject[k];
    sources.push_back({el.FileName, el.SFFileOpen ? el.SFFile : nullptr});
  }
  return UniteMaps(sources, NewFileName);
}

namespace {
// Whether a converted object has the points its localisation needs.
[[nodiscard]] bool FitsLoc(const TPolyMetric& M) {
  if (M.CountPoly() < 1 || M.CountPoints() < 1) return false;
  int64_t sum = 0;
  for (int k = 1; k <= M.CountPoly(); ++k) sum += M.GetArrCountVal(k);
  return sum == M.CountPoints();
}
[[nodiscard]] bool EnoughPoints(int32_t Loc, int32_t n) {
  switch (Loc) {
    case 1:
      return n == 1 || n == 2;
    case 4:
      return n >= 1;
    case 2:
    case 8:
      return n >= 2;
    case 3:
    case 9:
      return n >= 3;
    default:
      return true;
  }
}
}  // namespace

bool ConvertMapToGauss(const std::string& FileName) {
  if (WorkMap == nullptr || WorkMap2 == nullptr) return false;
  WorkMap2->Close();
  // The converted map is built beside the source under a work name of the
  // build's own and moved over it when whole (a return before that drops
  // the build). A sibling such as "a_copy.sf" may be a map of the person's:
  // it is never written or removed.
  TNewMapGuard out(WorkMap, FileName);
  if (!out.StartTold()) return false;
  int32_t err = 0;
  if (!WorkMap2->Open(FileName.c_str(), false, err)) {
    TellNotOpened(FileName, err);
    return false;
  }
  BaseSFType hdr{};
  if (!WorkMap2->GetSFHdr(hdr)) {
    WorkMap2->Close();
    return false;
  }
  if (hdr.GaussUnit < 1 || hdr.GaussUnit > 3) {
    WorkMap2->Close();
    ErrorBox("Неверное значение единицы Гаусса !");
    return false;
  }
  KoefAfType K{};
  if (!LocalToMetres(hdr, K)) {
    WorkMap2->Close();
    return false;
  }
  TObjCopy obj;
  const bool ok = ForEachObject(WorkMap2, obj, [&](int64_t) {
    TObjGeom& g = obj.Geom;
    if (!FitsLoc(g.Metric) || !EnoughPoints(obj.Loc, g.Metric.CountPoints())) return true;
    TransformGeom(g, K);
    int32_t loc = obj.Loc;
    if (loc == 3 || loc == 9) {
      if (g.Is3D) {
        g.Metric3D.NormalizeMetric();
        if (!g.Metric.CopyFrom3D(g.Metric3D)) return true;  // nothing left of the area
      } else {
        g.Metric.NormalizeMetric();
      }
      if (loc == 9 && g.Metric.CountPoly() < 2) loc = 3;
      if (g.Metric.CountPoints() < 4) return true;
    }
    return obj.Append(WorkMap, loc);
  });
  WorkMap2->Close();
  // Finish moves the complete map over the source as one replacement; the
  // source is never deleted first.
  if (!ok || !out.Finish(&hdr)) {
    if (!ok) out.Fail();
    ErrorBox("Ошибка записи файла " + FileName);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Listed objects

namespace {
// The open map of a (record, map) pair standing on the record, with the
// object's geometry in Obj; null when the map, the record or the geometry
// cannot be had.
ISFFile* ListedObject(const TPoint& P, TObjCopy& Obj) {
  ISFFile* SF = P.Y >= 1 && P.Y <= Project.Count ? Project.ElProject[P.Y].SFFile : nullptr;
  return SF != nullptr && SF->GetNumbObject(P.X) && Obj.ReadGeom(SF) ? SF : nullptr;
}
}  // namespace

bool CopyObjectsToNewMap(const std::string& FileName, const TIntIntCont& Pairs) {
  if (Pairs.Count() == 0 || FileName.empty() || WorkMap == nullptr) return false;
  TNewMapGuard out(WorkMap, FileName);
  if (!out.Start()) return false;
  BaseSFType hdr{};
  const bool haveHdr = Project.Count >= 1 && Project.ElProject[1].SFFile && Project.ElProject[1].SFFile->GetSFHdr(hdr);
  TObjCopy obj;
  bool all = true;
  for (int32_t i = 1; i <= Pairs.Count(); ++i) {
    ISFFile* SF = ListedObject(Pairs.GetVal(i), obj);
    if (SF == nullptr) {
      all = false;
      continue;
    }
    obj.ReadHead(SF);
    if (!obj.Append(WorkMap, obj.Loc)) {
      out.Fail();
      return false;
    }
  }
  if (!out.Finish(haveHdr ? &hdr : nullptr)) return false;
  return all;
}

bool AppendObjectsToMap(const std::string& FileName, const TIntIntCont& Pairs) {
  if (WorkMap == nullptr || FileName.empty()) return false;
  WorkMap->Close();
  if (OpenMapUsingFile(FileName, WorkMap) != nullptr) {
    ErrorBox("Файл " + FileName + " открыт: добавление в него невозможно");
    return false;
  }
  // The objects go into a copy of the map, which replaces the map's files
  // only when it is whole: a write that fails half way leaves the map as it
  // was, with none of the objects.
  int32_t err = 0;
  if (!OpenMapObject(WorkMap, FileName, TMapOpenFor::Tool, err)) {
    // Why the map could not be taken (open in another program, a copy that
    // could not be made), unless its journal's outcome has been told.
    const std::string why = MapOpenFailureText(WorkMap, FileName, TMapOpenFor::Tool, err, "Ошибка чтения файла ");
    WorkMap->Close();
    if (!why.empty()) ErrorBox(why);
    return false;
  }
  TObjCopy obj;
  std::string line;
  bool all = true, written = true;
  for (int32_t i = 1; i <= Pairs.Count() && written; ++i) {
    // The source is checked before a record is added, so that no empty
    // record is left for an object that cannot be read.
    ISFFile* SF = ListedObject(Pairs.GetVal(i), obj);
    if (SF == nullptr) {
      all = false;
      continue;
    }
    const bool hasLine = GetAttribLineStr(SF, line);
    written = WorkMap->AddNewObject(0) && WorkMap->SetCharCode(SF->GetCharCode()) &&
              WorkMap->SetLoc(SF->GetLoc()) && obj.Geom.Write(WorkMap) &&
              (!hasLine || WorkMap->SetAttribLine(line.c_str()));
  }
  const bool saved = written && RecalcMapFrame(WorkMap) && WorkMap->SaveToFile(FileName.c_str());
  WorkMap->Close();
  return all && saved;
}

// ---------------------------------------------------------------------------
// Segments

bool SplitLinesToSegments(ISFFile* SF, const std::string& NewFileName, const std::string& SegCode, bool LinesOnly,
                          bool KeepAttr) {
  if (SF == nullptr || NewFileName.empty() || SegCode.empty() || WorkMap == nullptr) return false;
  if (SF == WorkMap) return false;  // the source would be closed by NewMap
  const std::string name = ChangeFileExt(NewFileName, ".sf");
  WorkMap->Close();
  TNewMapGuard out(WorkMap, name);
  if (!out.Start()) return false;
  TObjCopy obj;
  TPolyMetric seg;
  const bool ok = ForEachObject(SF, obj, [&](int64_t) {
    int32_t base = obj.Loc;
    ConvertLocToBase(base);
    if (base != 2 && (base != 3 || LinesOnly)) return obj.Append(WorkMap, obj.Loc);
    obj.Code = SegCode;
    const TPolyMetric& m = obj.Geom.Metric;
    int first = 1;
    for (int k = 1; k <= m.CountPoly(); ++k) {
      const int cnt = m.GetArrCountVal(k);
      for (int j = first; j + 1 < first + cnt; ++j) {
        const TPointDouble e[2] = {m.GetMetricVal(j), m.GetMetricVal(j + 1)};
        seg.ClearAll();
        if (!seg.AddSubObj(e, 2) || !obj.AppendPlane(WorkMap, 2, seg, KeepAttr)) return false;
      }
      first += cnt;
    }
    return true;
  });
  if (!ok) {
    out.Fail();
    ErrorBox("Ошибка записи файла " + name);
    return false;
  }
  return out.Finish();
}

bool JoinSegmentsToLines(ISFFile* SF, const std::string& NewFileName, const std::string& LineCode, double JoinEps,
                         bool DelDbl, bool Filter, double FilterEps, bool ShowProgressWin) {
  if (SF == nullptr || NewFileName.empty() || WorkMap == nullptr || SF == WorkMap) return false;
  if (ShowProgressWin) {
    ShowProgress();
    ResetProgress();
    SetProgressBarText("Чтение данных...");
  }
  TPolyMetric lines;
  WorkMap->Close();
  TNewMapGuard out(WorkMap, NewFileName);
  auto stop = [&](bool result) {
    if (ShowProgressWin) {
      ResetProgress();
      HideProgress();
    }
    return result;
  };
  if (!out.Start()) return stop(false);
  TObjCopy obj;
  // The strokes' ends are gathered in one list that grows by doubling and
  // is joined where it lies: a geometry grows by at most 10,000 entries at
  // a time, moving all it holds each time, which millions of strokes make
  // slow. The list lies on the kernel's work blocks, large pages kept from
  // one joining to the next, where hundreds of megabytes of fresh small
  // pages would cost more to touch than the reading itself.
  workblocks::TWorkList<TPointDouble> ends;
  BaseSFType hdr;
  // A reservation only: refused, the list still grows by doubling.
  if (SF->GetSFHdr(hdr) && hdr.Count > 0 && hdr.Count < (1 << 28)) (void)ends.Reserve(2 * size_t(hdr.Count));
  // A stroke needs only its two points, read straight into the list: the
  // code and attributes are read for the other objects, which are copied
  // as they are. Window messages are let through every few milliseconds,
  // not at each of millions of strokes.
  bool ok = SF->Reset();
  while (ok && SF->GetNextObject()) {
    PumpMessagesSometimes();
    const int32_t loc = SF->GetLoc();
    if (loc == 2 && SF->GetMetricDimension() < 3) {
      int32_t size = 0, points = 0, parts = 0;
      SF->GetSizeMetric(size, points);
      if (points == 2) {
        // A refused part list gives one part: the two points read as one stroke, as GetObjMetric reads them.
        (void)!SF->GetSizePoly(size, parts);
        if (parts == 1) {
          TPointDouble p[2];
          int32_t cnt[1] = {0}, got = 0;
          // A metric that cannot be read leaves the object out, as below.
          if (SF->GetMetric(p, cnt, got) && got == 1) ok = ends.Push(p[0]) && ends.Push(p[1]);
          continue;
        }
      }
    }
    if (!obj.ReadGeom(SF)) continue;
    TPolyMetric& m = obj.Geom.Metric;
    if (loc == 2 && m.CountPoly() == 1 && m.CountPoints() == 2) {
      ok = ends.Push(m.GetMetricVal(1)) && ends.Push(m.GetMetricVal(2));
      continue;
    }
    obj.ReadHead(SF);
    ok = obj.Append(WorkMap, obj.Loc);
  }
  // The joining numbers the ends by int32_t.
  if (ends.size() > size_t(INT32_MAX)) ok = false;
  if (ok && !ends.empty() &&
      !JoinStrokeEndsToLines(ends.data(), int32_t(ends.size() / 2), lines, DelDbl, ShowProgressWin, JoinEps))
    ok = false;
  ends.Free();
  if (ShowProgressWin) SetProgressCaption("Фильтрация и запись данных");
  obj.Code = LineCode;
  TPolyMetric one;
  const int n = lines.CountPoly();
  // Each line is taken from where the one before ended, not found again
  // from the first.
  const TPointDouble* at = lines.GetPointerToPoints();
  for (int i = 1; i <= n && ok; ++i) {
    if (ShowProgressWin) SetProgressPos(int32_t(std::nearbyint(i * 100.0 / n)));
    const int32_t cnt = lines.GetArrCountVal(i);
    one.ClearAll();
    // A line refused memory (the user told) stops the join before it is written.
    if (cnt > 0 && !one.SetMetric(at, &cnt, 1)) {
      ok = false;
      break;
    }
    at += cnt;
    if (Filter) {
      FiltrMeanStrokePolyMetric(one);
      FiltrPolyMetric(one, FilterEps);
    }
    ok = obj.AppendPlane(WorkMap, 2, one, false);
  }
  if (!ok) {
    out.Fail();
    return stop(false);
  }
  return stop(out.Finish());
}
