/*
 * Shows the progress of removing products on a wizard page: a column of step labels, a gauge with
 * a percentage, a summary line and a details list. BeginProduct resets the view and retitles it
 * for one product. Step enables labels and advances the gauge, Detail collects messages, and
 * EndProduct sets the title and summary and then shows the collected details. Pump only repaints,
 * so the removal can run on the UI thread without user input getting through.
 */
#include "RemovalProgressView.h"

#include <sys/stat.h>

#include <wx/evtloop.h>
#include <wx/gauge.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "InstallManifest.h"
#include "MessageBox.h"
#include "SetupStrings.h"
#include "StringTable.h"
#include "TerminateSignal.h"
#include "VornelInstallerGenericPropertyPage.h"
#include "WxText.h"

namespace {

// In step order; the labels of the first two steps have texts of their own,
// the other six are set for each product being removed.
constexpr int kStepLabels[CRemovalProgressView::kStepCount] = {1057, 1058, 1059, 1060, 1062, 1061, 1071, 1073};
constexpr unsigned kFirstLabelTexts[] = {261, 262};
constexpr unsigned kProductLabelTexts[] = {242, 243, 244, 245, 246, 247};

}  // namespace

// Steps are numbered from 1, and any step outside 1 to kStepCount maps to id 0.
int CRemovalProgressView::StepLabelId(int step) {
  return step >= 1 && step <= kStepCount ? kStepLabels[step - 1] : 0;
}

CRemovalProgressView::CRemovalProgressView(wxWindow* page, wxStaticText* title, wxWindow* questionOwner)
    : page_(page), title_(title), questionOwner_(questionOwner) {
  column_ = new wxBoxSizer(wxVERTICAL);
  // Leaves room for the header that the page paints itself.
  column_->AddSpacer(CVornelInstallerGenericPropertyPage::HeaderHeight() + 8);
  for (int step = 1; step <= kStepCount; ++step) {
    const std::string text = step <= 2 ? FormatString(kFirstLabelTexts[step - 1], kSetupProductTitle)
                                       : FormatString(kProductLabelTexts[step - 3], kSetupProductTitle);
    auto* label = new wxStaticText(page, StepLabelId(step), ToWx(text));
    // Every label starts disabled, and Step enables each one as it is reached.
    label->Disable();
    column_->Add(label, 0, wxLEFT | wxRIGHT | wxBOTTOM, 6);
  }
  // The gauge range equals the step count, so Step can pass its step number straight to SetValue.
  progress_ = new wxGauge(page, kProgressId, kStepCount, wxDefaultPosition, wxSize(500, -1));
  percent_ = new wxStaticText(page, kPercentId, "  0%");
  auto* bar = new wxBoxSizer(wxHORIZONTAL);
  bar->Add(progress_, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
  bar->Add(percent_, 0, wxALIGN_CENTER_VERTICAL);
  column_->Add(bar, 0, wxEXPAND | wxALL, 8);
  summary_ = new wxStaticText(page, kSummaryId, wxString(), wxDefaultPosition, wxSize(500, -1));
  column_->Add(summary_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
  details_ = new wxListBox(page, kDetailsId, wxDefaultPosition, wxSize(500, 90));
  details_->SetMinSize(wxSize(500, 90));
  column_->Add(details_, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
}

void CRemovalProgressView::Reset() { progress_->SetValue(0); }

void CRemovalProgressView::SetTitle(const std::string& text) {
  title_->SetLabel(ToWx(text));
  title_->Wrap(440);
}

void CRemovalProgressView::BeginProduct(const std::string& productKey) {
  productDetails_.clear();
  struct stat st {};
  // lstat does not follow links, so only a regular file at the manifest path counts as a manifest.
  hadManifest_ = lstat(InstallManifestPath(productKey).c_str(), &st) == 0 && S_ISREG(st.st_mode);
  SetTitle(FormatString(129, productKey));
  // Steps 3 onwards take their text from kProductLabelTexts starting at index 0, now with the
  // product key.
  for (int step = 3; step <= kStepCount; ++step)
    if (wxWindow* label = page_->FindWindow(StepLabelId(step)))
      label->SetLabel(ToWx(FormatString(kProductLabelTexts[step - 3], productKey)));
  for (int step = 1; step <= kStepCount; ++step)
    if (wxWindow* label = page_->FindWindow(StepLabelId(step))) label->Disable();
  progress_->SetValue(0);
  percent_->SetLabel("  0%");
  Pump();
}

void CRemovalProgressView::Step(int step, const std::string& text) {
  if (step < 1 || step > kStepCount) {
    Pump();
    return;
  }
  if (wxWindow* label = page_->FindWindow(StepLabelId(step))) label->Enable();
  progress_->SetValue(step);
  // Integer percentage of the eight steps. For example, step 3 gives 300 / 8 = 37, shown as "
  // 37%".
  percent_->SetLabel(wxString::Format("%3d%%", step * 100 / kStepCount));
  if (!text.empty()) Pump();
  // On the last step the view repaints and then blocks the UI thread for half a second.
  if (step == kStepCount) Wait(std::chrono::milliseconds(500));
}

// The first argument is ignored. Texts are held until EndProduct and cleared by BeginProduct.
void CRemovalProgressView::Detail(int, const std::string& text) { productDetails_.push_back(text); }

bool CRemovalProgressView::RemoveWhileRunning(const std::vector<std::string>& names) {
  // Once termination is requested, the answer is no without asking.
  if (TerminateRequested()) return false;
  std::string list;
  // Each name goes on its own indented line in the question.
  for (const std::string& name : names) list += "\n    " + name;
  return ShowMessageBox(questionOwner_, FormatString(280, list), LoadString(134), MB_YESNO | MB_ICONWARNING) ==
         IDYES;
}

// The title depends on the result and the two flags. The summary is set only on success and picks
// one of four texts by whether a manifest existed and whether settings were removed.
void CRemovalProgressView::EndProduct(const std::string& productKey, int result) {
  if (result != 0) SetTitle(FormatString(260, productKey));
  else SetTitle(hadManifest_ || !settingsRemoved_ ? FormatString(238, productKey) : FormatString(272, productKey));
  if (result == 0) {
    const unsigned summary = hadManifest_ ? (settingsRemoved_ ? 273 : 274) : (settingsRemoved_ ? 275 : 276);
    summary_->SetLabel(ToWx(LoadString(summary)));
    summary_->Wrap(500);
  }
  // A failure with no details still gets one generic line.
  if (result != 0 && productDetails_.empty()) productDetails_.push_back(LoadString(277));
  if (productDetails_.empty()) return;
  for (const std::string& text : productDetails_) details_->Append(ToWx(text));
  details_->Show();
  page_->Layout();
}

void CRemovalProgressView::Pump() {
  // Only repaints: no click may reach the wizard while the removal runs.
  if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->YieldFor(wxEVT_CATEGORY_UI);
}

void CRemovalProgressView::Wait(std::chrono::milliseconds time) {
  Pump();
  // Sleeping blocks all events, so only the repaint done just before shows during the wait.
  wxMilliSleep(static_cast<unsigned long>(time.count()));
}
