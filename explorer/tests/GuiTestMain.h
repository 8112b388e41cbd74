// Shared fixture for GUI tests: wx is started once for the runner.
#pragma once

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

class WxEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "gui_tests";
    static char* argv[] = {name, nullptr};
    wxApp::SetInstance(new wxApp());
    ASSERT_TRUE(wxEntryStart(argc, argv)) << "no display";
    wxTheApp->CallOnInit();
  }
  void TearDown() override { wxEntryCleanup(); }
};
