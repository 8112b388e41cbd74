// A page of the wizard sheet: what its buttons lead to. Next and Back return the
// dialog id of the page to show, PAGE_STAY to stay, or 0 for the next page in order.
#pragma once

#include "MyResizePropPage.h"
#include "WizardFlow.h"

class CWizardSheet;

class CWizardPage : public CMyResizePropPage {
 public:
  using CMyResizePropPage::CMyResizePropPage;

  // The page is shown; false refuses it.
  virtual bool OnSetActive() { return true; }
  virtual int OnWizardNext() { return 0; }
  virtual int OnWizardBack() { return 0; }
  // True when the sheet may close.
  virtual bool OnWizardFinish() { return true; }
  // Cancel or closing the window; true when the sheet may close.
  virtual bool OnQueryCancel() { return true; }

  void SetSheet(CWizardSheet* sheet) { sheet_ = sheet; }
  CWizardSheet* GetSheet() const { return sheet_; }

 private:
  CWizardSheet* sheet_ = nullptr;
};
