// Every landscribe test program runs with the program's own wiring of its
// seams, as main() does: a test stands in only for the person (through
// ui::Interaction) and for outside programs, never for a window of the
// program itself.
#include <gtest/gtest.h>

#include "landscribe/app/Wiring.h"

namespace {

class TWiredSeams : public ::testing::Environment {
 public:
  void SetUp() override { WireSeams(); }
};

[[maybe_unused]] ::testing::Environment* const kWiredSeams = ::testing::AddGlobalTestEnvironment(new TWiredSeams);

}  // namespace
