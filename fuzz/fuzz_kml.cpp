// KML files read into a new map by the selection pages' reader, as two
// files in turn (the geometry kind carries from file to file), both with
// lines kept and with lines made areas.
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/selops/kml/KmlRead.h"
#include "platform/ui/interaction.h"

namespace {
const char* kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
}

std::vector<std::string> fuzz::Seeds() {
  return {std::string(kDecl) +
              "<Placemark><Point id=\"a\"><coordinates>37.6,55.7,0</coordinates></Point></Placemark>\n"
              "<Placemark><LineString><coordinates>\n  30,50,0 31,51,0 32,52,0\n</coordinates></LineString>"
              "</Placemark>\n<Placemark><Polygon><outerBoundaryIs><LinearRing><coordinates>\n"
              "0,0\n0,10\n10,10\n10,0\n</coordinates></LinearRing></outerBoundaryIs>\n"
              "<innerBoundaryIs><LinearRing><coordinates>\n2,2 2,3 3,3\n</coordinates></LinearRing>"
              "</innerBoundaryIs></Polygon></Placemark>\n",
          std::string(kDecl) + "<LineString><coordinates>\n1 2 0 3 4 0\n</coordinates>\n<coordinates>\n9,9 8,8\n",
          "<kml:kml><!-- <Point> --><kml:Placemark><description><![CDATA[<coordinates>]]></description>"
          "<kml:LineString id='a>b'><kml:coordinates>1, 2, 0 3,4,\n0</kml:coordinates></kml:LineString>"
          "<Point/><coordinates/></kml:Placemark></kml:kml>"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (CreateGlobalObjects(), true);
  (void)ready;
  static const std::string a = fuzz::Path("a.kml"), b = fuzz::Path("b.kml"), out = fuzz::Path("out.sf");
  fuzz::Put(a, data, size);
  fuzz::Put(b, data, size);
  // Any input may or may not make a map: the fuzzer looks for crashes only.
  for (bool convert : {false, true}) (void)ReadKmlFiles({a, b}, out, "11", "22", "33", convert);
  ui::ClearRecordedQuestions();
  return 0;
}
