// The main window's menu bar and its two toolbars with their drop-down menus.
// Menus are tables: a command gets its row when it is built, so no item stands
// for a command that does nothing.
#include <functional>
#include <span>
#include <vector>

#include <wx/artprov.h>
#include <wx/aui/auibar.h>
#include <wx/menu.h>

#include "Accelerators.h"
#include "BrontalExplorerListView.h"
#include "ListColumns.h"
#include "MainFrame.h"
#include "MainFrameCommands.h"
#include "StringTable.h"
#include "WxText.h"

namespace {

// Item and Check add one command; Separator adds a line; Popup opens a submenu that takes every
// following row until its End; RecentFiles and Columns are filled in by the caller's callback.
enum class Row { Item, Check, Separator, Popup, End, RecentFiles, Columns };
// One row of a menu table. Separator and End rows carry command 0 and no text, and a Popup uses
// only its text, as the submenu's title.
struct MenuRow {
  Row kind;
  int command;
  const char* text;
};

// constexpr, so every table below is fixed at compile time.
constexpr MenuRow Item(int command, const char* text) { return {Row::Item, command, text}; }
constexpr MenuRow Check(int command, const char* text) { return {Row::Check, command, text}; }
constexpr MenuRow Popup(const char* text) { return {Row::Popup, 0, text}; }
constexpr MenuRow kSeparator{Row::Separator, 0, nullptr};
constexpr MenuRow kEnd{Row::End, 0, nullptr};

// The RecentFiles row's text is not used: BuildMenu passes only the row kind to the callback, and
// the callback supplies its own title.
constexpr MenuRow kFileMenu[] = {
    Item(ID_NEW_ARCHIVE, "&New ZIP..."),
    Item(ID_OPEN_ARCHIVE, "&Open ZIP..."),
    Item(ID_CLOSE_ARCHIVE, "&Close ZIP..."),
    kSeparator,
    Item(ID_COPY_ARCHIVE, "&Copy ZIP"),
    Item(ID_MOVE_ARCHIVE, "&Move ZIP"),
    Item(ID_RENAME_ARCHIVE, "&Rename ZIP"),
    Item(ID_DELETE_ARCHIVE, "Delete &ZIP"),
    kSeparator,
    Item(ID_EMAIL_ARCHIVE, "&Email ZIP..."),
    kSeparator,
    {Row::RecentFiles, 0, "Recent ZIP File(s) Opened"},
    kSeparator,
    Item(ID_QUIT, "&Quit"),
};

// Each Popup needs its End in the same table. Here the three wizard commands go into the "ZIP
// Wizards" submenu, and End attaches that submenu to the ZIP menu.
constexpr MenuRow kZipMenu[] = {
    Item(ID_ADD_FILES, "&Add File(s)"),
    Item(ID_EXTRACT, "&Extract File(s)"),
    Item(ID_TEST, "&Test ZIP"),
    Item(ID_VIEW_FILE, "&View File"),
    Item(ID_DELETE, "&Delete File(s)"),
    kSeparator,
    Item(ID_ARCHIVE_INFO, "Information"),
    kSeparator,
    Popup("ZIP &Wizards"),
    Item(ID_WIZARD_NEW, "&Create New ZIP"),
    Item(ID_WIZARD_EXTRACT, "&Extract ZIP"),
    Item(ID_WIZARD_UPDATE, "&Update Existing ZIP"),
    kEnd,
};

// The Columns row comes after kEnd, so the columns submenu is appended to View itself, not to the
// List popup that holds only Flat.
constexpr MenuRow kViewMenu[] = {
    Check(ID_ALWAYS_ON_TOP, "&Always On Top"),
    kSeparator,
    Check(ID_TREE_PANE, "ZIP &TreeView Pane"),
    Check(ID_MAIN_TOOLBAR, "&ZIP Main Toolbar"),
    Check(ID_OPERATIONS_TOOLBAR, "ZI&P Operations Toolbar"),
    kSeparator,
    Check(ID_HELP_PANE, "Help Window"),
    Check(ID_TIPS_PANE, "Hints and Tips Window"),
    kSeparator,
    Popup("&List"),
    Check(ID_FLAT_VIEW, "&Flat ZIP Items"),
    kEnd,
    {Row::Columns, 0, nullptr},
    kSeparator,
    Item(ID_VIEW_FILE, "View File"),
    Item(ID_SELECT_ALL, "Select &All"),
    Item(ID_DESELECT_ALL, "&Deselect All Files"),
    kSeparator,
    Check(ID_STATUS_BAR, "Status &Bar"),
};

constexpr MenuRow kOptionsMenu[] = {
    Item(ID_SETTINGS, "&Settings..."),
    kSeparator,
    Popup("&User Interface Mode"),
    Check(ID_BASIC_LIST_MODE, "&Basic List Mode"),
    Check(ID_EXPLORER_MODE, "&File Manager Mode"),
    kEnd,
    kSeparator,
    Item(ID_RESET_DEFAULTS, "Set &Default Settings"),
    Check(ID_SAVE_SETTINGS_ON_EXIT, "Save Settings on &Exit"),
};

// The wizard commands also appear in the ZIP menu's popup under other labels; both items carry the
// same id and run the same command.
constexpr MenuRow kToolsMenu[] = {
    Item(ID_WIZARD_NEW, "&New ZIP File Wizard"),
    Item(ID_WIZARD_UPDATE, "&Update ZIP File Wizard"),
    Item(ID_WIZARD_EXTRACT, "&Extract ZIP Files Wizard"),
    kSeparator,
    Item(ID_SEARCH_ZIPS, "&Search ZIP Files"),
    kSeparator,
    Item(ID_OSTREL_PAGE, "Make &Ostrel Files"),
    kSeparator,
    Item(ID_EXPORT_LISTING, "View/Export ZIP List in HTML"),
};

constexpr MenuRow kHelpMenu[] = {
    Item(ID_HELP_TOPICS, "&Help Topics"),
    Item(ID_QUICK_START, "&Quick Start"),
    Item(ID_TUTORIALS, "&Tutorials"),
    kSeparator,
    Item(ID_FIX_ASSOCIATIONS, "Fi&x ZIP Associations"),
    Item(ID_SYSTEM_INFORMATION, "Get &System Information"),
    kSeparator,
    Item(ID_TIP_OF_THE_DAY, "Tip of the day"),
    kSeparator,
    Item(ID_ABOUT, "&About Brontal Explorer..."),
};

wxString Label(const char* text, int command) { return ToWx(MenuLabel(text, command)); }

// `special` fills the rows that are not plain commands (the recent files, the columns).
wxMenu* BuildMenu(std::span<const MenuRow> rows, const std::function<void(Row, wxMenu*)>& special) {
  // A stack of menus under construction. The front is the top-level menu, and the back takes the
  // rows. titles holds one title for each Popup still open.
  std::vector<wxMenu*> open{new wxMenu};
  std::vector<const char*> titles;
  for (const MenuRow& row : rows) {
    // Read once per row, before the switch, so the menu pushed by a Popup row only receives the
    // rows that follow it.
    wxMenu* menu = open.back();
    switch (row.kind) {
      // The item id is WindowCommandId of the table's command, while the label is built from the
      // command itself.
      case Row::Item: menu->Append(WindowCommandId(row.command), Label(row.text, row.command)); break;
      case Row::Check: menu->AppendCheckItem(WindowCommandId(row.command), Label(row.text, row.command)); break;
      case Row::Separator: menu->AppendSeparator(); break;
      case Row::Popup:
        open.push_back(new wxMenu);
        titles.push_back(row.text);
        break;
      // Pops the innermost menu and appends it to its parent under the title saved at its Popup.
      // In kZipMenu the stack grows to 2 at "ZIP &Wizards", takes three items, and shrinks back to
      // 1 here.
      case Row::End: {
        wxMenu* popup = open.back();
        open.pop_back();
        open.back()->AppendSubMenu(popup, titles.back());
        titles.pop_back();
        break;
      }
      case Row::RecentFiles:
      // The callback gets the menu currently open, so a special row placed inside a popup would
      // fill that popup.
      case Row::Columns: special(row.kind, menu); break;
    }
  }
  // After a balanced table the stack holds only the top-level menu, which the caller takes over.
  return open.front();
}

}  // namespace

void CMainFrame::CreateMenus() {
  // Shared by all six tables. Only kFileMenu has a RecentFiles row and only kViewMenu has a
  // Columns row; every other special kind falls through to the columns branch.
  auto special = [this](Row kind, wxMenu* menu) {
    if (kind == Row::RecentFiles) {
      auto* recent = new wxMenu;
      menu->AppendSubMenu(recent, "Recent ZIP File(s) Opened");
      // The new submenu is registered with recentFiles_ before it is filled, and it is the submenu
      // the tray later copies through IsSubMenu.
      recentFiles_.UseMenu(recent);
      recentFiles_.AddFilesToMenu();
      return;
    }
    auto* columns = new wxMenu;
    for (const ListColumn& row : ListViewColumnTable()) {
      if (row.commandId == 632) continue;  // shown and hidden on the View option page only
      // Column items use the table's commandId directly, without WindowCommandId, and take their
      // titles from the string table.
      columns->AppendCheckItem(row.commandId, ToWx(LoadString(row.titleId)));
    }
    menu->AppendSubMenu(columns, ToWx(LoadString(304)));
  };
  // The order is positional: the tray menu reads File as menu 0, ZIP as 1 and Options as 3, so
  // inserting a menu before them shifts what the tray copies.
  auto* bar = new wxMenuBar;
  bar->Append(BuildMenu(kFileMenu, special), "&File");
  bar->Append(BuildMenu(kZipMenu, special), "&ZIP");
  bar->Append(BuildMenu(kViewMenu, special), "&View");
  bar->Append(BuildMenu(kOptionsMenu, special), "&Options");
  bar->Append(BuildMenu(kToolsMenu, special), "&Tools");
  bar->Append(BuildMenu(kHelpMenu, special), "&Help");
  SetMenuBar(bar);
}

// Returns a new menu that the caller must delete; the toolbar handler wraps it in a unique_ptr.
// Every button except Add and Extract gets the recent archives, which is how both History and the
// Open button's arrow arrive here.
wxMenu* CMainFrame::CreateDropDownMenu(int button) {
  auto* menu = new wxMenu;
  switch (button) {
    case ID_ADD_FILES:  // 635
      // These ids are appended as they are, not through WindowCommandId as BuildMenu does.
      menu->AppendCheckItem(ID_USE_BASIC_ADD, "Use &Basic Add Files Dialog");
      menu->AppendCheckItem(ID_USE_EXTENDED_ADD, "Use &Extended Add Files Dialog");
      break;
    case ID_EXTRACT:  // 638
      menu->Append(ID_EXTRACT, "Extract &to ...");
      menu->AppendSeparator();
      menu->Append(ID_FAST_TO_CURRENT, Label("&Fast Extract to - ", ID_FAST_TO_CURRENT));
      menu->Append(ID_FAST_TO_DESKTOP, Label("&Fast Extract to - Desktop", ID_FAST_TO_DESKTOP));
      break;
    default:  // 641, the recent archives
      recentFiles_.AddFilesToMenu(menu);
      // With no recent archives a disabled placeholder is added, so the popup never opens empty.
      if (menu->GetMenuItemCount() == 0) menu->Append(wxID_ANY, "Recent File(s) Used")->Enable(false);
      break;
  }
  return menu;
}

void CMainFrame::CreateToolBars() {
  // The icon theme's own pictures by name: it has each at every size a scaled
  // display asks for, where some of the toolkit's stock pictures are single
  // small bitmaps that would be doubled.
  const wxSize size(24, 24);
  // Tries the theme name first. Only if the theme has no such picture (the bundle is not ok) does
  // it fall back to the toolkit's art id.
  auto icon = [size](const char* themeName, const wxArtID& fallback) {
    wxBitmapBundle picture = wxArtProvider::GetBitmapBundle(themeName, wxART_TOOLBAR, size);
    return picture.IsOk() ? picture : wxArtProvider::GetBitmapBundle(fallback, wxART_TOOLBAR, size);
  };
  // The toolbar's window id is the same WindowCommandId as the View menu's "ZIP Main Toolbar"
  // check item.
  auto* main = new wxAuiToolBar(this, WindowCommandId(ID_MAIN_TOOLBAR), wxDefaultPosition, wxDefaultSize,
                                wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_TEXT);
  main->AddTool(ID_TOOLBAR_NEW, "New ZIP", icon("document-new", wxART_NEW), "Create a new archive");
  main->AddTool(ID_TOOLBAR_OPEN, "Open ZIP", icon("document-open", wxART_FILE_OPEN), "Open an archive");
  // Open's arrow shows the recent archives: the handler below maps ID_TOOLBAR_OPEN to ID_HISTORY.
  main->SetToolDropDown(ID_TOOLBAR_OPEN, true);
  main->AddTool(ID_TOOLBAR_FAVORITES, "Favorites", icon("bookmark-new", wxART_ADD_BOOKMARK), "Add to ZIP Favorites");
  main->AddTool(ID_TOOLBAR_WIZARD, "Wizard", icon("system-run", wxART_EXECUTABLE_FILE), "Start the ZIP wizard");
  main->AddTool(ID_SETTINGS, "Settings", icon("preferences-system", wxART_LIST_VIEW), "Program settings");
  main->AddTool(ID_TOOLBAR_SEARCH, "Search", icon("system-search", wxART_FIND), "Search ZIP files");
  main->AddTool(ID_TOOLBAR_HELP, "Help", icon("help-browser", wxART_HELP), "Help topics");
  main->Realize();

  auto* operations = new wxAuiToolBar(this, WindowCommandId(ID_OPERATIONS_TOOLBAR), wxDefaultPosition,
                                      wxDefaultSize, wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_TEXT | wxAUI_TB_VERTICAL);
  operations->AddTool(ID_ADD_FILES, "Add to ZIP", icon("list-add", wxART_PLUS), "Add files to the archive");
  operations->AddTool(ID_EXTRACT, "UnZIP", icon("document-save", wxART_FILE_SAVE), "Extract files");
  operations->AddTool(ID_TEST, "Test ZIP", icon("emblem-default", wxART_TICK_MARK), "Test the archive");
  operations->AddTool(ID_VIEW_FILE, "View", icon("edit-find", wxART_FIND), "View the selected file");
  operations->AddTool(ID_DELETE, "Delete", icon("edit-delete", wxART_DELETE), "Delete the selected entries");
  operations->AddTool(ID_ARCHIVE_INFO, "ZIP Info", icon("dialog-information", wxART_INFORMATION), "Archive information");
  operations->AddTool(ID_HISTORY, "History", icon("go-previous", wxART_GO_BACK), "Recently opened archives");
  // These three tools get an arrow. For Add and Extract only the arrow opens a menu; for History
  // the whole button does.
  for (const int id : {ID_ADD_FILES, ID_EXTRACT, ID_HISTORY}) operations->SetToolDropDown(id, true);
  operations->Realize();

  // No Tab stop: a toolbar shows no focus and takes no keys; its commands are in the menus.
  for (wxAuiToolBar* toolbar : {main, operations}) toolbar->SetCanFocus(false);
  // One handler serves both toolbars; the captured toolbar positions the popup under the tool that
  // was pressed.
  for (wxAuiToolBar* toolbar : {main, operations})
    toolbar->Bind(wxEVT_AUITOOLBAR_TOOL_DROPDOWN, [this, toolbar](wxAuiToolBarEvent& event) {
      // History has no command of its own: the whole button opens its menu.
      if (!event.IsDropDownClicked() && event.GetId() != ID_HISTORY) {
        // A plain click on any tool other than History passes on and runs that tool's own command.
        event.Skip();
        return;
      }
      // PopupMenu returns only after the menu closes, so the unique_ptr can delete the menu right
      // after the call.
      std::unique_ptr<wxMenu> menu(CreateDropDownMenu(event.GetId() == ID_TOOLBAR_OPEN ? ID_HISTORY : event.GetId()));
      toolbar->PopupMenu(menu.get(), toolbar->GetToolRect(event.GetId()).GetBottomLeft());
    });
  // The pane names identify the toolbars to the AUI manager. Both sit on layer 2: the main bar
  // along the top, the operations bar along the left.
  aui_.AddPane(main, wxAuiPaneInfo().Name("mainToolbar").Caption("ZIP Main Toolbar")
                         .ToolbarPane().Top().Layer(2).Row(0));
  aui_.AddPane(operations, wxAuiPaneInfo().Name("operationsToolbar").Caption("ZIP Operations Toolbar")
                               .ToolbarPane().Left().Layer(2).GripperTop());
}
