// The explorer's main window as its GUI tests open it: the program's string
// table and message boxes, a profile in memory and a settings record of
// defaults, then the frame, shown. Each test adds its own files and tools
// around OpenFrame and CloseFrame.
#pragma once

#include <gtest/gtest.h>
#include <wx/evtloop.h>
#include <wx/gdicmn.h>
#include <wx/utils.h>

#include <string>
#include <vector>

#include "ExplorerSettings.h"
#include "ExplorerStrings.h"
#include "MainFrame.h"
#include "MessageBox.h"
#include "ProfileStore.h"
#include "ProgramSettings.h"
#include "StringTable.h"
#include "WxMessageBox.h"

class ExplorerFrameTest : public ::testing::Test {
 protected:
  // Message boxes answered OK, their texts kept in `boxes_`, from OpenFrame on.
  void CatchMessageBoxes() { catchBoxes_ = true; }

  // `place`, when given: where the frame lies (a test that points at its parts).
  void OpenFrame(const wxRect& place = wxRect()) {
    RegisterProgramStringTable(&kExplorerStringTable);
    InstallWxMessageBoxes();
    if (catchBoxes_)
      SetMessageBoxHandler([this](wxWindow*, const std::string& text, const std::string&, unsigned) {
        boxes_.push_back(text);
        return static_cast<int>(IDOK);
      });
    SetExplorerProfile(&profile_);
    settings_.ResetToDefaults();
    explorer_settings::SetSettingsRecord(&settings_);
    frame_ = new CMainFrame();
    if (!place.IsEmpty()) frame_->SetSize(place);
    frame_->Show();
    wxYield();
  }

  // `settleMilliseconds`: how long the closing frame's events run before the
  // program's globals are taken back (a yield when 0).
  void CloseFrame(int settleMilliseconds = 0) {
    if (frame_ != nullptr) frame_->Close(true);
    if (settleMilliseconds > 0) Wait(settleMilliseconds);
    else wxYield();
    explorer_settings::SetSettingsRecord(nullptr);
    SetExplorerProfile(nullptr);
    RegisterProgramStringTable(nullptr);
    SetMessageBoxHandler(nullptr);
  }

  // Runs the frame's events for a while (timers included).
  void Wait(int milliseconds) {
    const wxLongLong end = wxGetLocalTimeMillis() + milliseconds;
    while (wxGetLocalTimeMillis() < end) {
      wxYield();
      wxMilliSleep(5);
    }
  }

  MemoryProfileStore profile_;
  CProgramSettings settings_;
  wxGUIEventLoop loop_;
  wxEventLoopActivator activate_{&loop_};
  CMainFrame* frame_ = nullptr;
  std::vector<std::string> boxes_;

 private:
  bool catchBoxes_ = false;
};
