#include "BrontalExplorerListView.h"
#include "ListDropTarget.h"

#include <algorithm>

#include <wx/menu.h>
#include <wx/wupdlock.h>

#include "NameColumnRenderer.h"
#include "PathTexts.h"
#include "TreeViewAppearance.h"
#include "Accelerators.h"
#include "ArchiveListModel.h"
#include "BrontalArchiveTreeView.h"
#include "EarlyListing.h"
#include "ExplorerEngine.h"
#include "ExplorerSettings.h"
#include "FocusLook.h"
#include "GtkGlue.h"
#include "ProgramSettings.h"
#include "ListViewHost.h"
#include "MainFrameCommands.h"
#include "QuillonPasswrdCallback.h"
#include "ResultCodes.h"
#include "ShellTypeCache.h"
#include "SmallWaitDialog.h"
#include "StringTable.h"
#include "WxText.h"
#include "ZipFormatHandler.h"
#include "ZipProgressDlg.h"

namespace {

// The one progress window of the running operation (none outside an operation).
CZipProgressDlg* g_progress = nullptr;
ItemFailures g_failures;  // of the operation in progress

enum {
  ID_SORT_ASCENDING = WindowCommandId(53773),
  ID_SORT_DESCENDING = WindowCommandId(53774),
  ID_ALIGN_LEFT = WindowCommandId(53775),
  ID_ALIGN_CENTER = WindowCommandId(53776),
  ID_ALIGN_RIGHT = WindowCommandId(53777),
  ID_MOVE_LEFT = 53778 - 0x8000,
  ID_MOVE_RIGHT = 53779 - 0x8000,
};
constexpr int kWaitDialogThreshold = 300;
constexpr int kGridLinesFlag = 0x1;  // in the stored extended list flags

// The explorer's questions: entry icons from its type cache; the password typed
// once for this archive answers the first question of each operation, and a
// second question in one operation means it was wrong.
ProgressQuestionHooks ExplorerProgressQuestions() {
  ProgressQuestionHooks hooks;
  hooks.fileIcon = [](const std::string& path) { return ShellTypeCache().GetEntryIcon(path, false); };
  hooks.askPassword = [](wxWindow* parent, bool firstInOperation, std::string* password) {
    const std::string& session = explorer_settings::Record().GetSessionPassword();
    if (!session.empty() && firstInOperation) {
      *password = session;
      return true;
    }
    // A second question in one operation means the password given was refused.
    CQuillonPasswrdCallback question(parent, !firstInOperation);
    if (question.ShowModal() != wxID_OK) return false;
    *password = question.password();
    explorer_settings::Record().SetSessionPassword(question.password());
    return true;
  };
  return hooks;
}

long ListStyle() {
  const bool gridLines = explorer_settings::Record().GetListViewExtendedFlags() & kGridLinesFlag;
  return wxDV_MULTIPLE | (gridLines ? wxDV_HORIZ_RULES | wxDV_VERT_RULES : wxDV_ROW_LINES);
}

wxAlignment ColumnAlignment(int alignment) {
  return alignment == 1 ? wxALIGN_RIGHT : alignment == 2 ? wxALIGN_CENTER : wxALIGN_LEFT;
}

// Texts as wide as a column's usual content, so that nothing is cut at the first
// show: the widest of each kind's forms.
std::vector<const char*> FirstRunWidthSamples(int kind) {
  switch (kind) {
    case COL_NAME: return {"a-rather-long-name.txt"};
    case COL_ORIGINAL:
    case COL_COMPRESSED: return {"4294967295"};
    case COL_MODIFIED: return {"12/31/2026  23:59:59"};
    case COL_TYPE: return {"Plain text document"};
    case COL_RATIO: return {"100.0%"};
    case COL_CRC: return {"0xDDDDDDDD", "0xBBBBBBBB"};
    case COL_METHOD: return {"Deflate64", "Normal(m3)", "Stored[m0]"};
    case COL_ENCRYPTION: return {"wZip AES-2 [256 bit]", "Zip 2.04 Compatible"};
    case COL_ATTRIBUTE: return {"ADVSHREL", "RWXRWXoRWoX"};
    case COL_PATH: return {"folder/subfolder/"};
    default: return {};
  }
}

int KindOfCommand(int command) {
  for (const ListColumn& row : ListViewColumnTable())
    if (row.commandId == command) return row.position;
  return -1;
}

}  // namespace

CBrontalExplorerListView::CBrontalExplorerListView(wxWindow* parent, ListViewHost host)
    : wxDataViewCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, ListStyle()),
      host_(std::move(host)) {
  // The header's arrow as the header's menu reads it: up for "Sort Ascending".
  gtk_glue::UseUpArrowForAscending();
  ShowFocusInTreeView(GtkGetTreeView());
  ShellTypeCache().Clear();
  columnState_ = LoadColumnState(ExplorerProfile());
  ListViewColumnTable() = columnState_.columns;
  ListSortState() = columnState_.sort;
  listing_.SetFolderView(columnState_.folderView);
  listing_.SetTypeNameFunction(
      [](const std::string& name) { return ShellTypeCache().GetShellTypeName(name); });

  model_ = new CArchiveListModel(listing_);
  AssociateModel(model_);
  model_->DecRef();
  InsertColumns();
  dispatcher_ = std::make_unique<ArchiveOperationDispatcher>(
      MakeZipFormatHandler(), &CBrontalExplorerListView::ExplorerHostCallback, ExplorerEngine());

  dropTarget_ = new CListDropTarget(this);
  SetDropTarget(dropTarget_);
  EnableDragSource(wxDataFormat(wxDF_FILENAME));
  Bind(wxEVT_DATAVIEW_ITEM_BEGIN_DRAG, &CBrontalExplorerListView::OnBeginDrag, this);
  // The toolkit runs the drag and reports its end only to its own widget.
  dragEnded_.Connect(GtkGetTreeView(), "drag-end", [this] { acceptDrops_ = true; });
  multiRowDrag_.Attach(GtkGetTreeView());
  // wx reports no column dragged in the header; the new order is taken once
  // the toolkit has finished moving it (also after our own inserts and deletes).
  columnsChanged_.Connect(GtkGetTreeView(), "columns-changed", [this] {
    if (columnOrderPending_) return;
    columnOrderPending_ = true;
    CallAfter([this] {
      columnOrderPending_ = false;
      TakeColumnLayout();
    });
  });
  SetAppearance(ListAppearance::Decode(explorer_settings::Record().GetListViewExtendedFlags()));

  Bind(wxEVT_DATAVIEW_COLUMN_HEADER_CLICK, &CBrontalExplorerListView::OnHeaderClick, this);
  Bind(wxEVT_DATAVIEW_COLUMN_HEADER_RIGHT_CLICK, &CBrontalExplorerListView::OnHeaderRightClick,
       this);
  Bind(wxEVT_DATAVIEW_ITEM_ACTIVATED, &CBrontalExplorerListView::OnItemActivated, this);
  Bind(wxEVT_DATAVIEW_ITEM_CONTEXT_MENU, &CBrontalExplorerListView::OnItemContextMenu, this);
  Bind(wxEVT_DATAVIEW_SELECTION_CHANGED, [this](wxDataViewEvent&) { UpdateSelectionStatus(true); });
  Bind(wxEVT_CHAR_HOOK, &CBrontalExplorerListView::OnCharHook, this);
  Bind(wxEVT_CHAR, &CBrontalExplorerListView::OnChar, this);
}

void CBrontalExplorerListView::OnChar(wxKeyEvent& event) {
  if (!typeAhead_.Takes(event)) {
    event.Skip();
    return;
  }
  auto* model = static_cast<wxDataViewVirtualListModel*>(GetModel());
  const wxDataViewItem current = GetCurrentItem();
  const long found = typeAhead_.Find(
      event.GetUnicodeKey(), current.IsOk() ? static_cast<long>(model->GetRow(current)) : -1,
      static_cast<long>(listing_.RowCount()),
      [this](long row) { return ToWx(listing_.ColumnTextOf(static_cast<size_t>(row), COL_NAME)); });
  if (found >= 0) SetTreeViewCursorRow(this, static_cast<unsigned>(found));
}

void CBrontalExplorerListView::OnCharHook(wxKeyEvent& event) {
  // The keys a file manager's list answers: Delete removes the selection (with
  // the usual question), Backspace and Alt+Up go to the parent folder.
  const int key = event.GetKeyCode();
  const int modifiers = event.GetModifiers();
  if ((key == WXK_DELETE || key == WXK_NUMPAD_DELETE) && modifiers == wxMOD_NONE) {
    // As the menu's Delete: only where the archive allows it.
    wxUpdateUIEvent state(WindowCommandId(ID_DELETE));
    host_.window->GetEventHandler()->ProcessEvent(state);
    if (state.GetEnabled()) {
      wxCommandEvent command(wxEVT_MENU, WindowCommandId(ID_DELETE));
      host_.window->GetEventHandler()->ProcessEvent(command);
    }
    return;
  }
  if (((key == WXK_MENU || key == WXK_WINDOWS_MENU) && modifiers == wxMOD_NONE) ||
      (key == WXK_F10 && modifiers == wxMOD_SHIFT)) {
    ShowContextMenuAtCurrentRow();
    return;
  }
  if ((key == WXK_BACK && modifiers == wxMOD_NONE) || ((key == WXK_UP || key == WXK_NUMPAD_UP) && modifiers == wxMOD_ALT)) {
    if (host_.admitCommand()) GoToParentFolder();
    return;
  }
  event.Skip();
}

void CBrontalExplorerListView::ShowContextMenuAtCurrentRow() {
  const wxDataViewItem current = GetCurrentItem();
  if (!current.IsOk()) return;
  const wxRect row = GetItemRect(current, GetColumnCount() > 0 ? GetColumn(0) : nullptr);
  // GetItemRect is in the client area of the list's main window.
  const wxPoint at = ScreenToClient(GetMainWindow()->ClientToScreen(row.GetBottomLeft() + wxPoint(row.height, 0)));
  ShowItemContextMenu(this, at);
}

void CBrontalExplorerListView::GoToParentFolder() {
  if (listing_.RowCount() == 0 || !listing_.Row(0).isUpItem) return;
  if (const auto folder = listing_.FolderOfRow(0)) ShowFolderAndSyncTree(*folder, true);
}

CBrontalExplorerListView::~CBrontalExplorerListView() {
  dragEnded_.Disconnect();
  columnsChanged_.Disconnect();
  CloseWaitDialog();
}

void CBrontalExplorerListView::SetAppearance(const ListAppearance& appearance) {
  appearance_ = appearance;
  underline_ = appearance.singleClick ? appearance.underline : 0;
  ApplyTreeViewAppearance(this, appearance);
}

void CBrontalExplorerListView::SetDispatcher(
    std::unique_ptr<ArchiveOperationDispatcher> dispatcher) {
  dispatcher_ = std::move(dispatcher);
}

wxDataViewColumn* CBrontalExplorerListView::MakeColumn(int kind) {
  const ListColumn& row = ListViewColumnTable()[kind];
  wxDataViewRenderer* renderer =
      kind == COL_NAME
          ? static_cast<wxDataViewRenderer*>(new CNameColumnRenderer(&underline_))
          : new wxDataViewTextRenderer("string", wxDATAVIEW_CELL_INERT, ColumnAlignment(row.alignment));
  const wxString title = ToWx(LoadString(row.titleId));
  int width = FromDIP(row.width);
  if (row.width == DefaultColumnTable()[kind].width) {
    // The table's widths suit a small bitmap font; on a first run the column is
    // made wide enough for its title and its usual texts in the desktop's font.
    for (const char* sample : FirstRunWidthSamples(kind))
      width = std::max(width, GetTextExtent(sample).x + FromDIP(28));
    width = std::max(width, GetTextExtent(title).x + FromDIP(36));
  }
  auto* column = new wxDataViewColumn(title, renderer, kind, width,
                                      ColumnAlignment(row.alignment),
                                      // Not the toolkit's sorting: it would take header
                                      // clicks away from the list, whose own sort the arrow
                                      // must show. The header's own column dragging is used.
                                      wxDATAVIEW_COL_RESIZABLE | wxDATAVIEW_COL_REORDERABLE);
  return column;
}

void CBrontalExplorerListView::InsertColumns() {
  for (const int kind : columnState_.headerOrder)
    if (ListViewColumnTable()[kind].visible) AppendColumn(MakeColumn(kind));
  ShowSortIndicator();
}

wxDataViewColumn* CBrontalExplorerListView::ColumnOfKind(int kind) const {
  for (unsigned i = 0; i < GetColumnCount(); ++i)
    if (static_cast<int>(GetColumn(i)->GetModelColumn()) == kind) return GetColumn(i);
  return nullptr;
}

bool CBrontalExplorerListView::IsColumnShown(int kind) const { return ColumnOfKind(kind) != nullptr; }

void CBrontalExplorerListView::KeepColumnWidth(const wxDataViewColumn* column) {
  // A column not laid out yet (just made, or the window not drawn) tells a width
  // of 0: the width it was made with stays, or it would come back a pixel wide.
  if (const int width = column->GetWidth(); width > 0)
    ListViewColumnTable()[column->GetModelColumn()].width = ToDIP(width);
}

void CBrontalExplorerListView::TakeColumnLayout() {
  // Widths and the display order as the user left them; hidden columns keep
  // their place relative to each other at the end.
  std::vector<std::pair<int, int>> shown;  // position, kind
  for (unsigned i = 0; i < GetColumnCount(); ++i) {
    wxDataViewColumn* column = GetColumn(i);
    const int kind = static_cast<int>(column->GetModelColumn());
    KeepColumnWidth(column);
    shown.emplace_back(GetColumnPosition(column), kind);
  }
  std::sort(shown.begin(), shown.end());
  std::array<int, COL_COUNT> order{};
  size_t next = 0;
  for (const auto& [position, kind] : shown) order[next++] = kind;
  for (const int kind : columnState_.headerOrder)
    if (!IsColumnShown(kind)) order[next++] = kind;
  if (next == COL_COUNT && IsValidHeaderOrder(order)) columnState_.headerOrder = order;
  columnState_.columns = ListViewColumnTable();
  columnState_.sort = ListSortState();
  columnState_.folderView = listing_.folderView();
}

void CBrontalExplorerListView::SaveColumnState(bool writeColumnRecords) {
  TakeColumnLayout();
  ::SaveColumnState(ExplorerProfile(), columnState_, writeColumnRecords);
}

void CBrontalExplorerListView::ToggleColumn(int command) {
  const int kind = KindOfCommand(command);
  if (kind <= COL_NAME) return;  // the Name column is always shown
  ListColumn& row = ListViewColumnTable()[kind];
  if (wxDataViewColumn* column = ColumnOfKind(kind)) {
    KeepColumnWidth(column);
    row.headerIndex = GetColumnPosition(column);
    row.visible = 0;
    DeleteColumn(column);
  } else {
    row.visible = 1;
    const unsigned at = std::min<unsigned>(static_cast<unsigned>(kind), GetColumnCount());
    InsertColumn(at, MakeColumn(kind));
  }
  if (ListSortState().column == kind) FillList();  // a hidden sort column leaves files unordered
  ShowSortIndicator();
}

void CBrontalExplorerListView::ShowSortIndicator() {
  const SortState sort = ListSortState();
  for (unsigned i = 0; i < GetColumnCount(); ++i) {
    wxDataViewColumn* column = GetColumn(i);
    if (static_cast<int>(column->GetModelColumn()) == sort.column)
      column->SetSortOrder(sort.ascending);
    else if (column->IsSortKey())
      column->UnsetAsSortKey();
  }
}

void CBrontalExplorerListView::SortBy(int kind, std::optional<bool> ascending) {
  SortState& sort = ListSortState();
  if (ascending) {
    sort.column = kind;
    sort.ascending = *ascending;
  } else if (sort.column == kind) {
    sort.ascending = !sort.ascending;
  } else {
    sort.column = kind;
  }
  // Frozen from the new order to the new rows: no frame may show the list half
  // re-sorted (a long list's wait window is drawn at once, the list with it).
  wxWindowUpdateLocker frozen(this);
  listing_.Resort();
  FillList();
}

void CBrontalExplorerListView::OnHeaderClick(wxDataViewEvent& event) {
  // The list sorts itself; the control's own sorting would disagree with it.
  event.Veto();
  if (!host_.admitCommand()) return;
  if (wxDataViewColumn* column = event.GetDataViewColumn())
    SortBy(static_cast<int>(column->GetModelColumn()), std::nullopt);
}

void CBrontalExplorerListView::OnHeaderRightClick(wxDataViewEvent& event) {
  wxDataViewColumn* clicked = event.GetDataViewColumn();
  if (clicked == nullptr) return;
  const int kind = static_cast<int>(clicked->GetModelColumn());
  const SortState sort = ListSortState();
  wxMenu menu;
  menu.AppendCheckItem(ID_SORT_ASCENDING, "Sort Ascending")
      ->Check(sort.column == kind && sort.ascending);
  menu.AppendCheckItem(ID_SORT_DESCENDING, "Sort Descending")
      ->Check(sort.column == kind && !sort.ascending);
  auto* alignment = new wxMenu;
  const int current = ListViewColumnTable()[kind].alignment;
  alignment->AppendCheckItem(ID_ALIGN_LEFT, "Align Left")->Check(current == 0);
  alignment->AppendCheckItem(ID_ALIGN_CENTER, "Align Center")->Check(current == 2);
  alignment->AppendCheckItem(ID_ALIGN_RIGHT, "Align Right")->Check(current == 1);
  menu.AppendSeparator();
  menu.AppendSubMenu(alignment, "Alignment");
  const int position = GetColumnPosition(clicked);
  menu.Append(ID_MOVE_LEFT, "Move Column &Left")->Enable(position > 0);
  menu.Append(ID_MOVE_RIGHT, "Move Column &Right")
      ->Enable(position + 1 < static_cast<int>(GetColumnCount()));
  menu.AppendSeparator();
  auto* columns = new wxMenu;
  for (const ListColumn& row : ListViewColumnTable()) {
    if (row.commandId == 632) continue;  // the Encryption column has no menu item
    wxMenuItem* item = columns->AppendCheckItem(row.commandId, ToWx(LoadString(row.titleId)));
    item->Check(IsColumnShown(row.position));
    if (row.position == COL_NAME) item->Enable(false);
  }
  menu.AppendSubMenu(columns, ToWx(LoadString(304)));
  const int chosen = GetPopupMenuSelectionFromUser(menu);
  if (chosen == ID_SORT_ASCENDING) SortBy(kind, true);
  else if (chosen == ID_SORT_DESCENDING) SortBy(kind, false);
  else if (chosen == ID_ALIGN_LEFT) SetColumnAlignment(clicked, 0);
  else if (chosen == ID_ALIGN_CENTER) SetColumnAlignment(clicked, 2);
  else if (chosen == ID_ALIGN_RIGHT) SetColumnAlignment(clicked, 1);
  else if (chosen == ID_MOVE_LEFT) MoveColumn(kind, -1);
  else if (chosen == ID_MOVE_RIGHT) MoveColumn(kind, +1);
  else if (chosen != wxID_NONE) ToggleColumn(chosen);
}

void CBrontalExplorerListView::MoveColumn(int kind, int step) {
  wxDataViewColumn* column = ColumnOfKind(kind);
  if (column == nullptr) return;
  const int to = GetColumnPosition(column) + step;
  if (to < 0 || to >= static_cast<int>(GetColumnCount())) return;
  KeepColumnWidth(column);
  DeleteColumn(column);
  InsertColumn(static_cast<unsigned>(to), MakeColumn(kind));
  TakeColumnLayout();
  ShowSortIndicator();
}

void CBrontalExplorerListView::SetColumnAlignment(wxDataViewColumn* column, int alignment) {
  ListViewColumnTable()[column->GetModelColumn()].alignment = alignment;
  column->SetAlignment(ColumnAlignment(alignment));
  column->GetRenderer()->SetAlignment(ColumnAlignment(alignment) | wxALIGN_CENTER_VERTICAL);
  Refresh();
}

void CBrontalExplorerListView::OnItemContextMenu(wxDataViewEvent& event) {
  // Only over a row; the commands are the main frame's.
  if (!event.GetItem().IsOk()) return;
  ShowItemContextMenu(this);
}

void CBrontalExplorerListView::ShowItemContextMenu(wxWindow* owner, const wxPoint& at) {
  if (!host_.admitCommand()) return;
  wxMenu menu;
  // The archive commands go to the main frame, which runs them through the list.
  menu.Append(WindowCommandId(1697), ToWx(MenuLabel("&UnZIP Files to...", 1697)));
  auto* fast = new wxMenu;
  fast->Append(WindowCommandId(639), ToWx(MenuLabel("&CurrentFolder - ", 639)));
  fast->Append(WindowCommandId(640), ToWx(MenuLabel("&Desktop", 640)));
  menu.AppendSubMenu(fast, "&Fast Extract to...");
  menu.AppendSeparator();
  menu.Append(WindowCommandId(1696), ToWx(MenuLabel("&Add Files", 1696)));
  menu.Append(WindowCommandId(1699), ToWx(MenuLabel("&Test Files", 1699)));
  menu.Append(WindowCommandId(1698), ToWx(MenuLabel("&View File", 1698)));
  menu.Append(WindowCommandId(1700), ToWx(MenuLabel("&Delete Files", 1700)));
  menu.AppendSeparator();
  menu.Append(WindowCommandId(1701), ToWx(MenuLabel("ZIP File &Info", 1701)));
  menu.AppendSeparator();
  menu.Append(1705, ToWx(MenuLabel("Se&lect All", 1705)));
  menu.Append(1706, ToWx(MenuLabel("De&select All Files", 1706)));
  menu.AppendSeparator();
  menu.AppendCheckItem(WindowCommandId(59558), ToWx(MenuLabel("&Flat ZIP Items", 59558)))
      ->Check(IsFlatView());
  menu.Append(WindowCommandId(644), ToWx(MenuLabel("View/Export ZIP List in HTML", 644)));
  const int chosen = owner->GetPopupMenuSelectionFromUser(menu, at);
  if (chosen == 1705) SelectAllItems(true);
  else if (chosen == 1706) SelectAllItems(false);
  else if (chosen == WindowCommandId(59558)) SetFolderView(IsFlatView());
  else if (chosen != wxID_NONE) {
    wxCommandEvent command(wxEVT_MENU, chosen);
    host_.window->GetEventHandler()->ProcessEvent(command);
  }
}

int CBrontalExplorerListView::OpenArchive(const std::string& path, const std::string& folder) {
  if (path.empty()) return 1;
  if (dispatcher_ == nullptr) return AR_UNSUPPORTED;
  // The command line's archive, listed while the window was built, is taken at
  // once: no progress window comes and goes for it.
  const bool listedAlready = early_listing::Ready(path, dispatcher_->engine() != nullptr);
  if (listedAlready) {
    stopRequested_ = false;
    g_failures.Clear();
  } else {
    BeginOperationProgress();
  }
  const int rc = listing_.Open(*dispatcher_, path, folder, &ExplorerHostCallback);
  if (!listedAlready) EndOperationProgress();
  // What was shown stays until the caller has told the user.
  if (rc != AR_OK) return rc;
  // The tree, the list and the status line change together: painted once, after
  // (each status text would repaint the whole window at once).
  wxWindowUpdateLocker frozen(host_.window);
  if (treeView_ != nullptr) {
    treeView_->SetArchivePath(listing_.archivePath());
    treeView_->ResetTree();
    treeView_->AddFoldersFromEntries(listing_.Folders());
  }
  FillList();
  // The progress window goes at the next idle time; only then are the pages
  // the listing used free of it.
  Bind(wxEVT_IDLE, &CBrontalExplorerListView::OnIdleAfterOpen, this);
  return rc;
}

void CBrontalExplorerListView::OnIdleAfterOpen(wxIdleEvent& event) {
  event.Skip();
  Unbind(wxEVT_IDLE, &CBrontalExplorerListView::OnIdleAfterOpen, this);
  ArchiveListing::ReleaseFreedMemory();
}

void CBrontalExplorerListView::ClearList() {
  listing_.Close();
  if (treeView_ != nullptr) {
    treeView_->SetArchivePath("");
    treeView_->ResetTree();
  }
  FillList();
}

void CBrontalExplorerListView::FillList() {
  const size_t rows = listing_.RowCount();
  listFilled_ = false;
  if (rows > kWaitDialogThreshold) ShowWaitDialog();
  host_.sayStatus(301, nullptr, static_cast<int>(rows));
  UnselectAll();
  // The toolkit rebuilds its rows and scroll position after a reset; drawn on
  // the way, a long list showed rows over each other for a moment. Frozen, the
  // list is painted once, when its new rows are in place.
  Freeze();
  model_->Reset(static_cast<unsigned>(rows));
  ShowSortIndicator();
  Thaw();
  Refresh();
  host_.sayStatus(596, nullptr, static_cast<int>(rows));
  // Pane 0 names the archive and the folder shown, as paths are written here.
  std::string pane;
  if (listing_.HasArchive()) {
    const std::string folder = listing_.folderView() ? listing_.currentFolder() : std::string();
    pane = path_text::GetFileNamePart(listing_.archivePath()) + " - /" + folder;
  }
  host_.showPaneText(pane);
  listFilled_ = true;
  CloseWaitDialog();
}

void CBrontalExplorerListView::ShowFolder(const std::string& folder) {
  listing_.ShowFolder(folder);
  FillList();
}

void CBrontalExplorerListView::ShowFolderAndSyncTree(const std::string& folder, bool syncTree) {
  ShowFolder(folder);
  if (syncTree && treeView_ != nullptr) treeView_->SelectFolderPath(listing_.currentFolder());
}

void CBrontalExplorerListView::SetFolderView(bool folderView) {
  if (folderView == listing_.folderView()) return;
  listing_.SetFolderView(folderView);
  FillList();
  host_.showTreePane(folderView);
}

std::vector<size_t> CBrontalExplorerListView::SelectedRows() const {
  wxDataViewItemArray items;
  GetSelections(items);
  std::vector<size_t> rows;
  rows.reserve(items.size());
  for (const wxDataViewItem& item : items) rows.push_back(model_->GetRow(item));
  return rows;
}

void CBrontalExplorerListView::SelectAllItems(bool select) {
  if (!select) {
    UnselectAll();
  } else {
    SelectAll();
    // The up row is no entry and is never part of a selection.
    if (listing_.RowCount() > 0 && listing_.Row(0).isUpItem) Unselect(model_->GetItem(0));
  }
  UpdateSelectionStatus(true);
}

void CBrontalExplorerListView::UpdateSelectionStatus(bool show) {
  if (!listFilled_ || !show) return;
  host_.showStatus(
      SelectionSummaryText(listing_.TotalsOf(SelectedRows()), listing_.HasArchive()));
}

const ItemFailures& CBrontalExplorerListView::FailedItems() { return g_failures; }

void CBrontalExplorerListView::BeginOperationProgress() {
  host_.setBusy(true);
  if (g_progress == nullptr) {
    stopRequested_ = false;
    g_failures.Clear();
    g_progress = new CZipProgressDlg(host_.window, ExplorerProgressQuestions());
    const std::string archive = path_text::GetFileNamePart(listing_.archivePath(), true);
    g_progress->Start(!progressTitle_.empty() ? progressTitle_
                      : archive.empty()       ? std::string("Brontal Explorer 2.5")
                                              : "Brontal Explorer 2.5 - " + archive,
                      progressBytes_);
    g_progress->CentreOnScreen();
    // Shown without the focus: a key meant for another window (the Enter that
    // started the program from a file manager) must not press Stop.
    g_progress->ShowWithoutActivating();
    g_progress->Update();
  }
  wxBeginBusyCursor();
}

void CBrontalExplorerListView::EndOperationProgress() {
  if (g_progress != nullptr) {
    stopRequested_ = stopRequested_ || g_progress->IsStopRequested();
    g_progress->Destroy();
    g_progress = nullptr;
  }
  if (wxIsBusy()) wxEndBusyCursor();
  host_.setBusy(false);
}

void CBrontalExplorerListView::RequestStop() {
  if (g_progress == nullptr) return;
  g_progress->RequestStop();
  stopRequested_ = true;
}

void CBrontalExplorerListView::ShowWaitDialog() {
  if (waitDialog_ != nullptr) return;
  waitDialog_ = new CSmallWaitDialog(host_.window);
  waitDialog_->Show();
  waitDialog_->Update();
  host_.setBusy(true);
}

void CBrontalExplorerListView::CloseWaitDialog() {
  if (waitDialog_ == nullptr) return;
  waitDialog_->Destroy();
  waitDialog_ = nullptr;
  host_.setBusy(false);
}

int CBrontalExplorerListView::ExplorerHostCallback(int code, const char* text, int percent,
                                                   void*, OverwriteQueryInfo* itemInfo,
                                                   int itemPercent, int totalPercent,
                                                   std::string* strA, std::string* strB,
                                                   int* reply) {
  if (reply != nullptr) *reply = 0;
  if (g_progress == nullptr) return 0;
  g_failures.Note(code, text, percent);
  return g_progress->HandleCallback(code, text, percent, itemInfo, &itemPercent, &totalPercent,
                                    strA, strB, reply);
}
