/*
 * Builds the scheduling page's controls, fills them with defaults on first activation and, through
 * a one-second timer, keeps a proposed start one minute ahead of the clock for as long as the user
 * leaves it unchanged. The start and end dates are read through CDateBoxGuard objects, so a
 * half-typed or nonsense date falls back to the last good one. Choice gathers the controls into a
 * TaskScheduleChoice, which Finish hands to RegisterScheduledTask together with the record,
 * program path and clock. The task name is checked on every edit, and its validity sets the wizard
 * buttons and gates Finish; Next and Back defer to WizardFlow.
 */
#include "BrontalExplorerMorvikSchedulerPage.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/datectrl.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <sys/stat.h>

#include <ctime>

#include "BalloonHelp.h"
#include "GtkGlue.h"
#include "MessageBox.h"
#include "StringTable.h"
#include "SystemInfoText.h"
#include "TaskScheduler.h"
#include "WarnMessageBoxOnOff.h"
#include "WizardSheet.h"
#include "WizardStrings.h"
#include "WxText.h"

namespace {

constexpr char kTaskScheduledHeading[] = "ZIP Task Scheduled";

constexpr int kInformationTip = 1;
constexpr int kWarningTip = 2;
constexpr unsigned kBalloonTimeoutMs = 3000;

// An invalid date gives a default TaskDate; wxWidgets counts months from 0, so January (0) becomes
// 1.
scheduler::TaskDate DateOf(const CDateBoxGuard& box) {
  const wxDateTime date = box.Date();
  if (!date.IsValid()) return {};
  return {date.GetYear(), static_cast<int>(date.GetMonth()) + 1, date.GetDay()};
}

// The returned tm counts years from 1900 and months from 0, so callers add 1900 and, for TaskDate,
// 1.
std::tm LocalAt(std::time_t when) {
  std::tm local{};
  ::localtime_r(&when, &local);
  return local;
}

constexpr int kClockTickMs = 1000;

}  // namespace

// The timer belongs to the page and its events are bound by the timer's id; it starts ticking only
// in OnSetActive.
CBrontalExplorerMorvikSchedulerPage::CBrontalExplorerMorvikSchedulerPage(TaskInfoRecord* record,
                                                                         std::string programPath)
    : CWizardPage(kPageId), record_(record), programPath_(std::move(programPath)), clockTick_(this) {
  Bind(wxEVT_TIMER, &CBrontalExplorerMorvikSchedulerPage::OnClockTick, this, clockTick_.GetId());
}

bool CBrontalExplorerMorvikSchedulerPage::OnInitDialog() {
  // Every control inside the two group boxes is created as a child of that box, which lets the
  // font loop below reach them through GetChildren.
  const int gap = FromDIP(6);
  auto* page = new wxBoxSizer(wxVERTICAL);
  auto label = [](wxWindow* parent, const char* text, int id = wxID_ANY) {
    return new wxStaticText(parent, id, text);
  };

  auto* task = new wxStaticBoxSizer(wxVERTICAL, this, "ZIP Task");
  task->GetStaticBox()->SetId(kTaskGroupId);
  wxWindow* taskBox = task->GetStaticBox();
  auto* taskGrid = new wxFlexGridSizer(2, gap, gap);
  taskGrid->AddGrowableCol(1);
  name_ = new wxTextCtrl(taskBox, kNameId);
  comment_ = new wxTextCtrl(taskBox, kCommentId);
  taskGrid->Add(label(taskBox, "Task &Name:"), 0, wxALIGN_CENTER_VERTICAL);
  taskGrid->Add(name_, 1, wxEXPAND);
  taskGrid->Add(label(taskBox, "Task Co&mment:"), 0, wxALIGN_CENTER_VERTICAL);
  taskGrid->Add(comment_, 1, wxEXPAND);
  task->Add(taskGrid, 0, wxEXPAND | wxALL, gap);
  replace_ = new wxCheckBox(taskBox, kReplaceId, "Rep&lace task if it exists");
  task->Add(replace_, 0, wxLEFT | wxRIGHT | wxBOTTOM, gap);
  page->Add(task, 0, wxEXPAND | wxALL, gap);

  auto* schedule = new wxStaticBoxSizer(wxVERTICAL, this, "Schedule");
  schedule->GetStaticBox()->SetId(kScheduleGroupId);
  wxWindow* scheduleBox = schedule->GetStaticBox();
  auto* when = new wxFlexGridSizer(2, gap, gap);
  startDate_ = new wxDatePickerCtrl(scheduleBox, kStartDateId, wxDefaultDateTime, wxDefaultPosition,
                                    wxDefaultSize, wxDP_DROPDOWN | wxDP_SHOWCENTURY);
  startHour_ = new wxSpinCtrl(scheduleBox, kStartHourId, wxEmptyString, wxDefaultPosition,
                              wxDefaultSize, wxSP_ARROW_KEYS | wxSP_WRAP, 0, 23, 0);
  startMinute_ = new wxSpinCtrl(scheduleBox, kStartMinuteId, wxEmptyString, wxDefaultPosition,
                                wxDefaultSize, wxSP_ARROW_KEYS | wxSP_WRAP, 0, 59, 0);
  gtk_glue::ShowTwoDigits(startHour_);
  gtk_glue::ShowTwoDigits(startMinute_);
  auto* time = new wxBoxSizer(wxHORIZONTAL);
  time->Add(startHour_, 0, wxALIGN_CENTER_VERTICAL);
  time->Add(label(scheduleBox, ":"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, gap / 2);
  time->Add(startMinute_, 0, wxALIGN_CENTER_VERTICAL);
  endTick_ = new wxCheckBox(scheduleBox, kEndTickId, "Endin&g date:");
  endDate_ = new wxDatePickerCtrl(scheduleBox, kEndDateId, wxDefaultDateTime, wxDefaultPosition,
                                  wxDefaultSize, wxDP_DROPDOWN | wxDP_SHOWCENTURY);
  // The guards need the date boxes to exist, since they attach to the text entries inside them.
  startGuard_ = std::make_unique<CDateBoxGuard>(startDate_);
  endGuard_ = std::make_unique<CDateBoxGuard>(endDate_);
  frequency_ = new wxChoice(scheduleBox, kFrequencyId);
  // The order matters: Choice stores selection plus 1, so Once is 1, Daily 2, Weekly 3 and Monthly
  // 4.
  for (const char* choice : {"Once", "Daily", "Weekly", "Monthly"}) frequency_->Append(choice);
  when->Add(label(scheduleBox, "S&tarting date:"), 0, wxALIGN_CENTER_VERTICAL);
  when->Add(startDate_);
  when->Add(label(scheduleBox, "Starti&ng time:"), 0, wxALIGN_CENTER_VERTICAL);
  when->Add(time);
  when->Add(endTick_, 0, wxALIGN_CENTER_VERTICAL);
  when->Add(endDate_);
  when->Add(label(scheduleBox, "ZIP Task &Frequency"), 0, wxALIGN_CENTER_VERTICAL);
  when->Add(frequency_);
  schedule->Add(when, 0, wxALL, gap);
  page->Add(schedule, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);

  auto* accountTitle = label(this, "Account", kAccountLabelId);
  accountTitle->SetFont(GetFont().Bold());
  page->Add(accountTitle, 0, wxLEFT | wxRIGHT, gap * 2);
  auto* accountRow = new wxBoxSizer(wxHORIZONTAL);
  account_ = new wxTextCtrl(this, kAccountId);
  password_ = new wxTextCtrl(this, kPasswordId, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                             wxTE_PASSWORD);
  accountRow->Add(label(this, "&Account:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
  accountRow->Add(account_, 1, wxRIGHT, gap * 2);
  accountRow->Add(label(this, "Password:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
  accountRow->Add(password_, 1);
  page->Add(accountRow, 0, wxEXPAND | wxALL, gap * 2);
  // The task runs as this user, who needs no password for it.
  account_->Disable();
  password_->Disable();

  // Bold titles only: the boxes' controls would take the box's font.
  for (wxWindow* group : {taskBox, scheduleBox}) {
    group->SetFont(GetFont().Bold());
    for (wxWindow* control : group->GetChildren()) control->SetFont(GetFont());
  }

  status_ = new wxStaticText(this, kStatusId, wxString());
  page->Add(status_, 0, wxEXPAND | wxLEFT | wxRIGHT, gap * 2);
  page->SetMinSize(FromDIP(wxSize(560, -1)));
  SetSizer(page);

  toolTip_.Create(this);
  // The password tip uses the same formatted text as the balloon launched on activation.
  toolTip_.AddTool(name_, 618, kInformationTip);
  toolTip_.AddTool(comment_, 619, kInformationTip);
  toolTip_.AddTool(replace_, 620, kWarningTip);
  toolTip_.AddToolText(password_, FormatString(AccountTipId(), GetOsVersionText()), kInformationTip);

  // Bound last; ChangeValue in FillDefaults sends no text event, which is why OnSetActive calls
  // CheckName itself.
  name_->Bind(wxEVT_TEXT, &CBrontalExplorerMorvikSchedulerPage::OnNameChanged, this);
  endTick_->Bind(wxEVT_CHECKBOX, &CBrontalExplorerMorvikSchedulerPage::OnEndTicked, this);
  return true;
}

// Adds 60 seconds and drops the seconds: at 14:05:30 this gives 14:06, and at 23:59:10 it gives
// 00:00 on the next day, with localtime carrying the date, month and year over.
scheduler::TaskStart CBrontalExplorerMorvikSchedulerPage::NextMinute() const {
  const std::tm next = LocalAt(clock_() + 60);
  return {{next.tm_year + 1900, next.tm_mon + 1, next.tm_mday}, next.tm_hour, next.tm_min};
}

void CBrontalExplorerMorvikSchedulerPage::ShowStart(const scheduler::TaskStart& start) {
  // Turns the 1-based month back into wxWidgets' 0-based Month.
  startDate_->SetValue(wxDateTime(static_cast<wxDateTime::wxDateTime_t>(start.date.day),
                                  static_cast<wxDateTime::Month>(start.date.month - 1), start.date.year));
  startHour_->SetValue(start.hour);
  startMinute_->SetValue(start.minute);
}

// Nothing moves when the minute has not turned or when the shown start no longer equals the last
// proposal. For example, with 14:06 proposed, a tick at 14:05:10 also yields 14:06 and returns,
// while at 14:06:00 the shown 14:06 becomes 14:07. Once the user changes the date, hour or minute,
// the comparison fails for good and the page leaves the start alone.
void CBrontalExplorerMorvikSchedulerPage::KeepProposalAhead() {
  const scheduler::TaskStart next = NextMinute();
  if (next == proposed_ || Choice().start != proposed_) return;
  proposed_ = next;
  ShowStart(next);
}

void CBrontalExplorerMorvikSchedulerPage::OnClockTick(wxTimerEvent&) {
  // While the page is hidden the timer keeps firing, but each tick does nothing.
  if (!IsShownOnScreen()) return;
  // Not under the user's hands: a value being typed is theirs.
  wxWindow* focus = FindFocus();
  for (const wxWindow* box : std::initializer_list<const wxWindow*>{startDate_, startHour_, startMinute_})
    if (focus != nullptr && (focus == box || box->IsDescendant(focus))) return;
  KeepProposalAhead();
}

void CBrontalExplorerMorvikSchedulerPage::FillDefaults() {
  // The end date starts as today, unticked and disabled, so Choice sets no end until the box is
  // ticked; tm_mon is already 0-based, as wxDateTime::Month expects.
  const std::tm now = LocalAt(clock_());
  proposed_ = NextMinute();
  ShowStart(proposed_);
  endDate_->SetValue(wxDateTime(static_cast<wxDateTime::wxDateTime_t>(now.tm_mday),
                                static_cast<wxDateTime::Month>(now.tm_mon), now.tm_year + 1900));
  endTick_->SetValue(false);
  endDate_->Disable();
  frequency_->SetSelection(0);
  account_->ChangeValue(ToWx(CurrentUserName()));
  record_->zipOperation = record_->mode;
  name_->ChangeValue(ToWx(DefaultTaskName(record_->mode, record_->archivePath)));
  replace_->SetValue(true);
  comment_->ChangeValue(ToWx(DefaultTaskComment(now)));
}

bool CBrontalExplorerMorvikSchedulerPage::OnSetActive() {
  // Defaults are filled only once, so coming back to this page keeps the user's edits; the name
  // check and buttons are refreshed on every activation.
  if (!filled_) {
    FillDefaults();
    filled_ = true;
  }
  CheckName();
  // Deferred so the balloon is placed after the page is on screen; LaunchAccountBalloon gives up
  // if it is still hidden. Starting the already running timer again restarts it.
  CallAfter([this] { LaunchAccountBalloon(); });
  clockTick_.Start(kClockTickMs);
  return true;
}

unsigned CBrontalExplorerMorvikSchedulerPage::AccountTipId() {
  // Asked once: each question starts systemctl.
  if (accountTipId_ == 0)
    accountTipId_ = scheduler::DetectBackEnd() == scheduler::SchedulerBackEnd::kCrontab ? 145 : 144;
  return accountTipId_;
}

void CBrontalExplorerMorvikSchedulerPage::LaunchAccountBalloon() {
  if (!IsShownOnScreen()) return;
  const wxRect box = password_->GetScreenRect();
  // The balloon points at the centre of the password box and closes on a key, a left click or
  // after 3000 ms.
  CBalloonHelp::Launch(LoadString(141), FormatString(AccountTipId(), GetOsVersionText()),
                       wxPoint(box.x + box.width / 2, box.y + box.height / 2),
                       CBalloonHelp::kInformationIcon,
                       ShowTopmost | CloseOnKeyDown | CloseOnLeftButtonDown, nullptr, std::string(),
                       kBalloonTimeoutMs);
}

void CBrontalExplorerMorvikSchedulerPage::CheckName() {
  // An empty problem text means the name is valid, and it also clears the status line.
  const std::string problem = scheduler::TaskNameProblem(FromWx(name_->GetValue()));
  nameValid_ = problem.empty();
  status_->SetLabel(ToWx(problem));
  // GetSheet can return null, in which case only the page's own state is updated.
  if (CWizardSheet* sheet = GetSheet())
    sheet->SetWizardButtons(WizardFlow::ButtonsOnActivation(kPageId, *record_, nameValid_));
}

void CBrontalExplorerMorvikSchedulerPage::OnNameChanged(wxCommandEvent&) { CheckName(); }

void CBrontalExplorerMorvikSchedulerPage::OnEndTicked(wxCommandEvent&) {
  endDate_->Enable(endTick_->IsChecked());
}

TaskScheduleChoice CBrontalExplorerMorvikSchedulerPage::Choice() const {
  TaskScheduleChoice choice;
  choice.name = FromWx(name_->GetValue());
  choice.comment = FromWx(comment_->GetValue());
  choice.start = {DateOf(*startGuard_), startHour_->GetValue(), startMinute_->GetValue()};
  // Without the tick, end keeps TaskScheduleChoice's default. With no frequency selected,
  // GetSelection gives wxNOT_FOUND (-1), so the frequency is 0.
  if (endTick_->IsChecked()) choice.end = DateOf(*endGuard_);
  choice.frequency = frequency_->GetSelection() + 1;
  choice.replace = replace_->IsChecked();
  return choice;
}

int CBrontalExplorerMorvikSchedulerPage::OnWizardNext() {
  return WizardFlow::Next(kPageId, record_, WizardQuestions());
}

int CBrontalExplorerMorvikSchedulerPage::OnWizardBack() {
  return WizardFlow::Back(kPageId, *record_);
}

bool CBrontalExplorerMorvikSchedulerPage::OnWizardFinish() {
  // Finish is refused unless the job is monitored and the name passed CheckName.
  if (!record_->monitoring || !nameValid_) return false;
  // The minute may have turned since the last tick.
  KeepProposalAhead();
  const TaskScheduleChoice choice = Choice();
  struct stat st {};
  // Checked before registering, because registration writes this file; an existing file makes the
  // notice say "updated" rather than "created".
  const bool existed = ::stat(TaskFilePathFor(TaskFileFolder(), choice.name).c_str(), &st) == 0;
  // The same clock that drives the proposal is passed on, so a test clock governs registration
  // too.
  const TaskRegistration done = RegisterScheduledTask(record_, choice, programPath_, clock_());
  CWizardSheet* sheet = GetSheet();
  if (done.ok) {
    // A clone's name is the one to look for later, so the notice names it.
    const bool cloned = record_->taskName != choice.name;
    // Good news, told as such: no "Warning!", and nothing to answer.
    const char* what = existed && !cloned ? "updated" : "created";
    CWarnMessageBoxOnOff notice(kTaskScheduledHeading,
                                FormatString(done.crontab ? 176 : 175, record_->taskName, std::string(what)),
                                "MorvikScheduled", sheet, cloned);
    notice.SetTitle(kWizardTitle);
    notice.ShowInformationIcon();
    notice.ShowOkOnly();
    notice.DoModal();
    // Finish returns false because the sheet has been moved to the progress page here rather than
    // closed.
    sheet->ShowPage(PAGE_PROGRESS);
    return false;
  }
  // Names the task as typed, since no task was registered under any other name.
  const std::string message = FormatString(174, choice.name) + "\n\n" + done.why;
  // Yes returns to the page; No ends the wizard without running the job.
  return CWarnMessageBoxOnOff(LoadString(149), message, "TaskNotScheduled", sheet, false)
             .DoModal() != IDOK;
}
