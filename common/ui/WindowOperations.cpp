/*
 * Free functions over wx windows and dialogs that share no state beyond the constants here. The
 * placement helpers work out a screen point from another window's screen rectangle and end in
 * MoveAndShow, so each of them also shows and raises the window; with no reference window it goes
 * to a fixed point. The pickers run a modal wx dialog and turn its path back into UTF-8, and a
 * saved name without an extension gets the default one.
 */
#include "WindowOperations.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/ctrlsub.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include "StringTable.h"
#include "WxText.h"

namespace {

// Bits of the caller's flags word; the default 0x1004 holds the must-exist bit but not the
// overwrite bit.
constexpr unsigned kFileMustExist = 0x1000;
constexpr unsigned kOverwritePrompt = 0x0002;
constexpr unsigned kDefaultFileFlags = 0x1004;
const wxPoint kFallbackPosition(300, 300);

void MoveAndShow(wxWindow* window, const wxPoint& position) {
  window->Move(position);
  window->Show();
  window->Raise();
}

}  // namespace

int FindComboItem(const wxItemContainerImmutable* combo, const std::string& text) {
  if (combo == nullptr || text.empty()) return -1;
  const wxString wanted = ToWx(text);
  for (unsigned i = 0; i < combo->GetCount(); ++i) {
    if (combo->GetString(i) == wanted) return static_cast<int>(i);
  }
  return -1;
}

void PumpMessages() {
  // Passing true tells wx to skip the yield when one is already running, so this can be called
  // from inside an event handler.
  if (wxTheApp != nullptr) wxTheApp->Yield(true);
}

void MakeRoomForTitle(wxTopLevelWindow* window) {
  wxClientDC dc(window);
  // Title fonts run a little larger than the dialog font on most desktops.
  wxFont font = window->GetFont().Bold();
  font.SetFractionalPointSize(font.GetFractionalPointSize() * 1.2);
  dc.SetFont(font);
  // At 1x scale the frame is 136 pixels: a title 300 pixels wide wants 436, so a window 400 wide
  // grows by 36.
  const int frame = window->FromDIP(4 * 28 + 24);  // icon, three buttons, the edges
  const int wanted = dc.GetTextExtent(window->GetTitle()).GetWidth() + frame;
  const wxSize size = window->GetSize();
  if (size.x >= wanted) return;
  window->SetSize(wanted, size.y);
  // Raising the minimum width too keeps the user from dragging the title back under the cut.
  window->SetMinSize(wxSize(wanted, window->GetMinSize().y));
}

void CenterWindowOnDesktop(wxWindow* window) {
  if (window == nullptr) return;
  window->Centre(wxBOTH);  // a top-level window centres on the screen
  window->Show();
  window->Raise();
}

void CenterWindowOnWindow(wxWindow* window, wxWindow* other) {
  if (window == nullptr) return;
  if (other == nullptr) {
    MoveAndShow(window, kFallbackPosition);
    return;
  }
  const wxRect over = other->GetScreenRect();
  const wxSize size = window->GetSize();
  // With other at (100,100) sized 800x600 and a 400x300 window, the window lands at (300,250).
  MoveAndShow(window, wxPoint(over.x + (over.width - size.x) / 2,
                              over.y + (over.height - size.y) / 2));
}

void PlaceWindowOverParent(wxWindow* window, wxWindow* parent, bool centre) {
  if (window == nullptr) return;
  if (parent == nullptr) {
    MoveAndShow(window, kFallbackPosition);
    return;
  }
  const wxRect over = parent->GetScreenRect();
  const wxRect own = window->GetScreenRect();
  const int x = (over.width - own.width) / 2;
  // Without centre, over.y + y comes to own.y - own.height, so the window rises by exactly its own
  // height.
  const int y = centre ? (over.height - own.height) / 2 : own.y - over.y - own.height;
  MoveAndShow(window, wxPoint(over.x + x, over.y + y));
}

std::string BrowseForFolder(wxWindow* owner, unsigned titleId, const std::string& startFolder) {
  std::string start = startFolder;
  // Drops one trailing slash, so "/home/u/" becomes "/home/u", but a lone "/" is kept.
  if (start.size() > 1 && start.back() == '/') start.pop_back();
  wxDirDialog dialog(owner, ToWx(LoadString(titleId)), ToWx(start),
                     wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
  return dialog.ShowModal() == wxID_OK ? FromWx(dialog.GetPath()) : std::string();
}

std::string BrowseForFile(wxWindow* owner, bool open, const std::string& filter,
                          const std::string& defaultExtension, const std::string& fileName,
                          unsigned flags) {
  if (flags == 0) flags = kDefaultFileFlags;
  long style = open ? wxFD_OPEN : wxFD_SAVE;
  if (open && (flags & kFileMustExist)) style |= wxFD_FILE_MUST_EXIST;
  if (!open && (flags & kOverwritePrompt)) style |= wxFD_OVERWRITE_PROMPT;
  std::string wildcard = filter;
  while (!wildcard.empty() && wildcard.back() == '|') wildcard.pop_back();
  // An empty filter, or one made only of '|', becomes "*", so every file is listed.
  if (wildcard.empty()) wildcard.assign(1, '*');
  wxFileDialog dialog(owner, wxFileSelectorPromptStr, wxEmptyString, ToWx(fileName),
                      ToWx(wildcard), style);
  if (dialog.ShowModal() != wxID_OK) return {};
  std::string chosen = FromWx(dialog.GetPath());
  // Only a dot after the last slash counts. With no slash, rfind gives npos, npos + 1 wraps to 0,
  // and the whole name is searched. "/a.b/report" has none.
  const bool hasExtension = chosen.find('.', chosen.rfind('/') + 1) != std::string::npos;
  if (!open && !defaultExtension.empty() && !hasExtension) {
    if (defaultExtension.front() != '.') chosen.push_back('.');
    chosen.append(defaultExtension);
  }
  return chosen;
}

#ifdef __WXGTK__
namespace {
// The flag is the toolkit port's own, open to its subclasses only.
struct DeferredShowFlag : wxTopLevelWindow {
  static constexpr auto kMember = &DeferredShowFlag::m_deferShow;
};
}  // namespace
#endif

void ShowWithoutWaitingForBorders(wxTopLevelWindow* window) {
#ifdef __WXGTK__
  window->*DeferredShowFlag::kMember = false;
#else
  (void)window;
#endif
}
