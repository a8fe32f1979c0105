// The whole program wired as main() wires it: every window made, every seam
// filled, and everything freed again.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "landscribe/app/SF_Form.h"
#include "landscribe/app/Wiring.h"
#include "landscribe/kernel/Seam.h"
#include "landscribe/raster/utils/RastrUtilsForm.h"
#include "landscribe/raster/window/MyRastr.h"
#include "landscribe/selops/ClassifyObjectsForm.h"
#include "landscribe/selops/info/SFInfoFormNew.h"
#include "landscribe/selops/window/SelectedWorkForm.h"
#include "platform/ui/interaction.h"
#include "platform/ui/ui_test_app.h"

namespace {

std::string Joined(const std::vector<std::string>& Names) {
  std::string r;
  for (const std::string& n : Names) r += (r.empty() ? "" : ", ") + n;
  return r;
}

TEST(ProgramWiring, EverySeamIsFilledAndTheWindowsAreMade) {
  uitest::App();
  ui::ScriptedInteraction person;
  // From nothing: whatever the environment filled is taken away, so that
  // only the program's own wiring can fill the seams.
  for (TSeamBase* s : AllSeams()) s->Clear();
  ASSERT_FALSE(AllSeams().empty());
  WireProgram();
  const std::vector<std::string> empty = EmptySeams();
  EXPECT_TRUE(empty.empty()) << "empty seams: " << Joined(empty);
  EXPECT_NE(SF_Form, nullptr);
  EXPECT_NE(MyRastrForm, nullptr);
  EXPECT_NE(RastrUtilsForm, nullptr);
  EXPECT_NE(SelectedWorkForm, nullptr);
  EXPECT_NE(SFInfoFormNew, nullptr);
  EXPECT_NE(ClassifyObjectsForm, nullptr);
  UnwireProgram();
  EXPECT_EQ(SF_Form, nullptr);
  EXPECT_EQ(SFInfoFormNew, nullptr);
  // The seams stay filled for the tests after: without their windows they
  // do what the program does without them.
  EXPECT_TRUE(EmptySeams().empty());
}

}  // namespace
