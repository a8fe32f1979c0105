// Georeference side files: the first byte picks the file the rest is: a
// world file, a corner ".txt", a calibration ".map" or a ".corners" table
// (read as a coordinate table of four columns and as an affine transform,
// as the raster units read it). Each is read by the routines the import
// and the raster window use.
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "geokern/api/coords.h"
#include "geokern/api/raster.h"
#include "geokern/api/support.h"
#include "geokern/geokern.h"
#include "landscribe/raster/georef/RefPoints.h"
#include "landscribe/raster/georef/SideFiles.h"
#include "platform/ui/interaction.h"

namespace {
const char* const kName[] = {"d.pgw", "d.txt", "d.map", "d.corners"};
}

std::vector<std::string> fuzz::Seeds() {
  return {std::string(1, '\0') + " 2.50000000000000E-0001\r\n 0.00000000000000E+0000\r\n 0.00000000000000E+0000\r\n"
                                 "-2.50000000000000E-0001\r\n 4.12000000000000E+0005\r\n 6.12300000000000E+0006\r\n",
          std::string(1, '\1') + "Pixel corners: 10, 20, 410, 320\r\nCorners (D M S):  55 30 0 | 37 0 0 | 56 0 0 | 38 15 36\r\n",
          std::string(1, '\2') + "OziExplorer Map Data File\r\nMMPXY,1,0,0\r\nMMPXY,2,100,0\r\nMMPXY,3,100,80\r\n"
                                 "MMPXY,4,0,80\r\nMMPLL,1,30.0,60.0\r\nMMPLL,2,30.5,60.0\r\nMMPLL,3,30.5,59.6\r\n"
                                 "MMPLL,4,30.0,59.6\r\n",
          std::string(1, '\3') + "0 0 412000 6123000\r\n100 0 412025 6123000\r\n100 80 412025 6122980\r\n"
                                 "0 80 412000 6122980\r\n"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const std::string img = fuzz::Path("d.png");
  const int pick = data[0] % 4;
  const std::string path = fuzz::Path(kName[pick]);
  fuzz::Put(path, data + 1, size - 1);
  TPointsPriv p;
  KoefAfType k{};
  switch (pick) {
    case 0:
      ReadWorldFile(path, k);
      WorldFileToPoints(path, p);
      break;
    case 1: ReadTxtGeoref(img, p); break;
    case 2: ReadMapCalibration(img, p); break;
    default:
      if (ICoords* t = CreateCoords(path.c_str(), 4)) {
        t->AddRef();
        volatile double sum = 0;
        for (int32_t r = 0; r < t->GetRowCount(); ++r)
          for (int32_t c = 0; c < 4; ++c) sum = sum + t->GetRow(r)[c];
        t->Release();
      }
      if (ITransform* t = LoadAffineTransform(path.c_str())) {
        t->AddRef();
        t->Release();
      }
  }
  fuzz::Put(path, "");
  ui::ClearRecordedQuestions();
  return 0;
}
