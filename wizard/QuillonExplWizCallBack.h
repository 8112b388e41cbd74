// The wizard's last page: runs the operation as soon as it is shown, shows its
// progress, asks the overwrite and password questions, lets the user stop it,
// and at the end shows the result and offers to mail or open the archive. A
// scheduled run writes its task log and closes the wizard by itself.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include <wx/timer.h>

#include "ReportLog.h"
#include "WizardPage.h"
#include "WizardRunner.h"

class wxGauge;
class wxTextCtrl;
class wxStaticText;
class CMyHyperLinkText;

class CQuillonExplWizCallBack : public CWizardPage, public WizardRunDisplay {
 public:
  enum ControlId {
    kTitleId = 1053,
    kHintId = 1054,
    kCounterId = 1056,
    kItemNameId = 1052,
    kItemPercentId = 1064,
    kTotalBarId = 1049,
    kTotalPercentId = 1050,
    kProcessingId = 1069,
    kTotalGroupId = 1051,
    kEmailId = 1065,
    kOpenId = 1067,
    kMonitoringId = 1072,
    kReasonsId = 1074,  // why a run failed, what became of the archive, where the log went
  };
  static constexpr int kPageId = 301;

  CQuillonExplWizCallBack(TaskInfoRecord* record, CReportLog* log);
  ~CQuillonExplWizCallBack() override;

  bool OnInitDialog() override;
  bool OnSetActive() override;
  int OnWizardBack() override;
  bool OnWizardFinish() override;
  bool OnQueryCancel() override;

  // WizardRunDisplay
  void Pump() override;
  void ShowItem(const std::string& name, int percent) override;
  void ShowTotal(int processed, int percent) override;
  bool AskOverwrite(int flags, int value, const std::string& existing, const std::string& proposed,
                    int* reply, std::string* newName) override;
  bool AskPassword(std::string* password) override;

  CWizardRunner& runner() { return *runner_; }
  bool finished() const { return finished_; }
  wxStaticText* Label(int id) const;
  CMyHyperLinkText* EmailLink() const { return email_; }
  CMyHyperLinkText* OpenLink() const { return open_; }
  // The outcome lines, one a line, wrapped to the page's width.
  wxTextCtrl* Reasons() const { return reasons_; }

 private:
  void OnRunTimer(wxTimerEvent& event);
  void OnCloseTimer(wxTimerEvent& event);
  // Writes the task log of a finished run that closes by itself, once; the
  // line that says where it went, or nothing.
  std::string WriteLogOnce();
  // Writes that log when it is not written yet, then closes the sheet.
  void CloseNow();
  void Completion(int result);
  // Asks whether to stop; true when the user said Yes.
  bool AskStop();
  void ApplyLabels();
  void OpenArchiveInExplorer();
  void MailArchive();
  void SetBoldText(int id, const std::string& text);
  // Wrapped to the page's width, so a long sentence reads whole.
  void SetWrappedText(int id, const std::string& text);

  TaskInfoRecord* record_;
  CReportLog* log_;
  std::unique_ptr<CWizardRunner> runner_;
  wxTimer runTimer_;
  wxTimer closeTimer_;
  bool activatedOnce_ = false;
  bool finished_ = false;
  bool closeAfterRun_ = false;
  bool logWritten_ = false;
  std::chrono::steady_clock::time_point lastPump_{};
  // The latest progress, shown at most every 50 ms.
  std::string itemName_;
  int itemPercent_ = 0;
  int processed_ = 0;
  int totalPercent_ = 0;
  bool totalSeen_ = false;
  wxGauge* totalBar_ = nullptr;
  wxTextCtrl* reasons_ = nullptr;
  CMyHyperLinkText* email_ = nullptr;
  CMyHyperLinkText* open_ = nullptr;
};
