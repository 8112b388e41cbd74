#include "DialogLayout.h"

#include <algorithm>

#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "AppUtilities.h"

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
    size.x = std::max(size.x, text.x + label->FromDIP(4));
  }
  window->SetMinSize(size);
}

wxStaticBoxSizer* BoldGroup(wxWindow* parent, const char* title) {
  auto* box = new wxStaticBoxSizer(wxVERTICAL, parent, title);
  MakeBold(box->GetStaticBox());
  return box;
}

void ShowExplorerHelp(const std::string& topic) {
  CAppUtilities utilities;
  utilities.ShowHelpTopic(utilities.GetFileBesideModule("BrontalExplorerHlp.CHM"), topic, kOnlineHelpBase, true);
}

void PlainFontInside(wxStaticBoxSizer* group, std::initializer_list<wxWindow*> keepBold) {
  wxWindow* box = group->GetStaticBox();
  const wxFont plain = box->GetParent()->GetFont();
  for (wxWindow* child : box->GetChildren()) {
    if (std::find(keepBold.begin(), keepBold.end(), child) != keepBold.end()) continue;
    child->SetFont(plain);
    child->InvalidateBestSize();
  }
}
