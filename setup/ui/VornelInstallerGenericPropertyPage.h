// The base of every setup page: the header pictures painted above the page's
// controls, the title font, one-shot timers, and the question before Cancel.
// The wizard's page events arrive here as the page's own steps: initialisation
// on the first showing, then becoming active, leaving forwards or backwards,
// and the Cancel question.
#pragma once

#include <map>
#include <memory>

#include <wx/bitmap.h>
#include <wx/timer.h>
#include <wx/wizard.h>

class CMyNewInstallerPropertySheet;
class CSetupSession;
class wxStaticText;

class CVornelInstallerGenericPropertyPage : public wxWizardPageSimple {
 public:
  // The control every page titles itself with.
  static constexpr int kTitleId = 1006;

  CVornelInstallerGenericPropertyPage(CMyNewInstallerPropertySheet* sheet, int templateId,
                                      CSetupSession& session, bool noCancelQuestion = false);

  int TemplateId() const { return templateId_; }
  void SetSheet(CMyNewInstallerPropertySheet* sheet) { sheet_ = sheet; }
  CMyNewInstallerPropertySheet* Sheet() const { return sheet_; }
  bool Initialised() const { return initialised_; }
  bool TimerRunning(int id) const;

  // Where the header ends and the controls begin.
  static int HeaderHeight();

 protected:
  virtual void OnInitDialog() {}
  virtual void OnSetActive() {}
  // Leaving the page; false stays.
  virtual bool OnWizardNext() { return true; }
  virtual bool OnWizardBack() { return true; }
  virtual void OnKillActive() {}
  virtual void OnTimer(int /*id*/) {}
  virtual bool OnQueryCancel();

  // One-shot timers by id; starting one that runs restarts it.
  void StartTimer(int id, int milliseconds);
  void KillTimer(int id);

  // The title control 1006 in the header, in the title font.
  wxStaticText* CreateTitle(const std::string& text);
  // Keeps the sheet's Next, Back and Cancel buttons in the session.
  void FindWizardButtons();

  CSetupSession& session_;

 private:
  void OnPaint(wxPaintEvent& event);
  void OnShown(wxWizardEvent& event);
  void OnChanging(wxWizardEvent& event);
  void OnCancel(wxWizardEvent& event);

  CMyNewInstallerPropertySheet* sheet_;
  int templateId_;
  bool noCancelQuestion_;
  bool initialised_ = false;
  wxBitmap bitmap173_, bitmap174_, bitmap175_, bitmap178_;
  std::map<int, std::unique_ptr<wxTimer>> timers_;
};
