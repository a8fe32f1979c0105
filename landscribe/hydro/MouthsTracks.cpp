/*
 * Takes the lowest points of each link group as its mouths, finds the shortest ways from them over
 * the joints to the sources, and interpolates heights along those ways. FindMouthsAndSources must
 * run first: it sets the mouth lists and the Istok marks that FormTracks reads, and a group
 * without a mouth gets no tracks. Tracks are kept in each link's Treck and DistTreck, while all
 * interpolation and checking goes through the one current arc behind HydroArc(), which has to be
 * built anew before each use. JoinSimpleLinkEnds and AnalyseChainLoops stand apart: they join the
 * ends of simple links and look for loops in the chains.
 */
#include "landscribe/hydro/MouthsTracks.h"

#include <algorithm>
#include <cmath>
#include <queue>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "geokern/api/indices.h"
#include "geokern/api/raster.h"
#include "landscribe/hydro/ArcHeights.h"
#include "landscribe/hydro/ContourCrossings.h"
#include "landscribe/hydro/GidroUnit.h"
#include "landscribe/hydro/HeightSources.h"
#include "landscribe/hydro/HydroGroups.h"
#include "landscribe/hydro/HydroIndex.h"
#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/SpisokUnit.h"
#include "landscribe/relief/chains/LinkChains.h"

namespace {

// Groups of more links than this get further track starts.
constexpr int32_t kLargeGroup = 100;
// Rounds of step 6 of the track forming.
constexpr int32_t kMaxTrackRounds = 10001;
// Slopes closer than this (degrees) are equally gentle.
constexpr double kSlopeTie = 1e-5;
// A DEM cell without a height.
constexpr int16_t kNoDemHeight = 9999;

// A non-zero kind is enough here; IsKnownHeightKind is not asked, so this test and the
// interpolation may differ on a point.
bool HasAnyHeight(const TLinkExt& L) {
  for (int32_t v = 1; v <= L.CountXY(); ++v)
    if (L.GetH(v).ValInt != 0) return true;
  return false;
}

// The entry names the object by NumbZap and is placed at the link's last point.
void AddLastPoint(TSpisok& ErrList, const TLinkExt& L) {
  const int32_t n = L.CountXY();
  const TPointDouble p = L.GetXY(n);
  ErrList.Add(TElSpis{1, L.LinkData.NumbZap, n, p.X, p.Y});
}

// The link fills the high 32 bits and the point the low ones: link 3, point 7 gives 3 * 2^32 + 7.
// Link numbers start at 1, so no key is 0, and SearchTracks can use 0 for "no link before".
int64_t StateKey(int32_t Link, int32_t Vertex) { return (int64_t(Link) << 32) | uint32_t(Vertex); }

// Interpolation along the arc Rebuild makes, until it no longer restarts;
// the heights written.
template <class Fn>
int32_t InterpolateBuilt(TGroupLinkExt& G, bool SetDirection, Fn Rebuild) {
  // The arc must exist before InterpolateArcFully starts; Rebuild is then handed on for its
  // restarts. An arc that cannot be built counts as nothing written.
  if (!Rebuild()) return 0;
  return InterpolateArcFully(G, SetDirection, Rebuild);
}

}  // namespace

// Istok becomes 1 for a link that hangs on the network at one place: an area with a single joint,
// or a line whose joints all lie on one point. Joints at points 1 and 1 make a line a source,
// joints at 1 and 8 do not. A link without joints is no source.
void MarkSources(TGroupLinkExt& G) {
  for (int32_t i = 1; i <= G.Count; ++i) {
    TLinkExt& L = *G.Link(i);
    L.LinkData.Istok = 0;
    const int32_t n = L.CountLinks();
    if (n == 0) continue;
    if (IsAreaLoc(L.LinkData.Loc)) {
      L.LinkData.Istok = n == 1 ? 1 : 0;
      continue;
    }
    if (!IsLineLoc(L.LinkData.Loc)) continue;
    bool onePoint = true;
    for (int32_t j = 2; j <= n && onePoint; ++j) onePoint = L.GetPointSelf(j) == L.GetPointSelf(1);
    if (onePoint) L.LinkData.Istok = 1;
  }
}

void SourceHeightsFromDem(TGroupLinkExt& G) {
  if (HydroDem == nullptr) return;
  const int32_t w = HydroDem->GetImageWidth(), h = HydroDem->GetImageHeight();
  for (int32_t i = 1; i <= G.Count; ++i) {
    TLinkExt& L = *G.Link(i);
    if (L.LinkData.Istok == 0 || L.CountLinks() == 0 || L.CountXY() == 0) continue;
    // The height belongs at the end away from the joint: the last point when the first joint is at
    // point 1, otherwise point 1.
    const int32_t end = L.GetPointSelf(1) == 1 ? L.CountXY() : 1;
    if (IsKnownHeightKind(L.GetH(end).ValInt)) continue;
    const TPointDouble p = L.GetXY(end);
    const base::VERTEX xy{p.X, p.Y};
    base::VERTEX cr{};
    // NaN would pass the range test below, because each comparison with it is false, so values
    // that are not finite are turned away here.
    if (!HydroDem->XY2ColRow(&cr, &xy, 1) || !std::isfinite(cr.x) || !std::isfinite(cr.y)) continue;
    const double c = std::nearbyint(cr.x), r = std::nearbyint(cr.y);
    if (c < 0 || r < 0 || c >= w || r >= h) continue;
    int16_t v = kNoDemHeight;
    // The pixel starts as kNoDemHeight, and a cell holding that value leaves the point without a
    // height.
    if (!HydroDem->GetPixel(int32_t(c), int32_t(r), &v) || v == kNoDemHeight) continue;
    L.SetH(end, TDoubleInt{4, double(v)});
  }
}

// Registers the points with the lowest height of each group as its mouths, then marks the sources.
// SpisUst and SpisPointUst run in parallel: entry k of one is the link, of the other the point on
// it. False only when there are no groups.
bool FindMouthsAndSources(TSpisok& ErrList) {
  if (HydroGroups == nullptr || HydroGroups->Count == 0) return false;
  TArrGroupLinkExt& net = *HydroGroups;
  int32_t unclear = 0;
  for (int32_t g = 1; g <= net.Count; ++g) {
    TGroupLinkExt& G = *net.Group(g);
    HydroPumpMessages();
    G.SpisUst.Clear();
    G.SpisPointUst.Clear();
    // Emptied, not freed: most links get no mouth again.
    for (int32_t i = 1; i <= G.Count; ++i) G.Link(i)->LinkData.SpisUstVn.Clear();
    // A group of one link gets no mouth, so FormTracks forms no tracks in it.
    if (G.Count > 1) {
      double lowest = 0;
      bool any = false;
      for (int32_t i = 1; i <= G.Count; ++i) {
        const TLinkExt& L = *G.Link(i);
        for (int32_t v = 1; v <= L.CountXY(); ++v) {
          const TDoubleInt h = L.GetH(v);
          if (h.ValInt == 0) continue;
          // A lower height throws away what was collected so far. Heights 12, 10, 10, 11 restart
          // the lists at 12 and at the first 10, then the second 10 is added, leaving two entries.
          if (!any || h.ValDouble < lowest) {
            any = true;
            lowest = h.ValDouble;
            G.SpisUst.Clear();
            G.SpisPointUst.Clear();
          }
          if (h.ValDouble == lowest) {
            G.SpisUst.AddVal(i);
            G.SpisPointUst.AddVal(v);
          }
        }
      }
      if (!any) {
        G.NoUst = true;
        ++unclear;
        AddLastPoint(ErrList, *G.Link(1));
      } else {
        G.NoUst = false;
        // Several lowest points on one link are accepted. On different links the mouth is unclear
        // and is reported, yet all these points still become mouths below.
        bool oneLink = true;
        for (int32_t k = 2; k <= G.SpisUst.Count(); ++k) oneLink = oneLink && G.SpisUst.GetValue(k) == G.SpisUst.GetValue(1);
        if (!oneLink) {
          ++unclear;
          for (int32_t k = 1; k <= G.SpisUst.Count(); ++k) AddLastPoint(ErrList, *G.Link(G.SpisUst.GetValue(k)));
        }
      }
      for (int32_t k = 1; k <= G.SpisUst.Count(); ++k) {
        TLinkExt& L = *G.Link(G.SpisUst.GetValue(k));
        L.SetUst(L.CountUst() + 1, G.SpisPointUst.GetValue(k));
      }
    }
  }
  // Comes after the mouths have been chosen, so that heights taken here from the DEM have no say
  // in which point is lowest.
  const bool fromDem = GidroForm != nullptr && GidroForm->CheckBox9->Checked();
  for (int32_t g = 1; g <= net.Count; ++g) {
    MarkSources(*net.Group(g));
    if (fromDem) SourceHeightsFromDem(*net.Group(g));
  }
  HydroStatus("Не найдено устье в " + std::to_string(unclear) + " группах из   " + std::to_string(net.Count));
  return true;
}

// Where two links run side by side between the same neighbours, closes the longer one to the track
// search. It needs the mouths to be set, since a link with a mouth is left alone.
void LockParallelLinks(TGroupLinkExt& G) {
  std::vector<int32_t> partner(size_t(G.Count) + 1, 0);
  for (int32_t i = 1; i <= G.Count; ++i) {
    const TLinkExt& L = *G.Link(i);
    if (L.CountLinks() != 4 || L.CountUst() != 0) continue;
    if (L.GetLinkLock(1) != 0 || L.GetLinkLock(2) != 0 || L.GetLinkLock(3) != 0) continue;
    int32_t pairs = 0, to = 0;
    // Exactly one pair of the four joints may lead to the same link: neighbours 5, 5, 7, 8 give
    // partner 5, while 5, 5, 7, 7 make two pairs and 5, 5, 5, 7 three, and both are refused.
    for (int32_t a = 1; a <= 4; ++a)
      for (int32_t b = a + 1; b <= 4; ++b)
        if (L.GetLink(a) == L.GetLink(b)) ++pairs, to = L.GetLink(a);
    if (pairs == 1) partner[size_t(i)] = to;
  }
  for (int32_t i = 1; i <= G.Count; ++i) {
    const int32_t p = partner[size_t(i)];
    // Both links must name each other as partner; p > i handles each pair once.
    if (p <= i || p > G.Count || partner[size_t(p)] != i) continue;
    const double di = G.Link(i)->LinkData.Dist, dp = G.Link(p)->LinkData.Dist;
    const int32_t longer = dp > di ? p : i;  // equal: the lower number
    TLinkExt& L = *G.Link(longer);
    for (int32_t j = 1; j <= L.CountLinks(); ++j) {
      // The lock is set on the joint and on its counterpart in the neighbour, because SearchTracks
      // looks only at the joints of the link it is leaving.
      L.SetLinkLock(j, 1);
      TLinkExt* O = G.Link(L.GetLink(j));
      if (O == nullptr) continue;
      for (int32_t k = 1; k <= O->CountLinks(); ++k)
        if (O->GetLink(k) == longer && O->GetPointSelf(k) == L.GetPointOut(j)) O->SetLinkLock(k, 1);
    }
  }
}

// Adds starts with Istok 2, more of them as Mode grows: from 1, links with a direction and some
// height; from 2, also links of class 0 cut from localisation 2 that hold no mouth; from 3, the
// marks spread along the joints. Real sources keep their 1, and marks left from earlier are
// dropped first.
void MarkExtraTrackStarts(TGroupLinkExt& G, int32_t Mode) {
  if (Mode <= 0) return;
  for (int32_t i = 1; i <= G.Count; ++i)
    if (G.Link(i)->LinkData.Istok != 1) G.Link(i)->LinkData.Istok = 0;
  for (int32_t i = 1; i <= G.Count; ++i) {
    TLinkExt& L = *G.Link(i);
    if (L.LinkData.Istok == 1) continue;
    if (L.LinkData.Direct != 0 && HasAnyHeight(L)) L.LinkData.Istok = 2;
    if (Mode >= 2 && L.LinkData.Clas == 0 && L.LinkData.LocBuf == 2 && L.CountUst() == 0) L.LinkData.Istok = 2;
  }
  if (Mode < 3) return;
  // A link is marked when, at one of its joint points, all the links joined by open joints are
  // marked. A new mark may complete the condition for a link already passed, so the scan repeats
  // until nothing changes; marks are only added, so it ends.
  for (bool marked = true; marked;) {
    marked = false;
    for (int32_t i = 1; i <= G.Count; ++i) {
      TLinkExt& L = *G.Link(i);
      if (L.CountUst() != 0 || L.LinkData.Istok != 0) continue;
      for (int32_t j = 1; j <= L.CountLinks() && L.LinkData.Istok == 0; ++j) {
        const int32_t at = L.GetPointSelf(j);
        // Without "some", a point whose joints are all locked would satisfy "all" with no
        // neighbour looked at.
        bool all = true, some = false;
        for (int32_t k = 1; k <= L.CountLinks() && all; ++k) {
          if (L.GetPointSelf(k) != at || L.GetLinkLock(k) != 0) continue;
          const TLinkExt* O = G.Link(L.GetLink(k));
          some = true;
          all = O != nullptr && O->LinkData.Istok != 0;
        }
        if (all && some) {
          L.LinkData.Istok = 2;
          marked = true;
        }
      }
    }
  }
}

// SearchTracks does not walk through a marked link. Taking the added marks off the links that bear
// the mouth's name lets the ways follow that river past them; real sources stay marked.
void ClearSameNameMarks(TGroupLinkExt& G, int32_t MouthLink) {
  const TLinkExt* M = G.Link(MouthLink);
  if (M == nullptr || M->LinkData.Name.empty()) return;
  for (int32_t i = 1; i <= G.Count; ++i) {
    TLinkExt& L = *G.Link(i);
    if (L.LinkData.Istok == 2 && SameNameAZ(L.LinkData.Name, M->LinkData.Name)) L.LinkData.Istok = 0;
  }
}

// Shortest-path search with a priority queue, where a state is a link together with the point at
// which it was entered. A finished way is stored in the source it reaches, and only if it is
// shorter than the one there, so calls for several mouths compete. DistTreck must have been reset
// before the first of them.
void SearchTracks(TGroupLinkExt& G, int32_t Start, int32_t StartVertex) {
  const TLinkExt* S = G.Link(Start);
  if (S == nullptr) return;
  struct TState {
    double D;
    int32_t Link, Vertex;
    bool operator>(const TState& o) const {
      // Ties in length are broken by link and then point, so the order of the walk does not depend
      // on the queue.
      return D != o.D ? D > o.D : (Link != o.Link ? Link > o.Link : Vertex > o.Vertex);
    }
  };
  struct TPred {
    int64_t From;  // state key of the link walked before, 0 for the start
    int32_t Exit;  // its point at the joint followed
    double D;
  };
  std::unordered_map<int64_t, TPred> best;
  std::priority_queue<TState, std::vector<TState>, std::greater<TState>> open;
  best[StateKey(Start, StartVertex)] = TPred{0, 0, 0};
  open.push(TState{0, Start, StartVertex});
  std::vector<int32_t> pairs;
  auto store = [&](int64_t Key, int32_t Link, int32_t Entry, int32_t Exit, double D) {
    TLinkExt& L = *G.Link(Link);
    // Strictly shorter only: of two equal ways the one found first stays.
    if (!(D < L.LinkData.DistTreck)) return;
    // The walk from the mouth: (link, entry), (link, exit) per link.
    pairs.assign({Exit, Link, Entry, Link});
    // Goes back from the source to the start. If link 1 is entered at point 1 and left at 9, and
    // source 4 is entered at 1 and ends at 6, the list is 6, 4, 1, 4, 9, 1, 1, 1, which reversed
    // reads 1, 1, 1, 9, 4, 1, 4, 6.
    for (int64_t k = Key; best[k].From != 0;) {
      const TPred& p = best[k];
      const int32_t prevLink = int32_t(p.From >> 32), prevEntry = int32_t(uint32_t(p.From));
      pairs.insert(pairs.end(), {p.Exit, prevLink, prevEntry, prevLink});
      k = p.From;
    }
    std::reverse(pairs.begin(), pairs.end());
    // Reversed, each quadruple reads link, entry, link, exit.
    L.ClearTreck();
    for (size_t k = 0; k < pairs.size(); ++k) L.SetTreck(int32_t(k) + 1, pairs[k]);
    L.LinkData.DistTreck = D;
  };
  while (!open.empty()) {
    const TState s = open.top();
    open.pop();
    const int64_t key = StateKey(s.Link, s.Vertex);
    // An outdated entry: a shorter way to this state was queued after it.
    if (s.D > best[key].D) continue;
    TLinkExt& L = *G.Link(s.Link);
    // The test on the length lets the walk leave a start that is itself marked.
    if (L.LinkData.Istok != 0 && s.D > 0) {
      // A source reached is not walked through.
      if (IsAreaLoc(L.LinkData.Loc)) {
        // An area source ends the track at the point of entry, without adding its length.
        store(key, s.Link, s.Vertex, s.Vertex, s.D);
      } else if (IsLineLoc(L.LinkData.Loc) && (s.Vertex == 1 || s.Vertex == L.CountXY())) {
        // A line source must be entered at one of its ends; the track then runs to the other end
        // and includes the whole link.
        store(key, s.Link, s.Vertex, s.Vertex == 1 ? L.CountXY() : 1, s.D + L.LinkData.Dist);
      }
      continue;
    }
    for (int32_t j = 1; j <= L.CountLinks(); ++j) {
      const int32_t own = L.GetPointSelf(j), next = L.GetLink(j), at = L.GetPointOut(j);
      if (own == s.Vertex || L.GetLinkLock(j) != 0 || next == Start || next == s.Link) continue;
      const TLinkExt* N = G.Link(next);
      // Links holding a mouth are not entered, so a track does not run through another mouth.
      if (N == nullptr || N->CountUst() != 0 || at < 1 || at > N->CountXY()) continue;
      // A positive Direct allows leaving only at a lower point number than the entry, a negative
      // one only at a higher: with Direct 1 and entry 5, a joint at 2 is open and one at 8 is not.
      // Zero allows both.
      if ((L.LinkData.Direct > 0 && !(own < s.Vertex)) || (L.LinkData.Direct < 0 && !(own > s.Vertex))) continue;
      // The whole link is counted even when the way leaves it part way along.
      const double d = s.D + L.LinkData.Dist;
      const int64_t nk = StateKey(next, at);
      const auto it = best.find(nk);
      if (it != best.end() && !(d < it->second.D)) continue;
      best[nk] = TPred{key, own, d};
      open.push(TState{d, next, at});
    }
  }
}

// Slopes in degrees between successive known heights of the link's track, counted from the mouth;
// a negative one means the height falls on the way to the source. Slopes stays empty when the
// track has fewer than two usable heights. A rise of 1 over a length of 100 gives about 0.573.
void CalcTrackSlopes(TGroupLinkExt& G, int32_t Link, std::vector<double>& Slopes) {
  Slopes.clear();
  const TLinkExt* L = G.Link(Link);
  if (L == nullptr || !BuildTrackArc(L->LinkData.Treck, G)) return;
  const THydroArc& a = HydroArc();
  if (a.Count() <= 1) return;
  double len = 0, refLen = 0, refH = 0;
  bool haveRef = false;
  for (int32_t i = 0; i < a.Count(); ++i) {
    // The length also grows over points without a height, so a slope spans the real distance
    // between the known ones.
    if (i > 0) len += CalcDistPoints(a.XY[size_t(i - 1)], a.XY[size_t(i)]);
    if (!IsKnownHeightKind(a.H[size_t(i)].ValInt)) continue;
    const double h = a.H[size_t(i)].ValDouble;
    if (!haveRef) {
      haveRef = true, refLen = len, refH = h;
      continue;
    }
    const double l = len - refLen;
    // A height at the same place as the reference is passed over, which avoids dividing by zero;
    // the reference stays where it was.
    if (!(l > 0)) continue;
    Slopes.push_back(std::atan((h - refH) / l) * 180 / M_PI);
    refLen = len, refH = h;
  }
}

// Removes the winner from C and returns its link, so that repeated calls hand out the candidates
// one by one; 0 ends the series. A sole candidate wins whatever its slopes are.
int32_t PickGentlestTrack(std::vector<TTrackCandidate>& C) {
  if (C.empty()) return 0;
  if (C.size() == 1) {
    const int32_t link = C.front().Link;
    C.clear();
    return link;
  }
  std::vector<size_t> play(C.size());
  for (size_t k = 0; k < C.size(); ++k) play[k] = k;
  for (size_t pos = 0;; ++pos) {
    // Round pos compares the slopes at that place and keeps the gentlest that do not fall. With A
    // {0.5, 0.9}, B {0.5, 0.3} and C {0.7}, round 0 drops C and round 1 drops A, so B wins.
    double b = -1;
    for (size_t k : play)
      if (pos < C[k].Slopes.size() && C[k].Slopes[pos] >= 0 && (b < 0 || C[k].Slopes[pos] < b)) b = C[k].Slopes[pos];
    std::erase_if(play, [&](size_t k) {
      return pos >= C[k].Slopes.size() || C[k].Slopes[pos] < 0 || b < 0 || C[k].Slopes[pos] > b + kSlopeTie;
    });
    size_t withNext = 0;
    for (size_t k : play) withNext += pos + 1 < C[k].Slopes.size();
    // A further round makes sense only if two or more players have another slope; otherwise the
    // first one left is taken, which is the one earliest in C.
    if (withNext <= 1) break;
  }
  // No candidate held out with slopes of zero or more, so the rest are discarded and the caller's
  // loop stops.
  if (play.empty()) {
    C.clear();
    return 0;
  }
  const size_t taken = play.front();
  const int32_t link = C[taken].Link;
  C.erase(C.begin() + std::ptrdiff_t(taken));
  return link;
}

// Sets the marks afresh from the present heights, so it has to be repeated after heights are
// written.
void MarkKnownHeightLinks(TGroupLinkExt& G) {
  for (int32_t i = 1; i <= G.Count; ++i) {
    TLinkExt& L = *G.Link(i);
    if (L.LinkData.Istok == 1) continue;
    L.LinkData.Istok = HasAnyHeight(L) ? 2 : 0;
  }
}

// Looks for the lowest height that sits at exactly one end of an untagged link marked 2, and gives
// that end as the start. Equal heights leave the lower link number; Link and Vertex are 0 when
// nothing is found.
bool FindNextTrackStart(TGroupLinkExt& G, int32_t& Link, int32_t& Vertex) {
  Link = Vertex = 0;
  double lowest = 0;
  for (int32_t i = 1; i <= G.Count; ++i) {
    const TLinkExt& L = *G.Link(i);
    const int32_t n = L.CountXY();
    if (L.LinkData.Istok != 2 || L.LinkData.Tag != 0 || n == 0) continue;
    const TDoubleInt a = L.GetH(1), b = L.GetH(n);
    int32_t v = 0;
    if (a.ValInt != 0 && b.ValInt == 0) v = 1;
    if (a.ValInt == 0 && b.ValInt != 0) v = n;
    if (v == 0) continue;
    const double h = L.GetH(v).ValDouble;
    if (Link == 0 || h < lowest) Link = i, Vertex = v, lowest = h;
  }
  return Link != 0;
}

namespace {

// Both resets matter: SearchTracks compares with DistTreck, and TrackLinks takes a non-empty Treck
// as the sign that a link was reached.
void ResetTracks(TGroupLinkExt& G) {
  G.SetAllDistTreckMax();
  G.ClearAllTrecks();
}

// The links with a track, shortest first.
std::vector<int32_t> TrackLinks(const TGroupLinkExt& G) {
  std::vector<int32_t> out;
  for (int32_t i = 1; i <= G.Count; ++i)
    if (G.Link(i)->CountTreck() > 0) out.push_back(i);
  // Stable, so tracks of equal length stay in link order.
  std::stable_sort(out.begin(), out.end(), [&](int32_t a, int32_t b) {
    return G.Link(a)->LinkData.DistTreck < G.Link(b)->LinkData.DistTreck;
  });
  return out;
}

// The known heights of the current arc are all equal (one or none counts),
// or two consecutive ones are.
bool FlatKnown() {
  int32_t known = 0;
  double prev = 0;
  for (const TDoubleInt& h : HydroArc().H) {
    if (!IsKnownHeightKind(h.ValInt)) continue;
    // Exact comparison of neighbours: 10, 12, 12 is flat, 10, 12, 10 is not.
    if (known > 0 && h.ValDouble == prev) return true;
    ++known;
    prev = h.ValDouble;
  }
  return known <= 1;
}

// SourceTracks receives the tracks from the mouths to the sources.
void FormGroupTracks(TGroupLinkExt& G, TSpisok& ErrList, int32_t Mode, std::vector<TIntCont>& SourceTracks) {
  for (int32_t i = 1; i <= G.Count; ++i) PadLinkHeights(*G.Link(i));
  // Comes before the extra starts are marked, because their spreading ignores locked joints.
  LockParallelLinks(G);
  int32_t starts = 0;
  for (int32_t i = 1; i <= G.Count; ++i) starts += G.Link(i)->LinkData.Istok != 0;
  if (G.Count > kLargeGroup && Mode > 0) {
    MarkExtraTrackStarts(G, Mode);
    starts = 0;
    for (int32_t i = 1; i <= G.Count; ++i) starts += G.Link(i)->LinkData.Istok != 0;
  }
  if (starts >= 1) {
    // Reset once for all mouths, so that each source ends up with the shortest track from any of
    // them.
    ResetTracks(G);
    for (int32_t k = 1; k <= G.SpisUst.Count(); ++k) {
      ClearSameNameMarks(G, G.SpisUst.GetValue(k));
      G.ClearAllAlsoSee();
      SearchTracks(G, G.SpisUst.GetValue(k), G.SpisPointUst.GetValue(k));
    }
    // Copies are taken because the rounds below wipe the links' tracks, and FormTracks still needs
    // these for its last check.
    for (int32_t li : TrackLinks(G)) {
      SourceTracks.emplace_back();
      SourceTracks.back().CopyFrom(G.Link(li)->LinkData.Treck);
    }
    std::vector<TTrackCandidate> cands;
    // The slopes are measured before anything is interpolated, so they rest on the heights present
    // at this point. A track without a slope is no candidate.
    for (int32_t li : TrackLinks(G)) {
      TTrackCandidate c{li, {}};
      CalcTrackSlopes(G, li, c.Slopes);
      if (!c.Slopes.empty()) cands.push_back(std::move(c));
    }
    for (int32_t li = PickGentlestTrack(cands); li != 0; li = PickGentlestTrack(cands)) {
      HydroPumpMessages();
      FillGroupHeights(G, ErrList);
      const TIntCont& track = G.Link(li)->LinkData.Treck;
      // The arc is built again for the check, and only when interpolation has written something.
      if (InterpolateBuilt(G, true, [&] { return BuildTrackArc(track, G); }) > 0 && BuildTrackArc(track, G))
        CheckArcMonotonic(G, ErrList);
      FillGroupHeights(G, ErrList);
    }
  }
  // From here on a Tag marks a start that led to nothing.
  G.SetAllTags0();
  // Each round writes at most one track and then starts over, since the new heights change which
  // links qualify and which start is lowest.
  for (int32_t round = 0; round < kMaxTrackRounds; ++round) {
    HydroPumpMessages();
    FillGroupHeights(G, ErrList);
    MarkKnownHeightLinks(G);
    int32_t start = 0, vertex = 0;
    if (!FindNextTrackStart(G, start, vertex)) break;
    ResetTracks(G);
    SearchTracks(G, start, vertex);
    const std::vector<int32_t> tracks = TrackLinks(G);
    bool wrote = false;
    for (int32_t li : tracks) {
      FillGroupHeights(G, ErrList);
      const TIntCont& track = G.Link(li)->LinkData.Treck;
      // A track with fewer than two known heights, or with two equal ones in succession, is left
      // out.
      if (!BuildTrackArc(track, G) || FlatKnown()) continue;
      if (InterpolateBuilt(G, false, [&] { return BuildTrackArc(track, G); }) > 0) {
        if (BuildTrackArc(track, G)) CheckArcMonotonic(G, ErrList);
        wrote = true;
        break;
      }
    }
    // Without the tag the same fruitless start would be picked again in each remaining round. Tags
    // are not lifted later, so such a start is not retried.
    if (!wrote) G.Link(start)->LinkData.Tag = 1;
  }
  FillNonMonotonicArcs(G);
  PropagateGroupHeights(G);
  ClearArc();
}

}  // namespace

// Deals with the kind 5 heights on group arcs that begin or end in a source: they become kind 4
// where the known heights only rise or only fall, and kind 9 otherwise.
void FillNonMonotonicArcs(TGroupLinkExt& G) {
  for (int32_t r = 1; r <= G.GroupArc.Count(); ++r) {
    const TIntCont& entry = *G.GroupArc.GetVal(r);
    if (entry.Count() == 0) continue;
    const TLinkExt* first = G.Link(entry.GetValue(1));
    const TLinkExt* last = G.Link(entry.GetValue(entry.Count()));
    if ((first == nullptr || first->LinkData.Istok != 1) && (last == nullptr || last->LinkData.Istok != 1)) continue;
    if (!BuildGroupArc(r, G, true)) continue;
    THydroArc& a = HydroArc();
    double lo = 0, hi = 0, prev = 0;
    int32_t known = 0, rises = 0, falls = 0;
    for (const TDoubleInt& h : a.H) {
      if (!IsKnownHeightKind(h.ValInt)) continue;
      if (known == 0) lo = hi = h.ValDouble;
      lo = std::min(lo, +h.ValDouble), hi = std::max(hi, +h.ValDouble);
      // Equal neighbours count neither as a rise nor as a fall, so a level stretch does not spoil
      // the trend.
      if (known > 0) rises += h.ValDouble > prev, falls += h.ValDouble < prev;
      prev = h.ValDouble;
      ++known;
    }
    const int32_t n = a.Count();
    // The height goes to the arc and to the link's own point together, so the two stay in step.
    auto write = [&](int32_t i, const TDoubleInt& h) {
      a.H[size_t(i)] = h;
      G.Link(a.Link[size_t(i)])->SetH(a.Vertex[size_t(i)], h);
    };
    // With nothing known on the arc, only its first kind 5 height is raised to kind 4; the others
    // stay as they are.
    if (known == 0) {
      for (int32_t i = 0; i < n; ++i)
        if (a.H[size_t(i)].ValInt == 5) {
          write(i, TDoubleInt{4, a.H[size_t(i)].ValDouble});
          break;
        }
      continue;
    }
    const bool rising = rises > 0 && falls == 0, falling = falls > 0 && rises == 0;
    for (int32_t i = 0; i < n; ++i) {
      TDoubleInt h = a.H[size_t(i)];
      if (h.ValInt != 5) continue;
      h.ValInt = rising || falling ? 4 : 9;
      // An end height that contradicts the trend is moved 0.1 beyond the known range. If the known
      // heights rise from 10 to 14, a first height of 10.5 becomes 9.9 and a last one of 13
      // becomes 14.1.
      if (i == 0 && rising && h.ValDouble >= lo) h.ValDouble = lo - 0.1;
      if (i == n - 1 && rising && h.ValDouble <= hi) h.ValDouble = hi + 0.1;
      if (i == 0 && falling && h.ValDouble <= hi) h.ValDouble = hi + 0.1;
      if (i == n - 1 && falling && h.ValDouble >= lo) h.ValDouble = lo - 0.1;
      write(i, h);
    }
  }
  ClearArc();
}

void PropagateGroupHeights(TGroupLinkExt& G) {
  // A height written on one arc may reach another through a joint, so crossing joints and
  // interpolating arcs alternate until a full pass changes nothing.
  for (int64_t changed = 1; changed != 0;) {
    changed = CrossJoints(G);
    for (int32_t r = 1; r <= G.GroupArc.Count(); ++r) {
      auto build = [&] {
        if (!BuildGroupArc(r, G, false)) return false;
        const TLinkExt* first = G.Link(G.GroupArc.GetVal(r)->GetValue(1));
        // LocBuf is tested because cut pieces all carry Loc 2. For such an arc RotateArcToKnown
        // must succeed at each rebuild, or the arc is passed over.
        const bool areal = first != nullptr && (first->LinkData.LocBuf == 3 || first->LinkData.LocBuf == 9);
        return !areal || RotateArcToKnown();
      };
      changed += InterpolateBuilt(G, false, build);
    }
  }
  ClearArc();
}

// Forms the tracks group by group, then checks the group arcs and source tracks in a second pass.
// The source file and the attribute name are not used. False only when there are no groups.
bool FormTracks(ISFFile* /*SF*/, TSpisok& ErrList, const std::string& /*AttrH*/, int32_t Mode) {
  if (HydroGroups == nullptr || HydroGroups->Count == 0) return false;
  TArrGroupLinkExt& net = *HydroGroups;
  ClearII64(HydroPointIndex);
  // One spare element, so that the group number, which starts at 1, serves as the index.
  std::vector<std::vector<TIntCont>> sourceTracks(size_t(net.Count) + 1);
  for (int32_t g = 1; g <= net.Count; ++g) {
    HydroStatus("Процедура формирования треков, группа " + std::to_string(g) + " из " + std::to_string(net.Count));
    TGroupLinkExt& G = *net.Group(g);
    if (G.SpisUst.Count() == 0) continue;
    FormGroupTracks(G, ErrList, Mode, sourceTracks[size_t(g)]);
  }
  for (int32_t g = 1; g <= net.Count; ++g) {
    TGroupLinkExt& G = *net.Group(g);
    for (int32_t r = 1; r <= G.GroupArc.Count(); ++r)
      if (BuildGroupArc(r, G, true)) CheckArcMonotonic(G, ErrList);
    // A peak or pit between two arcs (two links of one river) shows only
    // along the whole way from the mouth: the tracks to the sources are
    // checked too, so that a place the tracks could not make fall is
    // reported rather than left silently without heights.
    for (const TIntCont& t : sourceTracks[size_t(g)])
      if (BuildTrackArc(t, G)) CheckArcMonotonic(G, ErrList);
  }
  ClearII64(HydroPointIndex);
  ClearArc();
  HydroStatus("Треки сформированы.  Найдено " + std::to_string(ErrList.Count()) + " немонотонных случаев");
  return true;
}

namespace {

// Both ends of a short link can lie within Eps of the same point; its number is still entered
// once.
void AddJointOnce(TIntCont& List, int32_t Link) {
  for (int32_t i = 1; i <= List.Count(); ++i)
    if (List.GetValue(i) == Link) return;
  List.AddVal(Link);
}

}  // namespace

// Records at each end of a link the numbers of the links that have an end within Eps. A link is
// not joined to itself, even when its own ends meet.
void JoinSimpleLinkEnds(TGroupLink& G, double Eps) {
  Eps = HydroFixEps(Eps);
  // Box 2k - 1 is the start of link k, box 2k its end; a link without two
  // points has empty boxes, which are never found.
  std::vector<TGabarit> ends(size_t(G.Count) * 2, TGabarit{1, 1, 0, 0});
  for (int32_t k = 1; k <= G.Count; ++k) {
    TLink* L = G.Link(k);
    if (L == nullptr) continue;
    // All lists are emptied before the pairing starts, because a pair also writes to the later
    // link; clearing during the pairing would lose those joints.
    L->LinkData.SpisBeg.Clear();
    L->LinkData.SpisEnd.Clear();
    if (L->CountXY() < 2) continue;
    const TPointDouble b = L->BegKoord(), e = L->EndKoord();
    ends[size_t(k) * 2 - 2] = TGabarit{b.X, b.Y, b.X, b.Y};
    ends[size_t(k) * 2 - 1] = TGabarit{e.X, e.Y, e.X, e.Y};
  }
  THydroBoxGrid grid;
  grid.Build(ends);
  std::vector<int32_t> near;
  for (int32_t k = 1; k <= G.Count; ++k) {
    TLink* L = G.Link(k);
    if (L == nullptr || L->CountXY() < 2) continue;
    for (const bool atBeg : {true, false}) {
      const TPointDouble p = atBeg ? L->BegKoord() : L->EndKoord();
      grid.Query(SearchSquare(p, Eps), near);
      for (const int32_t box : near) {
        // Boxes 7 and 8 both give link 4, the odd one being its start.
        const int32_t m = (box + 1) / 2;
        // Each pair once, from its lower link; both keep the joint.
        if (m <= k) continue;
        TLink* M = G.Link(m);
        const bool mBeg = box % 2 == 1;
        const TPointDouble q = mBeg ? M->BegKoord() : M->EndKoord();
        const double dx = p.X - q.X, dy = p.Y - q.Y;
        // The query covers a square and the joint needs a circle: with Eps 1, an offset of 0.8 by
        // 0.8 lies in the square, but 1.28 exceeds 1.
        if (dx * dx + dy * dy > Eps * Eps) continue;
        AddJointOnce(atBeg ? L->LinkData.SpisBeg : L->LinkData.SpisEnd, m);
        AddJointOnce(mBeg ? M->LinkData.SpisBeg : M->LinkData.SpisEnd, k);
      }
    }
  }
}

// Walks each chain depth first with its own stack, from link to link across their ends, and counts
// a loop whenever it meets a link on the current path. It relies on the joint lists of both ends
// being filled. True means the chains were examined, not that loops exist.
bool AnalyseChainLoops(TSpisok& ErrList) {
  if (HydroChains == nullptr || HydroChains->Count == 0) return false;
  int32_t withLoops = 0;
  std::vector<int32_t> path, firstLoop;
  std::vector<uint8_t> onPath, reached;
  // States already walked in this walk, a link with its side of entry; this keeps the walk from
  // repeating whole branches.
  std::unordered_set<int64_t> expanded;
  // Entry: the side the walk came in by (0 start, 1 end), which is not
  // walked out of; 2 none (the start of a walk, or a link that keeps no
  // joint back).
  struct TFrame {
    // Phase 0 goes through the joints at the start, 1 those at the end, and above 1 the link is
    // done; Next is the joint to try, from 1.
    int32_t Link, Entry, Phase, Next;
  };
  std::vector<TFrame> stack;
  std::vector<std::vector<int32_t>> reports;
  for (int32_t g = 1; g <= HydroChains->Count; ++g) {
    TGroupLink& G = *HydroChains->Group(g);
    G.CountLoop = 0;
    if (G.Count < 1) continue;
    HydroPumpMessages();
    auto listHas = [](const TLink& L, bool Beg, int32_t V) {
      const int32_t n = Beg ? L.CountBegLink() : L.CountEndLink();
      for (int32_t i = 1; i <= n; ++i)
        if ((Beg ? L.GetBegLink(i) : L.GetEndLink(i)) == V) return true;
      return false;
    };
    // The side of M the walk enters by, leaving link K (number k) by its
    // start or its end: the list of M that holds k. Two links that meet at
    // both ends (two channels round an island) hold each other in both
    // lists; the side is then the end of M at K's end left by, or the walk
    // could leave M by neither side and never close the loop they make.
    auto entrySide = [&listHas](const TLink& K, int32_t k, bool KBeg, const TLink* M) {
      if (M == nullptr) return 2;
      const bool inBeg = listHas(*M, true, k), inEnd = listHas(*M, false, k);
      if (inBeg != inEnd) return inBeg ? 0 : 1;
      if (!inBeg) return 2;
      const TPointDouble p = KBeg ? K.BegKoord() : K.EndKoord();
      const TPointDouble b = M->BegKoord(), e = M->EndKoord();
      const double db = (b.X - p.X) * (b.X - p.X) + (b.Y - p.Y) * (b.Y - p.Y);
      const double de = (e.X - p.X) * (e.X - p.X) + (e.Y - p.Y) * (e.Y - p.Y);
      // Equal distances choose the start.
      return db <= de ? 0 : 1;
    };
    onPath.assign(size_t(G.Count) + 1, 0);
    reached.assign(size_t(G.Count) + 1, 0);
    reports.clear();
    // The walk starts at link 1; a chain may hold river systems that no
    // joint connects (the simple chains put every river of a map into one),
    // so a link no walk has reached starts a walk of its own.
    for (int32_t start = 1; start <= G.Count; ++start) {
      if (reached[size_t(start)]) continue;
      firstLoop.clear();
      const int32_t loopsBefore = G.CountLoop;
      path.assign(1, start);
      onPath[size_t(start)] = reached[size_t(start)] = 1;
      expanded.clear();
      stack.assign(1, TFrame{start, 2, 0, 1});
      while (!stack.empty()) {
        TFrame& f = stack.back();
        const TLink* L = G.Link(f.Link);
        bool leave = L == nullptr || f.Phase > 1;
        if (!leave) {
          const bool beg = f.Phase == 0;
          // The side the walk came in by is not walked out of.
          if (f.Next == 1 && f.Entry == (beg ? 0 : 1)) {
            ++f.Phase;
            continue;
          }
          if (f.Next > (beg ? L->CountBegLink() : L->CountEndLink())) {
            ++f.Phase;
            f.Next = 1;
            continue;
          }
          const int32_t m = beg ? L->GetBegLink(f.Next) : L->GetEndLink(f.Next);
          ++f.Next;
          if (m < 1 || m > G.Count) continue;
          if (onPath[size_t(m)]) {
            // Only the first loop of a walk is kept. It is the whole path plus the link met again,
            // so links leading up to the loop are in it too: path 1, 2, 3, 4 meeting 2 gives 1, 2,
            // 3, 4, 2.
            if (G.CountLoop++ == loopsBefore) {
              firstLoop = path;
              firstLoop.push_back(m);
            }
            leave = true;
          } else {
            const int32_t side = entrySide(*L, f.Link, beg, G.Link(m));
            // Sides are 0 to 2, so multiplying by 4 keeps the keys apart: link 5, side 1 is 21. A
            // link may thus be walked once for each side.
            if (!expanded.insert(int64_t(m) * 4 + side).second) continue;
            path.push_back(m);
            onPath[size_t(m)] = reached[size_t(m)] = 1;
            // The push may move the stack and leave f dangling, so f.Next is advanced beforehand
            // and f is not used afterwards.
            stack.push_back(TFrame{m, side, 0, 1});
            continue;
          }
        }
        if (leave) {
          // Only the path mark is lifted; reached stays, so no later walk starts from this link.
          onPath[size_t(stack.back().Link)] = 0;
          path.pop_back();
          stack.pop_back();
        }
      }
      if (!firstLoop.empty()) reports.push_back(firstLoop);
    }
    if (G.CountLoop > 0) {
      ++withLoops;
      // The first loop of every walk that found one.
      for (const std::vector<int32_t>& loop : reports)
        for (int32_t li : loop) {
          const TLink* L = G.Link(li);
          if (L == nullptr || L->CountXY() == 0) continue;
          const TPointDouble p = L->GetXY(L->CountXY());
          ErrList.Add(TElSpis{1, L->LinkData.LinkObj, L->CountXY(), p.X, p.Y});
        }
    }
  }
  HydroStatus("Найдено " + std::to_string(withLoops) + " групп с петлями. Всего групп " +
              std::to_string(HydroChains->Count));
  return true;
}
