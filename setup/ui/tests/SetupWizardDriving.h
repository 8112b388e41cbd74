// What the setup's GUI tests share: wx started once with the setup's own
// application object, and the wizard driven step by step inside its modal loop.
#pragma once

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/timer.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "MyNewInstallerPropertySheet.h"
#include "SetupApp.h"
#include "SetupStrings.h"
#include "StringTable.h"
#include "VornelInstallerGenericPropertyPage.h"

class SetupEnvironment : public ::testing::Environment {
 public:
  explicit SetupEnvironment(const char* runnerName) : name_(runnerName) {}
  void SetUp() override {
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(name_), nullptr};
    RegisterProgramStringTable(&kSetupStringTable);
    wxApp::SetInstance(new CSetupApp());
    ASSERT_TRUE(wxEntryStart(argc, argv)) << "no display";
    wxTheApp->CallOnInit();
  }
  void TearDown() override { wxEntryCleanup(); }

 private:
  const char* name_;
};

inline CSetupApp& App() { return *static_cast<CSetupApp*>(wxTheApp); }

inline void Click(wxWindow* button) {
  wxCommandEvent click(wxEVT_BUTTON, button->GetId());
  click.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(click);
}

inline int ActiveId(CMyNewInstallerPropertySheet* sheet) {
  return sheet->ActivePage() != nullptr ? sheet->ActivePage()->TemplateId() : 0;
}

// Steps run in order, each once its condition holds, polled on a timer inside
// the wizard's modal loop. A run that stalls is cancelled.
class Script : public wxTimer {
 public:
  struct Step {
    std::string name;
    std::function<bool()> ready;
    std::function<void()> act;
  };
  Script(CMyNewInstallerPropertySheet* sheet, std::vector<Step> steps)
      : sheet_(sheet), steps_(std::move(steps)), deadline_(Clock::now() + std::chrono::seconds(90)) {
    Start(30);
  }
  // The step not reached (empty when every step ran).
  std::string stalledAt() const { return next_ < steps_.size() ? steps_[next_].name : stalled_; }

  void Notify() override {
    if (next_ == steps_.size()) return;
    if (Clock::now() > deadline_) {
      stalled_ = steps_[next_].name;
      next_ = steps_.size();
      if (sheet_->IsModal()) sheet_->EndModal(wxID_CANCEL);
      return;
    }
    if (!steps_[next_].ready()) return;
    steps_[next_++].act();
  }

 private:
  using Clock = std::chrono::steady_clock;
  CMyNewInstallerPropertySheet* sheet_;
  std::vector<Step> steps_;
  size_t next_ = 0;
  Clock::time_point deadline_;
  std::string stalled_;
};
