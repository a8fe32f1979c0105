// KML export: the line and area objects, or the point objects, of all open
// maps as placemarks of one KML 2.2 document in geodetic degrees (longitude
// first). Plane maps are converted from Gauss-Krueger metres; long lines go
// out in chunks that share their end points. Names and texts are
// Windows-1251 inside and UTF-8 in the document.
#pragma once
#include <cstdint>
#include <string>

#include "platform/sys/file.h"

class TPolyMetric;
struct TPointDouble;

// The document being written. Output is gathered and written in large
// pieces; a failed write is remembered and reported when the file is closed.
// The document goes to a temporary beside its name ("a.kml.new~") that
// replaces an earlier file of the name only when it is closed whole; a
// failed or abandoned one leaves that file as it was. (A name that is not
// a file, a device, is written into directly.)
class TKmlFile {
 public:
  TKmlFile() = default;
  ~TKmlFile();  // a document not closed is dropped
  TKmlFile(const TKmlFile&) = delete;
  TKmlFile& operator=(const TKmlFile&) = delete;
  [[nodiscard]] bool Create(const std::string& FileName);
  void Line(std::string_view s);
  void Number(double v);  // up to 15 significant digits, "."
  std::string& Buffer() { return fBuf; }
  void Flush();
  [[nodiscard]] bool Close();  // false when anything could not be written
  [[nodiscard]] bool Ok() const { return fOk; }

 private:
  sys::File fFile;
  std::string fName, fPart;  // the document's name and where it is written
  std::string fBuf;
  bool fOk = false;
};

// Creates the file and writes the declaration, the kml element and
// "<Document>"; false when the file cannot be created.
[[nodiscard]] bool KmlBegin(TKmlFile& F, const std::string& FileName);
// The closing line; the file is closed. False when a write failed.
[[nodiscard]] bool KmlEnd(TKmlFile& F);
// The style, then the placemark's name and style reference. Colour is
// 0x00BBGGRR; only its low 24 bits are written.
void KmlLineStyle(TKmlFile& F, const std::string& Name, int32_t Width, int32_t Colour);
void KmlEndPlacemark(TKmlFile& F);
// A line placemark of the points of Metric, each written (X, Y) as given.
void KmlLineString(TKmlFile& F, const std::string& Name, const TPolyMetric& Metric, int32_t Width, int32_t Colour);
void KmlLineString(TKmlFile& F, const std::string& Name, const TPointDouble* Points, int32_t Count, int32_t Width,
                   int32_t Colour);
// A point placemark of the first point of Metric at 10 above the ground.
void KmlPoint(TKmlFile& F, const std::string& Name, const TPolyMetric& Metric);

// The lines and areas (every part by itself) of the open maps, or with
// OnlySelected those in the selection. Step > 0 inserts vertices so that
// no edge is longer than Step degrees; a part of more than MaxPoints
// (at least 2) points is written in chunks. 0 when the document was
// written; otherwise a message was shown and the result is 1.
[[nodiscard]] int32_t ExportLinesToKml(const std::string& FileName, bool OnlySelected, bool OpenAfter, double Step,
                                       int32_t MaxPoints, int32_t Width, int32_t Colour);
// The point objects (localisation 1) from their first point.
[[nodiscard]] int32_t ExportPointsToKml(const std::string& FileName, bool OnlySelected, bool OpenAfter);
