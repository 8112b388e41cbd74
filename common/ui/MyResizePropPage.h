// The base of every option and information page: a panel that a
// CMyResizePropSheet creates inside its book, with the help topic its Help
// button opens. Derived pages build their controls in OnInitDialog.
#pragma once

#include <string>
#include <wx/panel.h>

class CMyResizePropPage : public wxPanel {
 public:
  explicit CMyResizePropPage(int templateId = 0, int headerFlag = 0, int resizeFlags = 0);

  // Called by the sheet once the page's window exists.
  virtual bool OnInitDialog() { return true; }

  void SetHelpTopic(std::string_view topic) { helpTopic_ = topic; }
  const std::string& GetHelpTopic() const { return helpTopic_; }
  void SetHeaderText(std::string_view text, int flag) {
    headerText_ = text;
    headerFlag_ = flag;
  }
  const std::string& GetHeaderText() const { return headerText_; }
  int GetTemplateId() const { return templateId_; }

 private:
  int templateId_;
  int headerFlag_;
  // How the page's controls follow the sheet's size; GTK pages grow through
  // their sizers, so it is kept only as given.
  [[maybe_unused]] int resizeFlags_;
  std::string helpTopic_ = "index.html";
  std::string headerText_;
};
