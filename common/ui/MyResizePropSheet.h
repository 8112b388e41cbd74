// The base of every property sheet: resizable, it reopens on the page and at the
// place where it was last closed (remembered per state section of the
// program's profile, put back onto a display that is there now), and its Help
// button (or F1) opens the active page's topic.
#pragma once

#include <string>
#include <wx/propdlg.h>

#include "SheetState.h"

class CMyResizePropPage;
class wxStaticText;

class CMyResizePropSheet : public wxPropertySheetDialog {
 public:
  // Sheet flags owners may set before DoModal.
  static constexpr long kNoApplyNow = 0x80;
  static constexpr long kHasHelp = 0x800;

  // `startPage` -1 opens the page stored in `stateSection`.
  CMyResizePropSheet(const std::string& caption, const std::string& stateSection, int startPage,
                     long resizeFlags, wxWindow* parent, const std::string& helpFile = {});

  // Creates the page's window in the sheet and lets it build its controls.
  void AddPage(CMyResizePropPage* page, const std::string& title);
  void SetHelpFile(const std::string& path) { helpFile_ = path; }
  void SetSheetFlags(long flags) { sheetFlags_ = flags; }
  void SetFooterText(const std::string& text) { footerText_ = text; }

  // Shows the sheet modally; whatever closes it, the active page and the
  // placement are stored. wxID_OK when the user pressed OK.
  int DoModal();
  int GetPageIndex() const { return pageIndex_; }
  CMyResizePropPage* GetActivePropPage() const;

 protected:
  // For a sheet with a book or a button row of its own: the window is made by
  // CreateSheet, once the derived object exists.
  struct DeferCreate {};
  CMyResizePropSheet(DeferCreate, const std::string& stateSection, int startPage,
                     const std::string& helpFile);
  void CreateSheet(const std::string& caption, wxWindow* parent);
  // The button row under the pages: OK, Cancel and, when asked for, Help.
  virtual void CreateSheetButtons();

 private:
  void PrepareWindow();
  void RestorePlacement();
  void SaveState();
  void OnHelp(wxCommandEvent& event);

  CSheetState state_;
  int modalResult_ = 0;
  int pageIndex_ = 0;
  long sheetFlags_ = 0;
  bool prepared_ = false;
  std::string footerText_;
  std::string helpFile_;
};
