// The question and notice box the user can silence: a bold heading, a message,
// the warning icon, Yes and No, and "Do not show this message again". Once the
// user answers Yes with the box ticked, DoModal answers IDOK without showing
// anything (the state lives in WarningBoxStore). Error notices disable the box,
// so they always appear.
#pragma once

#include <string>
#include <wx/dialog.h>
#include <wx/timer.h>

class wxCheckBox;

class CWarnMessageBoxOnOff : public wxDialog {
 public:
  enum ControlId {
    kHeadingId = 4488,
    kMessageId = 4490,
    kIconId = 4491,
    kGroupId = 4497,
    kDontShowId = 4498,
  };

  // Heading and message from the program's string table; the message is a
  // format whose "%s" receives `formatArgument` when one is given.
  CWarnMessageBoxOnOff(unsigned headingId, unsigned messageId, const std::string& valueName,
                       wxWindow* parent, const std::string& formatArgument, bool allowDontShow);
  // Heading and message as texts, shown as they are.
  CWarnMessageBoxOnOff(const std::string& headingText, const std::string& messageText,
                       const std::string& valueName, wxWindow* parent, bool allowDontShow);

  // The boxes of this program tell, under their buttons, where they are shown
  // again once silenced: for a program whose settings have that place (or whose
  // boxes the explorer's settings show again).
  static void ShowResetTip();

  // IDOK (1) for Yes or a silenced box, IDCANCEL (2) for No, Escape or closing.
  int DoModal();
  // A notice that asks nothing: one OK button in place of Yes and No.
  void ShowOkOnly();
  // A notice of something that went well: the information icon, not the warning.
  void ShowInformationIcon();

  const wxString& GetHeading() const { return heading_; }
  const wxString& GetMessageText() const { return message_; }
  wxCheckBox* GetDontShowCheckBox() const { return dontShow_; }
  bool IsSilenced() const { return dontShowState_ == 1; }

 private:
  void Build(bool allowDontShow);
  void OnYes(wxCommandEvent& event);
  void OnNo(wxCommandEvent& event);
  void OnTimer(wxTimerEvent& event);
  void OnMouseActivate(wxMouseEvent& event);

  std::string valueName_;
  int dontShowState_ = 0;
  bool activated_ = false;
  wxString heading_;
  wxString message_;
  wxCheckBox* dontShow_ = nullptr;
  wxWindow* yes_ = nullptr;
  wxWindow* no_ = nullptr;
  wxTimer flashTimer_;
};
