// The small progress window of an archive operation: the current item with its
// percent, the overall percent and Stop. It answers the operation's progress
// callbacks, asks the overwrite and password questions and keeps the program's
// windows alive while the operation runs on the window thread.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include <wx/bmpbndl.h>
#include <wx/dialog.h>

#include "EngineHostCallback.h"
#include "ProgressModel.h"
#include "TerminateSignal.h"

class wxGauge;
class wxStaticText;

// What a program adds to the questions: the icon of an existing target, and the
// password question (the explorer offers its session password first). Either
// may be left empty: a generic file icon, the plain password prompt.
struct ProgressQuestionHooks {
  std::function<wxBitmapBundle(const std::string& path)> fileIcon;
  // `firstInOperation` is true for the operation's first question; true with the
  // password, false when the user cancelled.
  std::function<bool(wxWindow* parent, bool firstInOperation, std::string* password)>
      askPassword;
};

class CZipProgressDlg : public wxDialog {
 public:
  explicit CZipProgressDlg(wxWindow* parent, ProgressQuestionHooks hooks = {});

  // A new operation: no stop yet, bars at 0. The title names it; `totalBytes`,
  // when known, is its size, shown as done so far beside the time left.
  void Start(const std::string& title = {}, uint64_t totalBytes = 0);
  // Handles one callback; returns 1 once the user asked to stop.
  int HandleCallback(int code, const char* text, int percent, OverwriteQueryInfo* itemInfo,
                     int* itemPercent, int* totalPercent, std::string* strA, std::string* strB,
                     int* reply);
  // Stop, or the program was told to end.
  bool IsStopRequested() const { return stopFlag_ || TerminateRequested(); }
  void RequestStop() { stopFlag_ = true; }

 private:
  void AskOverwrite(const char* text, OverwriteQueryInfo* itemInfo, int* itemPercent,
                    int* totalPercent, std::string* strA, std::string* strB, int* reply);
  void AskPassword(std::string* strA, int* reply);
  void ShowDisplay();
  void Pump(bool now);
  void OnPressMovesMainWindow(wxMouseEvent& event);

  ProgressQuestionHooks hooks_;
  ProgressModel model_;
  wxStaticText* itemText_ = nullptr;
  wxStaticText* itemPercentText_ = nullptr;
  wxStaticText* totalPercentText_ = nullptr;
  wxStaticText* factsText_ = nullptr;
  uint64_t totalBytes_ = 0;
  std::chrono::steady_clock::time_point started_{};
  wxGauge* itemBar_ = nullptr;
  wxGauge* totalBar_ = nullptr;
  bool stopFlag_ = false;
  bool passwordAsked_ = false;
  std::chrono::steady_clock::time_point lastPump_{};
};
