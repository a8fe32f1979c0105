// Refuses one step of the file layer (sys::FileStep: a file made, bytes
// written, a length set, a rename, a flush) among those a piece of a test
// takes in one folder, as a full disk or a failing device refuses it at that
// point: a run with nothing refused counts the steps, then a run for each
// step refuses that one. Steps outside the folder are neither counted nor
// refused.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sys/filesteps.h"

namespace teststeps {

struct TStep {
  sys::FileStep Kind;
  std::string Path;  // the system path of the file
};

inline const char* KindName(sys::FileStep S) {
  switch (S) {
    case sys::FileStep::Create: return "create";
    case sys::FileStep::Write: return "write";
    case sys::FileStep::Size: return "size";
    case sys::FileStep::Rename: return "rename";
    case sys::FileStep::Flush: return "flush";
  }
  return "?";
}

class TRefusedStep {
 public:
  // Counts the steps on files under Folder (a system path) from now on and
  // refuses the K-th of them (from 1); none when K is 0. With Again the
  // step is refused once more when it is tried again at once.
  TRefusedStep(std::string Folder, int64_t K, bool Again = false)
      : folder_(std::move(Folder)), k_(K), again_(Again) {
    if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
    active_ = this;
    sys::FileStepHook = &Hook;
  }
  ~TRefusedStep() {
    sys::FileStepHook = nullptr;
    active_ = nullptr;
  }
  TRefusedStep(const TRefusedStep&) = delete;
  TRefusedStep& operator=(const TRefusedStep&) = delete;

  int64_t Count() const { return int64_t(steps_.size()); }
  const std::vector<TStep>& Steps() const { return steps_; }
  // Whether the K-th step came (and was refused).
  bool Refused() const { return k_ > 0 && Count() >= k_; }
  // Whether the refused step was tried again at once (and, with Again,
  // refused again).
  bool TriedAgain() const { return Refused() && Count() > k_ && Same(steps_[size_t(k_)], steps_[size_t(k_ - 1)]); }
  // The system path of the file whose step was refused; empty when none was.
  std::string RefusedPath() const { return Refused() ? steps_[size_t(k_ - 1)].Path : std::string(); }
  // The refused step as text ("write a$$$.mf"), for a trace.
  std::string RefusedText() const {
    if (!Refused()) return "nothing refused";
    const TStep& s = steps_[size_t(k_ - 1)];
    return std::string(KindName(s.Kind)) + " " + s.Path.substr(std::min(s.Path.size(), folder_.size())) +
           (again_ && TriedAgain() ? ", and again" : "");
  }

 private:
  static bool Hook(sys::FileStep Step, const std::string& Path) {
    TRefusedStep* r = active_;
    if (r == nullptr || Path.compare(0, r->folder_.size(), r->folder_) != 0) return true;
    r->steps_.push_back({Step, Path});
    const int64_t n = r->Count();
    return n != r->k_ && !(r->again_ && n == r->k_ + 1 && r->TriedAgain());
  }
  static bool Same(const TStep& A, const TStep& B) { return A.Kind == B.Kind && A.Path == B.Path; }
  static inline TRefusedStep* active_ = nullptr;
  std::string folder_;
  int64_t k_;
  bool again_;
  std::vector<TStep> steps_;
};

// Refuses every write into the files whose system paths end with Suffix
// (".mf": the metric files of the maps), while it lives, as a device that
// fails there would; every other step goes on.
class TWritesRefused {
 public:
  explicit TWritesRefused(std::string Suffix) {
    suffix_ = std::move(Suffix);
    sys::FileStepHook = &Hook;
  }
  ~TWritesRefused() { sys::FileStepHook = nullptr; }
  TWritesRefused(const TWritesRefused&) = delete;
  TWritesRefused& operator=(const TWritesRefused&) = delete;

 private:
  static bool Hook(sys::FileStep Step, const std::string& Path) {
    return Step != sys::FileStep::Write || !Path.ends_with(suffix_);
  }
  static inline std::string suffix_;
};

// Refuses the K-th write into a journal of a kept map ("....keep~": a full
// disk, a failing stick, for that one write alone), and counts the writes
// and length settings of other files after it, while it lives.
class TJournalWriteRefused {
 public:
  explicit TJournalWriteRefused(int K) {
    k = K;
    journal = 0;
    after = 0;
    sys::FileStepHook = &Hook;
  }
  ~TJournalWriteRefused() { sys::FileStepHook = nullptr; }
  TJournalWriteRefused(const TJournalWriteRefused&) = delete;
  TJournalWriteRefused& operator=(const TJournalWriteRefused&) = delete;
  static inline int k = 0, journal = 0, after = 0;

 private:
  static bool Hook(sys::FileStep Step, const std::string& Path) {
    const bool isJournal = Path.ends_with(".keep~");
    if (Step == sys::FileStep::Write && isJournal) return ++journal != k;
    if (journal >= k && !isJournal && (Step == sys::FileStep::Write || Step == sys::FileStep::Size)) ++after;
    return true;
  }
};

// The steps to refuse of a command that takes N: every one when there are
// at most Max, else the first and last few and an even spread between.
inline std::vector<int64_t> StepsToRefuse(int64_t N, int64_t Max) {
  std::vector<int64_t> ks;
  if (N <= Max) {
    for (int64_t k = 1; k <= N; ++k) ks.push_back(k);
    return ks;
  }
  const int64_t ends = Max / 4;
  for (int64_t k = 1; k <= ends; ++k) ks.push_back(k);
  const int64_t middle = Max - 2 * ends;
  for (int64_t i = 1; i <= middle; ++i) ks.push_back(ends + (N - 2 * ends) * i / (middle + 1));
  for (int64_t k = N - ends + 1; k <= N; ++k) ks.push_back(k);
  return ks;
}

}  // namespace teststeps
