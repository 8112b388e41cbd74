/*
 * Holds helpers that dialogs share. They make a window bold while keeping its minimum size wide
 * enough for the bold text, build titled groups with bold titles, and hand the plain font back to
 * the controls inside such groups. LayOutNameDialog lays out and wires a dialog that asks for one
 * name.
 */
#include "DialogLayout.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "DesktopActions.h"

void MakeBold(wxWindow* window) {
  wxFont font = window->GetFont();
  font.MakeBold();
  window->SetFont(font);
  // The size taken at creation was for the plain font.
  window->InvalidateBestSize();
  wxSize size = window->GetBestSize();
  // GTK may still measure a label in its old font: measure the bold text too.
  if (auto* label = dynamic_cast<wxStaticText*>(window)) {
    const wxSize text = label->GetTextExtent(label->GetLabelText());
    // The bold text width plus 4 DIPs wins when it is larger: with a best width of 100 and bold
    // text of 110, the minimum width becomes 114 at 100% scale.
    size.x = std::max(size.x, text.x + label->FromDIP(4));
  }
  // Fixing the minimum size makes later sizer layouts keep room for the bold text.
  window->SetMinSize(size);
}

wxStaticBoxSizer* BoldGroup(wxWindow* parent, const char* title) {
  auto* box = new wxStaticBoxSizer(wxVERTICAL, parent, title);
  MakeBold(box->GetStaticBox());
  return box;
}

void ShowExplorerHelp(const std::string& topic) { desktop_actions::ShowHelpTopic(topic); }

void LayOutNameDialog(wxDialog* dialog, wxSizer* content, wxButton* ok, wxComboBox* name,
                      int helpButtonId, const std::string& helpTopic, std::function<void()> onOk) {
  auto* buttons = new wxBoxSizer(wxVERTICAL);
  buttons->Add(ok, 0, wxEXPAND | wxBOTTOM, 4);
  buttons->Add(new wxButton(dialog, wxID_CANCEL, "Cancel"), 0, wxEXPAND | wxBOTTOM, 4);
  buttons->Add(new wxButton(dialog, helpButtonId, "&Help"), 0, wxEXPAND);
  auto* top = new wxBoxSizer(wxHORIZONTAL);
  top->Add(content, 1, wxEXPAND | wxALL, 10);
  top->Add(buttons, 0, wxTOP | wxRIGHT | wxBOTTOM, 10);
  dialog->SetSizerAndFit(top);
  // Only the width changes.
  dialog->SetMinSize(dialog->GetSize());
  dialog->SetMaxSize(wxSize(-1, dialog->GetSize().y));
  ok->SetDefault();
  name->SetFocus();

  // Update-UI events keep OK disabled while the name combo is empty, and re-enable it as soon as
  // text is typed.
  dialog->Bind(wxEVT_UPDATE_UI, [name](wxUpdateUIEvent& event) { event.Enable(!name->GetValue().empty()); },
               ok->GetId());
  // The handler does not skip the event, so whether and how the dialog closes is left to onOk.
  dialog->Bind(wxEVT_BUTTON, [onOk = std::move(onOk)](wxCommandEvent&) { onOk(); }, ok->GetId());
  dialog->Bind(wxEVT_BUTTON, [helpTopic](wxCommandEvent&) { ShowExplorerHelp(helpTopic); }, helpButtonId);
}

void PlainFontInside(wxStaticBoxSizer* group, std::initializer_list<wxWindow*> keepBold) {
  wxWindow* box = group->GetStaticBox();
  // The plain font comes from the window the group was made in, since the box itself carries the
  // bold font.
  const wxFont plain = box->GetParent()->GetFont();
  for (wxWindow* child : box->GetChildren()) {
    if (std::find(keepBold.begin(), keepBold.end(), child) != keepBold.end()) continue;
    child->SetFont(plain);
    // Makes the next layout measure the child in the plain font.
    child->InvalidateBestSize();
  }
}
