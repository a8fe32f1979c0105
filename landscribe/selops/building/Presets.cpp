/*
 * Reads the preset tables, turns their weights into percentages and picks an entry for a draw. The
 * order matters: LoadFromFile stores Int3 as 0, CaclPercent fills in the running sums, and
 * PickPresetEntry decides by those, so before CaclPercent it returns 0. Names and entry groups
 * grow together, which lets one index serve both.
 */
#include "landscribe/selops/building/Presets.h"

#include <algorithm>
#include <cmath>

#include "landscribe/kernel/FileUtils.h"
#include "platform/sys/file.h"
#include "platform/sys/path.h"
#include "platform/sys/numtext.h"

namespace {

bool WholeWord(std::string_view w, int32_t& V) {
  int64_t v = 0;
  if (w.empty() || !sys::ParseIntText(w, v) || v < INT32_MIN || v > INT32_MAX) return false;
  V = int32_t(v);
  return true;
}

// Round, halves to even. Weights of both signs give shares beyond 0..100
// (1 and -2 give -100 and 200), up to far beyond a whole number's range:
// those are held at its ends rather than overflow it.
int32_t WholePercent(double V) {
  return int32_t(std::clamp(std::nearbyint(V), double(INT32_MIN), double(INT32_MAX)));
}

}  // namespace

void TPresets_H::Clear() {
  fStrCont.Clear();
  fArr3IntCont.Clear();
}

bool TPresets_H::LoadFromFile(const std::string& FileName) {
  if (FileName.empty()) return false;
  std::string text;
  if (!sys::FileExists(FileName) || !sys::ReadWholeFile(FileName, text)) return false;
  // Cleared only after the file is read, so a failed read keeps the presets already loaded.
  Clear();
  size_t pos = 0;
  std::string_view line;
  while (NextTextLine(text, pos, line)) {
    if (line.empty() || line[0] == '*') continue;
    if (line[0] == ' ' || line[0] == '\t') {
      if (Count() == 0) continue;  // no preset to take it
      const std::string norm = NormalizeSeparators(line);
      const size_t b = norm.find(' ');
      if (b == std::string::npos) continue;
      // Words past the second are ignored: in "5 30 x" b is 1 and e is 4, giving floors 5 and
      // weight 30.
      const size_t e = norm.find(' ', b + 1);
      int32_t floors = 0, weight = 0;
      if (!WholeWord(std::string_view(norm).substr(0, b), floors) ||
          !WholeWord(std::string_view(norm).substr(b + 1, e == std::string::npos ? std::string::npos : e - b - 1),
                     weight))
        continue;
      fArr3IntCont.GetVal(Count())->AddVal(T3Int{floors, weight, 0});
      continue;
    }
    fStrCont.AddVal(std::string(line));
    fArr3IntCont.AddEmptyGroups(1);
  }
  return true;
}

bool TPresets_H::CaclPercent() {
  if (Count() == 0) return false;
  for (int32_t p = 1; p <= Count(); ++p) {
    T3IntCont& c = *fArr3IntCont.GetVal(p);
    double sum = 0;
    for (int32_t i = 1; i <= c.Count(); ++i) sum += c.GetVal(i).Int2;
    // Weights of 0 in all give no shares: the preset draws nothing.
    if (sum == 0) continue;
    double running = 0;
    for (int32_t i = 1; i <= c.Count(); ++i) {
      T3Int e = c.GetVal(i);
      // Weights 1 and 7 give 12.5 and 87.5, rounded to 12 and 88, with running values 12 and 100.
      // The sum adds the rounded shares, so three equal weights end at 99.
      e.Int2 = WholePercent(e.Int2 / sum * 100);
      running += e.Int2;
      e.Int3 = WholePercent(running);
      c.SetVal(i, e);
    }
  }
  return true;
}

int32_t PickPresetEntry(const T3IntCont& Preset, int32_t R) {
  const int32_t n = Preset.Count();
  if (n == 0 || Preset.GetVal(n).Int3 <= 0) return 0;
  int32_t prev = 0;
  for (int32_t i = 1; i <= n; ++i) {
    const int32_t run = Preset.GetVal(i).Int3;
    // With running values 33, 66 and 99, a draw of 33 picks entry 1 and 34 picks entry 2.
    if (run >= R && prev <= R) return i;
    prev = run;
  }
  // For R of 0 or more the loop fails only when every running value is below R, so a result of 0
  // here needs a negative R.
  return R > Preset.GetVal(n).Int3 ? n : 0;
}
