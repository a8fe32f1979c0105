// Damaged INI texts loaded from memory and from files, one load after
// another into one dictionary: each returns, or throws DataException.
#define ROBUST_DEFINE_ALLOC_HOOK
#include "robust_mutate.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "geokern/support/ini.h"
#include "platform/sys/file.h"

namespace {

void Walk(TIni& ini) {
  for (int i = 0; i < ini.GetSections(); ++i) {
    const std::string name = ini.GetSectionName(i);
    ini.GetValue(name, "KEY", "");
  }
  if (ini.GetCommon())
    for (int i = 0; i < ini.GetCommonCount(); ++i) ini.GetCommonKey(i) + ini.GetCommonValue(i);
  for (int b = 0; b < ini.BlockCount(); ++b) {
    size_t n = ini.BlockName(b).size();
    for (const TIni::TEntry& e : ini.BlockKeys(b)) n += e.key.size() + e.value.size();
    (void)n;
  }
  ini.GetValue("COMMON", "ALIAS", "");
  ini.LongestLine();
}

TEST(RobustIni, DamagedTexts) {
  std::string valid = "; comment\r\n[COMMON]\r\nALIAS=Карта\r\nBOUND = 1,2,3,4\r\n\r\n[Section:Two]\r\nkey=value ; not a comment\r\n";
  for (int i = 0; i < 20; ++i)
    valid.append(1, 'k').append(std::to_string(i)).append(1, '=').append(std::to_string(i * i)) += '\n';
  valid += "[last]\rx=\r\n=\r\ny";
  char tmpl[] = "/tmp/ls_robust_ini_XXXXXX";
  const int fd = mkstemp(tmpl);
  ASSERT_GE(fd, 0);
  close(fd);
  const std::string path = tmpl;
  TIni shared;  // loads accumulate, as a reader of several files has them
  robust::RunAll(robust::Mutations(valid, 0x1A1, 1500), [&](const robust::Case& c) {
    for (int source = 0; source < 2; ++source) {
      TIni ini;
      try {
        if (source == 0) {
          (void)ini.LoadMemory(c.bytes.data(), c.bytes.size());  // damaged input may refuse: only survival counts
        } else {
          EXPECT_TRUE(sys::WriteWholeFile(path, c.bytes));
          (void)ini.LoadFile(path);  // damaged input may refuse: only survival counts
        }
      } catch (const DataException&) {
      }
      Walk(ini);
    }
    try {
      (void)shared.LoadMemory(c.bytes.data(), c.bytes.size());  // damaged input may refuse: only survival counts
    } catch (const DataException&) {
    }
  });
  Walk(shared);
  unlink(path.c_str());
}

}  // namespace
