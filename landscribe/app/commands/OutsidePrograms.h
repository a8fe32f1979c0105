// Outside programs started from the main window (the map checker, the
// classification editor, the coordinate calculator, the conversion-log
// viewer). They are not part of the system: each is looked up in the
// program's own directory by its name, then without ".exe", started in a
// normal window and not waited for. A missing one is named in a message and
// nothing else happens.
#pragma once
#include <string>

inline constexpr const char* kControlProgram = "control.exe ";
inline constexpr const char* kClassifyProgram = "Classify.exe ";
inline constexpr const char* kCoordCalcProgram = "CoordCalc.exe ";
inline constexpr const char* kStatProgram = "stat.exe ";
inline constexpr const char* kNoProgramText = "Не найдена программа ";

// The command line: the program directory, the name (with its trailing
// blank) and the argument.
std::string OutsideCommandLine(const std::string& Name, const std::string& Argument = "");
// Starts the program with one argument (its double quotes, if any, only
// group it); false, with the message, when it is missing or fails to start.
[[nodiscard]] bool StartOutsideProgram(const std::string& Name, const std::string& Argument = "");
