// The explorer's main window as its GUI tests open it: the program's string
// table and message boxes, a profile in memory and a settings record of
// defaults, then the frame, shown. Each test adds its own files and tools
// around OpenFrame and CloseFrame.
#pragma once

#include <gtest/gtest.h>
#include <wx/evtloop.h>
#include <wx/gdicmn.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <string>
#include <vector>

#include "BrontalExplorerListView.h"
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
  // Defaults unless the test loads or changes `settings_` before the frame is made;
  // kept over a CloseFrame and OpenFrame, as over a restart.
  ExplorerFrameTest() { settings_.ResetToDefaults(); }

  // A frame left open by a failed assertion is closed all the same.
  void TearDown() override { CloseFrame(); }

  // Message boxes answered OK, their texts kept in `boxes_`, from OpenFrame on.
  void CatchMessageBoxes() { boxAnswers_ = BoxAnswers::kCaught; }
  // Message boxes take their default answer unseen (No, Cancel or OK), for
  // tests that meet none and must not wait on one; else they are shown.
  void AnswerMessageBoxesUnseen() { boxAnswers_ = BoxAnswers::kUnseen; }

  // What the program's start sets before its window: string table, message
  // boxes, profile and settings record. OpenFrame does it; tests of windows
  // made without the frame call it themselves.
  void StartProgram() {
    RegisterProgramStringTable(&kExplorerStringTable);
    switch (boxAnswers_) {
      case BoxAnswers::kShown: InstallWxMessageBoxes(); break;
      case BoxAnswers::kCaught:
        SetMessageBoxHandler([this](wxWindow*, const std::string& text, const std::string&, unsigned) {
          boxes_.push_back(text);
          return static_cast<int>(IDOK);
        });
        break;
      case BoxAnswers::kUnseen: SetMessageBoxHandler(nullptr); break;
    }
    SetExplorerProfile(&profile_);
    explorer_settings::SetSettingsRecord(&settings_);
  }

  // The frame made but not shown: what a test sets before the first show
  // (a back end, a size) goes between CreateFrame and ShowFrame.
  void CreateFrame() {
    StartProgram();
    frame_ = new CMainFrame();
    open_ = frame_;
  }
  // `place`, when given: where the frame lies (a test that points at its parts).
  void ShowFrame(const wxRect& place = wxRect()) {
    if (!place.IsEmpty()) frame_->SetSize(place);
    frame_->Show();
    // As a user first meets it: on the screen and laid out, however slow the run.
    const auto laidOut = [this] {
      const wxWindow* list = frame_->GetListView();
      return frame_->IsShownOnScreen() && list != nullptr && list->GetSize().x > 1 && list->GetSize().y > 1;
    };
    for (int i = 0; i < 400 && !laidOut(); ++i) {
      wxYield();
      wxMilliSleep(5);
    }
    wxYield();
  }
  void OpenFrame(const wxRect& place = wxRect()) {
    CreateFrame();
    ShowFrame(place);
  }

  // `settleMilliseconds`: how long the closing frame's events run before the
  // program's globals are taken back (a yield when 0). A frame already gone
  // or closing (by the user, a signal) is left to go.
  void CloseFrame(int settleMilliseconds = 0) {
    if (open_ && !wxPendingDelete.Member(open_.get())) open_->Close(true);
    frame_ = nullptr;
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
  enum class BoxAnswers { kShown, kCaught, kUnseen };
  BoxAnswers boxAnswers_ = BoxAnswers::kShown;
  wxWeakRef<CMainFrame> open_;
};
