// wx started once per GUI test runner. A failed wx assertion becomes a test
// failure: its usual modal box would wait forever on a display nobody watches.
#pragma once

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/debug.h>
#include <wx/init.h>

class WxEnvironment : public ::testing::Environment {
 public:
  explicit WxEnvironment(const char* runnerName = "gui_tests") : name_(runnerName) {}

  void SetUp() override {
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(name_), nullptr};
    wxSetAssertHandler(&FailOnAssert);
    wxApp::SetInstance(new wxApp());
    ASSERT_TRUE(wxEntryStart(argc, argv)) << "no display";
    wxTheApp->CallOnInit();
  }
  void TearDown() override { wxEntryCleanup(); }

 private:
  static void FailOnAssert(const wxString& file, int line, const wxString& func,
                           const wxString& cond, const wxString& msg) {
    ADD_FAILURE_AT(file.utf8_str().data(), line)
        << "wx assertion in " << func.utf8_str().data() << ": " << cond.utf8_str().data() << " "
        << msg.utf8_str().data();
  }

  const char* name_;
};
