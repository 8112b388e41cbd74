// The setup's wizard: its pages in order, the button states the pages set, the
// brand text painted engraved beside the buttons, and an About button (GTK
// gives a program's window no menu of its own to put it in).
#pragma once

#include <string>
#include <vector>

#include <wx/font.h>
#include <wx/wizard.h>

class CVornelInstallerGenericPropertyPage;
class wxButton;

// Wizard-button flags.
enum : int { PSWIZB_BACK = 1, PSWIZB_NEXT = 2, PSWIZB_FINISH = 4 };

class CMyNewInstallerPropertySheet : public wxWizard {
 public:
  CMyNewInstallerPropertySheet(const std::string& caption, wxWindow* owner);

  // Pages join in order; each follows the one before unless it routes itself.
  void AddPage(CVornelInstallerGenericPropertyPage* page);
  // Runs from the first page; wxID_OK when finished, wxID_CANCEL when cancelled.
  int DoModal();

  void SetBrandText(const std::string& text) { brandText_ = text; }
  void SetBrandFont(const wxFont& font) { brandFont_ = font; }
  const std::string& BrandText() const { return brandText_; }

  void SetWizardButtons(int flags);
  // As if the user pressed Next: the button's own click event.
  void PressNext();
  // The label of Next on the last page.
  void SetFinishText(const std::string& text);

  // The page that removes earlier versions; the detection page leads there
  // when it found any. None until that page exists.
  void SetRemovalPage(CVornelInstallerGenericPropertyPage* page);
  CVornelInstallerGenericPropertyPage* RemovalPage() const { return removalPage_; }
  CVornelInstallerGenericPropertyPage* PageById(int templateId) const;
  CVornelInstallerGenericPropertyPage* ActivePage() const;

  wxButton* BackButton() const;
  wxButton* NextButton() const;
  wxButton* CancelButton() const;
  wxButton* AboutButton() const { return about_; }

 private:
  void OnPaint(wxPaintEvent& event);
  void OnAbout(wxCommandEvent& event);

  std::vector<CVornelInstallerGenericPropertyPage*> pages_;
  CVornelInstallerGenericPropertyPage* removalPage_ = nullptr;
  std::string brandText_;
  wxFont brandFont_;
  wxButton* about_ = nullptr;
};
