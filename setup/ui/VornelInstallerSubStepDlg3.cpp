#include "VornelInstallerSubStepDlg3.h"

#include <sys/stat.h>

#include <wx/button.h>
#include <wx/evtloop.h>
#include <wx/gauge.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "InstallManifest.h"
#include "MessageBox.h"
#include "MyNewInstallerPropertySheet.h"
#include "SetupApp.h"
#include "SetupStrings.h"
#include "StringTable.h"
#include "TerminateSignal.h"
#include "VornelInstallerSubStepDlg4.h"
#include "WxText.h"

namespace {

// In step order; the labels of the first two steps have texts of their own,
// the other six are set for each product being removed.
constexpr int kStepLabels[CVornelInstallerSubStepDlg3::kStepCount] = {1057, 1058, 1059, 1060,
                                                                      1062, 1061, 1071, 1073};
constexpr unsigned kFirstLabelTexts[] = {261, 262};
constexpr unsigned kProductLabelTexts[] = {242, 243, 244, 245, 246, 247};

}  // namespace

CVornelInstallerSubStepDlg3::CVornelInstallerSubStepDlg3(CMyNewInstallerPropertySheet* sheet,
                                                         CSetupApp& app, bool uninstallMode)
    : CVornelInstallerGenericPropertyPage(sheet, kTemplateId, app, uninstallMode),
      uninstallMode_(uninstallMode) {
  title_ = CreateTitle(std::string());
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->AddSpacer(HeaderHeight() + 8);
  for (int step = 1; step <= kStepCount; ++step) {
    const std::string text = step <= 2 ? FormatString(kFirstLabelTexts[step - 1], kSetupProductTitle)
                                       : FormatString(kProductLabelTexts[step - 3], kSetupProductTitle);
    auto* label = new wxStaticText(this, StepLabelId(step), ToWx(text));
    label->Disable();
    column->Add(label, 0, wxLEFT | wxRIGHT | wxBOTTOM, 6);
  }
  progress_ = new wxGauge(this, kProgressId, kStepCount, wxDefaultPosition, wxSize(500, -1));
  percent_ = new wxStaticText(this, kPercentId, "  0%");
  auto* bar = new wxBoxSizer(wxHORIZONTAL);
  bar->Add(progress_, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
  bar->Add(percent_, 0, wxALIGN_CENTER_VERTICAL);
  column->Add(bar, 0, wxEXPAND | wxALL, 8);
  summary_ = new wxStaticText(this, kSummaryId, wxString(), wxDefaultPosition, wxSize(500, -1));
  column->Add(summary_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
  details_ = new wxListBox(this, kDetailsId, wxDefaultPosition, wxSize(500, 90));
  details_->SetMinSize(wxSize(500, 90));
  column->Add(details_, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
  // Fitted with the list shown, so the page keeps room for what stayed.
  SetSizerAndFit(column);
  details_->Hide();
}

int CVornelInstallerSubStepDlg3::StepLabelId(int step) {
  return step >= 1 && step <= kStepCount ? kStepLabels[step - 1] : 0;
}

wxWizardPage* CVornelInstallerSubStepDlg3::GetNext() const {
  return uninstallMode_ ? nullptr : Sheet()->PageById(CVornelInstallerSubStepDlg4::kTemplateId);
}

void CVornelInstallerSubStepDlg3::OnInitDialog() {
  progress_->SetValue(0);
  Sheet()->SetWizardButtons(PSWIZB_NEXT);
  StartTimer(kRemoveTimer, 16);
}

void CVornelInstallerSubStepDlg3::OnSetActive() {
  Sheet()->SetWizardButtons(removed_ ? PSWIZB_NEXT : 0);
}

void CVornelInstallerSubStepDlg3::OnKillActive() { KillTimer(kRemoveTimer); }

bool CVornelInstallerSubStepDlg3::OnQueryCancel() {
  return !running_ && CVornelInstallerGenericPropertyPage::OnQueryCancel();
}

void CVornelInstallerSubStepDlg3::SetTitle(const std::string& text) {
  title_->SetLabel(ToWx(text));
  title_->Wrap(440);
}

void CVornelInstallerSubStepDlg3::OnTimer(int id) {
  if (id != kRemoveTimer || removed_) return;
  running_ = true;
  Sheet()->SetWizardButtons(0);
  if (app_.cancelButton != nullptr) app_.cancelButton->Disable();
  UninstallOptions options;
  // Settings only go when the user asked on the uninstall wizard's first page.
  options.removeSettings = uninstallMode_ && app_.removeSettings;
  result_ = RemoveFoundProducts(*this, app_.installedProducts.records(), options, app_.runningPrograms);
  running_ = false;
  removed_ = true;
  if (app_.cancelButton != nullptr) app_.cancelButton->Enable();
  Sheet()->SetWizardButtons(PSWIZB_NEXT);
  if (uninstallMode_) Sheet()->SetFinishText("Done!");
  Layout();
}

void CVornelInstallerSubStepDlg3::BeginProduct(const std::string& productKey) {
  productDetails_.clear();
  struct stat st {};
  hadManifest_ = lstat(InstallManifestPath(productKey).c_str(), &st) == 0 && S_ISREG(st.st_mode);
  SetTitle(FormatString(129, productKey));
  for (int step = 3; step <= kStepCount; ++step)
    if (wxWindow* label = FindWindow(StepLabelId(step)))
      label->SetLabel(ToWx(FormatString(kProductLabelTexts[step - 3], productKey)));
  for (int step = 1; step <= kStepCount; ++step)
    if (wxWindow* label = FindWindow(StepLabelId(step))) label->Disable();
  progress_->SetValue(0);
  percent_->SetLabel("  0%");
  Pump();
}

void CVornelInstallerSubStepDlg3::Step(int step, const std::string& text) {
  if (step < 1 || step > kStepCount) {
    Pump();
    return;
  }
  if (wxWindow* label = FindWindow(StepLabelId(step))) label->Enable();
  progress_->SetValue(step);
  percent_->SetLabel(wxString::Format("%3d%%", step * 100 / kStepCount));
  if (!text.empty()) Pump();
  if (step == kStepCount) Wait(std::chrono::milliseconds(500));
}

void CVornelInstallerSubStepDlg3::Detail(int, const std::string& text) {
  productDetails_.push_back(text);
}

bool CVornelInstallerSubStepDlg3::RemoveWhileRunning(const std::vector<std::string>& names) {
  if (TerminateRequested()) return false;
  std::string list;
  for (const std::string& name : names) list += "\n    " + name;
  return ShowMessageBox(Sheet(), FormatString(280, list), LoadString(134),
                        MB_YESNO | MB_ICONWARNING) == IDYES;
}

void CVornelInstallerSubStepDlg3::EndProduct(const std::string& productKey, int result) {
  const bool settingsRemoved = uninstallMode_ && app_.removeSettings;
  if (result != 0) SetTitle(FormatString(260, productKey));
  else SetTitle(hadManifest_ || !settingsRemoved ? FormatString(238, productKey) : FormatString(272, productKey));
  if (result == 0) {
    const unsigned summary = hadManifest_ ? (settingsRemoved ? 273 : 274) : (settingsRemoved ? 275 : 276);
    summary_->SetLabel(ToWx(LoadString(summary)));
    summary_->Wrap(500);
  }
  if (result != 0 && productDetails_.empty()) productDetails_.push_back(LoadString(277));
  if (productDetails_.empty()) return;
  for (const std::string& text : productDetails_) details_->Append(ToWx(text));
  details_->Show();
  Layout();
}

void CVornelInstallerSubStepDlg3::Pump() {
  // Only repaints: no click may reach the wizard while the removal runs.
  if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->YieldFor(wxEVT_CATEGORY_UI);
}

void CVornelInstallerSubStepDlg3::Wait(std::chrono::milliseconds time) {
  Pump();
  wxMilliSleep(static_cast<unsigned long>(time.count()));
}
