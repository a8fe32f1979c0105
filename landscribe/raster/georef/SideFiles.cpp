#include "landscribe/raster/georef/SideFiles.h"

#include <FreeImage.h>

#include <cstring>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "geokern/api/coords.h"
#include "landscribe/kernel/FileUtils.h"
#include "landscribe/kernel/TransformFit.h"
#include "landscribe/mapstore/SF_Types.h"
#include "landscribe/raster/georef/RefPoints.h"
#include "landscribe/raster/import/FreeRead.h"
#include "platform/sys/file.h"
#include "platform/sys/numtext.h"
#include "platform/sys/path.h"
#include "platform/ui/interaction.h"

namespace {

// The lines of a text file; CR LF, LF, CR and LF CR all end a line, and the
// last line's end starts no further line.
bool ReadLines(const std::string& FileName, std::vector<std::string>& Lines) {
  Lines.clear();
  std::string text;
  if (!sys::FileExists(FileName) || !sys::ReadWholeFile(FileName, text)) return false;
  std::string cur;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      Lines.push_back(cur);
      cur.clear();
      if (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n') && text[i + 1] != c) ++i;
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) Lines.push_back(cur);
  return true;
}

// The blank-separated numbers of Text after its first Skip characters;
// false when the line is shorter than that, or fewer than Count numbers
// follow or one of them is not a number.
bool NumbersAfter(const std::string& Line, size_t Skip, size_t Count, std::vector<double>& Out) {
  Out.clear();
  if (Line.size() < Skip) return false;
  const std::string text = NormalizeSeparators(Line.substr(Skip));
  size_t pos = 0;
  while (Out.size() < Count && pos < text.size()) {
    size_t end = text.find(' ', pos);
    if (end == std::string::npos) end = text.size();
    double v;
    if (!sys::ParseDoubleText(text.substr(pos, end - pos), v)) return false;
    Out.push_back(v);
    pos = end + 1;
  }
  return Out.size() == Count;
}

std::string Extension(const std::string& FileName) {
  const size_t dot = FileName.rfind('.');
  const size_t slash = FileName.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return FileName.substr(dot);
}

// The GeoTIFF tags of a TIFF's first directory, read from the file itself:
// FreeImage builds over a system libtiff may not register these tags, and
// then its GeoTIFF metadata model stays empty. Each value found is handed
// to Found (tag, number of doubles, the doubles); false when the file is no
// readable classic TIFF.
template <class F>
bool ScanTiffGeoTags(const std::string& FileName, F Found) {
  // Only the head, the first directory and the two values are read: the
  // image itself may be gigabytes.
  const int64_t size = sys::FileSize(FileName);
  FILE* fp = size >= 8 ? std::fopen(sys::ToSystemPath(FileName).c_str(), "rb") : nullptr;
  if (fp == nullptr) return false;
  auto Read = [&](uint64_t at, uint64_t n, std::string& out) {
    out.assign(size_t(n), '\0');
    return at + n <= uint64_t(size) && std::fseek(fp, long(at), SEEK_SET) == 0 &&
           std::fread(out.data(), 1, size_t(n), fp) == size_t(n);
  };
  std::string t;
  bool ok = Read(0, 8, t);
  const bool le = ok && t[0] == 'I' && t[1] == 'I';
  ok = ok && (le || (t[0] == 'M' && t[1] == 'M'));
  auto U = [&](const std::string& b, uint64_t at, int n) {
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) {
      const uint64_t c = uint8_t(b[size_t(at) + size_t(i)]);
      v |= le ? c << (8 * i) : c << (8 * (n - 1 - i));
    }
    return v;
  };
  ok = ok && U(t, 2, 2) == 42;  // BigTIFF and others are not read here
  const uint64_t ifd = ok ? U(t, 4, 4) : 0;
  std::string dir;
  ok = ok && Read(ifd, 2, dir);
  const uint64_t n = ok ? U(dir, 0, 2) : 0;
  ok = ok && Read(ifd + 2, n * 12, dir);
  for (uint64_t i = 0; ok && i < n; ++i) {
    const uint64_t e = i * 12;
    const uint64_t tag = U(dir, e, 2), type = U(dir, e + 2, 2), count = U(dir, e + 4, 4);
    if ((tag != 33550 && tag != 33922) || type != 12) continue;  // 12: DOUBLE
    std::string val;
    ok = count <= uint64_t(size) / 8 && count * 8 > 4 && Read(U(dir, e + 8, 4), count * 8, val);
    if (!ok) break;
    std::vector<double> v(static_cast<size_t>(count));
    for (uint64_t k = 0; k < count; ++k) {
      const uint64_t bits = U(val, k * 8, 8);
      std::memcpy(&v[size_t(k)], &bits, 8);
    }
    Found(uint16_t(tag), v);
  }
  std::fclose(fp);
  return ok;
}

// Whether the file begins as a TIFF does (classic or big, either byte order).
bool HasTiffMark(const std::string& FileName) {
  sys::File f;
  unsigned char m[4];
  if (!f.Open(FileName, sys::File::kRead) || f.ReadAt(0, m, sizeof m) != int64_t(sizeof m)) return false;
  return (m[0] == 'I' && m[1] == 'I' && (m[2] == 42 || m[2] == 43) && m[3] == 0) ||
         (m[0] == 'M' && m[1] == 'M' && m[2] == 0 && (m[3] == 42 || m[3] == 43));
}

}  // namespace

std::string CornersName(const std::string& FileName) { return ChangeFileExt(FileName, ".corners"); }

bool PointsToCorners(const std::string& FileName, const TPointsPriv& Points, bool Swap) {
  ICoords* c = CreateCoords(nullptr, 4);
  if (c == nullptr) return false;
  c->AddRef();
  c->Clear();
  TPointPriv p;
  for (int32_t i = 1; Points.GetPoint(i, p); ++i) {
    const double row[4] = {Swap ? p.Ymap : p.Xmap, Swap ? p.Xmap : p.Ymap, p.Xr, p.Yr};
    c->AddRow(row);
  }
  const bool ok = c->Save(CornersName(FileName).c_str());
  c->Release();
  return ok;
}

bool ReadWorldFile(const std::string& FileName, KoefAfType& Koef) {
  std::vector<std::string> lines;
  if (!ReadLines(FileName, lines) || lines.size() != 6) return false;
  double v[6];
  for (int i = 0; i < 6; ++i)
    if (!sys::ParseDoubleText(lines[size_t(i)], v[i])) return false;
  Koef = KoefAfType{v[0], v[2], v[4], v[1], v[3], v[5]};
  return true;
}

bool WriteWorldFile(const std::string& FileName, const KoefAfType& K) {
  std::string text;
  for (double v : {K.a, K.d, K.b, K.e, K.c, K.f}) text += sys::FormatExp23(v) + "\r\n";
  return sys::WriteWholeFile(FileName, text);
}

std::string WorldFileName(const std::string& ImageName) {
  const std::string ext = Extension(ImageName);
  if (ext.size() < 2) return {};
  return ChangeFileExt(ImageName, (std::string(".") + ext[1] + ext.back() + "w").c_str());
}

bool WorldFileToPoints(const std::string& FileName, TPointsPriv& Points) {
  KoefAfType K;
  if (!ReadWorldFile(FileName, K)) return false;
  Points.Clear();
  for (auto [col, row] : {std::pair{0.0, 0.0}, {0.0, 1000.0}, {1000.0, 1000.0}, {1000.0, 0.0}}) {
    TPointPriv p{0, 0, col, row};
    TransPointAf(K, col, row, p.Xmap, p.Ymap);
    Points.AddPoint(p);
  }
  return true;
}

bool WorldFileToCorners(const std::string& FileName, bool Swap) {
  TPointsPriv pts;
  return WorldFileToPoints(FileName, pts) && PointsToCorners(FileName, pts, Swap);
}

bool ReadTxtGeoref(const std::string& FileName, TPointsPriv& Points) {
  std::vector<std::string> lines;
  if (!ReadLines(ChangeFileExt(FileName, ".txt"), lines) || lines.size() < 2) return false;
  if (lines[0].compare(0, 3, "Pix") != 0) return false;
  std::vector<double> px, dms;
  if (!NumbersAfter(lines[0], 13, 4, px) || !NumbersAfter(lines[1], 18, 12, dms)) return false;
  double D[4];
  for (int i = 0; i < 4; ++i) D[i] = dms[size_t(i * 3)] + dms[size_t(i * 3 + 1)] / 60 + dms[size_t(i * 3 + 2)] / 3600;
  const double x0 = px[0], y0 = px[1], x1 = px[2], y1 = px[3];
  Points.Clear();
  Points.AddPoint({D[2], D[1], x0, y0});
  Points.AddPoint({D[0], D[1], x0, y1});
  Points.AddPoint({D[0], D[3], x1, y1});
  Points.AddPoint({D[2], D[3], x1, y0});
  return true;
}

bool TxtGeorefToCorners(const std::string& FileName, bool Swap) {
  TPointsPriv pts;
  return ReadTxtGeoref(FileName, pts) && PointsToCorners(FileName, pts, Swap);
}

bool ReadImageGeoTags(const std::string& FileName, TPointsPriv& Points) {
  // Only a TIFF carries GeoTIFF tags, and it is read as one at once: asking
  // the image library for the file's type would try every format on a file
  // that is none, and hand every TIFF to its camera raw check as well, a
  // decoder of its own large size made for each file.
  if (!HasTiffMark(FileName)) return false;
  TRastrFreeRead reader;
  if (!reader.OpenTiffNoPixels(FileName)) return false;
  double scale[3] = {}, tie[6] = {};
  bool hasScale = false, hasTie = false, bad = false;
  FITAG* tag = nullptr;
  FIMETADATA* it = FreeImage_FindFirstMetadata(FIMD_GEOTIFF, reader.Bitmap(), &tag);
  if (it != nullptr) {
    do {
      const WORD id = FreeImage_GetTagID(tag);
      if (FreeImage_GetTagType(tag) != FIDT_DOUBLE || (id != 33550 && id != 33922)) continue;
      const DWORD len = FreeImage_GetTagLength(tag);
      const void* val = FreeImage_GetTagValue(tag);
      if (id == 33550) {
        if (len != sizeof(scale) || val == nullptr) {
          bad = true;
          break;
        }
        std::memcpy(scale, val, sizeof(scale));
        hasScale = true;
      } else {
        if (len != sizeof(tie) || val == nullptr) {  // exactly one tie point
          bad = true;
          break;
        }
        std::memcpy(tie, val, sizeof(tie));
        hasTie = true;
      }
    } while (FreeImage_FindNextMetadata(it, &tag));
    FreeImage_FindCloseMetadata(it);
  } else {
    ScanTiffGeoTags(FileName, [&](uint16_t id, const std::vector<double>& v) {
      if (bad) return;
      if (id == 33550) {
        if (v.size() != 3) bad = true;
        for (size_t i = 0; i < v.size() && i < 3; ++i) scale[i] = v[i];
        hasScale = true;
      } else {
        if (v.size() != 6) bad = true;  // exactly one tie point
        for (size_t i = 0; i < v.size() && i < 6; ++i) tie[i] = v[i];
        hasTie = true;
      }
    });
  }
  const int32_t W = reader.Width(), H = reader.Height();
  reader.Clear();
  if (bad || !hasScale || !hasTie || scale[0] == 0 || scale[1] == 0) return false;
  Points.Clear();
  for (auto [col, row] : {std::pair{0, 0}, {W - 1, 0}, {0, H - 1}, {W - 1, H - 1}}) {
    const double x = scale[0] * (col + 0.5 - tie[0]) + tie[3];
    const double y = tie[4] - scale[1] * (row + 0.5 - tie[1]);
    Points.AddPoint({x, y, double(col), double(row)});
  }
  return true;
}

bool ImageGeoTagsToCorners(const std::string& FileName, bool Swap) {
  TPointsPriv pts;
  return ReadImageGeoTags(FileName, pts) && PointsToCorners(FileName, pts, Swap);
}

bool ReadMapCalibration(const std::string& FileName, TPointsPriv& Points) {
  std::vector<std::string> lines;
  if (!ReadLines(ChangeFileExt(FileName, ".map"), lines) || lines.empty()) return false;
  if (lines[0].compare(0, 3, "Ozi") != 0) return false;
  size_t first = 0;
  while (first < lines.size() && lines[first].find("MMPXY,1,") == std::string::npos) ++first;
  // Four pixel lines and their four map lines; each line must be of its
  // kind, or a map line would be read as a pixel.
  if (first + 8 > lines.size()) return false;
  TPointPriv pts[4];
  std::vector<double> v;
  for (size_t i = 0; i < 8; ++i) {
    const std::string& line = lines[first + i];
    const size_t at = line.find(i < 4 ? "MMPXY," : "MMPLL,");
    if (at == std::string::npos || !NumbersAfter(line.substr(at), 8, 2, v)) return false;
    if (i < 4) {
      pts[i].Xr = v[0];
      pts[i].Yr = v[1];
    } else {
      pts[i - 4].Xmap = v[0];
      pts[i - 4].Ymap = v[1];
    }
  }
  Points.Clear();
  for (const TPointPriv& p : pts) Points.AddPoint(p);
  return true;
}

bool MapCalibrationToCorners(const std::string& FileName, bool Swap) {
  TPointsPriv pts;
  return ReadMapCalibration(FileName, pts) && PointsToCorners(FileName, pts, Swap);
}

bool SwapCornersXY(const std::string& FileName) {
  const std::string name = CornersName(FileName);
  if (!sys::FileExists(name)) return false;
  ICoords* c = CreateCoords(name.c_str(), 4);
  if (c == nullptr) return false;
  c->AddRef();
  for (int32_t r = 0; r < c->GetRowCount(); ++r) {
    double* row = c->GetRow(r);
    std::swap(row[0], row[1]);
  }
  const bool ok = c->Save(name.c_str());
  c->Release();
  return ok;
}

bool RemoveEarlierCorners(const std::string& FileName) {
  const std::string name = CornersName(FileName);
  if (!sys::FileExists(name) || (sys::DeleteFile(name) && !sys::FileExists(name))) return true;
  ui::MessageBox("Не могу удалить файл " + name, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
  return false;
}
