/*
 * Turns map objects into KML placemarks and streams them to disk through TKmlFile. Both exports
 * run the same path: Begin opens the document, ForEachObject walks the open maps and hands over
 * each accepted object's geometry in degrees, the callback swaps latitude and longitude and writes
 * placemarks, and Finish closes the file. The program-wide WorkMetric objects serve as scratch:
 * WorkMetric holds the current object, WorkMetric2 and WorkMetric3 the part being written.
 * TKmlFile buffers text and remembers a failed write, so success is known only once KmlEnd has
 * closed it.
 */
#include "landscribe/mapstore/KML_Unit.h"
#include "landscribe/mapstore/MapEdits.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "geokern/api/indices.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/PolyMetricVariants.h"
#include "landscribe/kernel/Smoothing.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/SfFile.h"
#include "platform/sys/codepage.h"
#include "platform/sys/numtext.h"
#include "platform/sys/path.h"
#include "platform/ui/application.h"
#include "platform/ui/interaction.h"
#include "platform/ui/shell.h"

namespace {

// The document is written out whenever this much has gathered.
constexpr size_t kFlushBytes = 1 << 20;
// Chunks share one point, so fewer than two points per chunk would never
// shorten the line.
constexpr int32_t kMinChunkPoints = 2;
constexpr uint32_t kRgbMask = 0xFFFFFF;

// A Windows-1251 text as UTF-8 with the XML markup characters escaped.
std::string XmlText(const std::string& s) {
  std::string u = sys::Cp1251ToUtf8(s), out;
  out.reserve(u.size());
  for (char c : u) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

// The file's name without directory and extension.
std::string BaseName(const std::string& FileName) {
  // The directory goes first, so a dot in a folder's name is not taken for an extension:
  // "my.maps/roads" gives "roads", and "a.b.kml" gives "a.b".
  size_t s = FileName.find_last_of("/\\");
  std::string b = s == std::string::npos ? FileName : FileName.substr(s + 1);
  size_t d = b.rfind('.');
  return d == std::string::npos ? b : b.substr(0, d);
}

// Writes "X,Y" with no separator after it; the caller must already have put longitude in X and
// must end the tuple.
void Coord(TKmlFile& F, const TPointDouble& p) {
  F.Number(p.X);
  F.Buffer() += ',';
  F.Number(p.Y);
}

// Visits the objects of every open map (or the selected ones) whose
// geometry is readable, in degrees; Take decides by the localisation.
template <class Take, class Write>
void ForEachObject(bool OnlySelected, Take take, Write write) {
  // Project slots are numbered from 1.
  for (int32_t k = 1; k <= Project.Count; ++k) {
    TElProject& slot = Project.ElProject[k];
    ISFFile* SF = slot.SFFile;
    // A slot without a readable map has nothing to export, like a closed one.
    if (SF == nullptr || !slot.SFFileOpen || !SF->Reset()) continue;
    while (SF->GetNextObject()) {
      ui::ProcessMessages();
      const int32_t rec = SF->GetNumbZap();
      // Selection and localisation are tested before the geometry is read, so rejected objects
      // cost little.
      if (OnlySelected && !IsSelected(k, rec)) continue;
      if (!take(SF->GetLoc())) continue;
      if (!GetObjMetric2D3D(SF, *WorkMetric, *WorkMetric3D) || WorkMetric->CountPoints() == 0) continue;
      // Plane coordinates are converted in place; an object that cannot be converted is left out,
      // as metres must not reach the document as degrees.
      if (MetricCoords && !WorkMetric->Trans_XY_BL(-1)) continue;
      write(rec, *WorkMetric);
    }
  }
}

// Must follow a successful Begin, which has checked that the scratch metrics exist. The document
// is opened only after the close has put it under its final name.
int32_t Finish(TKmlFile& F, const std::string& FileName, bool OpenAfter) {
  for (TPolyMetric* m : {WorkMetric, WorkMetric2, WorkMetric3}) m->Clear();
  if (!KmlEnd(F)) {
    ui::MessageBox("Ошибка записи файла " + FileName, std::string(), ui::MsgKind::Error);
    return 1;
  }
  if (OpenAfter) ui::ShellOpenFile(FileName);
  return 0;
}

[[nodiscard]] bool Begin(TKmlFile& F, const std::string& FileName) {
  if (WorkMetric == nullptr || WorkMetric2 == nullptr || WorkMetric3 == nullptr || WorkMetric3D == nullptr) return false;
  if (KmlBegin(F, FileName)) return true;
  ui::MessageBox("Невозможно создать файл " + FileName, std::string(), ui::MsgKind::Error);
  return false;
}

}  // namespace

// After Close there is nothing left to do here. Otherwise the gathered text is dropped unwritten
// and the temporary deleted; an empty fPart means direct writing, with nothing to remove.
TKmlFile::~TKmlFile() {
  if (!fFile.IsOpen()) return;
  fFile.Close();
  if (!fPart.empty()) (void)sys::DeleteFile(fPart);  // best effort: never the user's file
}

bool TKmlFile::Create(const std::string& FileName) {
  fBuf.clear();
  fName = FileName;
  // Something other than a file (a device) is written into, never
  // replaced.
  const bool file = !sys::PathExists(FileName) || sys::FileExists(FileName);
  fPart = file ? FileName + ".new~" : std::string();
  fOk = fFile.Open(file ? fPart : fName, sys::File::kCreate);
  return fOk;
}

void TKmlFile::Line(std::string_view s) {
  fBuf += s;
  fBuf += "\r\n";
  // Only this call tests the size; text added by Number or Buffer waits for the next Line.
  if (fBuf.size() >= kFlushBytes) Flush();
}

void TKmlFile::Number(double v) {
  char b[40];
  // to_chars ignores the locale, so the decimal separator is a point. 37.5 comes out as "37.5",
  // while 0.00001 would become "1e-05" and takes the other branch.
  auto r = std::to_chars(b, b + sizeof(b), v, std::chars_format::general, 15);
  // The exponent form is the program's own ("1.5E20"), made the slow way.
  if (r.ec != std::errc() || std::find(b, r.ptr, 'e') != r.ptr) fBuf += GeneralFloatText(v);
  else fBuf.append(b, r.ptr);
}

// One failure makes fOk false for good: later text is discarded, and the buffer is still emptied
// so that it does not grow.
void TKmlFile::Flush() {
  if (fOk && !fBuf.empty() && !fFile.Write(fBuf.data(), fBuf.size())) fOk = false;
  fBuf.clear();
}

// The file must be flushed and closed before the move, since only then is it known to be whole. A
// second call returns false.
bool TKmlFile::Close() {
  if (!fFile.IsOpen()) return false;
  Flush();
  if (!fFile.Flush()) fOk = false;
  fFile.Close();
  if (fPart.empty()) return fOk;
  fOk = fOk && sys::MoveFile(fPart, fName, true);
  if (!fOk) (void)sys::DeleteFile(fPart);  // best effort: the failure is told by the caller
  return fOk;
}

bool KmlBegin(TKmlFile& F, const std::string& FileName) {
  if (!F.Create(FileName)) return false;
  F.Line("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  F.Line("<kml xmlns=\"http://www.opengis.net/kml/2.2\">");
  F.Line("<Document>");
  return true;
}

bool KmlEnd(TKmlFile& F) {
  F.Line("</Document> </kml>");
  return F.Close();
}

// Leaves the placemark open for a geometry and KmlEndPlacemark. KML orders colour as alpha, blue,
// green, red, so FF for opaque goes before the digits: 0x0000FF gives "FF0000FF", opaque red. The
// mask keeps the field at six digits.
void KmlLineStyle(TKmlFile& F, const std::string& Name, int32_t Width, int32_t Colour) {
  F.Line("<Style id=\"aaa\"><LineStyle><color>FF" + sys::FormatC("%06X", uint32_t(Colour) & kRgbMask) +
         "</color><width>" + std::to_string(Width) + "</width></LineStyle></Style>");
  F.Line("<Placemark> <name>" + XmlText(Name) + "</name>");
  F.Line("<styleUrl>aaa</styleUrl>");
}

void KmlEndPlacemark(TKmlFile& F) { F.Line("</Placemark>"); }

void KmlLineString(TKmlFile& F, const std::string& Name, const TPointDouble* Points, int32_t Count, int32_t Width,
                   int32_t Colour) {
  KmlLineStyle(F, Name, Width, Colour);
  F.Line("<LineString> <extrude>1</extrude> <tessellate>1</tessellate> <coordinates>");
  for (int32_t i = 0; i < Count; ++i) {
    Coord(F, Points[i]);
    // The line end separates the tuples and lets a long line be flushed on the way.
    F.Line("");
  }
  F.Line("</coordinates> </LineString>");
  KmlEndPlacemark(F);
}

void KmlLineString(TKmlFile& F, const std::string& Name, const TPolyMetric& Metric, int32_t Width, int32_t Colour) {
  // The cast is only to reach the points, which are read and not changed.
  TPolyMetric& m = const_cast<TPolyMetric&>(Metric);
  KmlLineString(F, Name, m.GetPointerToPoints(), m.CountPoints(), Width, Colour);
}

void KmlPoint(TKmlFile& F, const std::string& Name, const TPolyMetric& Metric) {
  F.Line("<Placemark> <name>");
  F.Line(XmlText(Name));
  F.Line("</name> <Point> <altitudeMode>relativeToGround</altitudeMode> <coordinates>");
  // Needs at least one point, numbered from 1, with longitude in X; the ",10" that follows
  // completes the tuple with its altitude.
  Coord(F, Metric.GetMetricVal(1));
  F.Line(",10");
  F.Line("</coordinates> </Point> </Placemark>");
}

int32_t ExportLinesToKml(const std::string& FileName, bool OnlySelected, bool OpenAfter, double Step,
                         int32_t MaxPoints, int32_t Width, int32_t Colour) {
  TKmlFile F;
  if (!Begin(F, FileName)) return 1;
  const std::string base = BaseName(FileName);
  const int32_t maxPts = std::max(MaxPoints, kMinChunkPoints);
  // A zero, negative, infinite or NaN Step turns densifying off.
  const bool densify = std::isfinite(Step) && Step > 0;
  ForEachObject(
      OnlySelected, [](int32_t loc) { return SinglePartLoc(loc) == 2 || SinglePartLoc(loc) == 3; },
      [&](int32_t rec, TPolyMetric& m) {
        const std::string name = base + "_" + std::to_string(rec);
        for (int32_t part = 1; part <= m.CountPoly(); ++part) {
          if (!WorkMetric2->CopySubObjFrom(m, part)) continue;
          TPolyMetric* p = WorkMetric2;
          // When densifying fails, the part goes out with its own vertices.
          if (densify && DensifyPolyMetric(WorkMetric2, WorkMetric3, Step)) p = WorkMetric3;
          // Longitude first.
          TPointDouble* pts = p->GetPointerToPoints();
          const int32_t n = p->CountPoints();
          // The swap is made in the scratch copy, so m keeps its order for the parts still to be
          // copied.
          for (int32_t i = 0; i < n; ++i) std::swap(pts[i].X, pts[i].Y);
          if (n <= maxPts) {
            KmlLineString(F, name, pts, n, Width, Colour);
            continue;
          }
          int32_t at = 0;
          // With n = 10 and maxPts = 4 the chunks cover points 0-3, 3-6 and 6-9, named "_1" to
          // "_3"; at is then 9 and the loop ends. Stepping by cnt - 1 repeats the shared point,
          // and needs maxPts of at least 2 to advance at all.
          for (int32_t chunk = 1; n - at > 1; ++chunk) {
            const int32_t cnt = std::min(maxPts, n - at);
            KmlLineString(F, name + "_" + std::to_string(chunk), pts + at, cnt, Width, Colour);
            at += cnt - 1;
          }
        }
      });
  return Finish(F, FileName, OpenAfter);
}

int32_t ExportPointsToKml(const std::string& FileName, bool OnlySelected, bool OpenAfter) {
  TKmlFile F;
  if (!Begin(F, FileName)) return 1;
  const std::string base = BaseName(FileName);
  ForEachObject(
      OnlySelected, [](int32_t loc) { return loc == 1; },
      [&](int32_t rec, TPolyMetric& m) {
        TPointDouble p = m.GetMetricVal(1);
        std::swap(p.X, p.Y);
        // Cleared first, so that the metric holds this object's point alone.
        WorkMetric2->Clear();
        (void)WorkMetric2->AddSubObj(&p, 1);  // one point: always taken
        KmlPoint(F, base + "_" + std::to_string(rec), *WorkMetric2);
      });
  return Finish(F, FileName, OpenAfter);
}
