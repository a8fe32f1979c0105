#include "landscribe/hydro/LinkJoints.h"

#include <cstdlib>
#include <vector>

#include "landscribe/hydro/GidroUnit.h"
#include "landscribe/hydro/HydroGroups.h"
#include "landscribe/hydro/HydroIndex.h"

namespace {

// Points of a link that take part in joints: a closed area link leaves out
// its last point.
int32_t JointPointCount(const TLinkExt& L) {
  const int32_t n = L.CountXY();
  return IsAreaLoc(L.LinkData.Loc) && L.IsLocked() ? n - 1 : n;
}

// The last distinct point of a link.
int32_t LastDistinct(const TLinkExt& L) { return L.IsLocked() ? L.CountXY() - 1 : L.CountXY(); }

bool Consecutive(const TLinkExt& L, int32_t a, int32_t b) {
  if (std::abs(a - b) == 1) return true;
  if (L.LinkData.Loc <= 2) return false;
  const int32_t last = LastDistinct(L);
  return (a == 1 && b == last) || (a == last && b == 1);
}

// Deletes the joints of link M that name link Self at its point Point.
void DelBackJoints(TGroupLinkExt& Group, int32_t M, int32_t Self, int32_t Point) {
  if (M == Self) return;
  TLinkExt* m = Group.Link(M);
  if (m == nullptr) return;
  for (int32_t k = m->CountLinks(); k >= 1; --k)
    if (m->GetLink(k) == Self && m->GetPointOut(k) == Point) (void)m->DelLink(k);  // k runs over m's joints
}

}  // namespace

void BuildLinkExtentIndex(const TGroupLinkExt& Group, THydroBoxGrid& Index) {
  std::vector<TGabarit> boxes(size_t(Group.Count));
  for (int32_t i = 1; i <= Group.Count; ++i) {
    const TLinkExt* l = Group.Link(i);
    // An empty slot or a link without points is never a candidate.
    boxes[size_t(i) - 1] = l != nullptr && l->CountXY() > 0 ? l->GetGabarit() : TGabarit{1, 1, 0, 0};
  }
  Index.Build(boxes);
}

bool FindLinkJoints(int32_t NumbLink, TGroupLinkExt& Group, bool LaterOnly, double Eps, THydroBoxGrid* Index) {
  TLinkExt* L = Group.Link(NumbLink);
  if (L == nullptr || Group.Count == 0) return false;
  const int32_t first = LaterOnly ? NumbLink + 1 : 1;
  if (first > Group.Count) return false;
  THydroBoxGrid own;
  if (Index == nullptr) {
    BuildLinkExtentIndex(Group, own);
    Index = &own;
  }
  std::vector<int32_t> cand;
  Index->Query(L->GetGabarit(), cand);
  const double eps2 = Eps * Eps;
  const int32_t n = JointPointCount(*L);
  for (int32_t c : cand) {
    if (c < first || c == NumbLink) continue;
    TLinkExt* C = Group.Link(c);
    if (C == nullptr) continue;
    HydroPumpMessages();
    const int32_t m = JointPointCount(*C);
    const TPointDouble* pc = C->LinkData.SpisXY.GetPointerToMetric();
    // The true extent of the candidate's points (the stored one may be
    // stale): a point farther than Eps from it meets none of them.
    TGabarit gc{0, 0, -1, -1};
    if (m > 0 && !C->LinkData.SpisXY.CalcGabaritPart(1, m, gc)) continue;
    for (int32_t i = 1; i <= n; ++i) {
      HydroPumpMessages();
      const TPointDouble p = L->GetXY(i);
      if (p.X < gc.Xmin - Eps || p.X > gc.Xmax + Eps || p.Y < gc.Ymin - Eps || p.Y > gc.Ymax + Eps) continue;
      for (int32_t j = 1; j <= m; ++j) {
        const double dx = p.X - pc[j - 1].X, dy = p.Y - pc[j - 1].Y;
        if (dx * dx + dy * dy > eps2) continue;
        L->AddLink(c, i, j);
        C->AddLink(NumbLink, j, i);
      }
    }
  }
  return true;
}

void FindAllLinkJoints(TGroupLinkExt& Group, double Eps) {
  THydroBoxGrid index;
  BuildLinkExtentIndex(Group, index);
  // False for a link that meets no later one: it simply gets no joint.
  for (int32_t i = 1; i <= Group.Count; ++i) (void)FindLinkJoints(i, Group, true, Eps, &index);
}

bool CleanLinkJoints(TGroupLinkExt& Group, int32_t Index) {
  TLinkExt* L = Group.Link(Index);
  if (L == nullptr || L->CountXY() == 0) return false;
  if (L->CountLinks() == 0) return true;

  // Repeated joints.
  for (int32_t i = 1; i <= L->CountLinks(); ++i) {
    for (int32_t k = i + 1; k <= L->CountLinks();) {
      const bool sameLink = L->GetLink(k) == L->GetLink(i) && L->GetPointOut(k) == L->GetPointOut(i);
      if (sameLink && L->GetPointSelf(k) == L->GetPointSelf(i)) {
        (void)L->DelLink(k);  // k runs over the link's joints: always there
      } else if (sameLink && std::abs(L->GetPointSelf(k) - L->GetPointSelf(i)) == 1) {
        const int32_t m = L->GetLink(k), self = L->GetPointSelf(k);
        (void)L->DelLink(k);  // a joint of the link, as above
        DelBackJoints(Group, m, Index, self);
      } else {
        ++k;
      }
    }
  }
  if (L->CountLinks() <= 2) return true;

  // A run through the closing point of an area link becomes contiguous: the
  // joints from point 1 on move behind the last one.
  const int32_t cnt = L->CountLinks();
  if (L->LinkData.Loc > 2 && L->GetLink(1) == L->GetLink(cnt) && L->GetPointSelf(1) == 1 &&
      L->GetPointSelf(cnt) == LastDistinct(*L)) {
    int32_t moved = 1;
    while (moved < cnt && L->GetLink(moved + 1) == L->GetLink(moved) &&
           L->GetPointSelf(moved + 1) == L->GetPointSelf(moved) + 1)
      ++moved;
    std::vector<int32_t> link(static_cast<size_t>(cnt)), self(static_cast<size_t>(cnt)), out(static_cast<size_t>(cnt));
    for (int32_t j = 0; j < cnt; ++j) {
      const int32_t from = (j + moved) % cnt + 1;
      link[size_t(j)] = L->GetLink(from);
      self[size_t(j)] = L->GetPointSelf(from);
      out[size_t(j)] = L->GetPointOut(from);
    }
    for (int32_t j = 0; j < cnt; ++j) {
      L->SetLink(j + 1, link[size_t(j)]);
      L->SetPointSelf(j + 1, self[size_t(j)]);
      L->SetPointOut(j + 1, out[size_t(j)]);
    }
  }

  // Runs of adjacent joints keep their ends.
  auto adjacent = [&](int32_t a, int32_t b) {
    if (L->GetLink(a) != L->GetLink(b)) return false;
    const TLinkExt* M = Group.Link(L->GetLink(a));
    return M != nullptr && Consecutive(*L, L->GetPointSelf(a), L->GetPointSelf(b)) &&
           Consecutive(*M, L->GetPointOut(a), L->GetPointOut(b));
  };
  int32_t t = L->CountLinks();
  while (t >= 1) {
    HydroPumpMessages();
    int32_t f = t;
    while (f > 1 && adjacent(f - 1, f)) --f;
    if (t - f >= 3) {
      for (int32_t k = t - 1; k > f; --k) {
        const int32_t m = L->GetLink(k), self = L->GetPointSelf(k);
        (void)L->DelLink(k);  // k runs over the link's joints
        DelBackJoints(Group, m, Index, self);
      }
    }
    t = f - 1;
  }
  return true;
}

int32_t SplitPointRuns(const TLinkExt& Link, TIntCont& Points, TIntCont& Runs) {
  Runs.Clear();
  if (!IsAreaLoc(Link.LinkData.Loc) || Points.Count() < 2) return 0;
  (void)Points.MySort();  // two or more points (checked above): always sorted
  const int32_t n = Link.CountXY();
  const bool closed = Link.IsLocked();
  auto follows = [&](int32_t a, int32_t b) {
    return b == a || b == a + 1 || (b == 1 && a == n) || (closed && b == 1 && a == n - 1);
  };
  const int32_t k = Points.Count();
  if (k == 2) {
    const int32_t p = Points.GetValue(1), q = Points.GetValue(2);
    if (follows(p, q)) {
      Runs.AddVal(p);
      Runs.AddVal(q);
    } else if (follows(q, p)) {
      Runs.AddVal(q);
      Runs.AddVal(p);
    } else {
      return 0;
    }
    return 1;
  }
  // Where the run through the closing point starts: after the highest
  // number, counting down from the last point, that is not in the list. On
  // a closed link the last point is point 1 again and counts as listed with
  // it; a start past the last point is point 1 itself (no wrapped run).
  std::vector<int32_t> q;
  for (int32_t i = 1; i <= k; ++i) q.push_back(Points.GetValue(i));
  int32_t start = 1;
  if (q.front() == 1) {
    std::vector<uint8_t> listed(size_t(n) + 2, 0);
    for (int32_t v : q)
      if (v >= 1 && v <= n) listed[size_t(v)] = 1;
    if (closed && n >= 1) listed[size_t(n)] = 1;
    int32_t m = n;
    while (m >= 1 && listed[size_t(m)]) --m;
    start = m + 1 > n || m == 0 ? 1 : m + 1;
  }
  if (start > 1) {
    std::vector<int32_t> wrapped;
    for (int32_t v : q)
      if (v >= start) wrapped.push_back(v);
    for (int32_t v : q)
      if (v < start) wrapped.push_back(v);
    q.swap(wrapped);
  }
  int32_t runs = 0, runStart = q.front();
  for (size_t i = 1; i <= q.size(); ++i) {
    if (i < q.size() && follows(q[i - 1], q[i])) continue;
    Runs.AddVal(runStart);
    Runs.AddVal(q[i - 1]);
    ++runs;
    if (i < q.size()) runStart = q[i];
  }
  return runs;
}
