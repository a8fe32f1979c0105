#include "landscribe/relief/utilities/LineJoining.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "landscribe/kernel/EditPolyline.h"
#include "landscribe/kernel/FileUtils.h"
#include "landscribe/mapstore/AttribLine.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/relief/chains/LinkChains.h"
#include "landscribe/relief/utilities/UtilsStatus.h"
#include "platform/sys/numtext.h"
#include "platform/sys/path.h"
#include "platform/ui/interaction.h"

TClipForm* ClipForm = nullptr;

namespace {

// One arc second taken as 30 m on the ground.
constexpr double kMetresPerDegree = 30.0 * 60.0 * 60.0;
// Grid cells are never finer than this, so that a zero tolerance (exact
// meetings) still files equal points into one cell of a sensible size.
constexpr double kMinGridCell = 1e-7;
// Cell numbers are clamped here so that far-off coordinates cannot overflow.
constexpr double kMaxCellIndex = 1e15;

double Dist2(const TPointDouble& A, const TPointDouble& B) {
  const double dx = A.X - B.X, dy = A.Y - B.Y;
  return dx * dx + dy * dy;
}

}  // namespace

double JoinToleranceOf(double EpsMetres) { return MetricCoords ? EpsMetres : EpsMetres / kMetresPerDegree; }

bool FindNearestEnds(const TPointDouble& ABeg, const TPointDouble& AEnd, const TPointDouble& BBeg, int32_t& Pair,
                     const TPointDouble& BEnd, double Eps) {
  const double d[4] = {Dist2(ABeg, BBeg), Dist2(ABeg, BEnd), Dist2(AEnd, BBeg), Dist2(AEnd, BEnd)};
  int32_t best = 0;
  for (int32_t k = 1; k < 4; ++k)
    if (d[k] < d[best]) best = k;
  Pair = best + 1;
  return std::sqrt(d[best]) <= Eps;
}

namespace {

bool AttrLineFilled(const std::string& Line) {
  TStringCont names, values;
  if (Line.empty() || !ParseAttribLine(Line, names, values) || names.Count() == 0) return false;
  for (int32_t i = 1; i <= values.Count(); ++i)
    if (values.GetVal(i).empty()) return false;
  return true;
}

}  // namespace

bool AllAttrFilled(ISFFile* SFFile) {
  std::string line;
  return GetAttribLineStr(SFFile, line) && AttrLineFilled(line);
}

// The piece ends filed by grid cell: each piece under the cells of its two
// ends. Entries are never removed; a query checks the pieces' current ends.
struct TLineJoiner::TEndGrid {
  double Cell = 1;
  bool Exact = true;
  std::unordered_map<uint64_t, std::vector<int32_t>> Cells;

  int64_t Index(double V) const {
    const double c = std::floor(V / Cell);
    return int64_t(std::clamp(c, -kMaxCellIndex, kMaxCellIndex));
  }
  static uint64_t Key(int64_t I, int64_t J) { return uint64_t(I) * 0x9E3779B97F4A7C15ull ^ uint64_t(J); }
  // Cells twice the tolerance wide: a disk of radius Tol meets at most the
  // 2 x 2 cells nearest its centre; exact meetings need the one cell only.
  void Reset(double Tol) {
    Cells.clear();
    Exact = Tol <= 0;
    Cell = Exact ? 1.0 : std::max(2 * Tol, kMinGridCell);
  }
  void Add(const TPointDouble& P, int32_t Piece) { Cells[Key(Index(P.X), Index(P.Y))].push_back(Piece); }
  void Take(int64_t I, int64_t J, std::vector<int32_t>& Out) const {
    auto it = Cells.find(Key(I, J));
    if (it != Cells.end()) Out.insert(Out.end(), it->second.begin(), it->second.end());
  }
  // Every piece filed in a cell the tolerance disk around P meets (with
  // repeats).
  void Near(const TPointDouble& P, std::vector<int32_t>& Out) const {
    const int64_t i = Index(P.X), j = Index(P.Y);
    if (Exact) {
      Take(i, j, Out);
      return;
    }
    // The neighbour column and row on the side of the cell P lies in.
    const int64_t i2 = P.X / Cell - std::floor(P.X / Cell) < 0.5 ? i - 1 : i + 1;
    const int64_t j2 = P.Y / Cell - std::floor(P.Y / Cell) < 0.5 ? j - 1 : j + 1;
    Take(i, j, Out);
    Take(i2, j, Out);
    Take(i, j2, Out);
    Take(i2, j2, Out);
  }
};

namespace {

// What the joiner knows of one piece of the current code.
struct TPiece {
  int32_t Rec = 0;
  TPointDouble Beg{}, End{};
  int32_t Chain = 0;  // 1.. once grouped
  int32_t Pos = 0;    // position in its chain
  // The object's line and attribute line as the map holds them: read once,
  // kept up to date by the joins.
  std::vector<TPointDouble> Pts;
  std::string Attr;
  bool Full = false;  // AllAttrFilled
};

struct TJoinState {
  std::vector<TPiece> Pieces;
  std::vector<std::vector<int32_t>> ChainPieces;  // [chain - 1] -> piece indices
  std::unordered_map<const TGroupLink*, int32_t> ChainOf;
  double Tol = 0;
};

thread_local TJoinState* gState = nullptr;

}  // namespace

TLineJoiner::TLineJoiner()
    : fWork(std::make_unique<TGroupLink>()),
      fChains(std::make_unique<TArrGroupLink>()),
      fJoin(std::make_unique<TPolyPolyLineM>()),
      fGeomA(std::make_unique<TPolyMetric>()),
      fGeomB(std::make_unique<TPolyMetric>()),
      fGrid(std::make_unique<TEndGrid>()) {}

TLineJoiner::~TLineJoiner() = default;

// M := the kept line Pts; true for at least two points not closed.
static bool CachedPiece(const std::vector<TPointDouble>& Pts, TPolyMetric& M) {
  const int32_t n = int32_t(Pts.size());
  if (n < 2 || (Pts.front().X == Pts.back().X && Pts.front().Y == Pts.back().Y)) return false;
  return M.SetMetric(Pts.data(), &n, 1);
}

bool TLineJoiner::ReadPiece(ISFFile* SF, int32_t Rec, TPolyMetric& M) {
  if (Rec <= 0 || !SF->GetNumbObject(Rec) || !GetObjMetric(SF, M)) return false;
  const int32_t n = M.CountPoints();
  if (M.CountPoly() != 1 || n < 2) return false;
  const TPointDouble a = M.GetMetricVal(1), b = M.GetMetricVal(n);
  return !(a.X == b.X && a.Y == b.Y);
}

void TLineJoiner::JoinLinesInMap(ISFFile* SFFile, const std::string& Mask, int32_t JointMode, int32_t& Count,
                                 int32_t CrossMode, int32_t AttrMode, double Eps) {
  Count = 0;
  if (SFFile == nullptr || !SFFile->Reset()) return;
  const double tol = JointMode == kJointExact ? 0.0 : JoinToleranceOf(Eps);
  const bool exactAllowed = JointMode != kJointEpsOnly;
  // Codes in order of first appearance, each with its line records.
  std::unordered_map<int32_t, size_t> codeIndex;
  std::vector<TIntCont> lines;
  while (SFFile->GetNextObject()) {
    if (SFFile->GetLoc() != 2 || !sys::MatchMask(SFFile->GetCharCode(), Mask)) continue;
    const int32_t code = SFFile->GetCode();
    auto [it, fresh] = codeIndex.emplace(code, lines.size());
    if (fresh) lines.emplace_back();
    lines[it->second].AddVal(SFFile->GetNumbZap());
  }
  const size_t codes = lines.size();
  for (size_t c = 0; c < codes; ++c) {
    int32_t joins = 0;
    if (BuildLineChains(SFFile, lines[c], tol) && JoinChainedLines(SFFile, exactAllowed, AttrMode, joins, CrossMode, tol)) {
      Count += joins;
      Status(std::to_string((c + 1) * 100 / codes) + "%");
    }
    PumpUtilsMessages();
  }
  Status(" Проведено " + std::to_string(Count) + " сшивок");
}

bool TLineJoiner::BuildLineChains(ISFFile* SFFile, const TIntCont& Lines, double Eps) {
  static thread_local TJoinState state;
  gState = &state;
  state.Pieces.clear();
  state.ChainPieces.clear();
  state.ChainOf.clear();
  state.Tol = Eps;
  fWork->Clear();
  fChains->Clear();
  if (SFFile == nullptr || Lines.Count() == 0) return false;
  for (int32_t i = 1; i <= Lines.Count(); ++i) {
    const int32_t rec = Lines.GetValue(i);
    if (rec == 0 || !ReadPiece(SFFile, rec, *fGeomA)) continue;
    TPiece p;
    p.Rec = rec;
    p.Beg = fGeomA->GetMetricVal(1);
    p.End = fGeomA->GetMetricVal(fGeomA->CountPoints());
    for (int32_t j = 1; j <= fGeomA->CountPoints(); ++j) p.Pts.push_back(fGeomA->GetMetricVal(j));
    GetAttribLineStr(SFFile, p.Attr);
    p.Full = AttrLineFilled(p.Attr);
    state.Pieces.push_back(p);
  }
  if (state.Pieces.empty()) return false;
  fGrid->Reset(Eps);
  for (int32_t k = 0; k < int32_t(state.Pieces.size()); ++k) {
    fGrid->Add(state.Pieces[size_t(k)].Beg, k);
    fGrid->Add(state.Pieces[size_t(k)].End, k);
  }
  // Grouping: a chain starts with the first piece left and takes, for each
  // of its pieces in turn, the pieces left that meet it, in map order.
  std::vector<int32_t> near;
  int32_t firstLeft = 0;
  const int32_t n = int32_t(state.Pieces.size());
  while (true) {
    while (firstLeft < n && state.Pieces[size_t(firstLeft)].Chain != 0) ++firstLeft;
    if (firstLeft >= n) break;
    state.ChainPieces.emplace_back();
    std::vector<int32_t>& chain = state.ChainPieces.back();
    const int32_t chainNo = int32_t(state.ChainPieces.size());
    auto take = [&](int32_t k) {
      state.Pieces[size_t(k)].Chain = chainNo;
      state.Pieces[size_t(k)].Pos = int32_t(chain.size()) + 1;
      chain.push_back(k);
    };
    take(firstLeft);
    for (size_t j = 0; j < chain.size(); ++j) {
      const TPiece& pj = state.Pieces[size_t(chain[j])];
      near.clear();
      fGrid->Near(pj.Beg, near);
      fGrid->Near(pj.End, near);
      std::sort(near.begin(), near.end());
      near.erase(std::unique(near.begin(), near.end()), near.end());
      int32_t pair = 0;
      for (int32_t k : near) {
        const TPiece& pk = state.Pieces[size_t(k)];
        if (pk.Chain != 0 || pk.Rec == pj.Rec) continue;
        if (FindNearestEnds(pj.Beg, pj.End, pk.Beg, pair, pk.End, Eps)) take(k);
      }
    }
  }
  // The chains as link groups; joints in chains of more than one piece.
  for (const std::vector<int32_t>& chain : state.ChainPieces) {
    TGroupLink* g = fChains->AddGroup();
    state.ChainOf[g] = int32_t(state.ChainOf.size()) + 1;
    g->AddMemoryForLinks(int32_t(chain.size()));
    for (size_t i = 0; i < chain.size(); ++i) {
      const TPiece& p = state.Pieces[size_t(chain[i])];
      TLink* l = g->AddLink();
      l->LinkData.LinkObj = p.Rec;
      l->LinkData.ID = int32_t(i) + 1;
      l->SetBegKoord(p.Beg);
      l->SetEndKoord(p.End);
    }
  }
  for (int32_t c = 1; c <= fChains->Count; ++c) {
    TGroupLink* g = fChains->Group(c);
    if (g->Count > 1)
      for (int32_t k = 1; k <= g->Count; ++k) LinkEndsOfChain(SFFile, k, *g, true, Eps);
  }
  return true;
}

bool TLineJoiner::LinkEndsOfChain(ISFFile* /*SFFile*/, int32_t Link, TGroupLink& Group, bool FromNext, double Eps) {
  TLink* a = Group.Link(Link);
  if (a == nullptr || a->LinkData.LinkObj == 0 || Group.Count == 0 || gState == nullptr) return false;
  auto chainIt = gState->ChainOf.find(&Group);
  if (chainIt == gState->ChainOf.end()) return false;
  const TPointDouble ab = a->BegKoord(), ae = a->EndKoord();
  std::vector<int32_t> near, partners;
  fGrid->Near(ab, near);
  fGrid->Near(ae, near);
  for (int32_t k : near) {
    const TPiece& p = gState->Pieces[size_t(k)];
    if (p.Chain != chainIt->second || p.Pos == Link) continue;
    if (FromNext && p.Pos <= Link) continue;
    partners.push_back(p.Pos);
  }
  std::sort(partners.begin(), partners.end());
  partners.erase(std::unique(partners.begin(), partners.end()), partners.end());
  for (int32_t pos : partners) {
    TLink* b = Group.Link(pos);
    if (b == nullptr || b->LinkData.LinkObj == 0) continue;
    int32_t pair = 0;
    if (!FindNearestEnds(ab, ae, b->BegKoord(), pair, b->EndKoord(), Eps)) continue;
    switch (pair) {
      case 1: a->AddBegLink(pos), b->AddBegLink(Link); break;
      case 2: a->AddBegLink(pos), b->AddEndLink(Link); break;
      case 3: a->AddEndLink(pos), b->AddBegLink(Link); break;
      default: a->AddEndLink(pos), b->AddEndLink(Link); break;
    }
  }
  return true;
}

void TLineJoiner::RemoveJoints(TGroupLink& G, int32_t Link) {
  TLink* l = G.Link(Link);
  if (l == nullptr) return;
  auto drop = [Link](TIntCont& List) {
    for (int32_t i = List.Count(); i >= 1; --i)
      if (List.GetValue(i) == Link) List.DelVal(i);
  };
  for (TIntCont* own : {&l->LinkData.SpisBeg, &l->LinkData.SpisEnd})
    for (int32_t i = 1; i <= own->Count(); ++i)
      if (TLink* o = G.Link(own->GetValue(i))) {
        drop(o->LinkData.SpisBeg);
        drop(o->LinkData.SpisEnd);
      }
  l->LinkData.SpisBeg.Clear();
  l->LinkData.SpisEnd.Clear();
}

bool TLineJoiner::MergeLineInto(ISFFile* SF, int32_t RecA, int32_t RecB, const std::string& AttrA,
                                const std::string& AttrB, TPointDouble& NewBeg, TPointDouble& NewEnd) {
  fJoin->CopyFrom(*fGeomA);
  if (!fJoin->UnionPolyMetric(*fGeomB)) {
    ui::MessageBox("Ошибка сшивки", std::string(), ui::MsgKind::Error);
    return false;
  }
  const std::string& attr = AttrA.size() > AttrB.size() ? AttrA : AttrB;
  // B's old geometry and attributes go back when any write fails, and A is
  // deleted only after both writes went through: no piece is lost.
  auto restoreB = [&] {
    if (SF->GetNumbObject(RecB)) {
      SetObjMetric(SF, *fGeomB);
      if (AttrB.empty())
        SF->DelAllHaracter();
      else
        SF->SetAttribLine(AttrB.c_str());
    }
  };
  if (!SF->GetNumbObject(RecB) || !SetObjMetric(SF, *fJoin)) {
    restoreB();
    return false;
  }
  if (attr != AttrB && !SF->SetAttribLine(attr.c_str())) {
    restoreB();
    return false;
  }
  if (!SF->DelNumbObject(RecA)) {
    restoreB();
    return false;
  }
  NewBeg = fJoin->GetMetricVal(1);
  NewEnd = fJoin->GetMetricVal(fJoin->CountPoints());
  return true;
}

bool TLineJoiner::JoinChainedLines(ISFFile* SFFile, bool ExactAllowed, int32_t AttrMode, int32_t& Count,
                                   int32_t CrossMode, double Eps) {
  Count = 0;
  if (SFFile == nullptr || fChains->Count == 0 || gState == nullptr) return false;
  std::string attrA, attrB;
  for (int32_t c = 1; c <= fChains->Count; ++c) {
    TGroupLink& g = *fChains->Group(c);
    if (g.Count <= 1) continue;
    const std::vector<int32_t>& chain = gState->ChainPieces[size_t(c) - 1];
    for (int32_t s = 1; s <= g.Count; ++s) {
      TLink* ls = g.Link(s);
      if (ls == nullptr || ls->LinkData.LinkObj == 0) continue;
      const int32_t recA = ls->LinkData.LinkObj;
      TPiece& pa = gState->Pieces[size_t(chain[size_t(s) - 1])];
      attrA = pa.Attr;
      const bool fullA = pa.Full;
      const int32_t nb = ls->CountBegLink(), ne = ls->CountEndLink();
      if (nb == 0 && ne == 0) continue;
      int32_t r = 0;
      auto readB = [&](int32_t Link, bool& Full) {
        TLink* lb = g.Link(Link);
        Full = false;
        attrB.clear();
        if (lb == nullptr || lb->LinkData.LinkObj == 0) return false;
        const TPiece& pb = gState->Pieces[size_t(chain[size_t(Link) - 1])];
        attrB = pb.Attr;
        Full = pb.Full;
        return true;
      };
      bool fullB = false;
      if (nb == 1 || ne == 1) {
        r = ne == 1 ? ls->GetEndLink(1) : ls->GetBegLink(1);
        if (!readB(r, fullB)) continue;
        if (AttrMode == kAttrPresentEqual && !(fullA && fullB)) continue;
        if ((AttrMode == kAttrAbsentOrEqual || AttrMode == kAttrPresentEqual) &&
            UpperCaseAnsiStr(attrA) != UpperCaseAnsiStr(attrB))
          continue;
      } else if (CrossMode == kCrossAny) {
        r = nb > 1 ? ls->GetBegLink(1) : ls->GetEndLink(1);
        if (!readB(r, fullB)) continue;
      } else if (CrossMode == kCrossEqualAttr) {
        if (!fullA) continue;
        const std::string upA = UpperCaseAnsiStr(attrA);
        for (const TIntCont* list : {&ls->LinkData.SpisBeg, &ls->LinkData.SpisEnd}) {
          for (int32_t i = 1; i <= list->Count() && r == 0; ++i)
            if (readB(list->GetValue(i), fullB) && fullB && UpperCaseAnsiStr(attrB) == upA) r = list->GetValue(i);
          if (r != 0) break;
        }
        if (r == 0) continue;
      } else {
        continue;
      }
      TLink* lr = g.Link(r);
      if (lr == nullptr || lr->LinkData.LinkObj == 0) continue;
      const int32_t recB = lr->LinkData.LinkObj;
      TPiece& pb = gState->Pieces[size_t(chain[size_t(r) - 1])];
      if (!CachedPiece(pa.Pts, *fGeomA) || !CachedPiece(pb.Pts, *fGeomB)) continue;
      const TPointDouble a1 = fGeomA->GetMetricVal(1), a2 = fGeomA->GetMetricVal(fGeomA->CountPoints());
      const TPointDouble b1 = fGeomB->GetMetricVal(1), b2 = fGeomB->GetMetricVal(fGeomB->CountPoints());
      const double d = std::min({Dist2(a1, b1), Dist2(a1, b2), Dist2(a2, b1), Dist2(a2, b2)});
      if ((d == 0 && !ExactAllowed) || std::sqrt(d) > Eps) continue;
      TPointDouble nb1{}, ne1{};
      if (!MergeLineInto(SFFile, recA, recB, attrA, attrB, nb1, ne1)) continue;
      RemoveJoints(g, s);
      ls->LinkData.LinkObj = 0;
      gState->Pieces[size_t(chain[size_t(s) - 1])].Chain = -1;
      RemoveJoints(g, r);
      lr->SetBegKoord(nb1);
      lr->SetEndKoord(ne1);
      TPiece& pr = pb;
      pr.Beg = nb1;
      pr.End = ne1;
      pr.Pts.clear();
      for (int32_t j = 1; j <= fJoin->CountPoints(); ++j) pr.Pts.push_back(fJoin->GetMetricVal(j));
      if (attrA.size() > attrB.size()) {
        pr.Attr = attrA;
        pr.Full = fullA;
      }
      pa.Pts.clear();
      pa.Pts.shrink_to_fit();
      fGrid->Add(nb1, chain[size_t(r) - 1]);
      fGrid->Add(ne1, chain[size_t(r) - 1]);
      LinkEndsOfChain(SFFile, r, g, false, Eps);
      ++Count;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------

TClipForm::TClipForm() {
  SetCaption("Сшивка линейных объектов");
  SetClientSize(620, 350);
  StatusBar1 = new ui::StatusBar(this);
  StatusBar1->SetAlign(ui::Align::Bottom);
  StatusBar1->SetHeight(20);
  StatusBar1->SetSimplePanel(true);
  (new ui::Label(this, "Выборка объектов"))->SetBounds(8, 8, 140, 16);
  (new ui::Label(this, "по маске кода"))->SetBounds(8, 26, 140, 16);
  MaskEdit = new ui::Edit(this);
  MaskEdit->SetBounds(8, 46, 120, 21);
  MaskEdit->SetText("6*");
  (new ui::Label(this, " Размер Eps-окрестности "))->SetBounds(8, 80, 170, 16);
  EditEps = new ui::Edit(this);
  EditEps->SetBounds(8, 98, 80, 21);
  EditEps->SetText("1");
  (new ui::Label(this, "[м]"))->SetBounds(94, 100, 30, 16);
  RadioGroupEnds = new ui::RadioGroup(this, " Совпадение начала и конца ");
  RadioGroupEnds->SetBounds(190, 8, 420, 86);
  RadioGroupEnds->SetItems({"Полное", "Полное + в Eps-окрестности", "в Eps-окрестности (искл.полное)"});
  RadioGroupEnds->SetItemIndex(1);
  RadioGroupCross = new ui::RadioGroup(this, " Сшивка \"перекрестка\" ");
  RadioGroupCross->SetBounds(190, 98, 420, 106);
  RadioGroupCross->SetItems({"Сшивать с любым продолжением", "Сшивать при наличии и совпадении атрибутов",
                             "Преимущество сшивки более длинных объектов", "Не сшивать"});
  RadioGroupCross->SetItemIndex(3);
  RadioGroupAttr = new ui::RadioGroup(this, " Атрибуты при сшивке начала и конца ");
  RadioGroupAttr->SetBounds(190, 208, 420, 86);
  RadioGroupAttr->SetItems({"Сшивать независимо от атрибутов", "Сшивать при отсутствии или совпадении атрибутов",
                            "Сшивать при наличии и совпадении атрибутов "});
  RadioGroupAttr->SetItemIndex(0);
  ButtonStart = new ui::Button(this, "Старт");
  ButtonStart->SetBounds(8, 140, 120, 25);
  ButtonOk = new ui::Button(this, "OK");
  ButtonOk->SetBounds(8, 300, 80, 25);
  ButtonCancel = new ui::Button(this, "Cancel");
  ButtonCancel->SetBounds(96, 300, 80, 25);
  ButtonOk->OnClick = [this] { SetModalResult(1); };
  ButtonCancel->OnClick = [this] { SetModalResult(2); };
  ButtonStart->OnClick = [this] { StartClick(); };
  Joiner.OnStatus = [this](const std::string& S) { StatusBar1->SetSimpleText(S); };
  MapFiles.Clear();
}

void TClipForm::StartClick() {
  double eps = 0;
  if (!ReadTypedReal(EditEps->Text(), eps)) return;
  StatusBar1->SetSimpleText(" Выполнение расчета ...");
  // The window's own table is empty: nothing is joined from here.
  const int32_t total = 0;
  StatusBar1->SetSimpleText(" Выполнено!  Сделано " + std::to_string(total) + " сшивок");
}
