// The wizard's scheduling page: the task's name, comment, start, optional end
// and frequency. Finish writes the task file and registers the task that runs
// the job again later, then moves on to the progress page, which runs it once
// now. The task runs under the user's own account: no password is asked.
#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include <wx/timer.h>

#include "BalloonToolTip.h"
#include "DateBoxGuard.h"
#include "TaskRegistration.h"
#include "WizardPage.h"

class wxCheckBox;
class wxChoice;
class wxDatePickerCtrl;
class wxSpinCtrl;
class wxStaticText;
class wxTextCtrl;

class CBrontalExplorerMorvikSchedulerPage : public CWizardPage {
 public:
  enum ControlId {
    kCommentId = 1004,
    kNameId = 1006,
    kStartDateId = 1009,
    kStartHourId = 1011,
    kStartMinuteId = 1012,
    kEndTickId = 1013,
    kEndDateId = 1014,
    kAccountId = 1028,
    kPasswordId = 1031,
    kReplaceId = 1034,
    kAccountLabelId = 1062,
    kScheduleGroupId = 1068,
    kFrequencyId = 1078,
    kTaskGroupId = 1079,
    kStatusId = 1140,
  };
  static constexpr int kPageId = 363;

  // `programPath`: the wizard the task starts (this program).
  CBrontalExplorerMorvikSchedulerPage(TaskInfoRecord* record, std::string programPath);

  bool OnInitDialog() override;
  bool OnSetActive() override;
  int OnWizardNext() override;
  int OnWizardBack() override;
  bool OnWizardFinish() override;

  // What the controls hold now.
  TaskScheduleChoice Choice() const;
  // The clock the page proposes a start by and checks it against (tests move it).
  void SetClock(std::function<std::time_t()> clock) { clock_ = std::move(clock); }

 private:
  // The values a fresh page shows, once the job is known (first activation).
  void FillDefaults();
  // Finish follows the name; the status line says what is wrong with it.
  void CheckName();
  void OnNameChanged(wxCommandEvent& event);
  void OnEndTicked(wxCommandEvent& event);
  void LaunchAccountBalloon();
  // The minute after now: a task that runs once must start later than it is written.
  scheduler::TaskStart NextMinute() const;
  void ShowStart(const scheduler::TaskStart& start);
  // A start the user left as proposed moves on with the clock, so that the
  // page never shows, nor registers, a proposal that has passed.
  void KeepProposalAhead();
  void OnClockTick(wxTimerEvent& event);
  // Text 144 for systemd timers, 145 for crontab lines.
  unsigned AccountTipId();

  TaskInfoRecord* record_;
  std::string programPath_;
  std::function<std::time_t()> clock_ = [] { return std::time(nullptr); };
  scheduler::TaskStart proposed_;
  wxTimer clockTick_;
  bool filled_ = false;
  bool nameValid_ = false;
  unsigned accountTipId_ = 0;
  CBalloonToolTip toolTip_;
  wxTextCtrl* name_ = nullptr;
  wxTextCtrl* comment_ = nullptr;
  wxDatePickerCtrl* startDate_ = nullptr;
  wxSpinCtrl* startHour_ = nullptr;
  wxSpinCtrl* startMinute_ = nullptr;
  wxCheckBox* endTick_ = nullptr;
  wxDatePickerCtrl* endDate_ = nullptr;
  std::unique_ptr<CDateBoxGuard> startGuard_;
  std::unique_ptr<CDateBoxGuard> endGuard_;
  wxChoice* frequency_ = nullptr;
  wxCheckBox* replace_ = nullptr;
  wxTextCtrl* account_ = nullptr;
  wxTextCtrl* password_ = nullptr;
  wxStaticText* status_ = nullptr;
};
