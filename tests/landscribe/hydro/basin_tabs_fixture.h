// The utilities window with its hydro-basin tabs wired, over maps opened in
// the project, for the tests that drive the basin steps and stages through
// their buttons.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "landscribe/hydro/GidroUnit.h"
#include "landscribe/hydro/HydroBasin.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/relief/utilities/UtilsUnit.h"
#include "landscribe/relief/utils_fixture.h"
#include "platform/sys/path.h"

class BasinTabsTest : public utest::UtilsTest {
 protected:
  void SetUp() override {
    UtilsTest::SetUp();
    ui::SetMonitorsForTest({});
    ownGidro_ = GidroForm == nullptr;
    if (ownGidro_) GidroForm = new TGidroForm;
    if (HydroGroups == nullptr) HydroGroups = new TArrGroupLinkExt;
    if (HydroGroup == nullptr) HydroGroup = new TGroupLinkExt;
    form_ = std::make_unique<TUtilsForm>();
    WireUtilsHydroTabs(*form_);
    // The crossings stage writes its report into the current folder.
    cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(sys::ToSystemPath(Path("")));
  }
  void TearDown() override {
    std::filesystem::current_path(cwd_);
    form_.reset();
    ClearHydroWork();
    if (ownGidro_) {
      delete GidroForm;
      GidroForm = nullptr;
    }
    MetricCoords = true;
    UtilsTest::TearDown();
    ui::ClearMonitorsForTest();
  }

  std::filesystem::path cwd_;
  bool ownGidro_ = false;
  std::unique_ptr<TUtilsForm> form_;
};
