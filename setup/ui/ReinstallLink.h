// A link that, instead of opening its target, starts the setup program afresh
// (a new installation wizard) and closes the running wizard.
#pragma once

#include <functional>
#include <string>

#include <wx/hyperlink.h>

class CMyHyperLinkText : public wxHyperlinkCtrl {
 public:
  CMyHyperLinkText(wxWindow* parent, int id, const std::string& label);

  // The program started on a click, with no arguments.
  void SetTarget(const std::string& program) { target_ = program; }
  const std::string& Target() const { return target_; }

 private:
  void OnClick(wxHyperlinkEvent& event);

  std::string target_;
};
