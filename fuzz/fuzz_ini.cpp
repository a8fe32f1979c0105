// INI texts, from memory and from a file, walked to every key.
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "geokern/support/ini.h"

namespace {

// Parses the same bytes twice, first from memory and then through a file, each time into a new
// TIni. Walk then goes over the result by section index, by common key and by block, so the
// different ways of access all meet the same parsed text.
void Walk(TIni& ini) {
  for (int i = 0; i < ini.GetSections(); ++i) ini.GetValue(ini.GetSectionName(i), "KEY", "");
  if (ini.GetCommon())
    for (int i = 0; i < ini.GetCommonCount(); ++i) (void)(ini.GetCommonKey(i) + ini.GetCommonValue(i));
  size_t n = 0;
  for (int b = 0; b < ini.BlockCount(); ++b) {
    n += ini.BlockName(b).size();
    for (const TIni::TEntry& e : ini.BlockKeys(b)) n += e.key.size() + e.value.size();
  }
  (void)n;
  ini.GetValue("COMMON", "ALIAS", "");
  ini.LongestLine();
}

}  // namespace

std::vector<std::string> fuzz::Seeds() {
  std::string s = "; comment\r\n[COMMON]\r\nALIAS=Карта\r\nBOUND = 1,2,3,4\r\n\r\n[Section:Two]\r\nkey=value ; not\r\n";
  for (int i = 0; i < 20; ++i) s += "k" + std::to_string(i) + "=" + std::to_string(i * i) + "\n";
  // The second seed adds a lone CR as line end, an empty value, an empty key and a last line
  // without "=" or line end.
  return {s, s + "[last]\rx=\r\n=\r\ny", "[A]\nB:C\n"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzz::Path("f.ini");
  for (int source = 0; source < 2; ++source) {
    TIni ini;
    try {
      if (source == 0) {
        ini.LoadMemory(data, size);
      } else {
        fuzz::Put(path, data, size);
        ini.LoadFile(path);
      }
    } catch (const DataException&) {
    }
    // Reached after a DataException too, so a TIni whose load failed part way must still stand
    // being walked.
    Walk(ini);
  }
  return 0;
}
