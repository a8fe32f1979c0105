// TSFFile::ScanExtents: the records' extents read in blocks.
#include "landscribe/mapstore/ExtentScan.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "landscribe/mapstore/SfFile.h"

namespace {

// Records read at a time: past the read-ahead blocks (one large read into
// memory kept from pass to pass), small enough to stay in the caches.
constexpr int32_t kScanRecords = 8192;

// The same test as IsOverlapGabarits, on the record's bounds.
[[nodiscard]] inline bool Meets(const TGabarit& B, double X1, double Y1, double X2, double Y2) {
  return X2 >= B.Xmin && X1 <= B.Xmax && Y2 >= B.Ymin && Y1 <= B.Ymax;
}

}  // namespace

bool TSFFile::ScanExtents(TExtentQuery* Queries, int32_t Count) {
  for (int32_t q = 0; q < Count; ++q) Queries[q].Found.clear();
  if (!HaveMap()) return false;
  const int32_t size = RecSize();
  const int64_t whole = std::max<int64_t>(0, (MSStrSF->Size() - kSizeHeadSF) / size);
  TIoBlock buf;
  TakeBlock(buf, std::min<int64_t>(whole, kScanRecords) * size);
  bool ok = true;
  for (int64_t first = 0; ok && first < whole; first += kScanRecords) {
    const int32_t n = int32_t(std::min<int64_t>(kScanRecords, whole - first));
    ok = ReadAt(kSF, kSizeHeadSF + first * size, buf.Data.get(), n * size);
    if (!ok) break;
    const uint8_t* r = buf.Data.get();
    for (int32_t i = 0; i < n; ++i, r += size) {
      int32_t no = 0;
      char loc = 0;
      double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
      if (FlagNewFormat) {
        std::memcpy(&no, r + offsetof(BlockSFNewType, No), sizeof(no));
        std::memcpy(&loc, r + offsetof(BlockSFNewType, Loc), sizeof(loc));
        double b[4];
        std::memcpy(b, r + offsetof(BlockSFNewType, Xmin), sizeof(b));
        x1 = b[0], y1 = b[1], x2 = b[2], y2 = b[3];
      } else {
        BlockSFType b;
        std::memcpy(&b, r, sizeof(b));
        no = b.No, loc = b.Loc;
        x1 = b.Xmin, y1 = b.Ymin, x2 = b.Xmax, y2 = b.Ymax;
      }
      // Deleted records are passed over, as GetNextObject does.
      if (no == 0) continue;
      for (int32_t q = 0; q < Count; ++q) {
        TExtentQuery& Q = Queries[q];
        if (Meets(Q.Box, x1, y1, x2, y2) && (Q.Loc == 0 || Q.Loc == loc)) [[unlikely]]
          Q.Found.push_back(int32_t(first + i + 1));
      }
    }
  }
  GiveBlock(buf);
  EndPass();
  return ok;
}

void TSFFile::EndPass() {
  if (!HaveMap()) return;
  const int64_t whole = std::max<int64_t>(0, (MSStrSF->Size() - kSizeHeadSF) / RecSize());
  MSStrSF->SetPosition(kSizeHeadSF + whole * RecSize());
  fHaveRecord = false;
  ForgetRecordState();
  ReleaseReadAhead();
}
