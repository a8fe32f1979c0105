#include "landscribe/selops/kml/KmlTuples.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "landscribe/kernel/FileUtils.h"

namespace kml {

bool Number(std::string_view Word, double& V) {
  const char* b = Word.data();
  const char* e = b + Word.size();
  if (b < e && *b == '+') ++b;
  if (b == e) return false;
  const auto r = std::from_chars(b, e, V);
  return r.ec == std::errc() && r.ptr == e && std::isfinite(V);
}

std::vector<std::string_view> Words(std::string_view Text) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < Text.size()) {
    while (i < Text.size() && IsBlank(Text[i])) ++i;
    size_t j = i;
    while (j < Text.size() && !IsBlank(Text[j])) ++j;
    if (j > i) out.push_back(Text.substr(i, j - i));
    i = j;
  }
  return out;
}

namespace {

// Words of a normalised line consumed in threes; a word that is not a
// number is dropped and the next word starts a tuple again, and so is a
// longitude without a latitude after it; each counts in Left. A longitude
// that is the line's last word is left in Lon (true): the line may have
// been wrapped before the comma that joins it to its latitude.
bool ReadInThrees(const std::string& norm, std::vector<TPointDouble>& Points, double& Lon, int64_t& Left) {
  const std::vector<std::string_view> w = Words(norm);
  size_t i = 0;
  while (i < w.size()) {
    double lon = 0, lat = 0;
    if (!Number(w[i], lon)) {
      ++i;
      ++Left;
      continue;
    }
    if (++i == w.size()) {
      Lon = lon;
      return true;
    }
    while (i < w.size() && !Number(w[i], lat)) {
      ++i;
      ++Left;
    }
    if (i >= w.size()) {
      ++Left;  // the longitude
      break;
    }
    ++i;
    Points.push_back(TPointDouble{lat, lon});
    if (i < w.size()) ++i;  // the altitude
  }
  return false;
}

}  // namespace

void TTupleReader::Piece(std::string_view s, std::vector<TPointDouble>& Out) {
  const char* p = s.data();
  const char* end = p + s.size();
  // The line end before the piece is a blank.
  fBlank = true;
  if (!fComma && std::memchr(p, ',', size_t(end - p)) == nullptr) {
    // Nothing continues a run across a blank without a comma.
    CloseRun(Out);
    double lon = 0;
    if (p < end && ReadInThrees(NormalizeSeparators(std::string_view(p, size_t(end - p))), Out, lon, fLeft))
      fCur = TSeg{lon, kNotANumber, 1};
    return;
  }
  // The state is held in locals through the loop: the compiler cannot keep
  // members in registers across the appends.
  TSeg cur = fCur;
  bool comma = fComma, blank = fBlank;
  while (p < end) {
    const char c = *p;
    if (IsBlank(c)) {
      blank = true;
      ++p;
      continue;
    }
    if (c == ',') {
      comma = true;
      ++p;
      continue;
    }
    if (cur.N != 0 && comma && !blank) {
      if (cur.N < UINT32_MAX) ++cur.N;  // joined with no blank: the segment goes on
    } else {
      if (cur.N != 0) {
        if (comma) {
          fRun.push_back(cur);  // joined across a blank: the run goes on
        } else {
          fCur = cur;  // parted by a blank alone: the run ends
          CloseRun(Out);
        }
      }
      cur = TSeg{0, 0, 1};
    }
    comma = blank = false;
    // The first two values of a segment are read, in one pass over their
    // characters; the others are passed over.
    if (cur.N <= 2) {
      const char* b = *p == '+' ? p + 1 : p;
      double& v = cur.N == 1 ? cur.V0 : cur.V1;
      const auto r = std::from_chars(b, end, v);
      if (r.ec != std::errc() || !std::isfinite(v) || (r.ptr < end && !IsBlank(*r.ptr) && *r.ptr != ','))
        v = kNotANumber;
      else
        p = r.ptr;
    }
    while (p < end && !IsBlank(*p) && *p != ',') ++p;
  }
  // The run stays open: the next line may go on with it.
  fCur = cur;
  fComma = comma;
  fBlank = blank;
}

void TTupleReader::CloseRun(std::vector<TPointDouble>& Out) {
  if (fRun.empty()) {
    // A run of one segment, the common case: a tuple or nothing.
    if (fCur.N != 0) Tuple(fCur, nullptr, fCur.N, Out);
    fCur.N = 0;
    return;
  }
  if (fCur.N != 0) fRun.push_back(fCur);
  fCur.N = 0;
  Split(Out);
  fRun.clear();
}

void TTupleReader::Tuple(const TSeg& S, const TSeg* Next, uint32_t N, std::vector<TPointDouble>& Out) {
  const double lat = S.N >= 2 ? S.V1 : Next != nullptr ? Next->V0 : kNotANumber;
  if ((N == 2 || N == 3) && std::isfinite(S.V0) && std::isfinite(lat))
    Out.push_back(TPointDouble{lat, S.V0});
  else
    fLeft += N;
}

void TTupleReader::Split(std::vector<TPointDouble>& Out) {
  const size_t k = fRun.size();
  fCost.assign(k + 1, TCost{});
  for (size_t i = k; i-- > 0;) {
    const TSeg& s = fRun[i];
    TCost best{INT64_MAX, 0, 0, 0};
    uint64_t n = 0;
    size_t most = 0;
    for (size_t t = 1; t <= 3 && i + t <= k && n + fRun[i + t - 1].N <= 3; ++t) {
      n += fRun[i + t - 1].N;
      most = t;
    }
    for (size_t t = most; t >= 1; --t) {
      uint64_t m = 0;
      for (size_t j = i; j < i + t; ++j) m += fRun[j].N;
      if (m < 2) continue;
      const TCost& rest = fCost[i + t];
      const bool ok = std::isfinite(s.V0) && std::isfinite(s.N >= 2 ? s.V1 : fRun[i + 1].V0);
      const TCost c{rest.Left + (ok ? 0 : int64_t(m)), rest.Tuples + 1, rest.Joins + int64_t(t) - 1, uint8_t(t)};
      if (c < best) best = c;
    }
    const TCost drop{fCost[i + 1].Left + s.N, fCost[i + 1].Tuples, fCost[i + 1].Joins, 0};
    if (drop < best) best = drop;
    fCost[i] = best;
  }
  for (size_t i = 0; i < k;) {
    const uint8_t t = fCost[i].Take;
    if (t == 0) {
      fLeft += fRun[i++].N;
      continue;
    }
    uint32_t n = 0;
    for (size_t j = i; j < i + t; ++j) n += fRun[j].N;
    Tuple(fRun[i], i + 1 < k ? &fRun[i + 1] : nullptr, n, Out);
    i += t;
  }
}

}  // namespace kml

int64_t KmlBlockLinePoints(std::string_view Line, std::vector<std::pair<double, double>>& Points) {
  std::vector<TPointDouble> pts;
  kml::TTupleReader r;
  r.Piece(Line, pts);
  r.End(pts);
  for (const TPointDouble& p : pts) Points.push_back({p.X, p.Y});
  return r.TakeLeft();
}
