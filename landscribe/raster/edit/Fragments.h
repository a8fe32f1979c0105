// New rasters cut out of or resized from the open ones: every open raster
// brought to the smallest pixel among them ("_resize.frm"), a pixel
// rectangle copied into a raster of its own with a ".corners" that places
// it where the source placed it ("_cut"), the one open raster cut into a
// grid of square pieces ("_i_j"), and the raster window's commands that
// lead there.
#pragma once
#include <cstdint>
#include <string>

#include "landscribe/kernel/GeomUnit.h"

inline constexpr const char* kNoGeorefText = " нет привязки";
inline constexpr const char* kOneRasterOpenQuestion = "Работа с ОДНИМ растром.  Открыть? ";
inline constexpr const char* kFragmentOutsideText = "Фрагмент лежит вне растра";
// Followed by the result's name.
inline constexpr const char* kCantCreateFragmentText = "Не могу создать файл ";
inline constexpr const char* kCantWriteFragmentText = "Не могу записать файл ";

// Resizes every open raster by the ratio of its pixel to the smallest pixel
// among them into "name_resize.frm", its ".corners" turned to the ".frm"
// order. Refused ("У растра " name " нет привязки") before anything is
// written when one has no georeference. The results are not opened.
[[nodiscard]] bool ResizeToCommonResolution();

// The pixels Rect.Left .. Rect.Right, Rect.Top .. Rect.Bottom (inclusive,
// from 0) of raster Name into Name with its extension replaced by Suffix and
// ".raster" or ".frm" (".raster" for other extensions), in tiles of 1024;
// cut at the image's last column and row, a negative left or top taken as
// 0. With ShowDialog the rectangle is offered in "Координаты" first (only OK
// goes on). The ".corners" (in the result's own order) and ".palette" go
// with it. An empty name runs the raster window's open command. False, with
// no file made, for a source that does not open, a rectangle without pixels
// of the image, or a result that cannot be made (each told in a message),
// and when the dialog is left without OK.
[[nodiscard]] bool CutRasterFragment(const TRect& Rect, const std::string& Name, const std::string& Suffix, bool ShowDialog);
// The name CutRasterFragment writes.
std::string FragmentName(const std::string& Name, const std::string& Suffix);

// Cuts the one open raster into pieces of N x N pixels (PieceText, an
// integer), "_1_1" at the top left; the last column and row of pieces stop
// at the raster's edge. With another number of rasters open, offers to open
// one. False when nothing was cut.
[[nodiscard]] bool CutRasterGrid(const std::string& PieceText);

// The raster window's hidden "тест": appends points (i, i) to a list until
// an append fails or Limit points are held, reads point 10 back and frees
// the list; the number of points held.
int64_t RasterMemoryTest(int64_t Limit = 2000000000);
