// Reading KML files into a new map: every coordinates element becomes one
// object of the kind of the geometry tag met last (point, line, or area),
// the kind carried from file to file.
#pragma once
#include <string>
#include <vector>

// Why nothing was read from a KML file.
inline constexpr const char* kKmlCannotOpenText = "не открывается";
inline constexpr const char* kKmlBadDeclarationText = "неверное объявление XML";
inline constexpr const char* kKmlBadVersionText = "версия XML ";
inline constexpr const char* kKmlBadEncodingText = "кодировка ";
inline constexpr const char* kKmlNoCoordinatesText = "нет элементов coordinates";
inline constexpr const char* kKmlNoPointsText = "в элементах coordinates нет точек";
// What was left unread of a file, followed by the count.
inline constexpr const char* kKmlTracksLeftText = "не прочитаны треки gx:Track: ";
inline constexpr const char* kKmlOwnTracksLeftText = "не прочитаны треки Track: ";
inline constexpr const char* kKmlValuesLeftText = "не прочитаны значения координат вне целых точек: ";
// Values each alone between commas whose split into points only a guess
// could make, followed by their count.
inline constexpr const char* kKmlValuesGuessedText =
    "по догадке разделены на точки значения координат по одному между запятыми: ";

// Builds the map set SfName in WorkMap from Files, in their order. The
// files are read as XML: markup in order, comments and character data
// passed over, element names with or without a namespace prefix and with
// or without attributes, the XML declaration optional. A Point, LineString
// or LinearRing tag sets the kind; each coordinates element, on one line or
// many, makes one object of that kind from its tuples (KmlTuples.h),
// except that one written on one line inside a Point gives the point of its
// first two words, and one written on one line before any geometry tag
// gives nothing.
// The text is read in the encoding its bytes or its declaration give: a
// byte-order mark or a first '<' beside a zero byte tells UTF-16 (decoded),
// otherwise the declared encoding must be one whose ASCII characters are
// single bytes (UTF-8, US-ASCII, ISO-8859-n, windows-125n, KOI8-R/U, IBM866),
// or none be declared; only ASCII markup and numbers are read from it.
// A file from which nothing is read is named with the reason in Unread
// ("name - reason"): it cannot be opened, its declaration is not one of XML
// 1.x, its encoding is another (UTF-32 among them), it holds no coordinates
// element, or no point was read from them, the track elements left unread
// counted, each vocabulary's by its own name (gx:Track of Google's
// extension, Track of KML 2.3, known by the namespace declared for them
// whatever the prefix, an undeclared "gx" Google's; names of XML are of
// one case), and so the values of coordinates that made no whole tuple and
// the lone values split into tuples by a guess (KmlTuples.h). A file that
// was read but held track elements, or such values, is named in PartlyRead
// with their counts. False, with nothing
// written, when Files is empty, SfName, PointCode or LineCode is empty,
// SfName names an open map, no object was read, or the map cannot be made
// or saved (a half-made map is removed). An empty AreaCode is accepted.
[[nodiscard]] bool ReadKmlFiles(const std::vector<std::string>& Files, const std::string& SfName,
                                const std::string& PointCode, const std::string& LineCode, const std::string& AreaCode,
                                bool ConvertLines, std::vector<std::string>* Unread = nullptr,
                                std::vector<std::string>* PartlyRead = nullptr);
