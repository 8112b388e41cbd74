// The sheet's own button row: the wizard-button flags, and Next, Back and
// Finish leading where the active page says.
#include "WxTestEnvironment.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/timer.h>

#include "AboutBoxGenericModule.h"
#include "ModalDriver.h"
#include "WizardSheet.h"

namespace {

// Test page that logs each activation and finish to a shared trace, applies its own button flags
// on activation, and returns fixed ids from Next and Back so the test decides where each click
// leads.
class StubPage : public CWizardPage {
 public:
  StubPage(int id, int next, int back, int buttons, std::vector<std::string>* trace)
      : CWizardPage(id), next_(next), back_(back), buttons_(buttons), trace_(trace) {}
  bool OnSetActive() override {
    trace_->push_back("active " + std::to_string(GetTemplateId()));
    // The flags are applied when the page becomes active, so the button row always reflects the
    // page just shown.
    GetSheet()->SetWizardButtons(buttons_);
    return true;
  }
  int OnWizardNext() override { return next_; }
  int OnWizardBack() override { return back_; }
  bool OnWizardFinish() override {
    trace_->push_back("finish " + std::to_string(GetTemplateId()));
    return true;
  }

 private:
  int next_, back_, buttons_;
  std::vector<std::string>* trace_;
};

// Sends a button event straight through the button's handler, so the sheet reacts as if clicked,
// with no real mouse input.
void Click(wxButton* button) {
  wxCommandEvent click(wxEVT_BUTTON, button->GetId());
  click.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(click);
}

}  // namespace

TEST(WizardSheetTest, ButtonsFollowTheFlagsAndPagesChooseWhereToGo) {
  std::vector<std::string> trace;
  auto* sheet = new CWizardSheet(nullptr, std::string());
  // A Next id of 0 makes the sheet move to the page added after the current one: from 150, Next
  // lands on 147, as the expected states show.
  sheet->AddWizardPage(new StubPage(PAGE_OPERATION, PAGE_EXTRA_PARAMETERS, PAGE_STAY, WIZB_NEXT, &trace));
  sheet->AddWizardPage(new StubPage(PAGE_ARCHIVE_NAME, 0, PAGE_OPERATION, WIZB_BACK | WIZB_NEXT, &trace));
  sheet->AddWizardPage(new StubPage(PAGE_EXTRA_PARAMETERS, PAGE_STAY, PAGE_ARCHIVE_NAME,
                                    WIZB_BACK | WIZB_FINISH, &trace));
  std::vector<std::string> states;
  const auto state = [&] {
    states.push_back(std::to_string(sheet->ActivePage()->GetTemplateId()) + " " +
                     (sheet->BackButton()->IsEnabled() ? "B" : "-") +
                     (sheet->NextButton()->IsEnabled() ? "N" : "-") +
                     (sheet->FinishButton()->IsShown() && sheet->FinishButton()->IsEnabled() ? "F" : "-"));
  };
  // Runs each step from a timer while DoModal's loop is blocking the test.
  struct Steps : wxTimer {
    std::function<void()> step;
    void Notify() override { step(); }
  } steps;
  int at = 0;
  steps.step = [&] {
    // Waits until the sheet has shown a page and OnSetActive has logged it, so no click comes
    // before the first page is live.
    if (sheet->ActivePage() == nullptr || trace.empty()) return;
    // Each tick records the current buttons, then clicks once; the next tick sees the page that
    // click led to. Ticks after step 3 do nothing.
    switch (at++) {
      case 0: state(); Click(sheet->NextButton()); break;   // 134 -> 147 by id
      case 1: state(); Click(sheet->BackButton()); break;   // 147 -> 150
      case 2: state(); Click(sheet->NextButton()); break;   // 150 -> the next in order
      case 3: state(); Click(sheet->FinishButton()); break; // closes
    }
  };
  steps.Start(30);
  EXPECT_EQ(sheet->DoModal(), wxID_OK);
  steps.Stop();
  // Each state is "id B N F", with "-" for an off button: 147 has Back and Finish, so its Next is
  // off.
  EXPECT_EQ(states, (std::vector<std::string>{"134 -N-", "147 B-F", "150 BN-", "147 B-F"}));
  EXPECT_EQ(trace, (std::vector<std::string>{"active 134", "active 147", "active 150", "active 147",
                                             "finish 147"}));
  sheet->Destroy();
}

TEST(WizardSheetTest, TheAboutCommandShowsTheAboutBox) {
  auto* sheet = new CWizardSheet(nullptr, "/opt/brontal/BrontalExplorerHlp.CHM");
  sheet->AddSystemMenuItem(CWizardSheet::kAboutCommand, "&About Brontal Explorer Wizard...");
  sheet->Show();
  ModalDriver driver;
  // Runs when the about box appears, checks it, and ends it so the menu handler can return.
  driver.When<CAboutBoxGenericModule>([sheet](CAboutBoxGenericModule* about) {
    EXPECT_EQ(about->GetTitle(), "Brontal Explorer v2.5");
    EXPECT_EQ(about->GetParent(), sheet);
    EXPECT_EQ(about->helpFilePath(), "/opt/brontal/BrontalExplorerHlp.CHM");
    EXPECT_TRUE(about->FindWindow(CAboutBoxGenericModule::kComponentLineId)->IsShown());
    about->EndModal(wxID_OK);
  });
  wxCommandEvent pick(wxEVT_MENU, CWizardSheet::kAboutCommand);
  pick.SetEventObject(sheet);
  sheet->GetEventHandler()->ProcessEvent(pick);
  // The about box must have been shown and ended by the time ProcessEvent returns.
  EXPECT_TRUE(driver.done());
  sheet->Destroy();
}
