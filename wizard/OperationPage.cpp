#include "OperationPage.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "AddFilesDlg.h"
#include "StringTable.h"
#include "WizardSettings.h"
#include "WizardSheet.h"
#include "WxText.h"

namespace {
constexpr int kModeOfRadio[] = {WIZARD_MODE_CREATE, WIZARD_MODE_ADD, WIZARD_MODE_EXTRACT};
}

COperationPage::COperationPage(TaskInfoRecord* record)
    : CWizardPage(PAGE_OPERATION), record_(record) {
  if (record_->mode == WIZARD_MODE_NONE) {
    LoadOperationSettings(record_);
    // A stored value that names no choice of this page selects create, before
    // the pages after this one read the mode.
    if (record_->mode < WIZARD_MODE_CREATE || record_->mode > WIZARD_MODE_EXTRACT)
      record_->mode = WIZARD_MODE_CREATE;
  }
  titleFont_ = wxFont(wxFontInfo(18).Family(wxFONTFAMILY_SWISS).FaceName("Arial").Bold());
}

COperationPage::~COperationPage() { SaveOperationSettings(*record_); }

bool COperationPage::OnInitDialog() {
  GetSheet()->AddSystemMenuItem(CWizardSheet::kAboutCommand, LoadString(105));
  const int gap = FromDIP(6);
  auto* page = new wxBoxSizer(wxVERTICAL);
  auto* title = new wxStaticText(this, kTitleId, "Welcome to Brontal Explorer Wizard!");
  title->SetFont(titleFont_.IsOk() ? titleFont_ : GetFont().Bold());
  page->Add(title, 0, wxEXPAND | wxALL, gap);
  auto* hint = new wxStaticText(this, kHintId,
                                "Please choose the operation that you would like to perform. Press "
                                "the Help button at any time for additional information and help.");
  hint->Wrap(FromDIP(520));
  page->Add(hint, 0, wxEXPAND | wxALL, gap);

  radios_[0] = new wxRadioButton(this, kCreateId, "&Create New ZIP File", wxDefaultPosition,
                                 wxDefaultSize, wxRB_GROUP);
  radios_[1] = new wxRadioButton(this, kAddId, "Add more files to existing ZIP File.");
  radios_[2] = new wxRadioButton(this, kExtractId, "&Extract files from existing ZIP");
  for (wxRadioButton* radio : radios_) page->Add(radio, 0, wxLEFT | wxTOP, FromDIP(18));
  monitor_ = new wxCheckBox(this, kMonitorId, "&Monitor Operation and Create/Schedule TASK");
  page->Add(monitor_, 0, wxLEFT | wxTOP, FromDIP(18));
  page->AddStretchSpacer();

  auto* bottom = new wxBoxSizer(wxHORIZONTAL);
  // The product has no web site: no link to it beside the About button.
  bottom->AddStretchSpacer();
  // GTK leaves a window's system menu to the window manager: the About item is a
  // button here, sending the about command (window ids stay below 32767).
  about_ = new wxButton(this, wxID_ANY, ToWx(LoadString(105)));
  wxButton* about = about_;
  about->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    wxCommandEvent command(wxEVT_MENU, CWizardSheet::kAboutCommand);
    command.SetEventObject(GetSheet());
    GetSheet()->ProcessWindowEvent(command);
  });
  bottom->Add(about, 0, wxALIGN_CENTER_VERTICAL);
  page->Add(bottom, 0, wxEXPAND | wxALL, gap);
  page->SetMinSize(FromDIP(wxSize(560, 300)));
  SetSizer(page);

  ChooseMode(record_->mode);
  monitor_->SetValue(record_->monitoring != 0);
  toolTip_.Create(this);
  toolTip_.AddTool(monitor_, 99, 1);

  for (int i = 0; i < 3; ++i)
    radios_[i]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) { ChooseMode(kModeOfRadio[i]); });
  monitor_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { record_->monitoring = monitor_->GetValue() ? 1 : 0; });
  return true;
}

void COperationPage::ChooseMode(int mode) {
  record_->mode = mode;
  for (int i = 0; i < 3; ++i) {
    const bool chosen = kModeOfRadio[i] == mode;
    if (chosen) radios_[i]->SetValue(true);
    radios_[i]->SetFont(chosen ? GetFont().Bold() : GetFont());
    // The toolkit measures a button before a new font takes effect: each keeps
    // room for its bold text, else the chosen one gets less than it needs.
    wxClientDC dc(radios_[i]);
    dc.SetFont(GetFont().Bold());
    const int boldWidth = dc.GetTextExtent(radios_[i]->GetLabelText()).x + FromDIP(32);
    radios_[i]->SetMinSize(wxSize(std::max(radios_[i]->GetMinSize().x, boldWidth), -1));
  }
  Layout();
}

bool COperationPage::OnSetActive() {
  GetSheet()->SetWizardButtons(WizardFlow::ButtonsOnActivation(PAGE_OPERATION, *record_, true));
  return true;
}

int COperationPage::OnWizardNext() {
  WizardQuestions ask;
  ask.chooseFiles = [this](std::string* folder, std::vector<std::string>* items) {
    CAddFilesDlg dialog(&record_->chosenItems, GetSheet());
    if (dialog.ShowModal() != wxID_OK) return false;
    *folder = dialog.GetCurrentFolder();
    *items = dialog.GetItems();
    return true;
  };
  return WizardFlow::Next(PAGE_OPERATION, record_, ask);
}
