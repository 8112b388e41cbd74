// Small window helpers the programs share: finding a combo item, letting pending
// events run inside long loops, placing windows, and the folder and file pickers.
#pragma once

#include <string>

class wxItemContainerImmutable;
class wxTopLevelWindow;
class wxWindow;

// Index of the first item equal to `text` (case kept), or -1; empty items never match.
int FindComboItem(const wxItemContainerImmutable* combo, const std::string& text);

// Handles every pending event, so a long loop keeps the windows alive.
void PumpMessages();

// `window`, shown, appears at once instead of once the window manager has told
// its borders: wx waits for those in a window realized 2 pixels wide, and
// what it lays out there (a menu bar, a tick box) the toolkit reports as an
// error on the terminal. Call before the first Show.
void ShowWithoutWaitingForBorders(wxTopLevelWindow* window);

// Widens a window laid out narrower than its title, whose middle the window
// manager would otherwise cut out ("Save ZIP File... arch Project"): room for
// the title in a desktop's bold title font beside the frame's icon and buttons.
void MakeRoomForTitle(wxTopLevelWindow* window);

void CenterWindowOnDesktop(wxWindow* window);
// Centres `window` over `other`; without one it goes to 300, 300.
void CenterWindowOnWindow(wxWindow* window, wxWindow* other);
// Horizontally centred over `parent`; vertically centred with `centre`, else
// placed its own height above where it stands.
void PlaceWindowOverParent(wxWindow* window, wxWindow* parent, bool centre);

// The chosen folder, or empty when the user cancelled. The title comes from the
// program's string table.
std::string BrowseForFolder(wxWindow* owner, unsigned titleId, const std::string& startFolder);

// The chosen file, or empty. `filter` is "Text (*.txt)|*.txt|..."; flags 0x1000
// (must exist) and 0x2 (confirm overwrite) are honoured; 0 means 0x1004.
std::string BrowseForFile(wxWindow* owner, bool open, const std::string& filter,
                          const std::string& defaultExtension, const std::string& fileName,
                          unsigned flags);
