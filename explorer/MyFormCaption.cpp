#include "MyFormCaption.h"

#include <algorithm>

#include <wx/bmpcbox.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "Accelerators.h"
#include "AppUtilities.h"
#include "MainFrame.h"
#include "ShellTypeCache.h"
#include "StringTable.h"
#include "WxText.h"

CMyFormCaption::CMyFormCaption(wxWindow* parent, CMainFrame* frame)
    : wxPanel(parent, wxID_ANY), frame_(frame) {
  SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW));
  auto* title = new wxStaticText(this, 1022, ToWx(LoadString(620)));
  title->SetFont(title->GetFont().Bold().Scaled(1.6f));
  title->SetForegroundColour(*wxWHITE);
  auto* maker = new wxStaticText(this, 1026, ToWx(LoadString(665)));
  maker->SetForegroundColour(wxColour(235, 235, 235));
  auto* label = new wxStaticText(this, 1028, ToWx(LoadString(191)));
  label->SetFont(label->GetFont().Bold());
  label->SetForegroundColour(wxColour(255, 240, 255));
  recent_ = new wxBitmapComboBox(this, 1087, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                 nullptr, wxCB_READONLY);

  auto* name = new wxBoxSizer(wxVERTICAL);
  name->Add(title);
  name->Add(maker, 0, wxALIGN_RIGHT);
  auto* box = new wxBoxSizer(wxVERTICAL);
  box->Add(label, 0, wxBOTTOM, 2);
  box->Add(recent_, 0, wxEXPAND);
  auto* sizer = new wxBoxSizer(wxHORIZONTAL);
  sizer->Add(name, 0, wxLEFT | wxRIGHT | wxTOP | wxBOTTOM | wxALIGN_CENTER_VERTICAL, 6);
  sizer->Add(box, 1, wxLEFT | wxRIGHT | wxALIGN_CENTER_VERTICAL, 12);
  sizer->AddSpacer(FromDIP(100));
  SetSizer(sizer);
  SetMinSize(wxSize(-1, std::max(FromDIP(50), sizer->GetMinSize().y)));

  // The band's menu holds the frame's view switches; its commands go to the frame.
  Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& event) {
    wxMenu menu;
    menu.AppendCheckItem(WindowCommandId(1711), ToWx(MenuLabel("ZIP &TreeView Pane", 1711)))
        ->Check(frame_->IsTreePaneShown());
    menu.AppendCheckItem(WindowCommandId(59548), ToWx(MenuLabel("&ZIP Main Toolbar", 59548)))
        ->Check(frame_->IsToolBarShown());
    const int chosen = GetPopupMenuSelectionFromUser(menu, event.GetPosition());
    if (chosen != wxID_NONE) {
      wxCommandEvent command(wxEVT_MENU, chosen);
      frame_->GetEventHandler()->ProcessEvent(command);
    }
  });
  recent_->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) {
    // Opening runs an operation; not from inside the box's own event.
    CallAfter(&CMyFormCaption::OnSelectRecentArchive);
  });
}

void CMyFormCaption::AddRecentArchive(const std::string& path) {
  const wxString text = ToWx(path);
  const int at = recent_->FindString(text, true);
  if (at != 0) {
    if (at != wxNOT_FOUND) recent_->Delete(static_cast<unsigned>(at));
    recent_->Insert(text, ShellTypeCache().GetEntryIcon(path, false).GetBitmap(wxSize(16, 16)), 0);
  }
  recent_->SetSelection(0);
}

void CMyFormCaption::RemoveRecentArchive(const std::string& path) {
  const int at = recent_->FindString(ToWx(path), true);
  if (at != wxNOT_FOUND) recent_->Delete(static_cast<unsigned>(at));
}

void CMyFormCaption::OnSelectRecentArchive() {
  const std::string path = FromWx(recent_->GetStringSelection());
  if (path.empty() || !frame_->AdmitCommand()) return;
  const CAppUtilities utilities;
  if (utilities.FileExists(path) && frame_->OpenArchive(path, "") == 0) return;
  // A file that is gone or no archive leaves the box.
  RemoveRecentArchive(path);
}
