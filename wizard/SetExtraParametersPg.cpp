/*
 * Builds and runs the wizard page of extra zip choices, working on a TaskInfoRecord that the page
 * does not own. OnInitDialog lays out the controls, fills them from the record and binds handlers
 * that write each change straight back into the record, so the record holds the choices at every
 * moment. OnSetActive runs on every showing and enables the framed task options, and picks a
 * normal or grayed icon, from the record's monitoring flag. Next, Back and Finish hand the record
 * to WizardFlow, which decides the target page. Next and Finish also pass callbacks that keep the
 * sheet painting during a long count and ask before files are deleted.
 */
#include "SetExtraParametersPg.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "BitmapDrawing.h"
#include "MessageBox.h"
#include "PathTexts.h"
#include "StringTable.h"
#include "WarnMessageBoxOnOff.h"
#include "WizardSettings.h"
#include "WizardSheet.h"
#include "WxText.h"
#include "XTendedFileDlg.h"
#include "pictures/monitoring_181.xpm"

namespace {
// File dialog filter in description|pattern form, ended by a double bar. It is passed both to the
// dialog's constructor and to PromptFileName.
constexpr char kLogFilter[] = "Morvik Log files (*.log.html)|*.log.html||";
}

// Keeps only the record pointer. The controls are made later in OnInitDialog, so every control
// pointer stays null until then.
CSetExtraParametersPg::CSetExtraParametersPg(TaskInfoRecord* record)
    : CWizardPage(PAGE_EXTRA_PARAMETERS), record_(record) {}

// Runs when the sheet deletes its pages and hands SaveExtraParameterSettings the record, which the
// control handlers have already updated. It needs only record_, not the controls.
CSetExtraParametersPg::~CSetExtraParametersPg() { SaveExtraParameterSettings(*record_); }

bool CSetExtraParametersPg::OnInitDialog() {
  // One DIP-scaled gap spaces most items. The two top check boxes get a wider indent of 18, and
  // the frame's inner rows get half the gap.
  const int gap = FromDIP(6);
  auto* page = new wxBoxSizer(wxVERTICAL);
  auto* title = new wxStaticText(this, kTitleId, "Additional ZIP Parameters");
  title->SetFont(GetFont().Bold());
  page->Add(title, 0, wxEXPAND | wxALL, gap);
  faster_ = new wxCheckBox(this, kFasterId, "&Faster Compression (slightly bigger archive)");
  deleteFiles_ = new wxCheckBox(this, kDeleteId, "&Delete files after Zipping");
  page->Add(faster_, 0, wxLEFT | wxTOP, FromDIP(18));
  page->Add(deleteFiles_, 0, wxLEFT | wxTOP, FromDIP(18));

  // The heading stands above the frame: GTK would hand a bold frame title down to
  // every control inside.
  auto* heading = new wxStaticText(this, kGroupId, "Morvik (Scheduled TASK) Options");
  heading->SetFont(GetFont().Bold());
  page->Add(heading, 0, wxLEFT | wxRIGHT | wxTOP, gap);
  // The frame has an empty label; the bold heading above it acts as its title. Controls inside are
  // made as children of the frame's static box, as wxStaticBoxSizer expects.
  auto* group = new wxStaticBoxSizer(wxHORIZONTAL, this, wxString());
  wxStaticBox* box = group->GetStaticBox();
  wxBitmap picture(kMonitoring_xpm);
  // The key colour is masked out before the picture becomes an icon. Both the normal icon and the
  // grayed one made in OnSetActive are therefore transparent there.
  picture.SetMask(new wxMask(picture, kPictureKeyColour));
  monitoringIcon_.CopyFromBitmap(picture);
  icon_ = new wxStaticBitmap(box, kIconId, monitoringIcon_);
  group->Add(icon_, 0, wxALL, gap);
  auto* options = new wxBoxSizer(wxVERTICAL);
  tamper_ = new wxCheckBox(box, kTamperId, "&Prevent Morvik Info Tampering");
  log_ = new wxCheckBox(box, kLogId, "&Log Morvik Results Using HTML File:");
  options->Add(tamper_, 0, wxALL, gap / 2);
  options->Add(log_, 0, wxALL, gap / 2);
  auto* fileRow = new wxBoxSizer(wxHORIZONTAL);
  logFile_ = new wxTextCtrl(box, kLogFileId, wxString());
  browse_ = new wxButton(box, kBrowseId, "&Browse");
  // The file field has proportion 1, so it stretches with the frame while Browse keeps its own
  // width.
  fileRow->Add(logFile_, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
  fileRow->Add(browse_, 0, wxALIGN_CENTER_VERTICAL);
  options->Add(fileRow, 0, wxEXPAND | wxALL, gap / 2);
  group->Add(options, 1, wxEXPAND | wxALL, gap);
  page->Add(group, 0, wxEXPAND | wxALL, gap);
  page->SetMinSize(FromDIP(wxSize(560, 300)));
  SetSizer(page);

  // The record fields are ints, and any nonzero value counts as checked. ChangeValue sends no
  // wxEVT_TEXT, so loading the name fires no text handler.
  faster_->SetValue(record_->fasterCompression != 0);
  deleteFiles_->SetValue(record_->deleteAfterZip != 0);
  tamper_->SetValue(record_->preventTampering != 0);
  log_->SetValue(record_->allowLog != 0);
  logFile_->ChangeValue(ToWx(record_->logFileName));
  toolTip_.Create(this);
  toolTip_.AddTool(faster_, 621, 1);
  toolTip_.AddTool(deleteFiles_, 622, 1);
  toolTip_.AddTool(tamper_, 623, 2);
  toolTip_.AddTool(log_, 624, 2);
  toolTip_.AddTool(logFile_, 625, 2);
  toolTip_.AddTool(browse_, 626, 2);

  // Binds a check box so each click stores 1 or 0 into the given record field. The pointer into
  // *record_ is used on every click, so the record must outlive the page.
  const auto flag = [](wxCheckBox* box, int* field) {
    box->Bind(wxEVT_CHECKBOX, [box, field](wxCommandEvent&) { *field = box->GetValue() ? 1 : 0; });
  };
  flag(faster_, &record_->fasterCompression);
  flag(deleteFiles_, &record_->deleteAfterZip);
  flag(tamper_, &record_->preventTampering);
  // The log box also stores allowLog. Turning it on enables the file field and Browse at once,
  // without waiting for OnSetActive.
  log_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
    record_->allowLog = log_->GetValue() ? 1 : 0;
    if (record_->allowLog) {
      logFile_->Enable();
      browse_->Enable();
    }
  });
  // Every edit, whether typed or set by Browse through SetValue, is copied into logFileName.
  logFile_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { record_->logFileName = FromWx(logFile_->GetValue()); });
  browse_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { BrowseLogFile(); });
  return true;
}

// Runs each time the page is shown, so the enabled state follows the monitoring flag as an earlier
// page left it.
bool CSetExtraParametersPg::OnSetActive() {
  const bool monitoring = record_->monitoring != 0;
  GetSheet()->SetWizardButtons(WizardFlow::ButtonsOnActivation(PAGE_EXTRA_PARAMETERS, *record_, true));
  // The four task options share one enable state. With monitoring off they are all disabled, while
  // their values stay in the record.
  for (wxWindow* option : {static_cast<wxWindow*>(tamper_), static_cast<wxWindow*>(log_),
                           static_cast<wxWindow*>(logFile_), static_cast<wxWindow*>(browse_)})
    option->Enable(monitoring);
  icon_->SetIcon(monitoring ? monitoringIcon_ : CreateGrayedIcon(monitoringIcon_));
  return true;
}

// Opens the dialog in the folder of the current log name, with that name filled in. Only an
// accepted choice reaches the field, and SetValue then fires the wxEVT_TEXT handler that copies it
// into the record.
void CSetExtraParametersPg::BrowseLogFile() {
  CXTendedFileDlg dialog(true, "txt", std::string(), 0x81004, kLogFilter, this);
  dialog.SetApplication(GetSheet(), nullptr);
  dialog.SetStartFolder(path_text::GetFolderPart(record_->logFileName));
  std::string chosen = record_->logFileName;
  if (dialog.PromptFileName(this, chosen, kLogFilter, 0, 146, false)) logFile_->SetValue(ToWx(chosen));
}

namespace {

// Counting what a run would delete may take a while in a big folder: the sheet
// keeps painting under a busy cursor, its controls held, until the question comes.
class CountingFeedback {
 public:
  CountingFeedback() = default;
  // Copying is deleted so that one object owns each busy cursor it starts and ends it only once.
  CountingFeedback(const CountingFeedback&) = delete;
  CountingFeedback& operator=(const CountingFeedback&) = delete;
  // Ends the busy cursor on every path out of Next or Finish, including the paths where no
  // question was asked.
  ~CountingFeedback() { Done(); }
  // The first Tick starts the busy cursor. Every Tick then yields so pending paints run. With a
  // null window, wxSafeYield disables all windows during the yield, so no input reaches the sheet,
  // and the true flag skips a nested yield.
  void Tick() {
    if (!busy_) wxBeginBusyCursor();
    busy_ = true;
    wxSafeYield(nullptr, true);
  }
  // Ends only a cursor that Tick started. The question callback and the destructor can therefore
  // both call it and leave the cursor count balanced.
  void Done() {
    if (busy_) wxEndBusyCursor();
    busy_ = false;
  }

 private:
  bool busy_ = false;
};

}  // namespace

// The question callback ends the busy cursor first, so the message box appears with a normal
// cursor. IDOK from the on/off warning box counts as consent. The page id returned goes to the
// sheet's Go.
int CSetExtraParametersPg::OnWizardNext() {
  CountingFeedback counting;
  WizardQuestions ask;
  ask.keepPainting = [&counting] { counting.Tick(); };
  ask.confirmDeleteOnNext = [this, &counting](const std::string& question) {
    counting.Done();
    return CWarnMessageBoxOnOff(LoadString(149), question, "DeleteZippedFiles", GetSheet(), true).DoModal() == IDOK;
  };
  // With monitoring on, Next leads to the scheduling page.
  return WizardFlow::Next(PAGE_EXTRA_PARAMETERS, record_, ask);
}

// The record alone decides the previous page.
int CSetExtraParametersPg::OnWizardBack() { return WizardFlow::Back(PAGE_EXTRA_PARAMETERS, *record_); }

// Returns false on every path, so the sheet never closes from here. When WizardFlow leads to the
// progress page, the sheet moves there; otherwise the page stays.
bool CSetExtraParametersPg::OnWizardFinish() {
  CountingFeedback counting;
  WizardQuestions ask;
  ask.keepPainting = [&counting] { counting.Tick(); };
  ask.confirmDeleteOnFinish = [this, &counting](const std::string& question) {
    counting.Done();
    // Only IDYES agrees to the deletion.
    return ShowMessageBox(GetSheet(), question, LoadString(149), MB_YESNO | MB_ICONQUESTION) == IDYES;
  };
  if (WizardFlow::Finish(PAGE_EXTRA_PARAMETERS, record_, ask) == PAGE_PROGRESS)
    GetSheet()->ShowPage(PAGE_PROGRESS);
  return false;
}
