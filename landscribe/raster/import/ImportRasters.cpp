/*
 * Imports the chosen images as program rasters, either merged into one or each on its own.
 * ImportRasters runs the dialogs, tries MergeImportRasters when asked to, and on its failure can
 * fall back to calling ImportImageFile for each file. The separate way streams rows through
 * WriteImageRaster and then looks for a georeference, which may be absent. The merge needs the
 * georeference of the whole set first, since it computes the common extent from it before creating
 * the output and pasting the images in. Both ways write under TempOutName and move the result into
 * place at the end.
 */
#include "landscribe/raster/import/ImportRasters.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

#include "geokern/api/raster.h"
#include "landscribe/kernel/ProgressUnit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/SF_Types.h"
#include "landscribe/raster/Rastr_API.h"
#include "landscribe/raster/dialogs/RastrDialogs.h"
#include "landscribe/raster/georef/RefPoints.h"
#include "landscribe/raster/georef/SideFiles.h"
#include "landscribe/raster/import/FreeRead.h"
#include "landscribe/raster/import/JpegRows.h"
#include "landscribe/raster/window/MyRastr.h"
#include "platform/sys/numtext.h"
#include "platform/sys/path.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/interaction.h"

TQueryRastrsImportForm* QueryRastrsImportForm = nullptr;

namespace {

// The temporary name an output is written under: "name.importing.ext"
// (its ".corners" is then "name.importing.corners").
std::string TempOutName(const std::string& Out) {
  // A dot before the last slash belongs to a folder: "a/scan.raster" gives
  // "a/scan.importing.raster", but "dir.v2/scan" gives "dir.v2/scan.importing".
  const size_t dot = Out.rfind('.');
  const size_t slash = Out.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return Out + ".importing";
  return Out.substr(0, dot) + ".importing" + Out.substr(dot);
}

// After a failure: what cannot be removed is left, the failure told anyway.
void RemoveOutput(const std::string& Name) {
  (void)sys::DeleteFile(Name);  // a leftover, the failure told anyway
  (void)sys::DeleteFile(CornersName(Name));  // likewise
}

void ErrorBox(const char* Text) {
  HideProgress();
  ui::MessageBox(Text, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
}

void SetWindowStatus(const char* Text) {
  // The text goes to the last panel, so there must be at least one; without the raster window the
  // call does nothing.
  if (MyRastrForm != nullptr && MyRastrForm->StatusBar1 != nullptr && MyRastrForm->StatusBar1->PanelCount() > 0)
    MyRastrForm->StatusBar1->SetPanelText(MyRastrForm->StatusBar1->PanelCount() - 1, Text);
}

std::string FileStatus(size_t i, size_t n) { return "Файл " + std::to_string(i) + "/" + std::to_string(n); }

}  // namespace

namespace {

// Writes a W x H image of Bpp bytes a pixel as the raster Tmp, its rows
// (from the top, red-green-blue) handed over by Row; 0 done, 1 the writer
// refused the file, 2 a row could not be had or written. The rows gather
// in a band of about kImportBandBytes, written straight into the frames:
// no frame-sized buffers, and the band stays in the processor's cache.
constexpr size_t kImportBandBytes = size_t(2) << 20;

// Row is called with ascending row numbers from 1, once for each row, until the first failure. A
// source that can only move forward, such as TJpegRows, depends on that order. On a nonzero result
// the caller has to delete Tmp.
template <class F>
int WriteImageRaster(const std::string& Tmp, int32_t W, int32_t H, int32_t Bpp, F Row) {
  TRastrFile writer;
  // 1-bit and 4-bit images arrive with Bpp 0 and are refused here, which also keeps that zero out
  // of lineBytes, a divisor below.
  if (Bpp < 1 || Bpp > 3 ||
      !writer.NewRastr(Tmp, uint8_t(Bpp), false, nullptr, uint32_t(W), uint32_t(H), RasterTileSize, RasterTileSize)) {
    (void)writer.Close();  // a file that was never made: the refusal is reported as 1
    return 1;
  }
  THeadRastr* head = nullptr;
  // The resolution fields have to be set before WriteRastrHdr puts the head into the file.
  if (writer.GetRastrHdr(head)) {
    head->ResolutionUnit = 0;
    head->XResolution = 0;
    head->YResolution = 0;
  }
  bool ok = writer.WriteRastrHdr();
  const size_t lineBytes = size_t(W) * size_t(Bpp);
  // For 10000 pixels of 3 bytes a row takes 30000 bytes and the band holds 2097152 / 30000 = 69
  // rows. A row longer than the band size would give 0 and is raised to 1; a low image gets no
  // more than its H rows.
  const int32_t band = int32_t(std::clamp<size_t>(kImportBandBytes / lineBytes, 1, size_t(H)));
  std::vector<uint8_t> lines;
  try {
    lines.resize(size_t(band) * lineBytes);
  } catch (const std::bad_alloc&) {
    // No early return: the loop is skipped, but the writer is still closed below and the result
    // becomes 2.
    ok = false;
  }
  for (int32_t r = 1; ok && r <= H; r += band) {
    ui::ProcessMessages();
    // The last band may be shorter: with 100 rows and a band of 69 the passes take 69 and then 31
    // rows.
    const int32_t n = std::min(band, H - r + 1);
    for (int32_t k = 0; ok && k < n; ++k) ok = Row(r + k, lines.data() + size_t(k) * lineBytes);
    ok = ok && writer.WriteLines(uint32_t(r), uint32_t(n), lines.data());
    SetProgressPos(int32_t(int64_t(r + n - 1) * 100 / H));
  }
  writer.CloseNewNoInitRegime();
  // Close stands first in the condition so that it runs after a failure as well; the other way
  // round, && would skip it and leave the file open.
  ok = writer.Close() && ok;
  return ok ? 0 : 2;
}

}  // namespace

bool ImportImageFile(const std::string& FileName, const std::string& WorldExt, bool Frm, int32_t Kind,
                     bool* Unsupported) {
  if (Unsupported != nullptr) *Unsupported = false;
  const std::string out = ChangeFileExt(FileName, Frm ? ".frm" : ".raster");
  const std::string tmp = TempOutName(out);
  // -1 until a way has been tried to its end, then the result of WriteImageRaster. Anything but 0
  // sends the file through FreeImage below.
  int written = -1;
  // JPEG rows come straight from the decoder, the same pixels FreeImage
  // gives, without the whole image in memory; a file it does not take, or
  // that fails on the way, goes through FreeImage.
  if (IsJpegFile(FileName)) {
    TJpegRows jpeg;
    if (jpeg.Open(FileName)) {
      // The row number is ignored because the decoder yields the next row at each call, and
      // WriteImageRaster asks for them in order. The bytes already come as red-green-blue or grey,
      // so nothing is swapped.
      written = WriteImageRaster(tmp, jpeg.Width(), jpeg.Height(), jpeg.BytesPP(),
                                 [&](int32_t, uint8_t* buf) { return jpeg.ReadRows(buf, 1); });
      if (written != 0) (void)sys::DeleteFile(tmp);  // written anew by the way below
      if (written == 2) written = -1;
    }
  }
  if (written != 0) {
    TRastrFreeRead reader;
    if (!reader.Open(FileName)) {
      ErrorBox(kCantOpenRaster);
      return false;
    }
    const int32_t bpp = reader.BytesPP();
    // Checked before the palette and the raster are written, so that a skipped file leaves no
    // output.
    if (bpp > 3) {
      // Told by the command, once for all such files.
      if (Unsupported != nullptr) *Unsupported = true;
      return false;
    }
    const std::string pal = reader.PaletteRgb();
    const std::string palName = ChangeFileExt(FileName, ".palette");
    // The raster's 8-bit pixels stay palette indices, so the colours go to a ".palette" file
    // beside the image. The string holds 3 bytes an entry: 768 bytes make 256 colours.
    if (!pal.empty() &&
        !SavePaletteRgb(palName.c_str(), reinterpret_cast<const PALETTERGB*>(pal.data()), int32_t(pal.size() / 3))) {
      HideProgress();
      ui::MessageBox("Не могу записать файл " + palName, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
      return false;
    }
    // Here rows are fetched by number. Only 3-byte pixels need their colour order turned; 1-byte
    // and 2-byte ones pass as they are.
    written = WriteImageRaster(tmp, reader.Width(), reader.Height(), bpp, [&](int32_t r, uint8_t* buf) {
      if (!reader.GetScanLine(r, buf)) return false;
      if (bpp == 3) SwapRgbLine(buf, reader.Width());
      return true;
    });
  }
  // The earlier output goes only now that the new one is whole; renamed over
  // it instead, the file system would write the new file out at once (its
  // guard for files replaced by a rename) and the import would wait for it.
  if (written == 0 && sys::FileExists(out)) (void)sys::DeleteFile(out);  // the move below replaces it anyway
  if (written != 0 || !sys::MoveFile(tmp, out, true)) {
    (void)sys::DeleteFile(tmp);  // the import has failed either way
    ErrorBox(kCantCreateFile);
    return false;
  }
  // Corners left by an earlier raster of this name have to go before the sources are tried: if
  // none of them yields a georeference, the old file would place the new image where the former
  // one lay.
  if (!RemoveEarlierCorners(out)) return false;
  const bool swap = Frm;
  bool done = false;
  // The first source that succeeds ends the search. gkDefault goes through tags, world file, map
  // and txt in that order, while any other kind tries its own source alone. Finding none is no
  // failure: the raster stays without corners and the result is still true.
  if (Kind == gkDefault || Kind == gkGeoTiff) done = ImageGeoTagsToCorners(FileName, swap);
  if (!done && (Kind == gkDefault || Kind == gkWorldFile)) {
    // With gkDefault the name is looked up and may come back empty; with gkWorldFile it is built
    // from the user's extension, so "scan.jpg" and ".jgw" give "scan.jgw".
    const std::string wf = Kind == gkDefault ? WorldFileName(FileName) : ChangeFileExt(FileName, WorldExt.c_str());
    done = !wf.empty() && WorldFileToCorners(wf, swap);
  }
  if (!done && (Kind == gkDefault || Kind == gkOziMap)) done = MapCalibrationToCorners(FileName, swap);
  if (!done && (Kind == gkDefault || Kind == gkTxt)) done = TxtGeorefToCorners(FileName, swap);
  return true;
}

bool ReadSetGeoref(const std::vector<std::string>& Files, const std::string& WorldExt, int32_t Kind,
                   TRastrsPriv& Priv) {
  if (Files.empty()) return false;
  // The lists must be set up for the whole set before GetPointsPriv is asked for one; they are
  // numbered from 1, so file n has list n + 1.
  Priv.SetMemForMaps(int32_t(Files.size()));
  for (size_t n = 0; n < Files.size(); ++n) {
    const std::string& f = Files[n];
    TPointsPriv& pts = *Priv.GetPointsPriv(int32_t(n + 1));
    bool ok = false;
    switch (Kind) {
      case gkGeoTiff: ok = ReadImageGeoTags(f, pts); break;
      case gkOziMap: ok = ReadMapCalibration(f, pts); break;
      case gkTxt: ok = ReadTxtGeoref(f, pts); break;
      case gkWorldFile: ok = WorldFileToPoints(ChangeFileExt(f, WorldExt.c_str()), pts); break;
      // Takes gkDefault and any number outside the enum. The order is tags, txt, world file, map,
      // and a later source is read only when the earlier ones gave nothing.
      default: {
        const std::string wf = WorldFileName(f);
        ok = ReadImageGeoTags(f, pts) || ReadTxtGeoref(f, pts) || (!wf.empty() && WorldFileToPoints(wf, pts)) ||
             ReadMapCalibration(f, pts);
      }
    }
    // A single image without a georeference fails the whole set, as it could not be placed in the
    // merged raster.
    if (!ok) return false;
  }
  return true;
}

namespace {

// The merged raster under its temporary name; removed unless Keep.
struct TMergeOutput {
  // MergeImportRasters has many early returns; this guard cleans up after each of them, so Tmp is
  // set before anything is written and Keep only after the moves.
  std::string Tmp;
  ITransformedRaster* Raster = nullptr;
  bool Keep = false;
  ~TMergeOutput() {
    // The raster is released before its files are removed, because an open file may refuse
    // deletion.
    if (Raster != nullptr) Raster->Release();
    if (!Keep && !Tmp.empty()) RemoveOutput(Tmp);
  }
};

// The merged raster refused pixels: told by name; the half-made file goes
// with the run's output (not kept).
bool CantWriteMerged(const std::string& Name) {
  HideProgress();
  ui::MessageBox("Не могу записать файл " + Name, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
  return false;
}

// The merged raster's pixel nearest to map point M.
bool OutPixel(ITransformedRaster* R, const TPointDouble& M, int32_t& Col, int32_t& Row) {
  base::VERTEX in{M.X, M.Y}, out{};
  if (!R->XY2ColRow(&out, &in, 1)) return false;
  // The bound of 2e9 lies below the int32_t maximum of 2147483647, so the rounded value always
  // fits the cast; NaN and infinity, whose cast would be undefined, are turned away too.
  if (!std::isfinite(out.x) || !std::isfinite(out.y) || std::fabs(out.x) > 2e9 || std::fabs(out.y) > 2e9)
    return false;
  Col = int32_t(std::nearbyint(out.x));
  Row = int32_t(std::nearbyint(out.y));
  return true;
}

}  // namespace

// Works in two passes over the images: the first reads their headers for the extent and checks
// that the pixels match, the second copies the pixels. False means no merged raster was completed,
// and ImportRasters then offers the separate import. Some early returns leave the progress window
// up, so the caller hides it.
bool MergeImportRasters(const std::vector<std::string>& Files, const std::string& OutName,
                        const std::string& WorldExt, int32_t Kind, bool Frm) {
  if (Files.empty()) return false;
  // An unknown kind is treated as the default search.
  if (Kind < gkDefault || Kind > gkWorldFile) Kind = gkDefault;
  TRastrsPriv priv;
  // A failed fit leaves the transforms undefined: nothing could be placed.
  if (!ReadSetGeoref(Files, WorldExt, Kind, priv) || !priv.CalcAfKoeff()) return false;
  const std::string out = ChangeFileExt(OutName, Frm ? ".frm" : ".raster");

  // Extent and pixel size.
  double Xmin = DBL_MAX, Ymin = DBL_MAX, Xmax = -DBL_MAX, Ymax = -DBL_MAX;
  int32_t bpp = 0;
  TRastrFreeRead reader;
  for (size_t n = 0; n < Files.size(); ++n) {
    // Only the size and pixel format are needed yet, so formats that allow it are not decoded in
    // this pass.
    if (!reader.OpenNoPixels(Files[n])) {
      ErrorBox(kCantOpenRaster);
      return false;
    }
    // The first image sets the pixel size that the others must share. Palette images are refused
    // because the same index may stand for different colours in two of them.
    if (n == 0) bpp = reader.BytesPP();
    if (reader.IsPalette() || reader.BytesPP() > 3 || reader.BytesPP() < 1 || reader.BytesPP() != bpp) return false;
    // Pixels count from 0 here, so the far corner is Width - 1, Height - 1. Taking minimum and
    // maximum of both points works whichever way the map axes run.
    for (TPointDouble px : {TPointDouble{0, 0}, TPointDouble{double(reader.Width() - 1), double(reader.Height() - 1)}}) {
      TPointDouble m;
      if (!priv.RastrToSK(int32_t(n + 1), px, m)) return false;
      Xmin = std::min(Xmin, m.X), Xmax = std::max(Xmax, m.X);
      Ymin = std::min(Ymin, m.Y), Ymax = std::max(Ymax, m.Y);
    }
  }
  reader.Clear();
  TPointDouble c1, c2;
  // The first image's transform sets the scale of the merged raster: the common extent is measured
  // in its pixels.
  if (!priv.SKToRastr(1, {Xmin, Ymin}, c1) || !priv.SKToRastr(1, {Xmax, Ymax}, c2)) return false;
  // The extent runs from pixel to pixel, not from edge to edge, hence the + 1: positions 0 and 999
  // make 1000 columns. The absolute value is needed as rows usually run against Y.
  const double w = std::nearbyint(std::fabs(c2.X - c1.X) + 1), h = std::nearbyint(std::fabs(c2.Y - c1.Y) + 1);
  // Written as a negated condition so that NaN, which fails every comparison, is refused as well.
  // The upper bound keeps both casts within int32_t.
  if (!(w >= 1 && h >= 1 && w < 2e9 && h < 2e9)) return false;
  const int32_t W = int32_t(w), H = int32_t(h);

  // The creation dialog.
  if (RastrCreateForm == nullptr) return false;
  RastrCreateForm->StaticText2->SetCaption(std::to_string(W));
  RastrCreateForm->StaticText4->SetCaption(std::to_string(H));
  // Uncompressed size in units of 2^30 bytes: 40000 x 30000 pixels of 3 bytes are 3.6e9 bytes,
  // shown as 3.4.
  RastrCreateForm->StaticText6->SetCaption(sys::FormatC("%.1f", double(bpp) * w * h / (1024.0 * 1024.0 * 1024.0)));
  if (RastrCreateForm->ShowModal() != ui::mrOk) return false;
  int64_t zero = 0;
  if (!sys::ParseIntText(RastrCreateForm->LabeledEdit1->Text(), zero)) return false;
  const bool prefill = RastrCreateForm->CheckBox1->Checked();

  TMergeOutput o;
  o.Tmp = TempOutName(out);
  RemoveOutput(o.Tmp);  // a leftover of an interrupted run
  // Each point is map X, map Y, column, row. Ymax goes with row 0, because rows run down while Y
  // grows upwards, and the last pixel is W - 1, H - 1.
  TPointsPriv corners;
  corners.AddPoint({Xmin, Ymax, 0, 0});
  corners.AddPoint({Xmax, Ymax, double(W - 1), 0});
  corners.AddPoint({Xmin, Ymin, 0, double(H - 1)});
  corners.AddPoint({Xmax, Ymin, double(W - 1), double(H - 1)});
  // The corners are written before the raster is opened: CreateRaster gets no placement, yet
  // XY2ColRow in OutPixel needs one.
  if (!PointsToCorners(o.Tmp, corners, false)) return false;
  if (!CreateRaster(o.Tmp.c_str(), W, H, RasterTileSize, RasterTileSize, bpp, 0)) return false;
  o.Raster = OpenTransformedRaster(o.Tmp.c_str(), false, false);
  if (o.Raster == nullptr || !o.Raster->IsReady()) return false;
  ShowProgress();

  if (prefill) {
    SetProgressCaption("Инициализация");
    const int32_t tw = o.Raster->GetTileWidth(), th = o.Raster->GetTileHeight();
    std::vector<uint8_t> tile(size_t(tw) * size_t(th) * size_t(bpp));
    // The low bytes of the number become the pixel, lowest first on a little-endian machine: with
    // 3 bytes, 255 gives 255, 0, 0, which is red, and 16777215 gives white.
    for (size_t i = 0; i < tile.size(); i += size_t(bpp)) std::memcpy(&tile[i], &zero, size_t(bpp));
    // Rounded up so that a partly used tile at the edge is filled too: 1000 columns in tiles of
    // 256 make 4 tiles.
    const int32_t tc = (W + tw - 1) / tw, tr = (H + th - 1) / th;
    for (int32_t y = 0; y < tr; ++y) {
      for (int32_t x = 0; x < tc; ++x)
        if (void* p = o.Raster->GetTile(x, y)) std::memcpy(p, tile.data(), tile.size());
      SetProgressPos(int32_t(int64_t(y + 1) * 100 / tr));
    }
  }

  SetProgressCaption("Слияние растров");
  // Declared outside the loop so that the memory is reused from one image to the next.
  std::vector<uint8_t> whole;
  for (size_t n = 0; n < Files.size(); ++n) {
    const int32_t nm = int32_t(n + 1);
    if (!reader.Open(Files[n])) return false;
    const int32_t iw = reader.Width(), ih = reader.Height();
    // Uses the bpp of the first image, which the first pass has found equal in all of them.
    const size_t rowBytes = size_t(iw) * size_t(bpp);
    // The whole image when it fits comfortably in memory, else row by row.
    const int64_t need = int64_t(bpp) * (int64_t(ih) + 1) * (int64_t(iw) + 1);
    // At most a quarter of physical memory: 10000 x 10000 pixels of 3 bytes need about 300 MB, so
    // the machine must have at least 1.2 GB.
    bool wholeMode = need <= PhysicalMemoryBytes() / 4;
    if (wholeMode) {
      try {
        whole.resize(size_t(need));
      } catch (const std::bad_alloc&) {
        // A failed allocation is no error, only a change to the slower way.
        wholeMode = false;
      }
    }
    std::vector<uint8_t> line(rowBytes);
    for (int32_t r = 1; r <= ih; ++r) {
      ui::ProcessMessages();
      // Rows are packed without padding, the layout in which SetPixelBlock gets the whole image
      // below.
      uint8_t* dst = wholeMode ? &whole[size_t(r - 1) * rowBytes] : line.data();
      if (!reader.GetScanLine(r, dst)) return false;
      if (bpp == 3) SwapRgbLine(dst, iw);
      if (!wholeMode) {
        TPointDouble m;
        int32_t col, row;
        // GetScanLine counts rows from 1 but the transform from 0, hence r - 1. Each row is placed
        // by its own first pixel.
        if (!priv.RastrToSK(nm, {0, double(r - 1)}, m) || !OutPixel(o.Raster, m, col, row)) return false;
        if (!o.Raster->SetPixelBlock(col, row, iw, 1, dst)) return CantWriteMerged(out);
      }
    }
    if (wholeMode) {
      TPointDouble m;
      int32_t col, row;
      // Only the top left pixel is placed through the map; the rest follows pixel for pixel, with
      // no resampling.
      if (!priv.RastrToSK(nm, {0, 0}, m) || !OutPixel(o.Raster, m, col, row)) return false;
      if (!o.Raster->SetPixelBlock(col, row, iw, ih, whole.data())) return CantWriteMerged(out);
    }
    reader.Clear();
    SetProgressPos(int32_t(std::nearbyint(double(nm) * 100 / double(Files.size()))));
    SetProgressStatus(FileStatus(size_t(nm), Files.size()));
  }
  whole.clear();
  // The raster must be let go before its head is rewritten and its file moved. The null afterwards
  // keeps the guard from releasing it twice.
  o.Raster->Release();
  o.Raster = nullptr;

  // The user part of the head: no resolution, no coordinate system, as the
  // separate import writes it.
  THeadRastr head{};
  if (WriteRasterHead(o.Tmp.c_str(), &head, int32_t(sizeof(head))) == 0) return false;
  // The axes are swapped only now, since placing the images relied on the corners in their
  // unswapped order.
  if (Frm && !SwapCornersXY(o.Tmp)) return false;
  if (!sys::MoveFile(o.Tmp, out, true) || !sys::MoveFile(CornersName(o.Tmp), CornersName(out), true)) return false;
  // From here on the guard has nothing to remove.
  o.Keep = true;
  HideProgress();
  SetWindowStatus("Готово");
  return true;
}

bool ImportRasters() {
  static ui::OpenDialog OpenPictureDialog1;
  static ui::SaveDialog SaveDialog3;
  OpenPictureDialog1.Filter = BuildImageFilter();
  OpenPictureDialog1.MultiSelect = true;
  if (!OpenPictureDialog1.Execute() || OpenPictureDialog1.Files.empty()) return false;
  const std::vector<std::string> files = OpenPictureDialog1.Files;
  if (QueryRastrsImportForm == nullptr) return false;
  TQueryRastrsImportForm& q = *QueryRastrsImportForm;
  q.Prepare(int32_t(files.size()));
  if (q.ShowModal() != ui::mrOk) return false;
  std::string ext = q.EditWorldExt->Text();
  // ChangeFileExt is given the extension with its dot, so "jgw" becomes ".jgw". The test for empty
  // comes first, as ext[0] has no character to look at then.
  if (ext.empty() || ext[0] != '.') ext = "." + ext;
  // The items stand in the order of TGeorefKind, so the index is the kind; -1, no item chosen,
  // becomes gkDefault.
  const int32_t kind = q.RadioGroup1->ItemIndex() < 0 ? 0 : q.RadioGroup1->ItemIndex();
  const bool frm = q.RadioGroupOut->ItemIndex() == 1;
  if (q.RadioGroupUnion->ItemIndex() == 1) {
    SaveDialog3.Filter = "Raster|*.raster|Frame|*.frm|ALL|*.*";
    if (!SaveDialog3.Execute()) return false;
    if (MergeImportRasters(files, SaveDialog3.FileName, ext, kind, frm)) return true;
    // A merge that gave up halfway may have left the progress window showing over the question.
    HideProgress();
    if (ui::MessageBox(kMergeImpossible, "", ui::MsgKind::Confirmation, ui::MsgButtons::YesNo) != ui::mrYes)
      return false;
  }
  ResetProgress();
  SetProgressCaption("Импорт растра");
  ShowProgress();
  bool all = true;
  std::string unsupported;
  for (size_t i = 0; i < files.size(); ++i) {
    ClearProgressBar();
    SetProgressPos(1);
    SetProgressStatus(FileStatus(i + 1, files.size()));
    bool skipped = false;
    if (ImportImageFile(files[i], ext, frm, kind, &skipped)) continue;
    // The other refusals have been told one by one.
    all = false;
    // Unsupported files are gathered for a single message after the loop, so one of them does not
    // halt the rest.
    if (skipped) unsupported += "\n" + files[i];
  }
  SetWindowStatus(all ? "Готово" : kImportIncompleteText);
  HideProgress();
  if (!unsupported.empty())
    ui::MessageBox(kUnsupportedPixelsText + unsupported, "", ui::MsgKind::Warning, ui::MsgButtons::Ok);
  return all;
}

TQueryRastrsImportForm::TQueryRastrsImportForm() {
  SetCaption("Параметры импорта растров");
  SetClientSize(420, 330);
  EditCount = new ui::LabeledEdit(this, "Кол-во растров");
  EditCount->SetBounds(12, 24, 80, 21);
  EditCount->SetReadOnly(true);
  RadioGroupUnion = new ui::RadioGroup(this, " Объединение ");
  RadioGroupUnion->SetBounds(110, 4, 298, 76);
  RadioGroupUnion->SetItems({"Каждый файл отдельно", "Объединить растры (если возможно)"});
  RadioGroup1 = new ui::RadioGroup(this, " Привязка растра к СК ");
  RadioGroup1->SetBounds(12, 88, 260, 130);
  // The order has to match TGeorefKind, because ImportRasters passes the item index on as the
  // kind. Likewise, item 1 of the other two groups means merging and ".frm".
  RadioGroup1->SetItems({"По умолчанию", "Внутренняя (для TIFF)", "Внешняя Ozi (map-file)",
                         "Внешняя (txt-файл углов)", "Внешняя ArcInfo (world-file)"});
  RadioGroup1->OnClick = [this] { RadioGroup1Click(); };
  RadioGroupOut = new ui::RadioGroup(this, " Выходной файл ");
  RadioGroupOut->SetBounds(282, 88, 126, 70);
  RadioGroupOut->SetItems({".raster", ".frm"});
  EditWorldExt = new ui::LabeledEdit(this, "Расширение world-файла");
  EditWorldExt->SetBounds(12, 248, 160, 21);
  ButtonOk = new ui::Button(this, "OK");
  ButtonOk->SetBounds(230, 285, 80, 27);
  ButtonOk->ModalResult = ui::mrOk;
  ButtonOk->Default = true;
  ButtonCancel = new ui::Button(this, "Cancel");
  ButtonCancel->SetBounds(320, 285, 80, 27);
  ButtonCancel->ModalResult = ui::mrCancel;
  ButtonCancel->Cancel = true;
  // Comes after the controls are created, as Prepare sets most of them.
  Prepare(1);
  Center();
}

// Called before each showing, so choices from the last import do not carry over. Several files
// preselect merging, a single one the separate import.
void TQueryRastrsImportForm::Prepare(int32_t Count) {
  EditCount->SetText(std::to_string(Count));
  RadioGroupUnion->SetItemIndex(Count > 1 ? 1 : 0);
  RadioGroup1->SetItemIndex(0);
  RadioGroupOut->SetItemIndex(0);
  EditWorldExt->SetText(".jgw");
  // Called directly so that the extension field matches the reset kind without relying on
  // SetItemIndex to raise OnClick.
  RadioGroup1Click();
}

void TQueryRastrsImportForm::RadioGroup1Click() { EditWorldExt->SetEnabled(RadioGroup1->ItemIndex() == gkWorldFile); }
