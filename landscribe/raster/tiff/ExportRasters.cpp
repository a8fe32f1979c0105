#include "landscribe/raster/tiff/ExportRasters.h"

#include <FreeImage.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "geokern/api/coords.h"
#include "geokern/api/raster.h"
#include "landscribe/kernel/ProgressUnit.h"
#include "landscribe/mapstore/SF_Types.h"
#include "landscribe/raster/georef/RefPoints.h"
#include "landscribe/raster/georef/SideFiles.h"
#include "landscribe/raster/import/FreeRead.h"
#include "landscribe/raster/process/RasterHandles.h"
#include "landscribe/raster/tiff/ImportTiff.h"
#include "landscribe/raster/tiff/TiffFile.h"
#include "landscribe/raster/window/MyRastr.h"
#include "platform/sys/file.h"
#include "platform/sys/numtext.h"
#include "platform/sys/path.h"
#include "platform/ui/application.h"
#include "platform/ui/interaction.h"

TExportGeoTIFFForm* ExportGeoTIFFForm = nullptr;

namespace {

// Pixels move in blocks of at most this many bytes.
constexpr uint64_t kExportBlockBytes = 10000000;
// A column whose northing changes by more than this share of its easting
// step (or a row likewise) is taken as rotated: one tie point with a scale
// would misplace the far edge by more than a hundredth of a pixel on a
// 10,000-pixel raster.
constexpr double kAxisTolerance = 1e-6;
constexpr double kZoneMillion = 1000000.0;
// The extent of geographic coordinates in degrees, and what a georeference
// fitted to a raster's reference points may give beyond it by rounding
// alone (about a tenth of a millimetre on the ground).
constexpr double kMaxLongitude = 180.0, kMaxLatitude = 90.0;
constexpr double kDegreeRounding = 1e-9;

void ErrorBox(const std::string& Text) {
  HideProgress();
  ui::MessageBox(Text, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
}

void SetWindowStatus(const std::string& Text) {
  if (MyRastrForm != nullptr && MyRastrForm->StatusBar1 != nullptr && MyRastrForm->StatusBar1->PanelCount() > 0)
    MyRastrForm->StatusBar1->SetPanelText(MyRastrForm->StatusBar1->PanelCount() - 1, Text);
}

std::string LowerExt(const std::string& FileName) {
  const size_t dot = FileName.rfind('.');
  const size_t slash = FileName.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string e = FileName.substr(dot);
  for (char& ch : e)
    if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
  return e;
}

// ".frm" and ".rlf" rasters keep the northing (latitude) first.
bool NorthingFirst(const std::string& FileName) {
  const std::string e = LowerExt(FileName);
  return e == ".frm" || e == ".rlf";
}

struct TOptions {
  int32_t Model = 0, Tie = 0, System = 0, Ellipsoid = 1, Projection = 0, Type = 0;
  std::string Zone = "6";
};

TOptions Options() {
  TOptions o;
  if (ExportGeoTIFFForm == nullptr) return o;
  const TExportGeoTIFFForm& f = *ExportGeoTIFFForm;
  o.Model = f.RadioGroup1->ItemIndex();
  o.Tie = f.RadioGroup2->ItemIndex();
  o.System = f.RadioGroup3->ItemIndex();
  o.Ellipsoid = f.RadioGroup4->ItemIndex();
  o.Projection = f.RadioGroup5->ItemIndex();
  o.Type = f.RadioGroup6->ItemIndex();
  o.Zone = f.NumbZone->Text();
  return o;
}

bool ParseZone(const std::string& Text, int32_t& Zone) {
  double v = 0;
  if (!sys::ParseDoubleText(Text, v, true) || v != std::floor(v) || v < 1 || v > 60) return false;
  Zone = int32_t(v);
  return true;
}

// Map points (easting, northing) of pixel positions through the raster's
// georeference.
bool PixelsToEN(ITransformedRaster* R, bool NorthFirst, std::vector<base::VERTEX>& P) {
  if (!R->ColRow2XY(P.data(), P.data(), int32_t(P.size()))) return false;
  if (NorthFirst)
    for (base::VERTEX& v : P) std::swap(v.x, v.y);
  return true;
}

// The ".corners" rows of FileName as (easting, northing, column, row).
std::vector<std::array<double, 4>> CornerRows(const std::string& FileName, bool NorthFirst) {
  std::vector<std::array<double, 4>> rows;
  const std::string name = CornersName(FileName);
  if (!sys::FileExists(name)) return rows;
  ICoords* c = CreateCoords(name.c_str(), 4);
  if (c == nullptr) return rows;
  c->AddRef();
  for (int32_t r = 0; r < c->GetRowCount(); ++r) {
    const double* v = c->GetRow(r);
    rows.push_back({NorthFirst ? v[1] : v[0], NorthFirst ? v[0] : v[1], v[2], v[3]});
  }
  c->Release();
  return rows;
}

// The raster window's pixel buffer, reused by every operation.
std::vector<uint8_t>& PixelBuffer() {
  static std::vector<uint8_t> own;
  return MyRastrForm != nullptr ? MyRastrForm->RastrPixBuf : own;
}

// Rows of a raster file whose tiles lie one after the other from its data
// offset (no tile table), read a band of tiles at a time with one plain
// read: the mapped reads of the library would fault in every page of a
// raster that is read once.
class TTileBandReader {
 public:
  // False when the file is of another layout or a band would need more than
  // kMaxBandBytes; the caller then reads through the library.
  bool Open(const std::string& FileName, const THeadRastr& H) {
    if (H.TableOffset != 0 || H.DataOffset < int64_t(sizeof(THeadRastr)) || H.FrameWidth <= 0 ||
        H.FrameHeight <= 0 || H.BytePerPixel <= 0 || H.ImageWidth <= 0 || H.ImageHeight <= 0)
      return false;
    fTw = H.FrameWidth, fTh = H.FrameHeight, fB = H.BytePerPixel, fW = H.ImageWidth, fH = H.ImageHeight;
    fAcross = (fW + fTw - 1) / fTw;
    const int64_t down = (fH + fTh - 1) / fTh;
    fBandBytes = fAcross * fTw * fTh * fB;
    if (fBandBytes > kMaxBandBytes || !fFile.Open(FileName, sys::File::kRead)) return false;
    fData = H.DataOffset;
    return fFile.Size() >= fData + down * fBandBytes;
  }
  // Rows Row0 .. Row0 + Rows - 1, each W * B bytes, into Out.
  bool GetRows(int64_t Row0, int64_t Rows, uint8_t* Out) {
    const int64_t rowBytes = fW * fB, segment = fTw * fB;
    for (int64_t r = Row0; r < Row0 + Rows; ++r) {
      const int64_t band = r / fTh;
      if (band != fBand) {
        fBuf.resize(size_t(fBandBytes));
        if (fFile.ReadAt(fData + band * fBandBytes, fBuf.data(), size_t(fBandBytes)) != fBandBytes) return false;
        fBand = band;
      }
      const uint8_t* in = fBuf.data() + (r % fTh) * segment;
      uint8_t* out = Out + (r - Row0) * rowBytes;
      for (int64_t tx = 0; tx < fAcross; ++tx) {
        const int64_t n = std::min(segment, rowBytes - tx * segment);
        std::memcpy(out + tx * segment, in + tx * segment * fTh, size_t(n));
      }
    }
    return true;
  }

 private:
  static constexpr int64_t kMaxBandBytes = int64_t(128) << 20;
  sys::File fFile;
  // Kept from export to export: a fresh buffer of this size costs a page
  // fault for every 4 KB.
  static std::vector<uint8_t>& BandBuffer() {
    static std::vector<uint8_t> b;
    return b;
  }
  std::vector<uint8_t>& fBuf = BandBuffer();
  int64_t fTw = 0, fTh = 0, fB = 0, fW = 0, fH = 0, fAcross = 0, fBandBytes = 0, fData = 0, fBand = -1;
};

}  // namespace

namespace {

// Whether the GeoTIFF export may put its file at Out. A TIFF there that this
// export wrote is replaced when the person says so; any other TIFF there
// is taken for the one the raster was imported from (the TIFF import names
// its raster after its source) and is never replaced.
bool MayReplaceTiff(const std::string& Out) {
  if (!sys::FileExists(Out)) return true;
  TTIFF_File t;
  pHdrTiff h = nullptr;
  const bool ours = t.Open(Out) && t.GetTiffHdr(h) && t.HasWritersLayout();
  t.Close();
  if (!ours) {
    ErrorBox(std::string(kSourceKept) + Out);
    return false;
  }
  return ui::MessageBox(kOverwriteQuestion, "", ui::MsgKind::Confirmation, ui::MsgButtons::OkNo) == ui::mrOk;
}

}  // namespace

int32_t GaussKrugerEpsg(int32_t Zone, bool Carry) {
  // Pulkovo 1942 / Gauss-Kruger zone N (false easting N,500,000) and
  // Gauss-Kruger NN (500,000): EPSG 28402-28432 and 28462-28492.
  if (Zone < 2 || Zone > 32) return 0;
  return Carry ? 28400 + Zone : 28460 + Zone;
}

bool ExportTiff(const std::string& FileName) {
  TRef<ITransformedRaster> raster(OpenTransformedRaster(FileName.c_str(), false, false));
  if (!raster) return false;
  if (ReadRasterHead(FileName.c_str(), &WorkHead, int32_t(sizeof(THeadRastr))) < int32_t(sizeof(THeadRastr)))
    return false;
  if (!raster->IsReady()) return false;
  const int64_t W = raster->GetImageWidth(), H = raster->GetImageHeight(), B = raster->GetCellSize();
  if (W < 1 || H < 1 || B < 1 || B > 4) return false;
  const TOptions opt = Options();
  const bool northFirst = NorthingFirst(FileName);
  THeadRastr head = WorkHead;
  if (uint64_t(W) * uint64_t(H) * uint64_t(B) > UINT32_MAX) {
    ErrorBox(kTiffTooLarge);
    return false;
  }
  const uint64_t rowBytes = uint64_t(W) * uint64_t(B);
  if (rowBytes > kExportBlockBytes) return false;

  THdrTIFF h;
  h.Compression = 1;
  h.Thresholding = 1;
  h.PlanarConfig = 1;
  h.LengthX = uint32_t(W);
  h.LengthY = uint32_t(H);
  h.RowsPerStrip = uint32_t(H);
  h.NumbStripByteCounts = uint32_t(H * W * B);
  switch (B) {
    case 1: h.RGB_type = 1, h.SamplesPerPixel = 1, h.BitsPerSample = 8; break;
    // Heights are signed: without SampleFormat every reader takes -5 m
    // for 65531.
    case 2: h.RGB_type = 1, h.SamplesPerPixel = 1, h.BitsPerSample = 16, h.SampleFormat = 2; break;
    case 3: h.RGB_type = 2, h.SamplesPerPixel = 3, h.BitsPerSample = 8; break;
    default: h.RGB_type = 1, h.SamplesPerPixel = 1, h.BitsPerSample = 32, h.SampleFormat = 3; break;  // floats
  }
  h.ResolutionUnit = WorkHead.ResolutionUnit == 0 ? 1 : uint16_t(WorkHead.ResolutionUnit);
  auto Res = [](double v) { return std::isfinite(v) && v > 0 ? uint32_t(std::min(std::nearbyint(v), 4e9)) : 0u; };
  h.XResolution = Res(WorkHead.XResolution);
  h.YResolution = Res(WorkHead.YResolution);

  // Tie points from the reference points, raster space from pixel corners
  // under "Ячейка - площадь".
  const double half = opt.Model == 0 ? 0.5 : 0.0;
  std::vector<double> ties;
  for (const auto& r : CornerRows(FileName, northFirst))
    ties.insert(ties.end(), {r[2] + half, r[3] + half, 0, r[0], r[1], 0});
  if (!ties.empty() && opt.Tie == 0) {
    if (W < 2 || H < 2) {
      ErrorBox(kTiffTooSmallForScale);
      return false;
    }
    std::vector<base::VERTEX> p = {{0, 0}, {double(W - 1), 0}, {0, double(H - 1)}};
    if (!PixelsToEN(raster.Get(), northFirst, p)) return false;
    const double dEr = p[1].x - p[0].x, dNr = p[1].y - p[0].y, dEc = p[2].x - p[0].x, dNc = p[2].y - p[0].y;
    // A pixel scale holds no rotation or flip.
    if (!(dEr > 0 && dNc < 0 && std::fabs(dNr) <= kAxisTolerance * dEr && std::fabs(dEc) <= kAxisTolerance * -dNc)) {
      ErrorBox(kOneTieNeedsNorthUp);
      return false;
    }
    h.GeoScales = {std::hypot(dEr, dNr) / double(W - 1), std::hypot(dEc, dNc) / double(H - 1), 1.0};
    ties.resize(6);
  }
  if (!ties.empty()) {
    std::vector<uint16_t> keys = {1024, 0, 1, uint16_t(opt.System == 1 ? 1 : 2),
                                  1025, 0, 1, uint16_t(opt.Model == 0 ? 1 : 2)};
    if (opt.System == 1) {
      int32_t zone = 0;
      if (!ParseZone(opt.Zone, zone)) {
        ErrorBox(kBadZone);
        return false;
      }
      // The eastings of the tie points and of the raster's corners either
      // carry the zone's millions or lie below 1,000,000.
      std::vector<base::VERTEX> c = {
          {-0.5, -0.5}, {double(W) - 0.5, -0.5}, {-0.5, double(H) - 0.5}, {double(W) - 0.5, double(H) - 0.5}};
      if (!PixelsToEN(raster.Get(), northFirst, c)) return false;
      std::vector<double> east;
      for (const base::VERTEX& v : c) east.push_back(v.x);
      for (size_t k = 0; k < ties.size(); k += 6) east.push_back(ties[k + 3]);
      const double lo = zone * kZoneMillion;
      const bool carry = std::all_of(east.begin(), east.end(), [&](double e) { return e >= lo && e < lo + kZoneMillion; });
      const bool below = std::all_of(east.begin(), east.end(), [&](double e) { return e < kZoneMillion; });
      if (!carry && !below) {
        ErrorBox(kZoneMismatch);
        return false;
      }
      int32_t code = 0;
      if (opt.Projection == 0) {
        code = GaussKrugerEpsg(zone, carry);
      } else {
        code = 32600 + zone;
        // UTM eastings have no zone number in front.
        if (carry)
          for (size_t k = 0; k < ties.size(); k += 6) ties[k + 3] -= lo;
      }
      if (code == 0) {
        ErrorBox(kBadZone);
        return false;
      }
      keys.insert(keys.end(), {3072, 0, 1, uint16_t(code), 3076, 0, 1, 9001});
    } else {
      // Degrees or nothing: a raster placed in metres written as latitude
      // and longitude would lie nowhere. The corner cells' centres and the
      // tie points lie on the earth; the outer edges may lie half a cell
      // beyond the 180th meridian or a pole (a grid whose centres are on
      // them), and a raster whose edges lie on them gives them back through
      // its fitted georeference only to within rounding.
      std::vector<base::VERTEX> c = {{0, 0}, {double(W - 1), 0}, {0, double(H - 1)}, {double(W - 1), double(H - 1)}};
      if (!PixelsToEN(raster.Get(), northFirst, c)) return false;
      for (size_t k = 0; k < ties.size(); k += 6) c.push_back({ties[k + 3], ties[k + 4]});
      const bool degrees = std::all_of(c.begin(), c.end(), [](const base::VERTEX& v) {
        return std::fabs(v.x) <= kMaxLongitude + kDegreeRounding && std::fabs(v.y) <= kMaxLatitude + kDegreeRounding;
      });
      if (!degrees) {
        ErrorBox(kNotGeographic);
        return false;
      }
      keys.insert(keys.end(), {2048, 0, 1, uint16_t(opt.Ellipsoid == 0 ? 4284 : 4326), 2054, 0, 1, 9102});
    }
    h.TiePoints.Count = uint32_t(ties.size() / 6);
    h.TiePoints.pTiePoints = ties;
    h.GeoKeys.CountBlocks = 4;
    h.GeoKeys.GeoKeyHdr = {1, 1, 0, 4};
    h.GeoKeys.pGeoKeyBlocks = keys;
    if (TTIFF_File::GeoDataEnd(h) > kTiffStripOffset) {
      ErrorBox(kTooManyTiePoints);
      return false;
    }
  }

  const std::string out = ChangeFileExt(FileName, ".tif");
  if (!MayReplaceTiff(out)) return false;
  const std::string tmp = ChangeFileExt(FileName, ".exporting.tif");
  TTIFF_File& tiff = RastrTiffFile();
  if (!tiff.New(tmp)) {
    ErrorBox(kCantCreateTiff);
    return false;
  }
  bool ok = tiff.SetTiffHdr(&h);
  const uint32_t L = uint32_t(kExportBlockBytes / rowBytes);
  const uint32_t blocks = uint32_t((uint64_t(H) + L - 1) / L);
  std::vector<uint8_t>& buf = PixelBuffer();
  buf.resize(size_t(std::min<uint64_t>(L, uint64_t(H)) * rowBytes));
  TTileBandReader bands;
  const bool direct = head.ImageWidth == W && head.ImageHeight == H && head.BytePerPixel == B && bands.Open(FileName, head);
  ClearProgressBar();
  SetProgressCaption("Экспорт TIFF");
  ShowProgress();
  for (uint32_t b = 1; ok && b <= blocks; ++b) {
    ui::ProcessMessages();
    const uint64_t row0 = uint64_t(b - 1) * L;
    const uint32_t rows = uint32_t(std::min<uint64_t>(L, uint64_t(H) - row0));
    ok = (direct ? bands.GetRows(int64_t(row0), rows, buf.data())
                 : raster->GetPixelBlock(0, int32_t(row0), int32_t(W), int32_t(rows), buf.data())) &&
         tiff.WriteTiffBlock(uint32_t(row0 + 1), rows, uint32_t(rowBytes), buf.data());
    SetWindowStatus("Блок " + std::to_string(b) + "/" + std::to_string(blocks));
    SetProgressPos(int32_t(uint64_t(b) * 100 / blocks));
  }
  ok = ok && tiff.WriteTiffHdr();
  tiff.Close();
  HideProgress();
  raster.Reset();
  if (ok) (void)sys::DeleteFile(out);  // not renamed over: see ImportTiff; the move replaces one that stays
  if (!ok || !sys::MoveFile(tmp, out, true)) {
    (void)sys::DeleteFile(tmp);  // the export has failed either way
    ErrorBox(std::string(kCantSaveImage) + out);
    return false;
  }
  return true;
}

bool ExportRasterImage(const std::string& FileName, int32_t Type) {
  static const char* const kExt[4][2] = {{".TIF", ".Tfw"}, {".JPG", ".Jgw"}, {".PNG", ".Pgw"}, {".BMP", ".Bpw"}};
  static const FREE_IMAGE_FORMAT kFormat[4] = {FIF_TIFF, FIF_JPEG, FIF_PNG, FIF_BMP};
  if (Type < 0 || Type > 3) return false;
  TRef<ITransformedRaster> raster(OpenTransformedRaster(FileName.c_str(), false, false));
  if (!raster) return false;
  if (ReadRasterHead(FileName.c_str(), &WorkHead, int32_t(sizeof(THeadRastr))) < int32_t(sizeof(THeadRastr)))
    return false;
  const int32_t W = raster->GetImageWidth(), H = raster->GetImageHeight(), B = raster->GetCellSize();
  if (W < 1 || H < 1 || B < 1) return false;
  if (B == 4) {
    ErrorBox(kCellSizeNotExported);
    return false;
  }
  // Heights stay 16-bit grey; JPEG and BMP have no such pixels.
  if (B == 2 && (Type == 1 || Type == 3)) {
    ErrorBox(k16BitImageFormats);
    return false;
  }
  const std::string out = ChangeFileExt(FileName, kExt[Type][0]);
  if (sys::FileExists(out)) {
    if (ui::MessageBox(kOverwriteQuestion, "", ui::MsgKind::Confirmation, ui::MsgButtons::OkNo) != ui::mrOk)
      return false;
    if (!sys::DeleteFile(out)) {
      ErrorBox(std::string(kCantSaveImage) + out);
      return false;
    }
  }
  FreeImage_Initialise(FALSE);
  FIBITMAP* bmp = B == 2 ? FreeImage_AllocateT(Type == 0 ? FIT_INT16 : FIT_UINT16, W, H, 16)
                         : FreeImage_Allocate(W, H, B * 8);
  if (bmp == nullptr) {
    ErrorBox(std::string(kCantSaveImage) + out);
    return false;
  }
  if (B == 1) {
    IPaletteEx* pal = nullptr;
    const std::string palName = ChangeFileExt(FileName, ".palette");
    if (sys::FileExists(palName)) pal = LoadPalette(palName.c_str());
    if (pal != nullptr) {
      pal->AddRef();
      RGBQUAD* q = FreeImage_GetPalette(bmp);
      for (int32_t i = 0; i < 256 && q != nullptr; ++i) {
        PALETTERGB c{};
        if (!pal->GetValue(&c, i)) break;
        q[i] = {c.b, c.g, c.r, 0};
      }
      pal->Release();
    }
  }
  std::vector<uint8_t> row(size_t(W) * size_t(B));
  ClearProgressBar();
  SetProgressCaption("Экспорт");
  ShowProgress();
  bool ok = true;
  for (int32_t i = 0; ok && i < H; ++i) {
    if (i % 64 == 0) ui::ProcessMessages();
    ok = raster->GetPixelBlock(0, i, W, 1, row.data());
    if (B == 3) SwapRgbLine(row.data(), W);
    std::memcpy(FreeImage_GetScanLine(bmp, H - 1 - i), row.data(), row.size());
    if (i % 64 == 63 || i == H - 1) SetProgressPos(int32_t(int64_t(i + 1) * 100 / H));
  }
  SetProgressBarText(" Запись растра на диск ...");
  ok = ok && FreeImage_Save(kFormat[Type], bmp, sys::ToSystemPath(out).c_str(), 0) != 0;
  FreeImage_Unload(bmp);
  if (!ok) {
    (void)sys::DeleteFile(out);  // the export has failed either way
    raster.Reset();
    ErrorBox(std::string(kCantSaveImage) + out);
    return false;
  }
  if (raster->IsReady()) {
    const bool northFirst = NorthingFirst(FileName);
    KoefAfType k{};
    bool fitted = false;
    const auto rows = CornerRows(FileName, northFirst);
    if (!rows.empty()) {
      TRastrsPriv priv;
      priv.SetMemForMaps(1);
      // Map 1 was made room for just above: the points are never refused.
      for (const auto& r : rows) (void)priv.AddPointForMap(1, {r[0], r[1], r[2], r[3]});
      fitted = priv.CalcAfKoeff() && priv.GetAfKoeffForMap(1, k);
      priv.Clear();
    } else {
      // A georeference of its own (a terrain-tile list): three pixels of it.
      std::vector<base::VERTEX> p = {{0, 0}, {1, 0}, {0, 1}};
      if (PixelsToEN(raster.Get(), northFirst, p)) {
        k = {p[1].x - p[0].x, p[2].x - p[0].x, p[0].x, p[1].y - p[0].y, p[2].y - p[0].y, p[0].y};
        fitted = true;
      }
    }
    const std::string world = ChangeFileExt(FileName, kExt[Type][1]);
    if (fitted && !WriteWorldFile(world, k)) {
      // An image without its world file would open unplaced: none is left.
      (void)sys::DeleteFile(world);  // the export has failed either way
      (void)sys::DeleteFile(out);  // the export has failed either way
      raster.Reset();
      HideProgress();
      ErrorBox("Не могу записать файл " + world);
      return false;
    }
  }
  HideProgress();
  return true;
}

void ExportRastersClick() {
  ui::OpenDialog local;
  ui::OpenDialog& dlg = MyRastrForm != nullptr ? MyRastrForm->OpenDialog1 : local;
  if (!dlg.Execute() || dlg.FileName.empty()) return;
  const std::vector<std::string> files = dlg.Files.empty() ? std::vector<std::string>{dlg.FileName} : dlg.Files;
  if (ExportGeoTIFFForm == nullptr || ExportGeoTIFFForm->ShowModal() != ui::mrOk) return;
  const int32_t type = ExportGeoTIFFForm->RadioGroup6->ItemIndex();
  for (size_t a = 0; a < files.size(); ++a) {
    SetWindowStatus("Файл " + std::to_string(a + 1) + "/" + std::to_string(files.size()));
    if (!ExportRasterImage(files[a], type)) SetWindowStatus("Не могу экспортировать файл " + files[a]);
  }
}

TExportGeoTIFFForm::TExportGeoTIFFForm() {
  SetCaption("Экспорт растров");
  SetClientSize(540, 430);
  auto Group = [this](const char* caption, std::vector<std::string> items, int x, int y, int w, int h) {
    ui::RadioGroup* g = new ui::RadioGroup(this, caption);
    g->SetBounds(x, y, w, h);
    g->SetItems(items);
    g->SetItemIndex(0);
    return g;
  };
  RadioGroup1 = Group(" Модель растра ", {"Ячейка - площадь", "Ячейка - точка"}, 8, 8, 248, 80);
  RadioGroup2 = Group(" Тип привязки ", {"По одной левой верхней точке", "По всем точкам"}, 264, 8, 248, 80);
  RadioGroup3 = Group(" Система координат ", {"Геодезическая (шир., долг.) ", "Земная проекция"}, 8, 96, 248, 80);
  RadioGroup4 = Group(" Тип эллипсоида ", {"Эллипсоид Крассовского", "WGS-84"}, 264, 96, 248, 80);
  RadioGroup4->SetItemIndex(1);
  RadioGroup5 = Group(" Тип проекции ", {"Гаусса-Крюгера", "UTM"}, 8, 184, 248, 80);
  NumbZone = new ui::LabeledEdit(this, "Номер зоны");
  NumbZone->SetBounds(264, 208, 80, 21);
  NumbZone->SetText("6");
  RadioGroup6 = Group(" Тип выходного файла ", {"TIFF  (*.tif)", "JPEG (*.jpg)", "PNG  (*.png)", "BMP  (*.bmp)"},
                      8, 272, 248, 120);
  CheckBox1 = new ui::CheckBox(this, " Сформировать world-file с привязкой");
  CheckBox1->SetBounds(264, 272, 272, 21);
  CheckBox1->SetChecked(true);
  CheckBox1->SetEnabled(false);
  ButtonOk = new ui::Button(this, "OK");
  ButtonOk->SetBounds(332, 395, 80, 27);
  ButtonOk->ModalResult = ui::mrOk;
  ButtonOk->Default = true;
  ButtonCancel = new ui::Button(this, "Cancel");
  ButtonCancel->SetBounds(422, 395, 80, 27);
  ButtonCancel->ModalResult = ui::mrCancel;
  ButtonCancel->Cancel = true;
  RadioGroup3->OnClick = [this] { RadioGroup3Click(); };
  RadioGroup3Click();
  Center();
}

void TExportGeoTIFFForm::RadioGroup3Click() {
  const bool projected = RadioGroup3->ItemIndex() == 1;
  RadioGroup5->SetEnabled(projected);
  NumbZone->SetEnabled(projected);
}
