// Number text that never depends on the process locale.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace sys {

// printf-style formatting under the "C" locale whatever the process locale is.
std::string FormatC(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// "%-.16g": the form the library writes doubles in text files.
std::string FormatG16(double v);
// The 23-character exponent form " 1.50000000000000E+0000": a sign place
// (blank or '-'), one digit, '.', 14 digits, 'E', the exponent's sign and four
// digits.
std::string FormatExp23(double v);
// Shortest text that reads back as the same double.
std::string FormatShortest(double v);

// Whole-text parsers of a decimal number, "." as separator; "," is accepted as
// well when comma_ok (numbers a person typed). Leading and trailing blanks
// are allowed. False when the text is not a number.
[[nodiscard]] bool ParseDoubleText(std::string_view s, double& out, bool comma_ok = false);
[[nodiscard]] bool ParseIntText(std::string_view s, int64_t& out);

}  // namespace sys
