/*
 * Validates wildcard masks and matches text against them. ParseSet steps over one bracketed set
 * and finds its end; InvalidMaskPos applies it to each set of the mask, and MatchesMask runs that
 * check first, so its own loop can count on closed sets. InSet tests one character against the
 * text between the brackets and must split it into ranges just as ParseSet does.
 */
#include "landscribe/kernel/CodeMask.h"

#include <vector>

namespace {

char FoldLatin(char C) { return C >= 'A' && C <= 'Z' ? char(C - 'A' + 'a') : C; }

// Parses the set that opens at Mask[I] ('['); Next := the index after its
// ']'. False for an unclosed set or a hyphen with nothing before it (Pos set).
[[nodiscard]] bool ParseSet(std::string_view Mask, size_t I, size_t& Next, int32_t& Pos) {
  size_t k = I + 1;
  if (k < Mask.size() && Mask[k] == '!') ++k;
  bool first = true;
  while (k < Mask.size() && Mask[k] != ']') {
    if (Mask[k] == '-' && first) {
      Pos = int32_t(k) + 1;
      return false;
    }
    // A hyphen right before the closing bracket joins nothing and counts as a character, so [a-]
    // holds a and the hyphen.
    if (k + 2 < Mask.size() && Mask[k + 1] == '-' && Mask[k + 2] != ']')
      k += 3;
    else
      k += 1;
    first = false;
  }
  if (k >= Mask.size()) {
    Pos = int32_t(Mask.size()) + 1;
    return false;
  }
  Next = k + 1;
  return true;
}

[[nodiscard]] bool InSet(std::string_view Set, char C) {
  size_t k = 0;
  bool negate = false;
  if (!Set.empty() && Set[0] == '!') {
    negate = true;
    k = 1;
  }
  // Unsigned values keep bytes above 127 after the Latin letters in a range test.
  const unsigned char c = static_cast<unsigned char>(FoldLatin(C));
  bool hit = false;
  while (k < Set.size()) {
    if (k + 2 < Set.size() && Set[k + 1] == '-') {
      const unsigned char lo = static_cast<unsigned char>(FoldLatin(Set[k]));
      const unsigned char hi = static_cast<unsigned char>(FoldLatin(Set[k + 2]));
      hit = hit || (c >= lo && c <= hi);
      k += 3;
    } else {
      hit = hit || c == static_cast<unsigned char>(FoldLatin(Set[k]));
      k += 1;
    }
  }
  // An empty set has no hit, so [] matches no character and [!] matches any one.
  return hit != negate;
}

}  // namespace

int32_t InvalidMaskPos(std::string_view Mask) {
  for (size_t i = 0; i < Mask.size(); ++i) {
    if (Mask[i] != '[') continue;
    size_t next = 0;
    int32_t pos = 0;
    if (!ParseSet(Mask, i, next, pos)) return pos;
    i = next - 1;
  }
  return 0;
}

std::string InvalidMaskText(std::string_view Mask, int32_t Pos) {
  std::string t = "'";
  t.append(Mask).append("' is an invalid mask at (").append(std::to_string(Pos)) += ')';
  return t;
}

bool MatchesMask(std::string_view Text, std::string_view Mask) {
  if (InvalidMaskPos(Mask) != 0) return false;
  // Iterative match with back-tracking to the last '*' (linear memory, no
  // recursion whatever the mask).
  size_t t = 0, m = 0;
  size_t starM = std::string_view::npos, starT = 0;
  while (t < Text.size()) {
    if (m < Mask.size() && Mask[m] == '*') {
      starM = m++;
      starT = t;
      continue;
    }
    bool step = false;
    size_t nextM = m + 1;
    if (m < Mask.size()) {
      if (Mask[m] == '?') {
        step = true;
      } else if (Mask[m] == '[') {
        int32_t pos = 0;
        (void)ParseSet(Mask, m, nextM, pos);  // the mask was found valid above
        // For [1-3] at m = 0, nextM is 5 and the set text is the 3 characters 1-3.
        step = InSet(Mask.substr(m + 1, nextM - m - 2), Text[t]);
      } else {
        step = FoldLatin(Mask[m]) == FoldLatin(Text[t]);
      }
    }
    if (step) {
      ++t;
      m = nextM;
    } else if (starM != std::string_view::npos) {
      // The last '*' takes one more character and the rest of the mask is tried again: for 211
      // against *1, starT goes 0, 1, 2 before both ends meet.
      m = starM + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (m < Mask.size() && Mask[m] == '*') ++m;
  return m == Mask.size();
}
