// The about box every window program shows: title and version lines, the
// maker's web links (opened through the desktop's opener), a picture, an
// optional product-family line and a button that opens the system information.
#pragma once

#include <string>

#include <wx/dialog.h>

class wxHyperlinkCtrl;
class wxHyperlinkEvent;
class wxStaticText;

class CAboutBoxGenericModule : public wxDialog {
 public:
  enum ControlId {
    kComponentLineId = 4427,
    kPictureId = 4442,
    kGroupId = 4476,
    kOnTheWebLinkId = 4481,
    kHomeLinkId = 4482,
    kSystemInfoId = 4483,
    kTitleLineId = 4492,
  };

  // `helpFilePath` is kept for the callers' sake; the box does not use it.
  // A non-zero `componentLine` shows the product-family line.
  CAboutBoxGenericModule(const std::string& title, const std::string& helpFilePath, wxWindow* parent,
                         int componentLine);

  int DoModal() { return ShowModal(); }
  const std::string& helpFilePath() const { return helpFilePath_; }

  // The maker's home page: string 6131 of the program's table, else the site of
  // the online help.
  static std::string HomePageAddress();

 private:
  void OnSystemInfo(wxCommandEvent& event);
  void OnLink(wxHyperlinkEvent& event);

  std::string helpFilePath_;
};
