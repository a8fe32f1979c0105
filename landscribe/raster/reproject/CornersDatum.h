// Datum and projection changes of a raster's georeference made by rewriting
// its ".corners" file in place (the raster itself is not touched): geodetic
// SK-42 to WGS-84 and back, and geodetic (SK-42, or WGS-84 shifted to SK-42)
// to Gauss-Krueger plane coordinates on SK-42 in the zone of the points'
// mean longitude. Only the first two columns change, in the raster family's
// axis order; heights are taken as 0. Each run changes the file again.
#pragma once
#include <string>

// True when the raster's ".corners" was found and rewritten.
[[nodiscard]] bool CornersSK42ToWGS84(const std::string& Raster);
[[nodiscard]] bool CornersWGS84ToSK42(const std::string& Raster);
// Nothing, false, when there is no ".corners", or one that cannot be read
// or has no rows; false too when it cannot be written.
[[nodiscard]] bool CornersBLToGaussSK42(const std::string& Raster, bool FromWGS84);

// Followed by the first ".corners" not rewritten (missing, unreadable, or
// not written) and how many more.
inline constexpr const char* kCornersNotRewritten = "Не могу пересчитать файл ";

// The four commands: every open raster is closed, the open dialog asks for
// rasters and each chosen one is rewritten in order; the ones that could not
// be are named in one message.
enum class TCornersCommand { SK42ToWGS84, WGS84ToSK42, WGS84ToGauss, SK42ToGauss };
void RunCornersCommand(TCornersCommand Command);
