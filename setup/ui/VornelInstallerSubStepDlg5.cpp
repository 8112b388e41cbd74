/*
 * Runs the installation once, synchronously, inside a kInstallTimer tick after the page is first
 * shown. Each step reported by RunInstallation enables its label, moves the gauge and updates the
 * percent text. started_ makes later activations do nothing, and running_ refuses Cancel during
 * the run. Once the installation ends, Next is enabled and kMoveOnTimer presses it 500 ms later.
 */
#include "VornelInstallerSubStepDlg5.h"

#include <wx/button.h>
#include <wx/evtloop.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "MyNewInstallerPropertySheet.h"
#include "SetupSession.h"
#include "SetupStrings.h"
#include "WxText.h"

namespace {

struct StepLabel {
  int id;
  unsigned textId;
};
// In step order; the fifth and sixth labels keep the numbers they always had.
constexpr StepLabel kStepLabels[CVornelInstallerSubStepDlg5::kStepCount] = {
    {1057, 248}, {1058, 249}, {1059, 250}, {1060, 251}, {1062, 252}, {1061, 253}};

}  // namespace

CVornelInstallerSubStepDlg5::CVornelInstallerSubStepDlg5(CMyNewInstallerPropertySheet* sheet,
                                                         CSetupSession& session)
    : CVornelInstallerGenericPropertyPage(sheet, kTemplateId, session) {
  CreateTitle(FormatString(1128, kSetupProductTitle));
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->AddSpacer(HeaderHeight() + 8);
  // Labels are created disabled in kStepLabels order; OnStep enables each one as its step is
  // reported.
  for (const StepLabel& label : kStepLabels) {
    auto* text = new wxStaticText(this, label.id, ToWx(FormatString(label.textId, kSetupProductTitle)));
    text->Disable();
    column->Add(text, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
  }
  // The gauge's range is kStepCount, so its value is simply the number of the latest step.
  progress_ = new wxGauge(this, kProgressId, kStepCount, wxDefaultPosition, wxSize(500, -1));
  percent_ = new wxStaticText(this, kPercentId, "  0%");
  auto* bar = new wxBoxSizer(wxHORIZONTAL);
  bar->Add(progress_, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
  bar->Add(percent_, 0, wxALIGN_CENTER_VERTICAL);
  column->Add(bar, 0, wxEXPAND | wxALL, 8);
  SetSizerAndFit(column);
}

int CVornelInstallerSubStepDlg5::StepLabelId(int step) {
  // Steps outside 1 to 6 return 0. For example, step 5 gives 1062 and step 6 gives 1061, following
  // the table.
  return step >= 1 && step <= kStepCount ? kStepLabels[step - 1].id : 0;
}

void CVornelInstallerSubStepDlg5::OnInitDialog() {
  progress_->SetValue(0);
}

void CVornelInstallerSubStepDlg5::OnSetActive() {
  // The installation starts only on the first activation.
  if (started_) return;
  started_ = true;
  Sheet()->SetWizardButtons(0);
  StartTimer(kInstallTimer, 16);
}

void CVornelInstallerSubStepDlg5::OnKillActive() { KillTimer(kInstallTimer); }

void CVornelInstallerSubStepDlg5::OnStep(int step) {
  // Out-of-range step numbers are ignored.
  if (step < 1 || step > kStepCount) return;
  if (wxWindow* label = FindWindow(StepLabelId(step))) label->Enable();
  progress_->SetValue(step);
  // Integer percent of six steps: step 1 gives 1*100/6 = 16, shown as " 16%"; step 3 gives " 50%";
  // step 6 gives "100%".
  percent_->SetLabel(wxString::Format("%3d%%", step * 100 / kStepCount));
  // Repaints now, since the installation blocks the event loop between steps.
  PumpPaintEvents();
}

void CVornelInstallerSubStepDlg5::PumpPaintEvents() {
  // Only repaints: no click may reach the wizard while the installation runs.
  if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->YieldFor(wxEVT_CATEGORY_UI);
}

int CVornelInstallerSubStepDlg5::PayloadProgressCallback(int, const char*, char*, uint32_t, uint32_t,
                                                         uint32_t, uint32_t, void*) {
  PumpPaintEvents();
  return 0;
}

void CVornelInstallerSubStepDlg5::OnTimer(int id) {
  if (id == kInstallTimer) {
    running_ = true;
    if (session_.cancelButton != nullptr) session_.cancelButton->Disable();
    // Blocks until the installation ends, calling OnStep for each step and passing this page as
    // the callback owner.
    session_.RunInstallation([this](int step) { OnStep(step); }, &PayloadProgressCallback, this);
    running_ = false;
    if (session_.cancelButton != nullptr) session_.cancelButton->Enable();
    Sheet()->SetWizardButtons(PSWIZB_NEXT);
    StartTimer(kMoveOnTimer, 500);
  } else if (id == kMoveOnTimer) {
    Sheet()->PressNext();
  }
}

bool CVornelInstallerSubStepDlg5::OnQueryCancel() {
  return !running_ && CVornelInstallerGenericPropertyPage::OnQueryCancel();
}
