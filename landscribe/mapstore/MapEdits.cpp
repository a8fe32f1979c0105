#include "landscribe/mapstore/MapEdits.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "geokern/api/indices.h"
#include "landscribe/kernel/Projections.h"
#include "landscribe/kernel/Smoothing.h"
#include "landscribe/kernel/ViewHelpers.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/MapFilesGuard.h"
#include "landscribe/mapstore/MapGuard.h"
#include "landscribe/mapstore/MapLock.h"
#include "landscribe/mapstore/MapWindowServices.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SfFile.h"
#include "platform/sys/path.h"
#include "platform/ui/application.h"
#include "platform/ui/interaction.h"

// ---------------------------------------------------------------------------
// One object's geometry

bool TObjGeom::Read(ISFFile* SF) {
  Is3D = SF != nullptr && SF->GetMetricDimension() == 3;
  if (!Is3D) Metric3D.Clear();
  return GetObjMetric2D3D(SF, Metric, Metric3D);
}

bool TObjGeom::Write(ISFFile* SF) {
  if (!Is3D) return SetObjMetric(SF, Metric);
  return SF->SetMetric3D(Metric3D.GetPointerToPoints(), Metric3D.GetPointerToArrCount(), Metric3D.CountPoly());
}

void TObjGeom::KeepHeights(const TPolyMetric& Before) {
  if (!Is3D) return;
  // The kept points are a subsequence of the old ones, unmoved: each is
  // found by walking the old points forward.
  const int nOld = Before.CountPoints();
  const TPointDouble* old = const_cast<TPolyMetric&>(Before).GetPointerToPoints();
  const TXYZ* old3 = Metric3D.GetPointerToPoints();
  TDoubleCont z;
  int j = 0;
  double last = nOld > 0 && old3 ? old3[0].Z : 0;
  for (int i = 1; i <= Metric.CountPoints(); ++i) {
    const TPointDouble p = Metric.GetMetricVal(i);
    int k = j;
    while (k < nOld && !(old[k].X == p.X && old[k].Y == p.Y)) ++k;
    if (k < nOld) {
      last = old3[k].Z;
      j = k + 1;
    }
    z.AddVal(last);
  }
  // Heights refused memory (the user told): the object keeps its old points.
  if (z.Count() != Metric.CountPoints()) return;
  // Points were only removed, so the copy needs no room Metric3D lacks; an
  // emptied Metric leaves Metric3D empty as well.
  (void)Metric3D.CopyFrom2D_Z(Metric, z);
}

void TObjGeom::MovePlane() {
  if (!Is3D) return;
  TXYZ* p3 = Metric3D.GetPointerToPoints();
  const int n = std::min(Metric.CountPoints(), Metric3D.CountPoints());
  for (int i = 0; i < n; ++i) {
    const TPointDouble p = Metric.GetMetricVal(i + 1);
    p3[i].X = p.X;
    p3[i].Y = p.Y;
  }
}

int64_t SelKey(int32_t MapNum, int32_t NumbZap) { return int64_t(uint64_t(uint32_t(MapNum)) << 32 | uint32_t(NumbZap)); }

[[nodiscard]] bool IsSelected(int32_t MapNum, int32_t NumbZap) {
  if (SelObjectsIndex == nullptr) return false;
  int32_t v = 0;
  return FindII64(SelObjectsIndex, SelKey(MapNum, NumbZap), &v);
}

// ---------------------------------------------------------------------------
// Transforms

[[nodiscard]] bool TransformMapAffine(const KoefAfType& K, ISFFile* SF) {
  if (SF == nullptr || !SF->Reset()) return false;
  TObjGeom g;
  while (SF->GetNextObject()) {
    // An object without points has nothing to move.
    if (!g.Read(SF) || !g.Metric.TransAfForw(K)) continue;
    g.MovePlane();
    if (!g.Write(SF)) return false;
  }
  return true;
}

[[nodiscard]] bool TransformMapProjective(const KoefProjType& K, ISFFile* SF) {
  if (SF == nullptr || !SF->Reset()) return false;
  bool all = true;
  TObjGeom g;
  while (SF->GetNextObject()) {
    if (!g.Read(SF)) continue;
    bool ok = true;
    const int n = g.Metric.CountPoints();
    TPointDouble* p = g.Metric.GetPointerToPoints();
    for (int i = 0; i < n && ok; ++i) {
      double x = 0, y = 0;
      ok = TransPointProj(K, p[i].X, p[i].Y, x, y) == 0 && std::isfinite(x) && std::isfinite(y);
      p[i] = {x, y};
    }
    if (!ok) {
      // No coordinate at infinity is stored: the object stays as it was.
      all = false;
      continue;
    }
    g.MovePlane();
    if (!g.Write(SF)) return false;
  }
  return all;
}

void CalcMapExtent(ISFFile* SF, TGabarit& Gabarit) {
  Gabarit = {DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX};
  if (SF == nullptr || !SF->Reset()) return;
  while (SF->GetNextObject()) {
    TRectDouble r;
    SF->GetGabarit(r);
    Gabarit.Xmin = std::min({Gabarit.Xmin, r.Left, r.Right});
    Gabarit.Xmax = std::max({Gabarit.Xmax, r.Left, r.Right});
    Gabarit.Ymin = std::min({Gabarit.Ymin, r.Top, r.Bottom});
    Gabarit.Ymax = std::max({Gabarit.Ymax, r.Top, r.Bottom});
  }
}

[[nodiscard]] bool ShiftMapObjects(ISFFile* SF, int32_t MapNum, double dX, double dY, int32_t* Moved,
                                   bool (*KeepGoing)()) {
  if (Moved != nullptr) *Moved = 0;
  if (SF == nullptr) return true;
  int zone = 0;
  if (!MetricCoords) {
    TGabarit g;
    CalcMapExtent(SF, g);
    if (g.Ymin <= g.Ymax) zone = CalcNZoneByL(std::nearbyint((g.Ymin + g.Ymax) / 2));
  }
  if (!SF->Reset()) return true;
  TObjGeom g;
  for (bool first = true; SF->GetNextObject(); first = false) {
    if (!first && KeepGoing != nullptr && !KeepGoing()) break;
    if (MapNum > 0 && !IsSelected(MapNum, SF->GetNumbZap())) continue;
    if (!g.Read(SF)) continue;
    // Each step refuses only an object without points, which has nothing
    // to move.
    if (!MetricCoords && !g.Metric.Trans_BL_XY(zone)) continue;
    if (!g.Metric.ShiftMetric(dX, dY)) continue;
    if (!MetricCoords && !g.Metric.Trans_XY_BL(zone)) continue;
    g.MovePlane();
    if (!g.Write(SF)) return false;
    if (Moved != nullptr) ++*Moved;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Vertex clean-up

namespace {

// Thinned geometries waiting to be written. Writing them as they come would
// mix rewrites in place (plane one-part objects) with appended metrics
// (with heights or several parts), which costs the map object a new view of ".mf"
// for every object; written in two runs, one of each kind, it costs one.
class TPendingMetrics {
 public:
  void Add(int32_t NumbZap, bool Appended, const TObjGeom& G) {
    TItem it{NumbZap, Appended, G.Is3D, {}, {}};
    const TPolyMetric& m = G.Metric;
    for (int k = 1; k <= m.CountPoly(); ++k) it.Parts.push_back(m.GetArrCountVal(k));
    it.Points.resize(size_t(m.CountPoints()));
    for (int i = 0; i < m.CountPoints(); ++i) {
      const TPointDouble p = m.GetMetricVal(i + 1);
      it.Points[size_t(i)] = {p.X, p.Y, G.Is3D ? G.Metric3D.GetMetricVal(i + 1).Z : 0.0};
    }
    fPoints += it.Points.size();
    fItems.push_back(std::move(it));
  }
  [[nodiscard]] bool Full() const { return fPoints >= kMaxPoints; }
  // Writes those rewritten in place, then the appended ones; the number
  // written.
  int32_t Flush(ISFFile* SF) {
    int32_t written = 0;
    std::vector<TPointDouble> p2;
    for (bool appended : {false, true})
      for (const TItem& it : fItems) {
        if (it.Appended != appended || !SF->GetNumbObject(it.NumbZap)) continue;
        const int32_t parts = int32_t(it.Parts.size());
        bool ok;
        if (it.Is3D) {
          ok = SF->SetMetric3D(it.Points.data(), it.Parts.data(), parts);
        } else {
          p2.resize(it.Points.size());
          for (size_t i = 0; i < p2.size(); ++i) p2[i] = {it.Points[i].X, it.Points[i].Y};
          ok = SF->SetMetric(p2.data(), it.Parts.data(), parts);
        }
        written += ok;
      }
    fItems.clear();
    fPoints = 0;
    return written;
  }

 private:
  static constexpr size_t kMaxPoints = size_t(1) << 22;  // about 100 MB held
  struct TItem {
    int32_t NumbZap;
    bool Appended, Is3D;
    std::vector<int32_t> Parts;
    std::vector<TXYZ> Points;
  };
  std::vector<TItem> fItems;
  size_t fPoints = 0;
};

}  // namespace

[[nodiscard]] bool FilterObjectsMetric(bool OnlySelected, int32_t& Count, double Eps, bool (*KeepGoing)(),
                                       int32_t* Changed) {
  Count = 0;
  if (Changed != nullptr) *Changed = 0;
  const auto flush = [&](ISFFile* SF, TPendingMetrics& P) {
    const int32_t w = P.Flush(SF);
    Count += w;
    if (Changed != nullptr) *Changed += w;
  };
  bool stopped = false;
  TObjGeom g;
  TPolyMetric before;
  TPendingMetrics pending;
  for (int32_t k = 1; k <= Project.Count && !stopped; ++k) {
    TElProject& el = Project.ElProject[k];
    ISFFile* SF = el.SFFile;
    if (!el.SFFileOpen || SF == nullptr || !SF->Reset()) continue;
    while (SF->GetNextObject()) {
      if (KeepGoing == nullptr) {
        ui::ProcessMessages();
      } else if (!KeepGoing()) {
        stopped = true;
        break;
      }
      if (OnlySelected && !IsSelected(k, SF->GetNumbZap())) continue;
      if (!g.Read(SF) || g.Metric.CountPoints() <= 2) continue;
      int zone = 0;
      if (!MetricCoords) {
        zone = CalcNZoneByL(g.Metric.GetMetricVal(1).Y);
        if (!g.Metric.Trans_BL_XY(zone)) continue;
      }
      // Refused memory (the user told) leaves the object as stored.
      if (!before.CopyFrom(g.Metric)) continue;
      FiltrPolyMetric(g.Metric, Eps);
      // Nothing removed: the object stays as stored (no round trip through
      // the projection either).
      if (g.Metric.CountPoints() == before.CountPoints()) {
        ++Count;
        continue;
      }
      // Heights are matched in the plane the filter worked in.
      g.KeepHeights(before);
      if (!MetricCoords) {
        if (!g.Metric.Trans_XY_BL(zone)) continue;  // nothing left to write back
        g.MovePlane();
      }
      // Metrics with heights or of several parts are always appended.
      const int32_t loc = SF->GetLoc(), at = SF->GetNumbZap();
      pending.Add(at, g.Is3D || g.Metric.CountPoly() > 1 || loc == 6 || loc == 7 || loc == 8 || loc == 9, g);
      if (pending.Full()) {
        flush(SF, pending);
        if (!SF->GetNumbObject(at)) break;  // back where the visit stood
      }
    }
    flush(SF, pending);
  }
  return true;
}

void DeleteDuplicateVertices(const std::string& CodeMask, ISFFile* SF, int32_t& Changed, double Eps,
                             int32_t& Deleted) {
  if (SF == nullptr || !SF->Reset()) return;
  TObjGeom g;
  TPolyMetric before;
  while (SF->GetNextObject()) {
    ui::ProcessMessages();
    int32_t loc = SF->GetLoc();
    if (loc == 1 || !sys::MatchMask(SF->GetCharCode(), CodeMask)) continue;
    if (!g.Read(SF) || g.Metric.CountPoints() < 2) continue;
    int dbl = 0;
    if (!g.Metric.CalcDbl(Eps, dbl) || dbl == 0) continue;
    // Refused memory (the user told) leaves the object as stored.
    if (!before.CopyFrom(g.Metric) || !g.Metric.DelDbl(Eps)) continue;
    ++Changed;
    (void)CorrectMetricForLoc(loc, &g.Metric);  // says only whether it trimmed; an emptied metric is handled next
    if (g.Metric.CountPoints() == 0) {
      if (SF->DelCurrObject()) ++Deleted;
      continue;
    }
    g.KeepHeights(before);
    bool locSet = true;
    if (g.Metric.CountPoly() < 2) {
      const int32_t single = loc == 9 ? 3 : loc == 8 ? 2 : loc == 7 ? 4 : loc == 6 ? 1 : loc;
      if (single != loc) locSet = SF->SetLoc(single);
    }
    if (!locSet || !g.Write(SF)) {
      // The pass stops at the object it could not write; the callers have
      // no result to look at, so the person is told here.
      --Changed;
      const TSFFile* file = dynamic_cast<const TSFFile*>(SF);
      const std::string name = file != nullptr ? file->OpenFileName() : std::string();
      ui::MessageBox("Не могу записать файл " + (name.empty() ? SF->GetNameMap() : name), std::string(),
                     ui::MsgKind::Error);
      return;
    }
  }
}

namespace {

// The angle at M between A and B in degrees (0..180); false when a
// neighbour coincides with M.
[[nodiscard]] bool AngleAt(const TXYZ& A, const TXYZ& M, const TXYZ& B, double& Deg) {
  const double ax = A.X - M.X, ay = A.Y - M.Y, bx = B.X - M.X, by = B.Y - M.Y;
  if ((ax == 0 && ay == 0) || (bx == 0 && by == 0)) return false;
  Deg = std::atan2(std::fabs(ax * by - ay * bx), ax * bx + ay * by) * 180.0 / M_PI;
  return true;
}

// One pass of the caption filter: removes the first repeated point or, with
// none, the first inner point sharper than Tolerance; false when nothing
// went.
[[nodiscard]] bool ThinCaptionOnce(std::vector<TXYZ>& P, double Tolerance) {
  const size_t n = P.size();
  if (n <= 2) return false;
  for (size_t k = 0; k + 1 < n; ++k)
    if (P[k].X == P[k + 1].X && P[k].Y == P[k + 1].Y) {
      P.erase(P.begin() + std::ptrdiff_t(k + 1));
      return true;
    }
  for (size_t m = 1; m + 1 < n; ++m) {
    double a = 0;
    if (AngleAt(P[m - 1], P[m], P[m + 1], a) && a < Tolerance) {
      P.erase(P.begin() + std::ptrdiff_t(m));
      return true;
    }
  }
  return false;
}

}  // namespace

[[nodiscard]] bool SimplifyCaptionLines(ISFFile* SF, int32_t& Count, double Tolerance, bool (*KeepGoing)()) {
  if (SF == nullptr || !SF->Reset()) return false;
  Count = 0;
  TObjGeom g;
  std::vector<TXYZ> pts;
  while (SF->GetNextObject()) {
    if (KeepGoing == nullptr)
      ui::ProcessMessages();
    else if (!KeepGoing())
      break;
    const int32_t loc = SF->GetLoc();
    if ((loc != 4 && loc != 7) || !g.Read(SF) || g.Metric.CountPoints() < 3) continue;
    const int n = g.Metric.CountPoints();
    pts.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
      const TPointDouble p = g.Metric.GetMetricVal(i + 1);
      pts[size_t(i)] = {p.X, p.Y, g.Is3D ? g.Metric3D.GetMetricVal(i + 1).Z : 0.0};
    }
    while (ThinCaptionOnce(pts, Tolerance)) {
    }
    if (int(pts.size()) == n) continue;
    const int32_t cnt = int32_t(pts.size());
    if (g.Is3D) {
      if (!SF->SetMetric3D(pts.data(), &cnt, 1)) continue;
    } else {
      std::vector<TPointDouble> p2(pts.size());
      for (size_t i = 0; i < pts.size(); ++i) p2[i] = {pts[i].X, pts[i].Y};
      if (!SF->SetMetric(p2.data(), &cnt, 1)) continue;
    }
    ++Count;
  }
  return true;
}

[[nodiscard]] bool FitCaptionToText(TPolyMetric& Metric, const std::string& Text) {
  const int parts = Metric.CountPoly();
  if (Text.empty() || parts <= 1) return false;
  for (int k = 1; k <= parts; ++k)
    if (Metric.GetArrCountVal(k) != 2) return false;
  const int d = parts - int(Text.size());
  if (d == 0 || d > 2 || d < -2) return false;
  if (d > 0) {
    for (int i = 0; i < d; ++i)
      if (!Metric.DelSubObj(Metric.CountPoly())) return false;
    return true;
  }
  const TPointDouble A = Metric.GetMetricVal(2 * parts - 1);
  const TPointDouble E = Metric.GetMetricVal(2 * parts);
  const TPointDouble B = Metric.GetMetricVal(2 * parts - 3);
  if ((A.X == B.X && A.Y == B.Y) || (A.X == E.X && A.Y == E.Y)) return false;
  const double ab = std::hypot(B.X - A.X, B.Y - A.Y);
  const double ae = std::hypot(E.X - A.X, E.Y - A.Y);
  const double ux = (E.X - A.X) / ae, uy = (E.Y - A.Y) / ae;
  for (int i = 1; i <= -d; ++i) {
    const TPointDouble p1{A.X + i * ab * ux, A.Y + i * ab * uy};
    const TPointDouble part[2] = {p1, {p1.X + E.X - A.X, p1.Y + E.Y - A.Y}};
    if (!Metric.AddSubObj(part, 2)) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Saving and closing

namespace {
// Whether the map is changed and may be saved.
bool ToSave(const TElProject& El, const std::vector<ISFFile*>& NotSaved) {
  return El.SFFileOpen && El.SFFile != nullptr && El.SFFile->GetChanged() &&
         std::find(NotSaved.begin(), NotSaved.end(), El.SFFile) == NotSaved.end();
}
// Why El's map may not be saved: its put back failed, and the files hold
// part of a command until its next open puts them back (NotPutBackText);
// empty otherwise.
std::string NotPutBack(const TElProject& El) {
  const auto* file = El.SFFileOpen ? dynamic_cast<const TSFFile*>(El.SFFile) : nullptr;
  return file != nullptr && !file->PutBackFailure().empty() ? NotPutBackText(El.FileName, *file) : std::string();
}
}  // namespace

TSaveOutcome AskAndSaveChangedMaps(const std::vector<ISFFile*>& NotSaved) {
  // A map whose put back failed is not offered: its journal puts it back at
  // the next open, with its unsaved edits (the person was told so).
  std::vector<ISFFile*> notSaved = NotSaved;
  for (int32_t k = 1; k <= Project.Count; ++k)
    if (!NotPutBack(Project.ElProject[k]).empty()) notSaved.push_back(Project.ElProject[k].SFFile);
  bool changed = false;
  for (int32_t k = 1; k <= Project.Count && !changed; ++k) changed = ToSave(Project.ElProject[k], notSaved);
  if (!changed) return TSaveOutcome::NothingChanged;
  std::string suffix;
  switch (AskSavePrompt(suffix)) {
    case kSaveAnswerSave:
      return SaveChangedMaps(std::string(), notSaved) ? TSaveOutcome::Saved : TSaveOutcome::SaveFailed;
    case kSaveAnswerSaveAs:
      return SaveChangedMaps(suffix, notSaved) ? TSaveOutcome::Saved : TSaveOutcome::SaveFailed;
    case kSaveAnswerDiscard:
      return TSaveOutcome::NotSaved;
    default:
      // Closed without an answer: the edits live only in the work copies,
      // so nothing is discarded and whatever asked does not go on.
      return TSaveOutcome::NoAnswer;
  }
}

[[nodiscard]] bool AskSaveChangedMaps() { return AskAndSaveChangedMaps() == TSaveOutcome::Saved; }

[[nodiscard]] bool SaveChangedMaps(const std::string& Suffix, const std::vector<ISFFile*>& NotSaved) {
  if (Project.Count < 1) return true;
  SetWaitCursor();
  std::string failed;
  std::vector<std::string> written;
  for (int32_t k = 1; k <= Project.Count; ++k) {
    TElProject& el = Project.ElProject[k];
    ISFFile* SF = el.SFFile;
    if (!ToSave(el, NotSaved)) continue;
    // Saved, it would carry part of a command over the person's files.
    if (const std::string left = NotPutBack(el); !left.empty()) {
      failed += "\n" + left;
      continue;
    }
    bool ok = false;
    if (Suffix.empty()) {
      ok = SF->SaveToFile(el.FileName.c_str());
    } else {
      const std::string target = ChangeFileExt(el.FileName, "") + Suffix + ".sf";
      // The save replaces the three files of that name as one set, once the
      // new ones are whole: an earlier map of the name stays as it was when
      // it fails.
      ok = SF->SaveToFile(target.c_str());
      if (ok) written.push_back(target);
    }
    if (!ok) {
      // The file that refused, which may be a work copy or a temporary
      // beside the map, and why.
      const TSFFile* file = dynamic_cast<const TSFFile*>(SF);
      const std::string why = file != nullptr ? file->SaveFailure() : std::string();
      failed += "\n" + el.FileName + (why.empty() ? "" : ": " + why);
    }
  }
  RestoreCursor();
  // The maps saved under the suffix are not saved in their own files: the
  // person learns where they went, also when another map failed.
  if (!failed.empty()) {
    std::string also;
    if (!written.empty()) (also += '\n') += WrittenFilesText(written);
    ui::MessageBox("Не удалось сохранить:" + failed + also, std::string(), ui::MsgKind::Error);
    return false;
  }
  TellWrittenFiles(written);
  return true;
}

std::string WrittenFilesText(const std::vector<std::string>& Files) {
  if (Files.size() == 1) return kWrittenFileText + Files[0];
  std::string text = kWrittenFilesText;
  for (const std::string& f : Files) text += "\n" + f;
  return text;
}

void TellWrittenFiles(const std::vector<std::string>& Files) {
  if (Files.empty()) return;
  ui::MessageBox(WrittenFilesText(Files), std::string(), ui::MsgKind::Information);
}

void CloseAllMapFiles() {
  for (int32_t k = 1; k <= Project.Count; ++k) {
    TElProject& el = Project.ElProject[k];
    el.SFFileVisible = false;
    el.SFFileOpen = false;
    if (el.SFFile) el.SFFile->Close();
    if (el.RankOut) el.RankOut->Clear();
  }
}

void DeleteSmallMaps(int32_t MinCount, const TStringCont& Files, int32_t& Count, std::vector<std::string>* InUse) {
  Count = 0;
  if (WorkMap2 == nullptr) return;
  // The maps' locks from their counts to their deletions: one a running
  // program has open is left (and named), and none opens it in between.
  TMapFilesGuard guard;
  for (int32_t i = 1; i <= Files.Count(); ++i) {
    const std::string name = Files.GetVal(i);
    if (!IsOwnMapFile(name) || !guard.MayTouch(name, TBulkFileOp::Delete)) continue;
    WorkMap2->Close();
    int32_t err = 0;
    if (!WorkMap2->Open(name.c_str(), false, err)) continue;
    int32_t n = 0;
    if (WorkMap2->Reset())
      while (WorkMap2->GetNextObject()) ++n;
    WorkMap2->Close();
    if (n >= MinCount) continue;
    // The unsaved work of a killed session, which the map's next open
    // offers back: neither the map nor its copies go.
    if (sys::FileExists(WorkCopyNames(name).SF)) {
      guard.Leave(name, kMapLeftCopiesText);
      continue;
    }
    if (DeleteMapFiles(name)) ++Count;
  }
  if (InUse != nullptr) *InUse = guard.InUse();
}

int32_t RemoveSubstrFromFileName(const std::string& Substr, std::string& FileName) {
  if (Substr.empty()) return 0;
  const size_t sep = FileName.find_last_of("/\\");
  const size_t nameBeg = sep == std::string::npos ? 0 : sep + 1;
  size_t dot = FileName.rfind('.');
  if (dot == std::string::npos || dot < nameBeg) dot = FileName.size();
  std::string name = FileName.substr(nameBeg, dot - nameBeg);
  int32_t removed = 0;
  for (size_t at; (at = name.find(Substr)) != std::string::npos;) {
    name.erase(at, Substr.size());
    ++removed;
  }
  if (removed > 0) FileName = FileName.substr(0, nameBeg) + name + FileName.substr(dot);
  return removed;
}

void SetWaitCursor() { ui::SetScreenCursor(ui::crHourGlass); }

void RestoreCursor() {
  ui::SetScreenCursor(ui::crDefault);
  const gdi::Point p = ui::CursorPos();
  ui::SetCursorPos(p.x, p.y);
}
