// The one matcher of object-code and localisation masks ("3*", "31*",
// "[1-3]1??????", "[!7]*"): the whole text must match; "*" is any run of
// characters, "?" one character, a set in square brackets one character of
// the set, where two characters joined by a hyphen give a range and a
// leading "!" negates the set. Latin a to z compare without regard to case,
// every other character (Cyrillic included) exactly. File names have their
// own matcher in platform/sys; this one is for codes.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// 0 for a valid mask; else the 1-based position at which it fails: a set
// without its closing bracket fails one past the end, a hyphen with no
// character before it at the hyphen.
int32_t InvalidMaskPos(std::string_view Mask);
// "'<mask>' is an invalid mask at (<pos>)".
std::string InvalidMaskText(std::string_view Mask, int32_t Pos);
// The text matches the mask. An invalid mask matches nothing, and an empty
// mask only an empty text.
[[nodiscard]] bool MatchesMask(std::string_view Text, std::string_view Mask);
