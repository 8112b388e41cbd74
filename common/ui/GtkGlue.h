// The few GTK calls wx does not make for us, in one place: the rest of the
// suite passes wx windows or the toolkit objects wx hands out (a list's tree
// view, a renderer, an event) and never includes GTK itself.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class wxBitmap;
class wxPoint;
class wxWindow;

namespace gtk_glue {

// Keyboard.
struct LockKeys {
  bool caps = false, num = false, scroll = false;
};
// The lock keys as the keyboard has them now.
LockKeys LockKeyState();
// Calls `changed` whenever a lock key is switched, in any program, for as long
// as `owner` lives.
void WatchLockKeys(wxWindow* owner, std::function<void()> changed);

// Windows.
// The event time of the input being handled, or 0 ("now") outside one.
uint32_t CurrentEventTime();
// Hands a move of the top-level `window` to the window manager, as a press on
// its title bar does (button 1); works on X11 and Wayland alike.
bool BeginWindowMove(wxWindow* window, const wxPoint& screenPoint, uint32_t time);
// Asks the window manager to give the shown top-level `window` the focus as of
// now: for a window a user's act in another program (a drop) brought up, which
// the manager would otherwise leave behind that program's.
void ActivateNow(wxWindow* window);
// Where the window manager has put the frame of the shown top-level `window`,
// asked of the X server (the toolkit's own idea can be the inside's corner);
// false where that cannot be told (hidden, not X11).
bool FrameOrigin(wxWindow* window, wxPoint* origin);
// Puts `window` in a window group of its own, out of a modal dialog's grab.
void GiveOwnWindowGroup(wxWindow* window);
// Whether the desktop's settings ask for animations.
bool AnimationsEnabled();
// The primary monitor as the display tells it: size in pixels, colour depth
// and refresh rate (0 when the display does not tell it); false without a display.
struct MonitorMode {
  int width = 0, height = 0, depth = 0, refreshHz = 0;
};
bool PrimaryMonitorMode(MonitorMode* mode);
// Sort arrows point the way the list's order climbs: up for ascending (A at
// the top), the desktop's other convention.
void UseUpArrowForAscending();
// A button drawn flat (no relief) or with its normal frame.
void SetButtonFlat(wxWindow* button, bool flat);
// A spin control shows its number with at least two digits ("07"), as times are written.
void ShowTwoDigits(wxWindow* spinControl);
// The text cells of a combo box ellipsize in the middle, so a long path keeps
// its start and its file name.
void EllipsizeTextCellsInTheMiddle(wxWindow* combo);
// The underline of the text renderer a custom list renderer draws with.
void SetTextCellUnderline(void* textRenderer, bool on);

// A native box (wxMessageDialog runs its own loop) or file chooser that is
// showing, ended as its Cancel button ends it; false when none shows.
bool CancelNativeDialog();

// The program's name and window class as the desktop reads them, and its
// default window icons.
void SetProgramIdentity(const char* wmClass, const std::vector<wxBitmap>& icons);

// The icon theme's file for a MIME type's icon, looked up at its large size,
// SVG left out; empty when the theme has none.
std::string ThemeIconFileOfMimeType(const std::string& mimeType);
// Loads and sets up the SVG picture decoder, a large library, by decoding a
// tiny picture.
void PrepareSvgDecoder();

// Tree views (the GtkTreeView wx's list hands out).
struct TreeViewLook {
  bool gridLines = false;  // both ways
  bool singleClick = false;
  bool hoverSelection = false;
};
void SetTreeViewLook(void* treeView, const TreeViewLook& look);
TreeViewLook GetTreeViewLook(void* treeView);
// Moves the cursor to a top-level row without touching the selection.
void SetTreeViewCursor(void* treeView, int row);
// Styles one widget with application-priority CSS; false when it does not parse.
bool AddWidgetCss(void* widget, const char* css);

// Signals. `relay` gets `data` first and the signal's own arguments after it
// (swapped) or the object, the arguments, then `data` (not swapped). 0 when
// it cannot be connected.
using SignalRelay = void (*)();
unsigned long ConnectSignal(void* instance, const char* signal, SignalRelay relay, void* data, bool swapped);
void DisconnectSignal(void* instance, unsigned long id);

// The rows of a tree view, for holding a selection of several rows over a drag.
using SelectFunction = int (*)(void* selection, void* model, void* path, int selected, void* data);
// Asks `function` before a row's selection changes; null restores GTK's own.
void SetSelectFunction(void* treeView, SelectFunction function, void* data);
// The row under a plain (unmodified) press of button 1 on the rows of
// `treeView`, when at least two rows are selected and it is one of them; a
// path to give to FreePath, else null.
void* PressedSelectedRow(void* treeView, const void* buttonEvent);
// Only `path` selected.
void SelectOnlyRow(void* treeView, void* path);
void FreePath(void* path);

}  // namespace gtk_glue
