#include "landscribe/raster/tiff/ImportTiff.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "geokern/api/coords.h"
#include "geokern/api/raster.h"
#include "landscribe/kernel/ProgressUnit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/SF_Types.h"
#include "landscribe/raster/Rastr_API.h"
#include "landscribe/raster/georef/SideFiles.h"
#include "landscribe/raster/import/ImportRasters.h"
#include "landscribe/raster/tiff/TiffFile.h"
#include "landscribe/raster/window/MyRastr.h"
#include "platform/sys/path.h"
#include "platform/ui/application.h"
#include "platform/ui/interaction.h"

namespace {

// GeoTIFF's raster type key and its "pixel is point" value: tie points then
// name pixel centres; otherwise (pixel is area) pixel corners.
constexpr uint16_t kKeyRasterType = 1025;
constexpr uint16_t kRasterPixelIsPoint = 2;

void ErrorBox(const char* Text) {
  HideProgress();
  ui::MessageBox(Text, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
}

void SetWindowStatus(const std::string& Text) {
  if (MyRastrForm != nullptr && MyRastrForm->StatusBar1 != nullptr && MyRastrForm->StatusBar1->PanelCount() > 0)
    MyRastrForm->StatusBar1->SetPanelText(MyRastrForm->StatusBar1->PanelCount() - 1, Text);
}

// "name.importing.frm": the raster until it is complete.
std::string TempName(const std::string& Out) { return ChangeFileExt(Out, ".importing.frm"); }

uint16_t GeoKey(const THdrTIFF& h, uint16_t Id, uint16_t Default) {
  for (uint32_t k = 0; k < h.GeoKeys.CountBlocks; ++k)
    if (h.GeoKeys.pGeoKeyBlocks[size_t(k) * 4] == Id && h.GeoKeys.pGeoKeyBlocks[size_t(k) * 4 + 1] == 0)
      return h.GeoKeys.pGeoKeyBlocks[size_t(k) * 4 + 3];
  return Default;
}

// The ".corners" of Out from the tie points (rows map X = northing, map Y =
// easting, column, row, pixel centres counted from 0); false when the table
// cannot be written. Exactly one scale zero places nothing: the raster stays
// without a table, which is no failure.
[[nodiscard]] bool TiePointsToCorners(const THdrTIFF& h, const std::string& Out) {
  const double sx = h.GeoScales.ScaleX, sy = h.GeoScales.ScaleY;
  if ((sx == 0) != (sy == 0)) return true;
  // Pixel (c, r)'s centre lies at raster space (c + 0.5, r + 0.5) when
  // raster space counts from pixel corners.
  const double half = GeoKey(h, kKeyRasterType, 1) == kRasterPixelIsPoint ? 0.0 : 0.5;
  ICoords* c = CreateCoords(nullptr, 4);
  if (c == nullptr) return false;
  c->AddRef();
  const double* t = h.TiePoints.pTiePoints.data();
  if (sx != 0) {
    const double I = t[0], J = t[1], X = t[3], Y = t[4];
    const double cols[3] = {0, double(h.LengthX) - 1, 0}, rows[3] = {0, 0, double(h.LengthY) - 1};
    for (int k = 0; k < 3; ++k) {
      const double row[4] = {Y - (rows[k] + half - J) * sy, X + (cols[k] + half - I) * sx, cols[k], rows[k]};
      c->AddRow(row);
    }
  } else {
    for (uint32_t k = 0; k < h.TiePoints.Count; ++k) {
      const double* p = t + size_t(k) * 6;
      const double row[4] = {p[4], p[3], p[0] - half, p[1] - half};
      c->AddRow(row);
    }
  }
  const bool ok = c->Save(CornersName(Out).c_str());
  c->Release();
  return ok;
}

// Copies the pixels into the open writer: tile by tile when the tiles hold
// plain pixels, else row by row. False when a read or a write fails.
bool CopyPixels(TTIFF_File& tiff, TRastrFile& writer, const THdrTIFF& h, uint32_t Bpp, bool Tiles) {
  if (Tiles) {
    const uint32_t across = writer.NumbFrameWidth(), down = writer.NumbFrameHeight();
    for (uint32_t fy = 1; fy <= down; ++fy) {
      for (uint32_t fx = 1; fx <= across; ++fx) {
        ui::ProcessMessages();
        uint8_t* buf = nullptr;
        if (!tiff.GetTiffTile((fy - 1) * across + fx, buf) || !writer.WriteFrame(fx, fy, buf)) return false;
      }
      SetProgressPos(int32_t(uint64_t(fy) * 100 / down));
    }
    return true;
  }
  // A frame row of pixel rows at a time, cut into frames: the rows come in
  // one read where the file keeps them together, and each frame goes out
  // whole. The buffers stay from import to import.
  static std::vector<uint8_t> band, frame;
  const uint64_t fw = writer.FileWidth() / writer.NumbFrameWidth(), fh = writer.FileHeight() / writer.NumbFrameHeight();
  const uint64_t line = uint64_t(h.LengthX) * Bpp, segment = fw * Bpp;
  band.resize(size_t(fh * line));
  frame.resize(size_t(fw * fh * Bpp));
  const uint32_t across = writer.NumbFrameWidth(), down = writer.NumbFrameHeight();
  for (uint32_t fy = 1; fy <= down; ++fy) {
    ui::ProcessMessages();
    const uint32_t first = uint32_t((fy - 1) * fh + 1);
    const uint32_t rows = uint32_t(std::min<uint64_t>(fh, uint64_t(h.LengthY) - first + 1));
    if (!tiff.GetTiffRowsRgb(first, rows, band.data())) return false;
    for (uint32_t fx = 1; fx <= across; ++fx) {
      const uint64_t x0 = (fx - 1) * segment, n = std::min(segment, line - x0);
      // Padding past the image's edges stays zero.
      if (n < segment || rows < fh) std::memset(frame.data(), 0, frame.size());
      for (uint32_t r = 0; r < rows; ++r) std::memcpy(&frame[r * segment], &band[r * line + x0], size_t(n));
      if (!writer.WriteFrame(fx, fy, frame.data())) return false;
    }
    SetProgressPos(int32_t(uint64_t(fy) * 100 / down));
  }
  return true;
}

}  // namespace

TTIFF_File& RastrTiffFile() {
  static TTIFF_File file;
  return file;
}

bool ImportTiff(const std::string& FileName, bool Swap) {
  TTIFF_File& tiff = RastrTiffFile();
  pHdrTiff hp = nullptr;
  if (!tiff.Open(FileName) || !tiff.GetTiffHdr(hp)) {
    tiff.Close();
    ErrorBox(kNotTiff);
    return false;
  }
  THdrTIFF& h = *hp;
  if (h.Compression == 0) h.Compression = 1;
  // With one sample a pixel both planar configurations store the same
  // bytes in the same order: such a file is read as the contiguous one.
  if (h.PlanarConfig == 2 && h.SamplesPerPixel <= 1) h.PlanarConfig = 1;
  const char* refusal = nullptr;
  if (h.Thresholding != 1)
    refusal = "Thresholding <> 1";
  else if (h.PlanarConfig > 1)
    refusal = "PlanarConfig  > 1";
  else if (h.SamplesPerPixel != 1 && h.SamplesPerPixel != 3)
    refusal = "SamplesPerPixel <> 1,3";
  else if (h.BitsPerSample != 8 && h.BitsPerSample != 16)
    refusal = "BitsPerSample <> 8, 16";
  const uint32_t bpp = uint32_t(h.SamplesPerPixel) * (h.BitsPerSample == 16 ? 2 : 1);
  // The writer holds 1 to 4 bytes a pixel: 16-bit red-green-blue has no
  // raster of its own.
  if (refusal == nullptr && bpp > 4) refusal = kCantCreateFile;
  if (refusal != nullptr) {
    tiff.Close();
    ErrorBox(refusal);
    return false;
  }
  const std::string out = ChangeFileExt(FileName, ".frm");
  const std::string tmp = TempName(out);
  const bool tiled = h.NumbTileOffset != 0;
  // Compressed tiles are taken as FreeImage decodes them, row by row.
  const bool tiles = tiled && tiff.TilesArePixels();
  uint32_t fw = RasterTileSize, fh = RasterTileSize;
  if (tiles) {
    fw = uint32_t(h.TileWidth);
    fh = uint32_t(h.TileHeight);
  }
  TRastrFile writer;
  if (!writer.NewRastr(tmp, uint8_t(bpp), false, nullptr, h.LengthX, h.LengthY, fw, fh)) {
    (void)writer.Close();       // a file that was never made: the refusal is told below
    (void)sys::DeleteFile(tmp);  // the import has failed either way
    tiff.Close();
    ErrorBox(kCantCreateFile);
    return false;
  }
  THeadRastr* head = nullptr;
  if (writer.GetRastrHdr(head)) {
    head->ResolutionUnit = h.ResolutionUnit;
    head->XResolution = h.XResolution;
    head->YResolution = h.YResolution;
  }
  bool wrote = writer.WriteRastrHdr();
  ClearProgressBar();
  ShowProgress();
  SetProgressCaption("Импорт TIFF");
  const bool read = wrote && CopyPixels(tiff, writer, h, bpp, tiles);
  HideProgress();
  writer.CloseNewNoInitRegime();
  wrote = writer.Close() && wrote && !writer.WriteFailed();
  const THdrTIFF hdr = h;  // the header outlives the object's Close
  const std::vector<RGBType> palette = tiff.Palette();
  tiff.Close();
  // The earlier raster goes only now that the new one is complete; it is
  // deleted rather than renamed over, which would make the file system
  // write the new file out at once.
  if (read && wrote) (void)sys::DeleteFile(out);  // the move below replaces one that stays
  if (!read || !wrote || !sys::MoveFile(tmp, out, true)) {
    (void)sys::DeleteFile(tmp);  // the import has failed either way
    ErrorBox(wrote ? kTiffReadError : kCantCreateFile);
    return false;
  }
  const std::string palName = ChangeFileExt(FileName, ".palette");
  if (hdr.LengColorMap > 0 && !palette.empty() &&
      !SavePaletteRgb(palName.c_str(), reinterpret_cast<const PALETTERGB*>(palette.data()), int32_t(palette.size()))) {
    ErrorBox(("Не могу записать файл " + palName).c_str());
    return false;
  }
  if (!RemoveEarlierCorners(out)) return false;
  if (hdr.TiePoints.Count == 0) {
    // Each side file that is there places the raster, a later one over an
    // earlier; false mostly means there is none, and a raster without one
    // opens unplaced as it would without the side files.
    (void)TxtGeorefToCorners(FileName, Swap);  // absent as a rule: see above
    (void)MapCalibrationToCorners(FileName, Swap);  // absent as a rule: see above
    (void)WorldFileToCorners(ChangeFileExt(FileName, ".tfw"), Swap);  // absent as a rule: see above
  } else if (!TiePointsToCorners(hdr, out)) {
    // The raster without its placing would open as if it had none: it goes.
    (void)sys::DeleteFile(out);  // the import has failed either way
    ErrorBox(("Не могу записать файл " + CornersName(out)).c_str());
    return false;
  }
  SetWindowStatus("Готово");
  return true;
}

void ImportTIFF1Click() {
  ui::OpenDialog local;
  ui::OpenDialog& dlg = MyRastrForm != nullptr ? MyRastrForm->OpenDialog1 : local;
  const int index = dlg.FilterIndex;
  dlg.FilterIndex = 4;
  const bool chosen = dlg.Execute() && !dlg.FileName.empty();
  dlg.FilterIndex = index;
  if (!chosen) return;
  const std::vector<std::string> files = dlg.Files.empty() ? std::vector<std::string>{dlg.FileName} : dlg.Files;
  for (size_t i = 0; i < files.size(); ++i) {
    SetWindowStatus("Файл " + std::to_string(i + 1) + "/" + std::to_string(files.size()));
    (void)ImportTiff(files[i], true);  // each refusal is told by its own message; the rest go on
  }
}
