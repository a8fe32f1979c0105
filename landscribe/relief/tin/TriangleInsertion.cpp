// The quick way to the network of many points: the constrained Delaunay
// triangulation by insertion (TInsertion) finds the triangles, then the
// advancing front is replayed over it, edge by edge in the front's own
// order, taking each triangle from the mesh instead of searching for its
// third vertex. Where the largest-angle choice of the front and the empty
// circle agree (everywhere but among points on one circle) the edge list
// comes out the same, record for record. Very large inputs skip the replay,
// whose reads jump across the whole mesh: their triangles are listed in the
// mesh's own order by the same rules, so the edges come in another order.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "landscribe/kernel/ProgressUnit.h"
#include "landscribe/relief/TriangleUnit.h"
#include "landscribe/relief/tin/TinInsertion.h"
#include "landscribe/relief/tin/TinLoop.h"
#include "platform/sys/clock.h"
#include "platform/ui/application.h"

bool TTriangle::InsertionFits() const {
  if (FlagNoEqAttr) return false;
  int32_t live = 0;
  for (int32_t p = 1; p <= SpisPoints.NumbPoints; ++p) live += fPoints[static_cast<size_t>(p)].Tag > 0;
  if (live < std::max(3, tin_detail::gInsertionFromPoints)) return false;
  // Only lines and the contour so far: no edge worked on yet.
  for (int32_t e = 1; e <= SpisEdges.NumbEdges; ++e) {
    const TElEdge& E = fEdges[static_cast<size_t>(e)];
    if (E.N1 <= 0 && E.N2 <= 0) continue;
    if (E.N1 <= 0 || E.N2 <= 0 || E.NLeft != 0 || E.NRight != 0 || E.FlagLeft) return false;
    if (fPoints[static_cast<size_t>(E.N1)].Tag <= 0 || fPoints[static_cast<size_t>(E.N2)].Tag <= 0) return false;
  }
  return true;
}

int TTriangle::BuildByInsertion(IProgress* AProgress) {
  uint32_t lastMsg = sys::TickCount();
  // Window messages and the stop while the mesh grows (the position moves
  // once the edges are listed).
  auto tick = [&] {
    const uint32_t now = sys::TickCount();
    if (now - lastMsg >= tin_detail::kMessagesEveryMs) {
      lastMsg = now;
      ui::ProcessMessages();
    }
    return !(AProgress && AProgress->GetFlagStop());
  };
  tin_detail::TInsertion mesh;
  if (!mesh.Build(fPoints.data(), SpisPoints.NumbPoints, tick)) return mesh.Stopped ? 0 : -1;
  const int32_t ne0 = SpisEdges.NumbEdges;
  std::vector<int32_t, TNoInitAlloc<int32_t>> fixedAt(static_cast<size_t>(ne0) + 1);
  for (int32_t e = 1; e <= ne0; ++e) {
    const TElEdge& E = fEdges[static_cast<size_t>(e)];
    fixedAt[static_cast<size_t>(e)] = -1;
    // The triangles around the lines' points lie apart in the mesh:
    // those of a segment a little ahead are fetched meanwhile.
    if (e + 8 <= ne0) mesh.FetchAround(fEdges[static_cast<size_t>(e) + 8].N1);
    if (E.N1 <= 0 || E.N2 <= 0) continue;
    fixedAt[static_cast<size_t>(e)] = mesh.Constrain(E.N1, E.N2);
    if (fixedAt[static_cast<size_t>(e)] < 0) return -1;
  }
  // The edge number of every half-edge (0 none yet), negative on the
  // half-edge running from the edge's N2 to its N1, so that the direction
  // of an edge met again is known without reading its record; and the
  // half-edge of every edge running from its N1 to its N2.
  std::vector<int32_t, TNoInitAlloc<int32_t>> eid(static_cast<size_t>(tin_detail::TInsertion::Half(mesh.Triangles(), 0)));
  std::fill(eid.begin(), eid.end(), 0);
  // Read only for edges tied below.
  std::vector<int32_t, TNoInitAlloc<int32_t>> ehe(static_cast<size_t>(SpisEdges.NumbEdgesMem) + 1);
  auto tie = [&](int32_t e, int32_t h) {
    if (static_cast<size_t>(e) >= ehe.size()) ehe.resize(std::max<size_t>(static_cast<size_t>(e) + 1, 2 * ehe.size()));
    ehe[static_cast<size_t>(e)] = h;
    eid[static_cast<size_t>(h)] = e;
    eid[static_cast<size_t>(mesh.H[2 * static_cast<size_t>(h) + 1])] = -e;
  };
  for (int32_t e = 1; e <= ne0; ++e) {
    const TElEdge& E = fEdges[static_cast<size_t>(e)];
    if (E.N1 <= 0 || E.N2 <= 0) {
      ehe[static_cast<size_t>(e)] = 0;  // never read but by the look-ahead
      continue;
    }
    // The half-edges of the lines lie apart in the mesh: fetched ahead.
    if (e + 16 <= ne0 && fixedAt[static_cast<size_t>(e) + 16] >= 0)
      __builtin_prefetch(&mesh.H[2 * static_cast<size_t>(fixedAt[static_cast<size_t>(e) + 16])]);
    int32_t h = fixedAt[static_cast<size_t>(e)];
    if (mesh.H[2 * static_cast<size_t>(h)] != E.N1 ||
        mesh.H[2 * static_cast<size_t>(tin_detail::TInsertion::Next(h))] != E.N2)
      h = mesh.FindHalfEdge(E.N1, E.N2);
    // Two edges of one pair: left to the front.
    if (h < 0 || eid[static_cast<size_t>(h)] != 0) return -1;
    tie(e, h);
  }
  // A contour keeps the front inside it, which the mesh's order would not.
  bool meshOrder = SpisPoints.NumbPoints >= tin_detail::gMeshOrderFromPoints;
  for (int32_t e = 1; meshOrder && e <= ne0; ++e) meshOrder = fEdges[static_cast<size_t>(e)].NumbLine != -1;
  if (SpisEdges.NumbEdges == 0 && !meshOrder) {
    int32_t n1 = 0, n2 = 0;
    if (!FindFirstEdge(n1, n2)) return 0;
    const int32_t h = mesh.FindHalfEdge(n1, n2);
    if (h < 0) return -1;
    FlagNoEqAttr = false;
    const int32_t e = AddEdge(n1, n2, 0, 0, 0);
    if (e <= 0) return -1;
    tie(e, h);
  }
  ForgetSides();
  // The new edges reach the int64 index at the next pair lookup.
  if (fIndexFrom == 0 || ne0 + 1 < fIndexFrom) fIndexFrom = ne0 + 1;

  // The side A -> P of a triangle, its third vertex NRight on the right;
  // own the triangle's half-edge P -> A, h its twin A -> P. A half-edge
  // and its twin carry one edge number, so the number is read from the
  // triangle at hand rather than from its neighbour far off in memory. An
  // edge already listed takes the triangle on the side facing it (a
  // vertex recorded there is never overwritten); a new one is tied to h.
  // (The sides of the height lookup were forgotten above, as AddEdge
  // would.)
  auto side = [&](int32_t A, int32_t P, int32_t NRight, int32_t own, int32_t h) {
    const int32_t k = eid[static_cast<size_t>(own)];
    if (k > 0) {
      // The edge runs P -> A: this triangle closes its left side.
      TElEdge& E = fEdges[static_cast<size_t>(k)];
      E.FlagLeft = 1;
      E.NLeft = -3;
      E.NLeftOut = NRight;
    } else if (k < 0) {
      TElEdge& E = fEdges[static_cast<size_t>(-k)];
      if (E.NRight <= 0) E.NRight = NRight;
    } else {
      const int32_t n = AddEdge(A, P, 0, NRight, 0);
      if (n > 0) tie(n, h);
    }
  };
  // The triangle left of half-edge h = A -> B; false on the hull.
  auto build = [&](int32_t h) {
    const int32_t A = mesh.H[2 * static_cast<size_t>(h)];
    const int32_t hn = tin_detail::TInsertion::Next(h);  // B -> P
    const int32_t B = mesh.H[2 * static_cast<size_t>(hn)];
    const int32_t hp = tin_detail::TInsertion::Prev(h);  // P -> A
    const int32_t P = mesh.H[2 * static_cast<size_t>(hp)];
    if (P == 0) return 0;
    side(A, P, B, hp, mesh.H[2 * static_cast<size_t>(hp) + 1]);
    side(P, B, A, hn, mesh.H[2 * static_cast<size_t>(hn) + 1]);
    return P;
  };

  ++tin_detail::gInsertionBuilds;
  if (meshOrder) {
    // Large inputs: the triangles are listed in the mesh's own order, whose
    // neighbours lie close in memory, each built once by the same rules as
    // the front's: on the left of an edge already listed with it on its
    // left, else of a new edge along one of its sides, else on the right of
    // a line edge.
    const int32_t nt = mesh.Triangles();
    uint32_t lastMsgList = sys::TickCount();
    for (int32_t t = 0; t < nt; ++t) {
      const int32_t* v = mesh.H.data() + 8 * static_cast<size_t>(t);
      if (v[0] == 0 || v[2] == 0 || v[4] == 0) continue;
      if (t % 128 == 0) {
        const uint32_t now = sys::TickCount();
        if (now - lastMsgList >= tin_detail::kMessagesEveryMs) {
          lastMsgList = now;
          ui::ProcessMessages();
        }
        if (AProgress) {
          if (AProgress->GetFlagStop()) return 0;
          AProgress->SetMin(0);
          AProgress->SetMax(100);
          AProgress->SetPosition(static_cast<int32_t>(int64_t{t} * 100 / nt));
        }
      }
      int32_t own = -1, seed = -1, right = -1;
      for (int32_t k = 0; k < 3; ++k) {
        const int32_t h = tin_detail::TInsertion::Half(t, k);
        const int32_t rec = std::abs(eid[static_cast<size_t>(h)]);
        if (rec > 0) {
          const TElEdge& E = fEdges[static_cast<size_t>(rec)];
          if (E.N1 == v[2 * k]) {
            if (!E.FlagLeft && own < 0) own = h;
          } else if (E.NRight <= 0 && right < 0) {
            right = h;
          }
        } else if (seed < 0 || mesh.H[2 * static_cast<size_t>(tin_detail::TInsertion::Prev(
                                   mesh.H[2 * static_cast<size_t>(seed) + 1]))] == 0) {
          // A side inside the hull is preferred: a hull side keeps the
          // outside on its left.
          seed = h;
        }
      }
      if (own < 0 && seed >= 0) {
        const int32_t sk = seed & 3;
        const int32_t n = AddEdge(v[2 * sk], v[2 * ((sk + 1) % 3)], 0, 0, 0);
        if (n > 0) {
          tie(n, seed);
          own = seed;
        }
      }
      if (own >= 0) {
        const int32_t P = build(own);
        TElEdge& W = fEdges[static_cast<size_t>(std::abs(eid[static_cast<size_t>(own)]))];
        W.FlagLeft = 1;
        W.NLeft = P;
      } else if (right >= 0) {
        const int32_t P = build(right);
        fEdges[static_cast<size_t>(std::abs(eid[static_cast<size_t>(right)]))].NRight = P;
        fRightBuilt = true;
      }
    }
    // What has nothing on its left lies on the hull.
    for (int32_t e = 1; e <= SpisEdges.NumbEdges; ++e) {
      TElEdge& E = fEdges[static_cast<size_t>(e)];
      if (E.N1 <= 0 || E.N2 <= 0 || E.FlagLeft) continue;
      E.FlagLeft = 1;
      E.NLeft = -1;
    }
    SpisEdges.NumbActEdge = SpisEdges.NumbEdges + 1;
    return 1;
  }
  const bool done = RunFront(
      AProgress,
      [&](int32_t e) {
        // The mesh is read in the front's order, far from its own: ask for
        // the triangles of edges a little ahead before they are needed.
        if (e + 16 <= SpisEdges.NumbEdges)
          __builtin_prefetch(&mesh.H[2 * static_cast<size_t>(ehe[static_cast<size_t>(e) + 16])]);
        if (e + 8 <= SpisEdges.NumbEdges) __builtin_prefetch(&eid[static_cast<size_t>(ehe[static_cast<size_t>(e) + 8])]);
        const TElEdge& E = fEdges[static_cast<size_t>(e)];
        if (E.N1 <= 0 || E.N2 <= 0) return false;
        const int32_t P = build(ehe[static_cast<size_t>(e)]);
        TElEdge& W = fEdges[static_cast<size_t>(e)];
        W.FlagLeft = 1;
        W.NLeft = P > 0 ? P : -1;
        return P > 0;
      },
      [&](int32_t k) {
        const int32_t P = build(mesh.H[2 * static_cast<size_t>(ehe[static_cast<size_t>(k)]) + 1]);
        if (P <= 0) return false;
        fEdges[static_cast<size_t>(k)].NRight = P;
        fRightBuilt = true;
        return true;
      });
  if (!done) return 0;
  return 1;
}
