// The coordinates of KML: the tuples of a coordinates element read into
// points as writers write them (values joined by commas, tuples parted by
// blanks, a comma closing every tuple, a tuple wrapped at one of its
// commas, the plain form of words in threes, a blank after every comma),
// and the values that make no whole tuple, or were split by a guess,
// counted, so that the reader can say what it left or guessed; with the
// small readers of blanks, numbers and words the rest of the KML reader
// shares.
#pragma once
#include <cstdint>
#include <functional>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "landscribe/kernel/MyTypes.h"

namespace kml {

// The blanks of std::isspace in the "C" locale.
inline bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
// A word that is a finite number as a whole, an optional leading '+'.
[[nodiscard]] bool Number(std::string_view Word, double& V);
// The words of a text, parted by blanks.
std::vector<std::string_view> Words(std::string_view Text);

// The points of the text of one coordinates element, read piece by piece
// (a line, or the part of a line inside the element; a piece's end is a
// blank). Tuples are separated by blanks, their values by commas. Writers
// differ in what stands beside a comma: several close every tuple with a
// comma (after two values or three) and put a blank before the next one,
// others wrap a long tuple at one of its commas, and people writing by hand
// put a blank after every comma. So the values that commas join with no
// blank beside them (a segment) always stay together, a blank alone always
// parts them, and a run of segments that commas join across blanks is
// split into tuples of two or three values made of whole segments (Split);
// a segment that fits no tuple is left. A tuple whose first two values are
// numbers gives the point (latitude, longitude), the altitude dropped. A
// piece without commas, outside a run, is read in words of three
// (longitude, latitude, altitude) as the plain form of the file has it.
// Every value that is not put into a point is counted (TakeLeft): a line is
// never shorter than its file without a word.
//
// Where a run holds values each alone between commas (lone values), its
// text may allow several splits that leave as few values; such a split is
// a guess and its lone values are counted (TakeGuessed). The split above
// holds, except that a run of lone values alone is read in pairs, in
// triples or by that split, whichever puts its points closest together: a
// person writing "37.1, 55.1, 37.2, 55.2, 37.3, 55.3" means three points,
// one writing "37.1, 55.1, 0, 37.2, 55.2, 0" two. The file's whole tuples
// say how it writes them: segments of two or three values ("37.1,55.1" or
// "37.1,55.1,0", a comma after them or not) with no lone value beside
// them. Where they are all pairs, lone values are read as pairs: a lone
// value is never an altitude, and one without a partner is left (a cut-off
// "…37.2,55.2, 37.3," leaves 37.3), so that a track that doubles back is
// not read in threes for its points lying closer so. Only where that split
// reads lone values as triples, a lone value the longitude of one of them
// (not only the altitude of a pair written whole), and the third value of
// every triple that holds a lone value is 0 or a height that a tuple of
// three values of the element has, they are triples: "37.1, 55.1, 0, 37.2,
// 55.2, 0" is two points in a file of pairs too, and so is a tuple wrapped
// before its first comma ("37.1" at a line's end, ",55.1,0" on the next).
class TTupleReader {
 public:
  // A new file. Survey, asked at most once and only when a run's reading
  // depends on it, tells whether the whole tuples of the entire file are
  // pairs (WholePairsOnly of a reader that has read the whole file); with
  // none given, what this reader has seen so far tells.
  void StartFile(std::function<bool()> Survey) {
    fSurvey = std::move(Survey);
    fWholePairs = fWholeTriples = 0;
    fPairsFile = TFileForm::Unknown;
  }
  void Reset() {
    fCur.N = 0;
    fRun.clear();
    fComma = fBlank = fThirdKept = false;
    fPending.clear();
    fHeights.clear();
  }
  // One piece of the element's text, its points appended to Out.
  void Piece(std::string_view s, std::vector<TPointDouble>& Out);
  // The end of the element: a run left open ends too, and the runs whose
  // reading waited for the element's heights are read.
  void End(std::vector<TPointDouble>& Out) {
    CloseRun(Out);
    Settle(Out);
    fComma = fBlank = fThirdKept = false;
  }
  // Values not put into points so far; counting starts anew.
  int64_t TakeLeft() { return std::exchange(fLeft, 0); }
  // Lone values of runs split by a guess so far; counting starts anew.
  int64_t TakeGuessed() { return std::exchange(fGuessed, 0); }
  // The whole tuples read since StartFile are pairs, at least one.
  bool WholePairsOnly() const { return fWholePairs > 0 && fWholeTriples == 0; }

 private:
  static constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();
  // Values joined by commas with no blank beside them: the first two (NaN
  // when not a number), the third where the segment is joined to another
  // across a blank (else NaN) and how many.
  struct TSeg {
    double V0, V1, V2;
    uint32_t N;
  };
  // A split of a run's segments from one of them to its end: the values
  // left, the tuples and the joins of segments it takes, and its first step.
  struct TCost {
    int64_t Left = 0, Tuples = 0, Joins = 0;
    uint8_t Take = 0;  // the segments of the first step: 1..3 a tuple, 0 one segment left
    bool operator<(const TCost& o) const {
      return Left != o.Left ? Left < o.Left : Tuples != o.Tuples ? Tuples < o.Tuples : Joins < o.Joins;
    }
  };
  enum class TFileForm : uint8_t { Unknown, Pairs, Other };
  // A run read as triples in a file that may be one of pairs, waiting for
  // the heights of the element's tuples: its segments, its splits as
  // triples (Path) and as pairs, the third values of those triples that
  // are not 0, and where its points go in the element's.
  struct TPending {
    std::vector<TSeg> Run;
    std::vector<uint8_t> Path, PairsPath;
    std::vector<double> Thirds;
    size_t At = 0;
  };

  void CloseRun(std::vector<TPointDouble>& Out);
  // The tuple of N values that begins with segment S (its second value in
  // Next when S holds one value): its point, or its values left.
  void Tuple(const TSeg& S, const TSeg* Next, uint32_t N, std::vector<TPointDouble>& Out);
  // The tuple of T segments from segment I of the run is read as a point.
  bool TupleShape(size_t I, size_t T, bool PairsOnly) const;
  // A run of several segments split into tuples.
  void Split(std::vector<TPointDouble>& Out);
  // The points of the tuples of Path over segments Run.
  void Emit(const std::vector<TSeg>& Run, const std::vector<uint8_t>& Path, std::vector<TPointDouble>& Out);
  // Whether Path reads a lone value of the run as the longitude of a
  // triple; Thirds gets the third values other than 0 of its triples that
  // hold a lone value (a lone value, or the second of a segment after a
  // lone value).
  bool LoneTriples(const std::vector<uint8_t>& Path, std::vector<double>& Thirds) const;
  // The runs waiting for the element's heights, read into Out.
  void Settle(std::vector<TPointDouble>& Out);
  // The split of the run into Path (the segments of each step from the
  // first, 0 a segment left): the fewest values left, then the fewest
  // tuples (the altitude joined to its tuple), then the fewest joins; of
  // splits alike the one whose tuples come longest first (a lone value
  // after a pair is its altitude, not the next longitude). With PairsOnly
  // a tuple is a segment alone or two lone values. Found from the run's end
  // back, step by step; true when another split leaves as few values.
  bool Plan(bool PairsOnly, std::vector<uint8_t>& Path);
  // For a run of lone values alone: Path replaced by pairs or by triples
  // from its first value (what is short of a tuple at its end left) where
  // that reading puts its points closer together.
  void ByValues(std::vector<uint8_t>& Path);
  // The mean distance between the successive points of Path, in degrees.
  double MeanStep(const std::vector<uint8_t>& Path);
  // The file's whole tuples are pairs; asked of Survey once per file.
  bool PairsFile();

  TSeg fCur{0, 0, 0, 0};   // the open segment (N 0: none)
  std::vector<TSeg> fRun;  // the segments of the open run before it
  bool fComma = false;     // a comma since the last value
  bool fBlank = false;     // a blank since the last value
  // The text of the open segment's third value, kept for the next piece
  // where it is not read yet: a comma there may join the segment on (a
  // longer text is taken for no height).
  bool fThirdKept = false;
  uint8_t fThirdLength = 0;
  char fThirdText[32]{};
  int64_t fLeft = 0;
  int64_t fGuessed = 0;
  int64_t fWholePairs = 0, fWholeTriples = 0;  // the file's whole tuples so far
  TFileForm fPairsFile = TFileForm::Unknown;
  std::function<bool()> fSurvey;
  std::vector<TCost> fCost;  // Split's work lists, kept from run to run
  std::vector<uint8_t> fSplits;
  std::vector<uint8_t> fPath, fPairsPath, fOther;
  std::vector<TPointDouble> fScratch;
  std::vector<double> fThirds;
  std::vector<TPending> fPending;  // of the element, in its order
  std::vector<double> fHeights;    // the third values of the element's tuples of three values in runs
};

}  // namespace kml

// The points of the text of a coordinates element written on one line,
// appended as (latitude, longitude) pairs; the number of values put into no
// point is returned, and the lone values of runs split by a guess in
// Guessed. The line is read as TTupleReader reads a file of that one line:
// tuples are separated by blanks, their values by commas, the altitude
// optional; values joined by commas with no blank beside them stay in one
// tuple, and values that commas join across blanks (a comma closing every
// tuple, a tuple wrapped at a comma, a blank after every comma) are split
// into whole tuples of two or three values; a line without commas is read
// in words of three (longitude, latitude, altitude). Tuples whose longitude
// or latitude is not a number, values that fit no tuple and words that are
// not numbers are put into no point.
[[nodiscard]] int64_t KmlBlockLinePoints(std::string_view Line, std::vector<std::pair<double, double>>& Points,
                                         int64_t* Guessed = nullptr);
