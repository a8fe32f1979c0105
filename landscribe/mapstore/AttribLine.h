// The attribute line of a map object: every attribute as its name, a colon,
// its value and a slash ("141:152.5/9:A/"); the slash after the last
// attribute may be missing, and a value runs to the next slash or to the end
// of the line. Names are attribute numbers written as text; the height of an
// object is attribute "141".
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

class TStringCont;

// Finds the attribute Name (compared without regard to Windows-1251 letter
// case) at the start of the line or right after a slash, followed by its
// colon. On success Value is the stored value (up to the next slash or the
// end). Only whole names match: "141" is not found in "5141:1".
[[nodiscard]] bool FindAttrValue(std::string_view Line, std::string_view Name, std::string_view& Value);

// Number of attributes: 0 for an empty line, else 1 plus the slashes that
// are not the last character.
int32_t CountAttribs(std::string_view Line);

// Splits the line into parallel lists of names and values (both cleared
// first); "name:" directly followed by "/" or the end gives an empty value;
// text without a colon ends the split. False when memory was refused (the
// user told).
[[nodiscard]] bool ParseAttribLine(std::string_view Line, TStringCont& Names, TStringCont& Values);

// Line := Names[i] + ":" + Values[i] + "/" for every name.
void MakeAttribLine(const TStringCont& Names, const TStringCont& Values, std::string& Line);

// Joins two objects' lines: every attribute of Line2 with a non-empty name
// and value that Line1 lacks (names compared without regard to letter case)
// is appended; one present in both with a different value (compared without
// regard to letter case) gets value1 + " + " + value2. Line is written with
// a slash after every attribute. True.
[[nodiscard]] bool MergeAttribLines(std::string_view Line1, std::string_view Line2, std::string& Line);
