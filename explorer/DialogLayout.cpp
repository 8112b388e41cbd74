#include "DialogLayout.h"

#include <wx/sizer.h>
#include <wx/statbox.h>

#include "AppUtilities.h"

void MakeBold(wxWindow* window) {
  wxFont font = window->GetFont();
  font.MakeBold();
  window->SetFont(font);
  // The size taken at creation was for the plain font.
  window->InvalidateBestSize();
  window->SetMinSize(window->GetBestSize());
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
