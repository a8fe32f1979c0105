// Code pages: the program's text is Windows-1251 bytes; these tables convert
// at the edges (screen, file names, UTF-8 formats) and fold case.
#pragma once
#include <string>
#include <string_view>

namespace sys {

// Unicode code point of a Windows-1251 byte (0x98, the one unassigned byte,
// maps to U+FFFD).
char32_t Cp1251ToUnicode(unsigned char c);
// Windows-1251 byte of a code point, or -1 when the page has none.
int UnicodeToCp1251(char32_t u);
// Unicode code point of a CP866 (DOS Cyrillic) byte.
char32_t Cp866ToUnicode(unsigned char c);
int UnicodeToCp866(char32_t u);

std::string Cp1251ToUtf8(std::string_view s);
// Characters without a Windows-1251 byte become '?'; bytes that are not
// valid UTF-8 are kept as they are (taken to be Windows-1251 already).
std::string Utf8ToCp1251(std::string_view s);
// Whether the text is well-formed UTF-8 holding at least one character
// beyond ASCII (Windows-1251 text practically never is).
[[nodiscard]] bool LooksLikeUtf8(std::string_view s);
std::u16string Cp1251ToUtf16(std::string_view s);
std::string Utf16ToCp1251(std::u16string_view s);
std::string Cp866ToCp1251(std::string_view s);
std::string Cp1251ToCp866(std::string_view s);

// Case folding of Windows-1251 text, Cyrillic letters included.
char UpperCp1251(char c);
char LowerCp1251(char c);
std::string UpperCp1251(std::string_view s);
std::string LowerCp1251(std::string_view s);
// Case folding of the letters a to z only; every other byte keeps its value.
inline char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }
inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }
std::string UpperAscii(std::string_view s);
std::string LowerAscii(std::string_view s);
// Compares ignoring case (Cyrillic-aware); <0, 0, >0 like strcmp.
int CompareNoCase1251(std::string_view a, std::string_view b);

}  // namespace sys
