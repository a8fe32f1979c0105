// Helpers of the classification tests: classification files written by the
// tests themselves into the scratch folder of the map-store tests.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "geokern/api/classify.h"
#include "landscribe/mapstore/ZClassification.h"
#include "map_fixture.h"

class ClassifDirTest : public MapDirTest {
 protected:
  // Writes Text (CP1251 bytes, LF line ends) as the file Name in the folder.
  std::string WriteFile(const std::string& Name, const std::string& Text) {
    std::ofstream(sys::ToSystemPath(Path(Name)), std::ios::binary) << Text;
    return Path(Name);
  }
};

// Adds a graph with its annotation and style text straight to the library.
inline void AddGraph(void* cs, const char* Id, const char* Std, const char* Anno = "") {
  ASSERT_TRUE(AddGraphCS(cs, Id)) << Id;
  void* rt = GetGraphCS(cs, Id);
  SetStdSymbolRT(rt, Std);
  SetAnnoRT(rt, Anno);
}

// The message of the error an item access raised, "" when none.
template <class Fn>
std::string ErrorOf(Fn&& Access) {
  try {
    Access();
  } catch (const EZObjectMissing& e) {
    return e.what();
  }
  return "";
}
