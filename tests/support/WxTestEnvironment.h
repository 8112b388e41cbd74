// wx started once per GUI test runner. A failed wx assertion becomes a test
// failure: its usual modal box would wait forever on a display nobody watches.
// A test still running after five minutes fails with what was on screen, and
// its modal loops are ended, well before ctest's own timeout kills it unheard.
// A test during which the toolkit printed a warning fails.
#pragma once

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/debug.h>
#include <wx/init.h>

#include <chrono>
#include <memory>

#include "ModalWatchdog.h"
#include "ToolkitWarningsFail.h"

class ModalWatchdogListener : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    watchdog_ = std::make_unique<ModalWatchdog>(std::chrono::minutes(5));
  }
  void OnTestEnd(const ::testing::TestInfo&) override { watchdog_.reset(); }

 private:
  std::unique_ptr<ModalWatchdog> watchdog_;
};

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
    ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
    listeners.Append(new ModalWatchdogListener);
    // No window of the suite prints a toolkit warning. Appended after the result
    // printer, it hears of a test's end before it: its failure is in the result shown.
    listeners.Append(new ToolkitWarningsFail);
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
