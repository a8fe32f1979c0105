// The sample symbol libraries, made by our own code: raster and vector point
// signs, line styles and area fills covering every kind the libraries know.
// The sample generator writes them next to the program; each entry carries
// a caption (Windows-1251) so that a legend can label it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct TSampleSymbol {
  std::string Library;  // ".pgm", ".vgm", ".lin" or ".plg"
  int32_t Number;       // the entry's number in its library, from 1
  std::string What;     // what it shows
  bool InLegend = true;  // false: a sign of the sample sheet's styles only
};

struct TSampleSymbolLibraries {
  std::vector<std::string> Raster, Vector, Lines, Fills;  // the streams of each library
  std::vector<TSampleSymbol> Entries;                      // in library order
};

TSampleSymbolLibraries MakeSampleSymbolLibraries();

// Writes BaseName + ".pgm", ".vgm", ".lin", ".plg" (BaseName: the program's
// path without its extension). False when a file cannot be written.
[[nodiscard]] bool WriteSampleSymbolLibraries(const std::string& BaseName, std::vector<TSampleSymbol>* entries = nullptr);
