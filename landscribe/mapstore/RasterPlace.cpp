#include "landscribe/mapstore/RasterPlace.h"

#include <vector>

bool RasterKeepsNorthingFirst(const std::string& FileName) {
  const size_t slash = FileName.find_last_of("/\\"), dot = FileName.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  const std::string ext = FileName.substr(dot);
  return ext == ".frm" || ext == ".rlf";
}

ITransformedRaster* OpenRasterInMapOrder(const std::string& FileName, bool ReadOnly) {
  return OpenTransformedRaster(FileName.c_str(), ReadOnly, !RasterKeepsNorthingFirst(FileName));
}

// The library's x is the maps' X: base::VERTEX and TPointDouble are the same
// two doubles in the same order, which the routines below rely on.
static_assert(sizeof(base::VERTEX) == sizeof(TPointDouble));

bool MapToRasterPos(ITransformedRaster* Raster, const TPointDouble* In, base::VERTEX* Out, int32_t N) {
  if (Raster == nullptr || N < 0 || (N > 0 && (In == nullptr || Out == nullptr))) return false;
  for (int32_t i = 0; i < N; ++i) Out[i] = base::VERTEX{In[i].X, In[i].Y};
  return N == 0 || Raster->XY2ColRow(Out, Out, N);
}

bool RasterPosToMap(ITransformedRaster* Raster, const base::VERTEX* In, TPointDouble* Out, int32_t N) {
  if (Raster == nullptr || N < 0 || (N > 0 && (In == nullptr || Out == nullptr))) return false;
  std::vector<base::VERTEX> m(In, In + N);
  if (N > 0 && !Raster->ColRow2XY(m.data(), m.data(), N)) return false;
  for (int32_t i = 0; i < N; ++i) Out[i] = TPointDouble{m[size_t(i)].x, m[size_t(i)].y};
  return true;
}

bool MapToRasterPos(ITransformedRaster* Raster, const TPointDouble& In, base::VERTEX& Out) {
  return MapToRasterPos(Raster, &In, &Out, 1);
}

bool RasterPosToMap(ITransformedRaster* Raster, double Col, double Row, TPointDouble& Out) {
  // No work array for one point: the value search calls this per cell found.
  const base::VERTEX in{Col, Row};
  base::VERTEX m{};
  if (Raster == nullptr || !Raster->ColRow2XY(&m, &in, 1)) return false;
  Out = TPointDouble{m.x, m.y};
  return true;
}
