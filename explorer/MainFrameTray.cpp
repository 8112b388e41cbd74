// The main window's tray icon: minimising and closing hide the window there,
// a click or double click brings it back, and its menu offers the File, ZIP and
// Options commands.
#include <algorithm>
#include <functional>

#include <wx/artprov.h>
#include <wx/menu.h>
#include <wx/log.h>
#include <wx/notifmsg.h>
#include <wx/taskbar.h>

#include "Accelerators.h"
#include "ExplorerSettings.h"
#include "MainFrame.h"
#include "MainFrameCommands.h"
#include "ProgramSettings.h"
#include "StringTable.h"
#include "TrayPolicy.h"
#include "WxText.h"

namespace {

class CFrameTrayIcon : public wxTaskBarIcon {
 public:
  explicit CFrameTrayIcon(CMainFrame* frame) : frame_(frame) {
    // The desktop reports a click as "activate" (one per click, so a double
    // click comes twice): bringing the window back is the same however often.
    Bind(wxEVT_TASKBAR_LEFT_DOWN, [this](wxTaskBarIconEvent&) { frame_->RestoreFromTray(); });
    Bind(wxEVT_TASKBAR_LEFT_DCLICK, [this](wxTaskBarIconEvent&) { frame_->RestoreFromTray(); });
    Bind(wxEVT_MENU, [this](wxCommandEvent& event) { frame_->RunTrayCommand(event.GetId()); });
  }

 protected:
  wxMenu* CreatePopupMenu() override { return frame_->CreateTrayMenu(); }

 private:
  CMainFrame* frame_;
};

wxIcon TrayImage() { return wxArtProvider::GetIcon(wxART_FILE_OPEN, wxART_FRAME_ICON, wxSize(32, 32)); }

TrayPolicy CurrentTrayPolicy() {
  const CProgramSettings& settings = explorer_settings::Record();
  return {settings.GetMinimizeToTray(), settings.GetAutoLoadAtStartUp()};
}

// Copying, moving, renaming or deleting the archive is not offered from the tray.
bool IsArchiveFileCommand(int id) {
  return id == ID_COPY_ARCHIVE || id == ID_MOVE_ARCHIVE || id == ID_RENAME_ARCHIVE || id == ID_DELETE_ARCHIVE;
}

}  // namespace

void CMainFrame::CreateTrayIcon(int) {
  if (!CurrentTrayPolicy().IconWanted() || !wxTaskBarIcon::IsAvailable()) return;
  const wxString tip = ToWx(LoadString(424));
  if (trayIcon_ != nullptr) {
    trayIcon_->SetIcon(TrayImage(), tip);
    return;
  }
  auto* icon = new CFrameTrayIcon(this);
  if (!icon->SetIcon(TrayImage(), tip)) {
    icon->Destroy();
    return;
  }
  trayIcon_ = icon;
  ShowTrayBalloon(460, 424);
}

void CMainFrame::RemoveTrayIcon() {
  if (trayIcon_ == nullptr) return;
  trayIcon_->RemoveIcon();
  trayIcon_->Destroy();
  trayIcon_ = nullptr;
  if (hiddenInTray_) ToggleTray();
}

void CMainFrame::ApplyTrayOptions() {
  // The options are read from the record whenever needed, so nothing else is cached.
  if (CurrentTrayPolicy().IconWanted()) CreateTrayIcon(1);
  else RemoveTrayIcon();
}

bool CMainFrame::HidesInTray() const { return CurrentTrayPolicy().HidesInTray(trayIcon_ != nullptr); }

void CMainFrame::ShowTrayBalloon(unsigned titleId, unsigned textId) {
  std::string title = LoadString(titleId), text = LoadString(textId);
  if (text.empty()) text = "Click to access Brontal Explorer v2.5 features and commands";
  if (title.empty()) title = "Brontal Explorer v2.5 Tray Icon Module Initialized!";
  wxNotificationMessage note(ToWx(title), ToWx(text), this, wxICON_INFORMATION);
  // Without a notification service the desktop shows none: the toolkit's
  // complaint stays out of the terminal, and the status bar tells it instead.
  bool shown = false;
  {
    wxLogNull quiet;
    shown = note.Show(5);
  }
  if (!shown) ShowStatusText(text);
}

void CMainFrame::ToggleTray() {
  hiddenInTray_ = !hiddenInTray_;
  if (trayIcon_ == nullptr) {
    hiddenInTray_ = false;
    return;
  }
  if (hiddenInTray_) {
    Hide();
  } else {
    Show();
    if (IsIconized()) Iconize(false);
    Raise();
  }
}

void CMainFrame::RestoreFromTray() {
  if (hiddenInTray_) {
    ToggleTray();
    return;
  }
  if (!IsShown()) Show();
  if (IsIconized()) Iconize(false);
  Raise();
}

void CMainFrame::OnIconize(wxIconizeEvent& event) {
  event.Skip();
  if (!event.IsIconized() || !HidesInTray() || hiddenInTray_) return;
  ToggleTray();
  ShowTrayBalloon(156, 424);
}

wxMenu* CMainFrame::CreateTrayMenu() {
  auto* menu = new wxMenu;
  if (hiddenInTray_) {
    menu->Append(WindowCommandId(ID_TOGGLE_TRAY), "&Restore Window...");
    menu->AppendSeparator();
  }
  // The window's own File menu, with its ZIP and Options menus after it.
  wxMenuBar* bar = GetMenuBar();
  wxMenu* file = bar->GetMenu(0);
  for (wxMenuItem* item : file->GetMenuItems()) {
    if (item->IsSeparator()) menu->AppendSeparator();
    else if (item->IsSubMenu()) {
      auto* recent = new wxMenu;
      recentFiles_.AddFilesToMenu(recent);
      menu->AppendSubMenu(recent, item->GetItemLabel());
    } else if (!IsArchiveFileCommand(item->GetId())) {
      menu->Append(item->GetId(), item->GetItemLabel());
    }
  }
  size_t position = hiddenInTray_ ? 5 : 3;
  UpdateWindowUI(wxUPDATE_UI_RECURSE);
  for (const size_t index : {size_t(1), size_t(3)}) {
    auto* copy = new wxMenu;
    std::function<void(wxMenu*, wxMenu*)> copyItems = [&](wxMenu* from, wxMenu* to) {
      for (wxMenuItem* item : from->GetMenuItems()) {
        if (item->IsSeparator()) {
          to->AppendSeparator();
        } else if (item->IsSubMenu()) {
          auto* below = new wxMenu;
          copyItems(item->GetSubMenu(), below);
          to->AppendSubMenu(below, item->GetItemLabel());
        } else {
          to->Append(item->GetId(), item->GetItemLabel(), wxEmptyString, item->GetKind());
          if (item->IsCheckable()) to->Check(item->GetId(), item->IsChecked());
          to->Enable(item->GetId(), item->IsEnabled());
        }
      }
    };
    copyItems(bar->GetMenu(index), copy);
    menu->Insert(std::min(position++, menu->GetMenuItemCount()), wxID_ANY, bar->GetMenuLabel(index), copy);
  }
  return menu;
}

void CMainFrame::RunTrayCommand(int windowId) {
  const int command = ClassicCommandId(windowId);
  if (command == ID_TOGGLE_TRAY) {
    ToggleTray();
    return;
  }
  if (command != ID_QUIT && hiddenInTray_) ToggleTray();
  wxCommandEvent event(wxEVT_MENU, windowId);
  event.SetEventObject(this);
  wxPostEvent(this, event);
}
