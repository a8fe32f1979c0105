// The height histogram as far as the program needs it at start-up: a new
// object that holds no heights yet. Building, saving and loading a histogram
// answer false until they are filled in.
#include "geokern/api/raster.h"

#include <new>

namespace {

class TEmptyDemHistogramm final : public support::TApiObject<IDemHistogramm> {
 public:
  bool BuildFromView(IRasterView*, int32_t, int32_t, int32_t, int32_t, int32_t) override { return false; }
  bool BuildFromValues(const int16_t*, int32_t) override { return false; }
  int16_t GetMin() override { return 0; }
  int16_t GetMax() override { return 0; }
  const SHORTHISTORECORD* GetRecords() override { return nullptr; }
  int32_t GetRecordCount() override { return 0; }
  bool Save(const char*) override { return false; }
  bool Load(const char*) override { return false; }
  void Destroy() override { delete this; }
};

}  // namespace

GK_API IDemHistogramm* CreateDemHistogramm() { return new (std::nothrow) TEmptyDemHistogramm; }
GK_ALIAS(CreateDemHistogramm)
