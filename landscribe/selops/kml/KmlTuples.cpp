#include "landscribe/selops/kml/KmlTuples.h"

#include <algorithm>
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

// The number that text B..E is as a whole, or NaN.
double Value(const char* B, const char* E) {
  double v = 0;
  return Number(std::string_view(B, size_t(E - B)), v) ? v : std::numeric_limits<double>::quiet_NaN();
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
    fThirdKept = false;
    double lon = 0;
    if (p < end && ReadInThrees(NormalizeSeparators(std::string_view(p, size_t(end - p))), Out, lon, fLeft))
      fCur = TSeg{lon, kNotANumber, kNotANumber, 1};
    return;
  }
  // The state is held in locals through the loop: the compiler cannot keep
  // members in registers across the appends.
  TSeg cur = fCur;
  bool comma = fComma, blank = fBlank;
  // The open segment's third value, not read yet: its text, here or kept
  // from the piece before.
  const char* third = fThirdKept ? fThirdText : nullptr;
  const char* thirdEnd = third != nullptr ? third + fThirdLength : nullptr;
  // The open segment is joined to the one before across a blank (a piece
  // starts after a blank, so a new segment).
  bool joined = false;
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
          // Joined across a blank: the run goes on, and the segment's
          // altitude may be a height of the element's.
          if (third != nullptr) cur.V2 = Value(third, thirdEnd);
          fRun.push_back(cur);
        } else {
          fCur = cur;  // parted by a blank alone: the run ends
          CloseRun(Out);
        }
      }
      joined = cur.N != 0 && comma;
      cur = TSeg{0, 0, kNotANumber, 1};
      third = nullptr;
    }
    comma = blank = false;
    // The first two values of a segment are read, in one pass over their
    // characters; the others are passed over. The third is read only where
    // the segment is joined to another across a blank (a plain file of
    // triples reads no altitude).
    if (cur.N <= 2) {
      const char* b = *p == '+' ? p + 1 : p;
      double& v = cur.N == 1 ? cur.V0 : cur.V1;
      const auto r = std::from_chars(b, end, v);
      if (r.ec != std::errc() || !std::isfinite(v) || (r.ptr < end && !IsBlank(*r.ptr) && *r.ptr != ','))
        v = kNotANumber;
      else
        p = r.ptr;
      while (p < end && !IsBlank(*p) && *p != ',') ++p;
      continue;
    }
    const char* at = p;
    while (p < end && !IsBlank(*p) && *p != ',') ++p;
    if (cur.N == 3) {
      if (joined) {
        cur.V2 = Value(at, p);
      } else {
        third = at;
        thirdEnd = p;
      }
    } else {
      third = nullptr;
    }
  }
  // The run stays open: the next line may go on with it.
  fComma = comma;
  fBlank = blank;
  fCur = cur;
  // The next line may join the segment on.
  fThirdKept = third != nullptr && size_t(thirdEnd - third) <= sizeof(fThirdText);
  if (fThirdKept && third != fThirdText) {
    fThirdLength = uint8_t(thirdEnd - third);
    std::memcpy(fThirdText, third, fThirdLength);
  }
}

void TTupleReader::CloseRun(std::vector<TPointDouble>& Out) {
  if (fRun.empty()) {
    // A run of one segment, the common case: a tuple or nothing.
    if (fCur.N != 0) {
      if (fCur.N == 2 || fCur.N == 3) ++(fCur.N == 2 ? fWholePairs : fWholeTriples);
      Tuple(fCur, nullptr, fCur.N, Out);
    }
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

bool TTupleReader::TupleShape(size_t I, size_t T, bool PairsOnly) const {
  if (I + T > fRun.size()) return false;
  uint64_t n = 0;
  for (size_t j = I; j < I + T; ++j) n += fRun[j].N;
  if (n < 2 || n > 3) return false;
  // Read as pairs, a lone value pairs with another lone value only: it is
  // no pair's altitude, and a pair written whole takes no altitude.
  if (PairsOnly && T > 1 && n != 2) return false;
  const TSeg& s = fRun[I];
  return std::isfinite(s.V0) && std::isfinite(s.N >= 2 ? s.V1 : fRun[I + 1].V0);
}

bool TTupleReader::Plan(bool PairsOnly, std::vector<uint8_t>& Path) {
  const size_t k = fRun.size();
  fCost.assign(k + 1, TCost{});
  // How many splits of the rest leave its fewest values, 2 meaning more.
  fSplits.assign(k + 1, 1);
  for (size_t i = k; i-- > 0;) {
    TCost best{INT64_MAX, 0, 0, 0};
    uint8_t splits = 0;
    const auto consider = [&](const TCost& c, size_t Next) {
      if (c.Left < best.Left)
        splits = fSplits[Next];
      else if (c.Left == best.Left)
        splits = uint8_t(std::min(2, splits + fSplits[Next]));
      if (c < best) best = c;
    };
    for (size_t t = 3; t >= 1; --t) {
      if (!TupleShape(i, t, PairsOnly)) continue;
      const TCost& rest = fCost[i + t];
      consider(TCost{rest.Left, rest.Tuples + 1, rest.Joins + int64_t(t) - 1, uint8_t(t)}, i + t);
    }
    const TCost& rest = fCost[i + 1];
    consider(TCost{rest.Left + fRun[i].N, rest.Tuples, rest.Joins, 0}, i + 1);
    fCost[i] = best;
    fSplits[i] = splits;
  }
  Path.clear();
  for (size_t i = 0; i < k;) {
    const uint8_t t = fCost[i].Take;
    Path.push_back(t);
    i += t == 0 ? 1 : t;
  }
  return fSplits[0] > 1;
}

double TTupleReader::MeanStep(const std::vector<uint8_t>& Path) {
  fScratch.clear();
  const int64_t left = fLeft;
  size_t i = 0;
  for (const uint8_t t : Path) {
    if (t != 0) {
      uint32_t n = 0;
      for (size_t j = i; j < i + t; ++j) n += fRun[j].N;
      Tuple(fRun[i], i + 1 < fRun.size() ? &fRun[i + 1] : nullptr, n, fScratch);
    }
    i += t == 0 ? 1 : t;
  }
  fLeft = left;
  if (fScratch.size() < 2) return HUGE_VAL;
  double sum = 0;
  for (size_t j = 1; j < fScratch.size(); ++j)
    sum += std::hypot(fScratch[j].X - fScratch[j - 1].X, fScratch[j].Y - fScratch[j - 1].Y);
  return sum / double(fScratch.size() - 1);
}

void TTupleReader::ByValues(std::vector<uint8_t>& Path) {
  const size_t k = fRun.size();
  double best = MeanStep(Path);
  for (const uint8_t n : {uint8_t(2), uint8_t(3)}) {
    // Tuples of n from the first value, what is short of one more left.
    const size_t tuples = k / n;
    bool whole = tuples >= 2;
    for (size_t i = 0; i < tuples * n && whole; i += n) whole = TupleShape(i, n, false);
    if (!whole) continue;
    fOther.assign(tuples, n);
    fOther.resize(tuples + k % n, 0);
    const double step = MeanStep(fOther);
    if (step < best) {
      best = step;
      Path.swap(fOther);
    }
  }
}

bool TTupleReader::PairsFile() {
  if (fPairsFile == TFileForm::Unknown) {
    // One whole triple settles it; pairs alone so far may meet one later.
    const bool pairs = fWholeTriples == 0 && (fSurvey ? fSurvey() : fWholePairs > 0);
    fPairsFile = pairs ? TFileForm::Pairs : TFileForm::Other;
  }
  return fPairsFile == TFileForm::Pairs;
}

void TTupleReader::Split(std::vector<TPointDouble>& Out) {
  const size_t k = fRun.size();
  int64_t lone = 0;
  for (size_t i = 0; i < k; ++i) {
    const TSeg& s = fRun[i];
    if (s.N == 1) {
      ++lone;
      continue;
    }
    if (s.N == 3 && std::isfinite(s.V2)) fHeights.push_back(s.V2);
    if ((s.N == 2 || s.N == 3) && (i == 0 || fRun[i - 1].N != 1) && (i + 1 == k || fRun[i + 1].N != 1))
      ++(s.N == 2 ? fWholePairs : fWholeTriples);
  }
  // A guess where another split leaves as few values (never without lone
  // values: a segment of two or three is a tuple by itself).
  if (Plan(false, fPath)) {
    fGuessed += lone;
    if (lone == int64_t(k)) ByValues(fPath);
  }
  if (lone > 0) {
    // The file's whole tuples are asked for only where they change the
    // reading, and not for triples at altitude 0; triples at other
    // altitudes wait for the heights of the element's other tuples.
    Plan(true, fPairsPath);
    if (fPairsPath != fPath) {
      if (LoneTriples(fPath, fThirds)) {
        if (!fThirds.empty()) {
          fPending.push_back({fRun, fPath, fPairsPath, fThirds, Out.size()});
          return;
        }
      } else if (PairsFile()) {
        fPath.swap(fPairsPath);
      }
    }
  }
  Emit(fRun, fPath, Out);
}

void TTupleReader::Emit(const std::vector<TSeg>& Run, const std::vector<uint8_t>& Path,
                        std::vector<TPointDouble>& Out) {
  size_t i = 0;
  for (const uint8_t t : Path) {
    if (t == 0) {
      fLeft += Run[i++].N;
      continue;
    }
    uint32_t n = 0;
    for (size_t j = i; j < i + t; ++j) n += Run[j].N;
    Tuple(Run[i], i + 1 < Run.size() ? &Run[i + 1] : nullptr, n, Out);
    i += t;
  }
}

bool TTupleReader::LoneTriples(const std::vector<uint8_t>& Path, std::vector<double>& Thirds) const {
  Thirds.clear();
  bool byLone = false;
  size_t i = 0;
  for (const uint8_t t : Path) {
    if (t == 0) {
      ++i;
      continue;
    }
    uint32_t n = 0;
    bool lone = false;
    for (size_t j = i; j < i + t; ++j) {
      n += fRun[j].N;
      lone = lone || fRun[j].N == 1;
    }
    if (lone && n == 3) {
      byLone = byLone || fRun[i].N == 1;
      const TSeg& last = fRun[i + t - 1];
      const double third = last.N == 1 ? last.V0 : last.V1;
      if (third != 0) Thirds.push_back(third);  // a value that is not a number too
    }
    i += t;
  }
  return byLone;
}

void TTupleReader::Settle(std::vector<TPointDouble>& Out) {
  if (!fPending.empty()) std::sort(fHeights.begin(), fHeights.end());
  // From the last: the places of the earlier ones stay as they are.
  for (size_t r = fPending.size(); r-- > 0;) {
    const TPending& p = fPending[r];
    const bool heights = std::all_of(p.Thirds.begin(), p.Thirds.end(), [this](double v) {
      return std::binary_search(fHeights.begin(), fHeights.end(), v);
    });
    fScratch.clear();
    Emit(p.Run, heights || !PairsFile() ? p.Path : p.PairsPath, fScratch);
    Out.insert(Out.begin() + std::ptrdiff_t(p.At), fScratch.begin(), fScratch.end());
  }
  fPending.clear();
  fHeights.clear();
}

}  // namespace kml

int64_t KmlBlockLinePoints(std::string_view Line, std::vector<std::pair<double, double>>& Points, int64_t* Guessed) {
  std::vector<TPointDouble> pts;
  kml::TTupleReader r;
  // The line is the whole file: its whole tuples are read first.
  r.StartFile([Line] {
    kml::TTupleReader whole;
    std::vector<TPointDouble> scratch;
    whole.StartFile(nullptr);
    whole.Piece(Line, scratch);
    whole.End(scratch);
    return whole.WholePairsOnly();
  });
  r.Piece(Line, pts);
  r.End(pts);
  for (const TPointDouble& p : pts) Points.push_back({p.X, p.Y});
  if (Guessed != nullptr) *Guessed = r.TakeGuessed();
  return r.TakeLeft();
}
