// The about box every window program shows: title and version lines, a
// picture, an optional product-family line and a button that opens the system
// information. The product has no web site, so the box shows no web link.
#pragma once

#include <string>

#include <wx/dialog.h>

class wxStaticText;

class CAboutBoxGenericModule : public wxDialog {
 public:
  enum ControlId {
    kComponentLineId = 4427,
    kPictureId = 4442,
    kGroupId = 4476,
    kSystemInfoId = 4483,
    kTitleLineId = 4492,
  };

  // `helpFilePath` is kept for the callers' sake; the box does not use it.
  // A non-zero `componentLine` shows the product-family line.
  CAboutBoxGenericModule(const std::string& title, const std::string& helpFilePath, wxWindow* parent,
                         int componentLine);

  int DoModal() { return ShowModal(); }
  const std::string& helpFilePath() const { return helpFilePath_; }

 private:
  void OnSystemInfo(wxCommandEvent& event);

  std::string helpFilePath_;
};
