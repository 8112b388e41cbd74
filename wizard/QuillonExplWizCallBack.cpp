/*
 * Runs the wizard's operation on its final page through CWizardRunner, which reports back through
 * this page's WizardRunDisplay methods. The first activation starts the run from a one-shot timer,
 * and OnRunTimer hands Run's result straight to Completion, which shows the outcome, the reasons
 * and the links. During the run, ShowItem and ShowTotal only store progress. Pump copies that
 * progress to the labels at most every 50 ms and yields, so clicks on Finish or Cancel are
 * handled. While the runner is running, those clicks request a stop and may set closeAfterRun_,
 * which is acted on after Completion.
 */
#include "QuillonExplWizCallBack.h"

#include <wx/app.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "EngineLoader.h"
#include "MessageBox.h"
#include "ProgressPageLink.h"
#include "PathTexts.h"
#include "QuillonAskUsrCallback.h"
#include "QuillonPasswrdCallback.h"
#include "ScheduledTask.h"
#include "Shell.h"
#include "StringTable.h"
#include "TaskLog.h"
#include "WarnMessageBoxOnOff.h"
#include "WizardSheet.h"
#include "WxText.h"
#include "ZipFormatHandler.h"

namespace {

constexpr int kRunTimerId = 1024;
constexpr int kCloseTimerId = 1043;
constexpr auto kLabelInterval = std::chrono::milliseconds(50);

// Pads to three digits: 5 gives "  5%", and 100 gives "100%".
std::string PercentText(int percent) { return FormatTextOf("%3d%%", percent); }

// One string for exactly one file, another for any other count, zero included.
std::string ProcessedText(int files) { return FormatString(files == 1 ? 129 : 128, files); }

}  // namespace

CQuillonExplWizCallBack::CQuillonExplWizCallBack(TaskInfoRecord* record, CReportLog* log)
    : CWizardPage(kPageId),
      record_(record),
      log_(log),
      runner_(std::make_unique<CWizardRunner>(record, log, this, MakeZipFormatHandler())),
      runTimer_(this, kRunTimerId),
      closeTimer_(this, kCloseTimerId) {
  Bind(wxEVT_TIMER, &CQuillonExplWizCallBack::OnRunTimer, this, kRunTimerId);
  Bind(wxEVT_TIMER, &CQuillonExplWizCallBack::OnCloseTimer, this, kCloseTimerId);
}

CQuillonExplWizCallBack::~CQuillonExplWizCallBack() {
  runTimer_.Stop();
  closeTimer_.Stop();
}

// Null when no child has the id or the child is not a static text; SetBoldText and SetWrappedText
// skip a null label.
wxStaticText* CQuillonExplWizCallBack::Label(int id) const {
  return dynamic_cast<wxStaticText*>(FindWindow(id));
}

bool CQuillonExplWizCallBack::OnInitDialog() {
  auto* page = new wxBoxSizer(wxVERTICAL);
  const int gap = FromDIP(6);
  // A long path loses its middle, never the archive's name; the tip holds it whole.
  auto* title = new wxStaticText(this, kTitleId, wxString(), wxDefaultPosition, wxDefaultSize,
                                 wxST_ELLIPSIZE_MIDDLE);
  title->SetFont(GetFont().Bold());
  page->Add(title, 0, wxEXPAND | wxALL, gap);
  page->Add(new wxStaticText(this, kHintId, wxString()), 0, wxEXPAND | wxLEFT | wxRIGHT, gap);
  // Wrapped, so a long path and its reason read whole at any width.
  reasons_ = new wxTextCtrl(this, kReasonsId, wxString(), wxDefaultPosition, FromDIP(wxSize(-1, 80)),
                            wxTE_MULTILINE | wxTE_READONLY | wxTE_WORDWRAP);
  page->Add(reasons_, 0, wxEXPAND | wxALL, gap);

  auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "Total Progress");
  group->GetStaticBox()->SetId(kTotalGroupId);
  group->GetStaticBox()->SetFont(GetFont().Bold());
  wxWindow* box = group->GetStaticBox();
  auto* itemRow = new wxBoxSizer(wxHORIZONTAL);
  auto* processing = new wxStaticText(box, kProcessingId, "Preparing...");
  processing->SetFont(GetFont().Bold());
  itemRow->Add(processing, 0, wxRIGHT, gap);
  itemRow->Add(new wxStaticText(box, kItemNameId, wxString(), wxDefaultPosition, wxDefaultSize,
                                wxST_ELLIPSIZE_MIDDLE),
               1, wxRIGHT, gap);
  auto* itemPercent = new wxStaticText(box, kItemPercentId, wxString());
  // Room for "100%" from the start: an empty label gets none when it is filled.
  itemPercent->SetMinSize(wxSize(itemPercent->GetTextExtent(ToWx(PercentText(100))).x, -1));
  itemRow->Add(itemPercent, 0);
  group->Add(itemRow, 0, wxEXPAND | wxALL, gap);
  auto* barRow = new wxBoxSizer(wxHORIZONTAL);
  totalBar_ = new wxGauge(box, kTotalBarId, 100);
  barRow->Add(totalBar_, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
  barRow->Add(new wxStaticText(box, kTotalPercentId, PercentText(0)), 0, wxALIGN_CENTER_VERTICAL);
  group->Add(barRow, 0, wxEXPAND | wxALL, gap);
  auto* counter = new wxStaticText(box, kCounterId, wxString());
  counter->SetFont(GetFont().Bold());
  group->Add(counter, 0, wxEXPAND | wxALL, gap);
  page->Add(group, 0, wxEXPAND | wxALL, gap);

  auto* links = new wxBoxSizer(wxHORIZONTAL);
  email_ = new CMyHyperLinkText(this, kEmailId, "Email");
  open_ = new CMyHyperLinkText(this, kOpenId, "Open");
  email_->SetAction([this] { MailArchive(); });
  open_->SetAction([this] { OpenArchiveInExplorer(); });
  // The links keep their place while hidden, so nothing moves when they appear.
  links->Add(email_, 0, wxRIGHT | wxRESERVE_SPACE_EVEN_IF_HIDDEN, FromDIP(16));
  links->Add(open_, 0, wxRESERVE_SPACE_EVEN_IF_HIDDEN);
  page->Add(links, 0, wxALL, gap);
  page->Add(new wxStaticText(this, kMonitoringId, wxString()), 0, wxEXPAND | wxALL, gap);
  page->SetMinSize(FromDIP(wxSize(560, -1)));
  SetSizer(page);
  email_->Hide();
  open_->Hide();
  reasons_->Hide();
  return true;
}

void CQuillonExplWizCallBack::SetBoldText(int id, const std::string& text) {
  if (wxStaticText* label = Label(id)) {
    label->SetLabel(ToWx(text));
    label->SetFont(GetFont().Bold());
  }
  Layout();
}

void CQuillonExplWizCallBack::SetWrappedText(int id, const std::string& text) {
  if (wxStaticText* label = Label(id)) {
    label->SetLabel(ToWx(text));
    // At least 300 pixels, otherwise 16 inside the client width: a 560-wide page wraps at 544.
    label->Wrap(std::max(FromDIP(300), GetClientSize().x - FromDIP(16)));
  }
  Layout();
}

bool CQuillonExplWizCallBack::OnSetActive() {
  if (activatedOnce_) return true;
  activatedOnce_ = true;
  CWizardSheet* sheet = GetSheet();
  email_->Hide();
  open_->Hide();
  sheet->SetFinishText("Stop");
  const bool scheduled = record_->mode == WIZARD_MODE_SCHEDULED;
  // A scheduled run gets no Back button, only Finish, now labelled Stop.
  sheet->SetWizardButtons(scheduled ? WIZB_FINISH : WIZB_BACK | WIZB_FINISH);
  const int monitoringText = runner_->Begin();
  // Begin returns the string id of the monitoring line; id 190 alone is shown bold, and any other
  // is wrapped.
  if (monitoringText == 190)
    SetBoldText(kMonitoringId, LoadString(monitoringText));
  else
    SetWrappedText(kMonitoringId, LoadString(monitoringText));

  if (!scheduled && runner_->NeedsPassword()) {
    std::string password;
    // Asks again while the user confirms an empty password. A cancel ends the loop with the
    // password still empty, since AskPassword then leaves it untouched.
    while (AskPassword(&password) && password.empty()) {
    }
    record_->password = password;
    if (record_->password.empty() &&
        CWarnMessageBoxOnOff(149, 195, "EmptytZipStillNoPassword", sheet, std::string(), false)
                .DoModal() != IDOK) {
      // Declining the empty-password warning ends the page: the runner is marked to close when
      // done, so CloseNow, run by the close timer 75 ms later, closes the sheet.
      runner_->SetCloseWhenDone();
      closeTimer_.StartOnce(75);
      return false;
    }
  }

  static constexpr int kTitles[] = {110, 111, 112};
  const int mode = record_->mode;
  // Modes 0 to 2 index kTitles, so mode 2 takes 112; any other mode value takes 110.
  const wxString heading = ToWx(FormatString(mode >= 0 && mode <= 2 ? kTitles[mode] : 110, record_->archivePath));
  Label(kTitleId)->SetLabel(heading);
  Label(kTitleId)->SetToolTip(heading);
  Label(kHintId)->SetLabel(ToWx(LoadString(114)));
  Layout();
  // The 30 ms delay lets OnSetActive return and the page appear before Run starts.
  runTimer_.StartOnce(30);
  return true;
}

void CQuillonExplWizCallBack::OnRunTimer(wxTimerEvent&) {
  const int result = runner_->Run();
  Completion(result);
}

void CQuillonExplWizCallBack::Completion(int result) {
  // Labels come first, so progress stored less than 50 ms before the end still shows. finished_ is
  // set before WriteLogOnce, which needs it.
  ApplyLabels();
  finished_ = true;
  const WizardCompletion done = runner_->Complete(result);
  CWizardSheet* sheet = GetSheet();
  sheet->SetFinishText("Done");
  sheet->SetWizardButtons(WIZB_FINISH);
  SetBoldText(kHintId, LoadString(done.resultTextId));
  // The run is over: nothing may still say it is preparing.
  Label(kProcessingId)->SetLabel(done.resultTextId == 119 ? "Stopped:" : "Finished:");
  // A result of 0 fills the bar whatever percent was last reported.
  if (result == 0) {
    totalBar_->SetValue(100);
    Label(kTotalPercentId)->SetLabel(ToWx(PercentText(100)));
  }
  std::vector<std::string> lines = done.reasons;
  // A run that closes by itself leaves its log now, so its page can say where.
  if (const std::string where = WriteLogOnce(); !where.empty()) lines.push_back(where);
  if (!lines.empty()) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    reasons_->SetValue(ToWx(text));
    reasons_->Show();
  }
  wxStaticText* counter = Label(kCounterId);
  // With the links shown, the counter gives the hint text instead of the processed count.
  if (done.showLinks) {
    email_->Show();
    open_->Show();
    counter->SetLabel(ToWx(LoadString(done.hintTextId)));
    counter->Wrap(std::max(FromDIP(200), counter->GetParent()->GetClientSize().x - FromDIP(16)));
  } else {
    counter->SetLabel(ToWx(ProcessedText(runner_->processedCount())));
  }
  if (done.monitoringTextId != 0) SetWrappedText(kMonitoringId, FormatString(done.monitoringTextId, record_->taskName));
  Layout();
  if (done.openUnzipFolder) shell::OpenDocument(record_->unzipFolder);
  // The page closes itself 2 s later unless the user presses first; CloseNow does nothing unless
  // the runner closes when done.
  if (done.closeSoon) closeTimer_.StartOnce(2000);
  if (closeAfterRun_) {
    // Deferred until this handler returns. A run that closes by itself goes through CloseNow and
    // its log; any other closes the sheet as cancelled.
    CallAfter([this] {
      if (runner_->closeWhenDone()) {
        CloseNow();
      } else {
        GetSheet()->CloseSheet(wxID_CANCEL);
      }
    });
  }
}

void CQuillonExplWizCallBack::OnCloseTimer(wxTimerEvent&) { CloseNow(); }

std::string CQuillonExplWizCallBack::WriteLogOnce() {
  // Writes nothing twice, nothing before the run ends, nothing for a run that does not close by
  // itself and nothing in extract mode; each of these cases returns an empty line.
  if (logWritten_ || !finished_ || !runner_->closeWhenDone() || record_->mode == WIZARD_MODE_EXTRACT)
    return {};
  logWritten_ = true;
  TaskLogOptions options;
  options.folderForBareName = record_->originatingFolder;
  options.fallbackFolder = TaskFileFolder(*record_);
  // The page is kept for later review, not opened: a nightly run opens no
  // window on the desk of whoever is logged in.
  TaskLogWhere where;
  WriteTaskLog(*log_, runner_->lastResult(), options, nullptr, &where);
  return where.text;
}

void CQuillonExplWizCallBack::CloseNow() {
  // Stopped first, so a press on Finish does not leave the timer to close a second time.
  closeTimer_.Stop();
  if (!runner_->closeWhenDone() || GetSheet() == nullptr) return;
  WriteLogOnce();
  GetSheet()->CloseSheet(wxID_OK);
}

bool CQuillonExplWizCallBack::AskStop() {
  return ShowMessageBox(GetSheet(), LoadString(109), LoadString(149),
                        MB_YESNO | MB_ICONQUESTION) == IDYES;
}

int CQuillonExplWizCallBack::OnWizardBack() {
  // Back never leaves this page; while the run is going it only offers to stop.
  if (runner_->Running() && AskStop()) runner_->RequestStop();
  return PAGE_STAY;
}

bool CQuillonExplWizCallBack::OnWizardFinish() {
  if (finished_) {
    // After the run, a press while the close timer is pending cuts the 2 s wait short by closing
    // through CloseNow.
    if (closeTimer_.IsRunning()) {
      CloseNow();
      return false;
    }
    return true;
  }
  if (!runner_->Running()) return false;
  // A second Finish after a stop request asks nothing more, and the sheet closes once Completion
  // has run.
  if (runner_->StopRequested()) {
    closeAfterRun_ = true;
    return false;
  }
  if (AskStop()) {
    runner_->RequestStop();
    // ApplyLabels leaves the counter alone once a stop is requested, so this stop note stays until
    // Completion.
    Label(kCounterId)->SetLabel(
        ToWx(ProcessedText(runner_->processedCount()) + LoadString(163)));
  }
  return false;
}

bool CQuillonExplWizCallBack::OnQueryCancel() {
  if (finished_) {
    if (closeTimer_.IsRunning()) {
      CloseNow();
      return false;
    }
    return true;
  }
  if (!runner_->Running()) return true;
  // Cancel during a run never closes at once. After an earlier stop request, or the user's Yes,
  // the sheet closes once Completion has run; a No leaves the run going.
  if (runner_->StopRequested() || AskStop()) {
    runner_->RequestStop();
    closeAfterRun_ = true;
  }
  return false;
}

void CQuillonExplWizCallBack::ShowItem(const std::string& name, int percent) {
  // Only stores the values; Pump or Completion puts them on screen.
  itemName_ = name;
  itemPercent_ = percent;
}

void CQuillonExplWizCallBack::ShowTotal(int processed, int percent) {
  processed_ = processed;
  totalPercent_ = percent;
  // Until the first total arrives, ApplyLabels leaves the totals, the counter and the processing
  // label as they are.
  totalSeen_ = true;
}

void CQuillonExplWizCallBack::ApplyLabels() {
  Label(kItemNameId)->SetLabel(ToWx(itemName_));
  if (!itemName_.empty()) Label(kItemPercentId)->SetLabel(ToWx(PercentText(itemPercent_)));
  if (!totalSeen_) return;
  if (!runner_->StopRequested())
    Label(kCounterId)->SetLabel(ToWx(ProcessedText(processed_)));
  Label(kTotalPercentId)->SetLabel(ToWx(PercentText(totalPercent_)));
  // Clamped for the gauge: 103 shows as 100, and -1 as 0.
  totalBar_->SetValue(std::clamp(totalPercent_, 0, 100));
  Label(kProcessingId)->SetLabel(ToWx(LoadString(576)));
}

void CQuillonExplWizCallBack::Pump() {
  const auto now = std::chrono::steady_clock::now();
  // lastPump_ starts at the clock's epoch, so the first call always passes; later calls within 50
  // ms of the last shown update return at once.
  if (now - lastPump_ < kLabelInterval) return;
  lastPump_ = now;
  ApplyLabels();
  Update();
  // Update repaints before yielding. Yield(true) returns at once if the app is already yielding,
  // so a Pump from inside a yield does not nest.
  if (wxTheApp != nullptr) wxTheApp->Yield(true);
}

bool CQuillonExplWizCallBack::AskOverwrite(int flags, int value, const std::string& existing,
                                           const std::string& proposed, int* reply,
                                           std::string* newName) {
  CQuillonAskUsrCallback question(flags, value, existing.c_str(), proposed.c_str(), GetSheet());
  const bool ok = question.ShowModal() == wxID_OK;
  *reply = question.GetReply();
  *newName = question.GetNewName();
  return ok;
}

bool CQuillonExplWizCallBack::AskPassword(std::string* password) {
  CQuillonPasswrdCallback question(GetSheet());
  // On cancel the password is left untouched, which the loop in OnSetActive relies on.
  if (question.ShowModal() != wxID_OK) return false;
  *password = question.password();
  return true;
}

void CQuillonExplWizCallBack::OpenArchiveInExplorer() {
  // Outside extract mode the archive opens in the program's explorer; either way, Finish is then
  // pressed for the user, as MailArchive also does.
  if (record_->mode != WIZARD_MODE_EXTRACT)
    shell::StartProgram(EngineLoader::ProgramFolder() + "BrontalExplorer", {record_->archivePath});
  GetSheet()->PressFinish();
}

void CQuillonExplWizCallBack::MailArchive() {
  if (record_->mode != WIZARD_MODE_EXTRACT)
    shell::SendMailWithAttachment(record_->archivePath, path_text::GetFileNamePart(record_->archivePath));
  GetSheet()->PressFinish();
}
