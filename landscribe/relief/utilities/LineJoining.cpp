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

const std::vector<std::string>& JointModeCaptions() {
  static const std::vector<std::string> items{"Полное", "Полное + в Eps-окрестности",
                                              "в Eps-окрестности (искл.полное)"};
  return items;
}

const std::vector<std::string>& CrossModeCaptions() {
  static const std::vector<std::string> items{"Сшивать с любым продолжением",
                                              "Сшивать при наличии и совпадении атрибутов",
                                              "Преимущество сшивки более длинных объектов", "Не сшивать"};
  return items;
}

const std::vector<std::string>& AttrModeCaptions() {
  static const std::vector<std::string> items{"Сшивать независимо от атрибутов",
                                              "Сшивать при отсутствии или совпадении атрибутов",
                                              "Сшивать при наличии и совпадении атрибутов "};
  return items;
}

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
// The cells are an open-addressed table of list heads over one list of
// entries, so that filing a million ends allocates nothing per cell.
struct TLineJoiner::TEndGrid {
  double Cell = 1;
  bool Exact = true;
  struct TEntry {
    int32_t Piece, Next;
  };
  std::vector<TEntry> Entries;
  std::vector<uint64_t> Keys;
  std::vector<int32_t> Heads;  // -1: a free slot
  size_t Used = 0;

  int64_t Index(double V) const {
    const double c = std::floor(V / Cell);
    return int64_t(std::clamp(c, -kMaxCellIndex, kMaxCellIndex));
  }
  static uint64_t Key(int64_t I, int64_t J) { return uint64_t(I) * 0x9E3779B97F4A7C15ull ^ uint64_t(J); }
  static size_t Slot(uint64_t K, size_t Mask) {
    K ^= K >> 29;
    K *= 0xBF58476D1CE4E5B9ull;
    K ^= K >> 32;
    return size_t(K) & Mask;
  }
  // Cells twice the tolerance wide: a disk of radius Tol meets at most the
  // 2 x 2 cells nearest its centre; exact meetings need the one cell only.
  // Room for about Ends ends.
  void Reset(double Tol, size_t Ends) {
    Exact = Tol <= 0;
    Cell = Exact ? 1.0 : std::max(2 * Tol, kMinGridCell);
    Entries.clear();
    Entries.reserve(Ends + Ends / 4);
    size_t cap = 64;
    while (cap < 2 * Ends) cap *= 2;
    Keys.assign(cap, 0);
    Heads.assign(cap, -1);
    Used = 0;
  }
  void Grow() {
    std::vector<uint64_t> keys(Keys.size() * 2, 0);
    std::vector<int32_t> heads(Keys.size() * 2, -1);
    const size_t mask = keys.size() - 1;
    for (size_t i = 0; i < Keys.size(); ++i) {
      if (Heads[i] < 0) continue;
      size_t s = Slot(Keys[i], mask);
      while (heads[s] >= 0) s = (s + 1) & mask;
      keys[s] = Keys[i];
      heads[s] = Heads[i];
    }
    Keys.swap(keys);
    Heads.swap(heads);
  }
  void Add(const TPointDouble& P, int32_t Piece) {
    if (2 * (Used + 1) > Keys.size()) Grow();
    const uint64_t k = Key(Index(P.X), Index(P.Y));
    const size_t mask = Keys.size() - 1;
    size_t s = Slot(k, mask);
    while (Heads[s] >= 0 && Keys[s] != k) s = (s + 1) & mask;
    if (Heads[s] < 0) {
      Keys[s] = k;
      ++Used;
    }
    Entries.push_back({Piece, Heads[s]});
    Heads[s] = int32_t(Entries.size()) - 1;
  }
  void Take(int64_t I, int64_t J, std::vector<int32_t>& Out) const {
    const uint64_t k = Key(I, J);
    const size_t mask = Keys.size() - 1;
    for (size_t s = Slot(k, mask); Heads[s] >= 0; s = (s + 1) & mask)
      if (Keys[s] == k) {
        for (int32_t e = Heads[s]; e >= 0; e = Entries[size_t(e)].Next) Out.push_back(Entries[size_t(e)].Piece);
        return;
      }
  }
  // Every piece filed in a cell the tolerance disk around P meets (with
  // repeats, in no particular order).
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
  int32_t Chain = 0;  // 1.. once grouped, -1 once joined into another
  int32_t Pos = 0;    // position in its chain
  // The object's line as the map holds it: Count points from First in the
  // code's point list, read once.
  int32_t First = 0, Count = 0;
  // The line with the pieces joined into it so far (Joined), else empty.
  std::vector<TPointDouble> Cur;
  bool Joined = false;
  std::string Attr;   // the attribute line as read
  bool Full = false;  // AllAttrFilled, as read
  int32_t AttrOf = 0;  // the piece whose attribute line it carries now
  int32_t Into = -1;   // the piece it was joined into
};

}  // namespace

struct TLineJoiner::TState {
  ISFFile* SF = nullptr;  // the map the pieces were read from
  std::vector<TPiece> Pieces;
  std::vector<TPointDouble> Pts;  // the pieces' lines as read
  std::vector<std::vector<int32_t>> ChainPieces;  // [chain - 1] -> piece indices
  std::unordered_map<const TGroupLink*, int32_t> ChainOf;
  double Tol = 0;

  // The piece's current line.
  const TPointDouble* Line(const TPiece& P, int32_t& N) const {
    if (P.Joined) {
      N = int32_t(P.Cur.size());
      return P.Cur.data();
    }
    N = P.Count;
    return Pts.data() + P.First;
  }
  const std::string& Attr(const TPiece& P) const { return Pieces[size_t(P.AttrOf)].Attr; }
  bool Full(const TPiece& P) const { return Pieces[size_t(P.AttrOf)].Full; }
};

namespace {

// M := the line of N points; true for at least two points not closed.
bool LineOf(const TPointDouble* P, int32_t N, TPolyMetric& M) {
  if (N < 2 || (P[0].X == P[N - 1].X && P[0].Y == P[N - 1].Y)) return false;
  return M.SetMetric(P, &N, 1);
}

}  // namespace

TLineJoiner::TLineJoiner()
    : fWork(std::make_unique<TGroupLink>()),
      fChains(std::make_unique<TArrGroupLink>()),
      fJoin(std::make_unique<TPolyPolyLineM>()),
      fGeomA(std::make_unique<TPolyMetric>()),
      fGeomB(std::make_unique<TPolyMetric>()),
      fGrid(std::make_unique<TEndGrid>()),
      fState(std::make_unique<TState>()) {}

TLineJoiner::~TLineJoiner() = default;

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
    if (BuildLineChains(SFFile, lines[c], tol)) {
      // The joins are made in memory first, then written piece by piece in
      // map order: each joined line once, with no rewrite per join. A map
      // of the old generation cannot bring a deleted record back, which a
      // failed write may need: there each join is written as it is made.
      int32_t joins = 0;
      fInMemory = SFFile->GetNewFormat();
      // False only for chains not built from this map: nothing was joined.
      const bool joined = JoinChainedLines(SFFile, exactAllowed, AttrMode, joins, CrossMode, tol);
      if (fInMemory) {
        fInMemory = false;
        joins = joined ? WriteJoins(SFFile, exactAllowed, AttrMode, CrossMode, tol) : 0;
      }
      Count += joins;
      Status(std::to_string((c + 1) * 100 / codes) + "%");
    }
    PumpUtilsMessages();
  }
  Status(" Проведено " + std::to_string(Count) + " сшивок");
}

bool TLineJoiner::BuildLineChains(ISFFile* SFFile, const TIntCont& Lines, double Eps) {
  TState& state = *fState;
  state.SF = SFFile;
  state.Pieces.clear();
  state.Pts.clear();
  state.ChainPieces.clear();
  state.ChainOf.clear();
  state.Tol = Eps;
  fWork->Clear();
  fChains->Clear();
  if (SFFile == nullptr || Lines.Count() == 0) return false;
  state.Pieces.reserve(size_t(Lines.Count()));
  for (int32_t i = 1; i <= Lines.Count(); ++i) {
    const int32_t rec = Lines.GetValue(i);
    if (rec == 0 || !ReadPiece(SFFile, rec, *fGeomA)) continue;
    // A piece whose attribute line is there but cannot be read is left out,
    // so that no join writes another line over it.
    std::string attr;
    if (!GetAttribLineStr(SFFile, attr) && SFFile->GetSizeAttribLine() > 0) continue;
    TPiece& p = state.Pieces.emplace_back();
    p.Rec = rec;
    p.First = int32_t(state.Pts.size());
    p.Count = fGeomA->CountPoints();
    const TPointDouble* pts = fGeomA->GetPointerToPoints();
    state.Pts.insert(state.Pts.end(), pts, pts + p.Count);
    p.Beg = pts[0];
    p.End = pts[p.Count - 1];
    p.Attr = std::move(attr);
    p.Full = AttrLineFilled(p.Attr);
    p.AttrOf = int32_t(state.Pieces.size()) - 1;
  }
  if (state.Pieces.empty()) return false;
  fGrid->Reset(Eps, 2 * state.Pieces.size());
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
      const TPointDouble ends[2] = {p.Beg, p.End};
      if (!l->SetMetric(ends, 2)) return false;
    }
  }
  for (int32_t c = 1; c <= fChains->Count; ++c) {
    TGroupLink* g = fChains->Group(c);
    if (g->Count > 1)
      for (int32_t k = 1; k <= g->Count; ++k)
        if (!LinkEndsOfChain(SFFile, k, *g, true, Eps)) return false;
  }
  return true;
}

bool TLineJoiner::LinkEndsOfChain(ISFFile* SFFile, int32_t Link, TGroupLink& Group, bool FromNext, double Eps) {
  TLink* a = Group.Link(Link);
  const TState& st = *fState;
  if (a == nullptr || a->LinkData.LinkObj == 0 || Group.Count == 0 || SFFile == nullptr || SFFile != st.SF)
    return false;
  auto chainIt = st.ChainOf.find(&Group);
  if (chainIt == st.ChainOf.end()) return false;
  const TPointDouble ab = a->BegKoord(), ae = a->EndKoord();
  std::vector<int32_t>& near = fNear;
  std::vector<int32_t>& partners = fPartners;
  near.clear();
  partners.clear();
  fGrid->Near(ab, near);
  fGrid->Near(ae, near);
  for (int32_t k : near) {
    const TPiece& p = st.Pieces[size_t(k)];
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
      if (List.GetValue(i) == Link) (void)List.DelVal(i);  // i lies within the list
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
  if (!fJoin->CopyFrom(*fGeomA) || !fJoin->UnionPolyMetric(*fGeomB)) {
    ui::MessageBox("Ошибка сшивки", std::string(), ui::MsgKind::Error);
    return false;
  }
  NewBeg = fJoin->GetMetricVal(1);
  NewEnd = fJoin->GetMetricVal(fJoin->CountPoints());
  // Joins made in memory are written by WriteJoins.
  if (fInMemory) return true;
  const std::string& attr = AttrA.size() > AttrB.size() ? AttrA : AttrB;
  // B's old geometry and attributes go back when any write fails, and A is
  // deleted only after both writes went through: no piece is lost.
  auto restoreB = [&] {
    if (SF->GetNumbObject(RecB)) {
      // As far as the map lets it: the failed join is counted and told
      // already, and nothing more can be done for B here.
      (void)SetObjMetric(SF, *fGeomB);
      (void)!(AttrB.empty() ? SF->DelAllHaracter() : SF->SetAttribLine(AttrB.c_str()));
    }
  };
  if (!SF->GetNumbObject(RecB) || !SetObjMetric(SF, *fJoin) || (attr != AttrB && !SF->SetAttribLine(attr.c_str())) ||
      !SF->DelNumbObject(RecA)) {
    restoreB();
    ++fUnwritten;
    return false;
  }
  return true;
}

bool TLineJoiner::JoinChainedLines(ISFFile* SFFile, bool ExactAllowed, int32_t AttrMode, int32_t& Count,
                                   int32_t CrossMode, double Eps) {
  Count = 0;
  TState& st = *fState;
  if (SFFile == nullptr || fChains->Count == 0 || SFFile != st.SF) return false;
  std::string attrA, attrB;
  for (int32_t c = 1; c <= fChains->Count; ++c) {
    TGroupLink& g = *fChains->Group(c);
    if (g.Count <= 1) continue;
    const std::vector<int32_t>& chain = st.ChainPieces[size_t(c) - 1];
    for (int32_t s = 1; s <= g.Count; ++s) {
      TLink* ls = g.Link(s);
      if (ls == nullptr || ls->LinkData.LinkObj == 0) continue;
      const int32_t recA = ls->LinkData.LinkObj;
      const int32_t ia = chain[size_t(s) - 1];
      TPiece& pa = st.Pieces[size_t(ia)];
      attrA = st.Attr(pa);
      const bool fullA = st.Full(pa);
      const int32_t nb = ls->CountBegLink(), ne = ls->CountEndLink();
      if (nb == 0 && ne == 0) continue;
      int32_t r = 0;
      auto readB = [&](int32_t Link, bool& Full) {
        TLink* lb = g.Link(Link);
        Full = false;
        attrB.clear();
        if (lb == nullptr || lb->LinkData.LinkObj == 0) return false;
        const TPiece& pb = st.Pieces[size_t(chain[size_t(Link) - 1])];
        attrB = st.Attr(pb);
        Full = st.Full(pb);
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
      const int32_t ib = chain[size_t(r) - 1];
      TPiece& pb = st.Pieces[size_t(ib)];
      int32_t na = 0, nbPts = 0;
      const TPointDouble* ptsA = st.Line(pa, na);
      const TPointDouble* ptsB = st.Line(pb, nbPts);
      if (!LineOf(ptsA, na, *fGeomA) || !LineOf(ptsB, nbPts, *fGeomB)) continue;
      const TPointDouble a1 = ptsA[0], a2 = ptsA[na - 1], b1 = ptsB[0], b2 = ptsB[nbPts - 1];
      const double d = std::min({Dist2(a1, b1), Dist2(a1, b2), Dist2(a2, b1), Dist2(a2, b2)});
      if ((d == 0 && !ExactAllowed) || std::sqrt(d) > Eps) continue;
      TPointDouble nb1{}, ne1{};
      if (!MergeLineInto(SFFile, recA, recB, attrA, attrB, nb1, ne1)) continue;
      RemoveJoints(g, s);
      ls->LinkData.LinkObj = 0;
      pa.Chain = -1;
      pa.Into = ib;
      pa.Joined = false;
      pa.Cur = std::vector<TPointDouble>();
      RemoveJoints(g, r);
      lr->SetBegKoord(nb1);
      lr->SetEndKoord(ne1);
      pb.Beg = nb1;
      pb.End = ne1;
      const TPointDouble* joined = fJoin->GetPointerToPoints();
      pb.Cur.assign(joined, joined + fJoin->CountPoints());
      pb.Joined = true;
      if (attrA.size() > attrB.size()) pb.AttrOf = pa.AttrOf;
      fGrid->Add(nb1, ib);
      fGrid->Add(ne1, ib);
      // False only for a piece gone or a chain of another map; r is alive
      // in this one. A piece not linked is just joined no further.
      (void)LinkEndsOfChain(SFFile, r, g, false, Eps);
      ++Count;
    }
  }
  return true;
}

int32_t TLineJoiner::WriteJoins(ISFFile* SF, bool ExactAllowed, int32_t AttrMode, int32_t CrossMode, double Eps) {
  TState& st = *fState;
  std::vector<TPiece>& pieces = st.Pieces;
  const int32_t n = int32_t(pieces.size());
  // Each piece's final partner: the piece that is written with its line.
  std::vector<int32_t> root(size_t(n), -1);
  for (int32_t k = 0; k < n; ++k) {
    int32_t r = k;
    while (pieces[size_t(r)].Into >= 0 && root[size_t(r)] < 0) r = pieces[size_t(r)].Into;
    if (root[size_t(r)] >= 0) r = root[size_t(r)];
    for (int32_t j = k; j != r && root[size_t(j)] < 0; j = pieces[size_t(j)].Into) root[size_t(j)] = r;
    root[size_t(r)] = r;
  }
  std::vector<char> failed(size_t(n), 0), deleted(size_t(n), 0);
  // A piece back as it was read.
  const auto restore = [&](const TPiece& P) {
    if (!SF->GetNumbObject(P.Rec)) return;
    int32_t cnt = P.Count;
    // As far as the map lets it: the write that failed is counted and told
    // already, and nothing more can be done for the piece here.
    (void)!SF->SetMetric(st.Pts.data() + P.First, &cnt, 1);
    (void)!(P.Attr.empty() ? SF->DelAllHaracter() : SF->SetAttribLine(P.Attr.c_str()));
  };
  // The pieces' records are in map order: first every joined line with its
  // attribute line is written, then the pieces that went into one are
  // deleted, each pass in map order. The map object keeps the writes of a
  // pass and makes them at its end in a few large ones; when those fail,
  // the joined lines are put back (and nothing is deleted), or the pieces
  // left undeleted are found by reading.
  TSFFile* file = dynamic_cast<TSFFile*>(SF);
  if (file != nullptr) file->BeginDeferredWrites();
  for (int32_t k = 0; k < n; ++k) {
    const TPiece& p = pieces[size_t(k)];
    if (p.Into >= 0 || !p.Joined) continue;
    const std::string& attr = st.Attr(p);
    int32_t cnt = int32_t(p.Cur.size());
    if (!SF->GetNumbObject(p.Rec) || !SF->SetMetric(p.Cur.data(), &cnt, 1) ||
        (attr != p.Attr && !SF->SetAttribLine(attr.c_str()))) {
      restore(p);
      failed[size_t(k)] = 1;
    }
  }
  if (file != nullptr && !file->EndDeferredWrites())
    for (int32_t k = 0; k < n; ++k)
      if (root[size_t(k)] == k && pieces[size_t(k)].Joined && !failed[size_t(k)]) {
        restore(pieces[size_t(k)]);
        failed[size_t(k)] = 1;
      }
  if (file != nullptr) file->BeginDeferredWrites();
  const auto undeleted = [&](int32_t k) {
    const int32_t r = root[size_t(k)];
    return r != k && !failed[size_t(r)] && !deleted[size_t(k)];
  };
  for (int32_t k = 0; k < n; ++k)
    if (undeleted(k) && SF->DelNumbObject(pieces[size_t(k)].Rec)) deleted[size_t(k)] = 1;
  if (file != nullptr && !file->EndDeferredWrites())
    for (int32_t k = 0; k < n; ++k)
      if (deleted[size_t(k)] && SF->GetNumbObject(pieces[size_t(k)].Rec)) deleted[size_t(k)] = 0;
  for (int32_t k = 0; k < n; ++k) {
    if (!undeleted(k)) continue;
    const int32_t r = root[size_t(k)];
    // The partner goes back as it was, with the pieces of its group that
    // were deleted; when one cannot be brought back, the partner keeps the
    // joined line (no line is lost) and only the deleted pieces count.
    bool back = true;
    for (int32_t j = 0; j < n; ++j)
      if (root[size_t(j)] == r && deleted[size_t(j)]) {
        if (SF->RestoreNumbObject(pieces[size_t(j)].Rec) && SF->GetNumbObject(pieces[size_t(j)].Rec))
          deleted[size_t(j)] = 0;
        else
          back = false;
      }
    if (!back) continue;
    restore(pieces[size_t(r)]);
    failed[size_t(r)] = 1;
  }
  int32_t count = 0;
  TIntCont again;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t r = root[size_t(k)];
    if (deleted[size_t(k)]) ++count;
    if (failed[size_t(r)]) again.AddVal(pieces[size_t(k)].Rec);
  }
  // The pieces of a group whose writes failed are joined again one join at
  // a time, each written as it is made.
  int32_t more = 0;
  if (again.Count() > 0 && BuildLineChains(SF, again, Eps) &&
      JoinChainedLines(SF, ExactAllowed, AttrMode, more, CrossMode, Eps))
    count += more;
  return count;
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
  RadioGroupEnds->SetItems(JointModeCaptions());
  RadioGroupEnds->SetItemIndex(1);
  RadioGroupCross = new ui::RadioGroup(this, " Сшивка \"перекрестка\" ");
  RadioGroupCross->SetBounds(190, 98, 420, 106);
  RadioGroupCross->SetItems(CrossModeCaptions());
  RadioGroupCross->SetItemIndex(3);
  RadioGroupAttr = new ui::RadioGroup(this, " Атрибуты при сшивке начала и конца ");
  RadioGroupAttr->SetBounds(190, 208, 420, 86);
  RadioGroupAttr->SetItems(AttrModeCaptions());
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
