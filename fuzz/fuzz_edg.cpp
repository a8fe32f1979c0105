// Triangulation edges files (".edg"), loaded as the relief tools load a
// finished network, then asked for heights across and beyond it.
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "landscribe/relief/TriangleUnit.h"
#include "platform/ui/interaction.h"

namespace {

std::string Network(int n) {
  TTriangle t;
  const double pts[][3] = {{0, 0, 1}, {10, 0, 2}, {10, 10, 3}, {0, 10, 4}, {5, 4, 5}, {3, 7, 6}, {8, 2, 7}};
  for (int i = 0; i < n; ++i) t.AddPoint(pts[i][0], pts[i][1], pts[i][2]);
  int32_t cross = 0;
  const std::string p = fuzz::Path("seed.edg");
  if (!t.TriangleFrame(cross, nullptr) || !t.SaveEdgesToFile(p)) return {};
  return fuzz::Get(p);
}

}  // namespace

std::vector<std::string> fuzz::Seeds() { return {Network(3), Network(6), Network(7)}; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string p = fuzz::Path("t.edg");
  fuzz::Put(p, data, size);
  TTriangle t;
  if (t.LoadEdgesFromFile(p)) {
    volatile double sum = 0;
    double h = 0;
    for (double x : {-1.0, 0.0, 2.5, 5.0, 9.99, 10.0, 50.0})
      for (double y : {-1.0, 0.0, 3.3, 7.0, 10.0}) sum = sum + (t.GetH(x, y, h) ? h : 0);
  }
  ui::ClearRecordedQuestions();
  return 0;
}
