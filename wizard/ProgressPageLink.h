// The progress page's link labels ("Email", "Open"): a hand cursor, an
// underline, a bold or normal font and a tooltip; a click runs the owner's action.
#pragma once

#include <functional>
#include <string>

#include <wx/stattext.h>

class CMyHyperLinkText : public wxStaticText {
 public:
  CMyHyperLinkText(wxWindow* parent, int id, const std::string& caption);

  void SetBold(bool bold);
  void SetTipText(const std::string& text);
  void SetAction(std::function<void()> action) { action_ = std::move(action); }
  // As if the user clicked the label.
  void Click();

 private:
  void OnLeftDown(wxMouseEvent& event);

  std::function<void()> action_;
};
