// TIFF import: one TIFF into a program raster file (".frm") beside it,
// a ".palette" for colour-mapped images and a ".corners" georeference from
// the GeoTIFF tags or else from the ".txt", ".map" and ".tfw" side files.
//
// The raster is written under a temporary name and renamed at the end, so
// that an earlier ".frm" survives a failed import and a failed import
// leaves no file behind. Read and write failures are reported, not hidden.
#pragma once
#include <string>

class TTIFF_File;

inline constexpr const char* kNotTiff = "Это не TIFF-File!!!";
inline constexpr const char* kTiffReadError = "Ошибка чтения TIFF-File!!!";

// The program's one TIFF file object.
TTIFF_File& RastrTiffFile();

// FileName into FileName's ".frm"; Swap is handed to the side-file readers
// (every caller passes true). False after a message on every failure.
[[nodiscard]] bool ImportTiff(const std::string& FileName, bool Swap);
// The batch driver: the files chosen in the raster window's open dialog,
// one after the other. The imported rasters are not opened.
void ImportTIFF1Click();
