// The wizard's sheet: its pages in a book without tabs, and a row of Back,
// Next, Finish, Cancel and Help set by the wizard-button flags. A page's Next,
// Back and Finish decide where the wizard goes; Cancel, Escape and closing the
// window ask the page first; Return presses Next, else Finish.
#pragma once

#include <string>
#include <vector>

#include "MyResizePropSheet.h"
#include "WizardPage.h"

class wxButton;

class CWizardSheet : public CMyResizePropSheet {
 public:
  enum ButtonId { kBackId = 12323, kNextId = 12324, kFinishId = 12325 };
  // The about box's command.
  static constexpr int kAboutCommand = 57664;

  CWizardSheet(wxWindow* parent, const std::string& helpFile);

  void AddWizardPage(CWizardPage* page);
  // WIZB_BACK, WIZB_NEXT, WIZB_FINISH, WIZB_DISABLEDFINISH.
  void SetWizardButtons(int flags);
  // Next as a page's check allows; the buttons come only when the sheet is prepared to show.
  void EnableNext(bool on);
  void SetFinishText(const std::string& text);
  // As if the user pressed Finish.
  void PressFinish();
  // Ends the modal run now (the pages have agreed).
  void CloseSheet(int result);
  // Shows the page of this dialog id (0: the next in order), as Next would.
  void ShowPage(int target) { Go(target); }
  // An extra command of the window menu. GTK offers programs no window menu, so a
  // right click on the sheet shows these commands.
  void AddSystemMenuItem(int id, const std::string& text);

  CWizardPage* ActivePage() const;
  size_t PageCount() const { return pages_.size(); }
  wxButton* BackButton() const { return back_; }
  wxButton* NextButton() const { return next_; }
  wxButton* FinishButton() const { return finish_; }
  wxButton* CancelButton() const { return cancel_; }

 protected:
  wxBookCtrlBase* CreateBookCtrl() override;
  void CreateSheetButtons() override;

 private:
  void Go(int target);
  void Activate(size_t index);
  void FocusPage(CWizardPage* page);
  void OnBack(wxCommandEvent& event);
  void OnNext(wxCommandEvent& event);
  void OnFinish(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  // Escape presses Cancel; Return the focused button, else Next or Finish.
  void OnCharHook(wxKeyEvent& event);
  // Next when it may be pressed, else Finish (Done, Stop), else none.
  wxButton* DefaultButton() const;
  void ShowDefault();
  static void Press(wxButton* button);
  void OnShow(wxShowEvent& event);
  void OnContextMenu(wxContextMenuEvent& event);
  void OnAbout(wxCommandEvent& event);

  std::string helpFile_;
  std::vector<std::pair<int, std::string>> systemMenuItems_;
  std::vector<CWizardPage*> pages_;
  bool activated_ = false;
  wxButton* back_ = nullptr;
  wxButton* next_ = nullptr;
  wxButton* finish_ = nullptr;
  wxButton* cancel_ = nullptr;
};
