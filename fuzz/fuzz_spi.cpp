// Object list files: the binary ".spi" and outside text lists of points.
// The first byte picks the reader.
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "landscribe/kernel/SpisokUnit.h"

// Seeds one list saved by TSpisok itself and one typed as text. An even first byte sends the rest
// to LoadFromFile, an odd one to LoadFromVneshFile.
std::vector<std::string> fuzz::Seeds() {
  TSpisok good;
  for (int i = 1; i <= 4; ++i) good.Add(TElSpis{i, 10 * i, 100 * i, 1.5 * i, -2.5 * i});
  const std::string path = fuzz::Path("good.spi");
  if (!good.SaveToFile(path)) std::abort();
  return {std::string(1, '\0') + fuzz::Get(path),
          std::string(1, '\1') + "75.5 60.25\r\n\r\n  -1e3\t2 rest of line\n3 4\r\n1e308 -1e308\r\n"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const std::string path = fuzz::Path("m.spi");
  fuzz::Put(path, data + 1, size - 1);
  TSpisok s;
  // Gives the list an entry beforehand, so loading meets a list that isn't empty.
  s.Add(TElSpis{42, 0, 0, 1, 2});
  const bool loaded = data[0] % 2 == 0 ? s.LoadFromFile(path) : s.LoadFromVneshFile(path);
  if (loaded) {
    TElSpis e{};
    // Runs from 0 to Count() + 1, so Get is asked past the end as well.
    for (int32_t i = 0; i <= s.Count() + 1; ++i) s.Get(i, e);
    s.Add(e);
  }
  return 0;
}
