// The frame's commands, one row each: the ids it answers (menu, toolbar and
// key), whether it waits for a running operation, what it does, and when the
// menus and toolbars offer it. The first row holding an id decides; the column
// range comes last, so the commands inside it keep their own rows.
#include "MainFrame.h"
#include "MainFrameCommands.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <wx/statusbr.h>

#include "AboutBoxGenericModule.h"
#include "Accelerators.h"
#include "ArchiveCapabilities.h"
#include "BrontalExplorerListView.h"
#include "DynamicHelpPane.h"
#include "ExplorerSettings.h"
#include "ListColumns.h"
#include "MessageBox.h"
#include "MySystemInfoDlg.h"
#include "OperationTexts.h"
#include "PathTexts.h"
#include "ProgramSettings.h"
#include "ScrollingTipInfoPane.h"
#include "StringTable.h"
#include "WarnMessageBoxOnOff.h"
#include "WxText.h"

// One row of the command table that FindCommand scans. OnCommand uses `admit` and `run`, and
// OnUpdateCommand uses `enable`; the same row serves the menu item, the toolbar button and the key
// that share an id.
struct CMainFrame::FrameCommand {
  // What must hold before the command runs.
  enum class Admit {
    // Rows marked Now skip AdmitCommand altogether, so they run even while an operation is under
    // way.
    Now,         // it asks for itself, or touches no archive
    WhenIdle,    // a running operation is asked to stop, and the command dropped
    // Without an archive path the command is dropped silently; the user is not asked to stop
    // anything.
    OnOpenArchive,  // only with an archive open, then as WhenIdle
  };
  using Run = void (*)(CMainFrame& frame, int id);
  using Enable = void (*)(CMainFrame& frame, wxUpdateUIEvent& event, int id);

  // A plain row lists every id it answers. A range row holds exactly two ids, and each id between
  // them counts too.
  std::vector<int> ids;  // with `idRange`: the first and the last
  Admit admit;
  Run run;
  // FindCommand(id, true) skips a row without an enable rule. If no later row holds the id,
  // OnUpdateCommand skips the event.
  Enable enable = nullptr;  // none: the event goes on unhandled
  bool idRange = false;

  bool Holds(int id) const {
    // The range includes both ends, so the recent-files row {wxID_FILE1, wxID_FILE9} holds all
    // nine ids.
    if (idRange) return id >= ids.front() && id <= ids.back();
    return std::find(ids.begin(), ids.end(), id) != ids.end();
  }
};

namespace {

// Commands the open archive's type cannot carry out stay greyed.
const ArchiveCapabilities& OpenArchiveCapabilities(CBrontalExplorerListView& list) {
  // The flags come from the archive type of the list view's current listing, so every row that
  // checks them follows whichever archive is shown.
  return ArchiveCapabilitiesOf(list.listing().archiveType());
}

}  // namespace

// The lookup is a linear scan in table order, and the first row holding the id wins. A command id
// that is also inside the column range therefore keeps its own row, because the range row is last.
const CMainFrame::FrameCommand* CMainFrame::FindCommand(int id, bool withEnableRule) {
  using Frame = CMainFrame;
  using Update = wxUpdateUIEvent;
  using Admit = FrameCommand::Admit;
  // As a function-local static, the table is built once, on the first call, and each returned
  // pointer stays valid for the rest of the program.
  static const std::vector<FrameCommand> kCommands = {
      {{wxID_FILE1, wxID_FILE9}, Admit::WhenIdle,
       [](Frame& f, int id) {
         // For example, wxID_FILE3 gives index 2. The range row guarantees that id is not below
         // wxID_FILE1, so the subtraction cannot wrap.
         const size_t index = static_cast<size_t>(id - wxID_FILE1);
         // The history was made to hold four files. wxID_FILE5 through wxID_FILE9 therefore never
         // pass the count check and do nothing.
         if (index < f.recentFiles_.GetCount()) f.OpenRecentArchive(FromWx(f.recentFiles_.GetHistoryFile(index)));
       },
       nullptr, true},
      {{ID_OPEN_ARCHIVE, ID_TOOLBAR_OPEN}, Admit::Now, [](Frame& f, int) { f.PromptOpenArchive(); }},
      {{ID_NEW_ARCHIVE, ID_TOOLBAR_NEW}, Admit::WhenIdle, [](Frame& f, int) { f.PromptNewArchive(); }},
      {{ID_EXTRACT}, Admit::WhenIdle, [](Frame& f, int) { f.listView_->ExtractSelected(); },
       [](Frame& f, Update& e, int) {
         e.Enable(f.listView_->HasArchivePath() && OpenArchiveCapabilities(*f.listView_).canExtract);
       }},
      {{ID_FAST_TO_CURRENT, ID_FAST_TO_DESKTOP}, Admit::WhenIdle,
       [](Frame& f, int id) {
         // Fast extraction runs only when the warning box returns IDOK. ID_FAST_TO_DESKTOP selects
         // the desktop and ID_FAST_TO_CURRENT the other target.
         if (CWarnMessageBoxOnOff(6012, TXT_FAST_EXTRACTION, "FastExtraction", &f, {}, true).DoModal() == IDOK)
           f.listView_->FastExtract(id == ID_FAST_TO_DESKTOP);
       },
       [](Frame& f, Update& e, int id) {
         e.Enable(f.listView_->HasArchivePath());
         // Without an archive the item is greyed and keeps its previous label, because
         // FastExtractFolderOf and GetArchivePath are never reached.
         if (!f.listView_->HasArchivePath()) return;
         // The label names where the files go.
         std::string folder = f.listView_->FastExtractFolderOf(id == ID_FAST_TO_DESKTOP);
         // The folder's last character is dropped unless it is the only one. For example,
         // "C:\Temp\" would read "C:\Temp" in the label.
         if (folder.size() > 1) folder.pop_back();
         const std::string name = path_text::GetFileNamePart(f.listView_->GetArchivePath(), false);
         // String 661 is formatted with the folder for the current-folder item, and 662 with the
         // archive's file name for the desktop item. MenuLabel then builds the label from that
         // text and the id.
         e.SetText(ToWx(MenuLabel(id == ID_FAST_TO_CURRENT ? FormatString(661, folder) : FormatString(662, name),
                                  id)));
       }},
      {{ID_ADD_FILES}, Admit::WhenIdle, [](Frame& f, int) { f.listView_->AddFiles({}, 0); },
       [](Frame& f, Update& e, int) {
         e.Enable(f.listView_->HasArchivePath() && OpenArchiveCapabilities(*f.listView_).canAdd);
       }},
      {{ID_USE_BASIC_ADD, ID_USE_EXTENDED_ADD}, Admit::OnOpenArchive,
       [](Frame& f, int id) {
         // Picking either mode stores the choice and opens the add dialog at once. The row is
         // OnOpenArchive, so OnCommand has already confirmed an archive is open and the gate has
         // admitted the command.
         f.SetUseSimpleAdd(id == ID_USE_BASIC_ADD);
         f.listView_->AddFiles({}, 0);
       },
       [](Frame& f, Update& e, int id) {
         e.Enable(f.listView_->HasArchivePath());
         // The two items act as a pair. With useSimpleAdd_ true, the basic item is checked and the
         // extended one is not, and the reverse when it is false.
         e.Check(f.useSimpleAdd_ == (id == ID_USE_BASIC_ADD));
       }},
      {{ID_TEST}, Admit::WhenIdle, [](Frame& f, int) { f.listView_->TestArchive(); },
       [](Frame& f, Update& e, int) {
         e.Enable(f.listView_->HasArchivePath() && OpenArchiveCapabilities(*f.listView_).canTest);
       }},
      {{ID_VIEW_FILE}, Admit::WhenIdle, [](Frame& f, int) { f.listView_->ViewFile(std::nullopt); },
       [](Frame& f, Update& e, int) {
         e.Enable(f.listView_->HasArchivePath() && !f.listView_->SelectedRows().empty());
       }},
      {{ID_DELETE}, Admit::WhenIdle, [](Frame& f, int) { f.listView_->DeleteSelected(); },
       [](Frame& f, Update& e, int) {
         // Deleting needs an archive, at least one selected row and an archive type that can
         // delete. The && chain looks up the capabilities only after the first two hold.
         e.Enable(f.listView_->HasArchivePath() && !f.listView_->SelectedRows().empty() &&
                  OpenArchiveCapabilities(*f.listView_).canDelete);
       }},
      {{ID_ARCHIVE_INFO}, Admit::WhenIdle, [](Frame& f, int) { f.listView_->ShowArchiveInformation(-1); },
       [](Frame& f, Update& e, int) { e.Enable(f.listView_->HasArchivePath()); }},
      {{ID_SETTINGS}, Admit::WhenIdle, [](Frame& f, int) { f.ShowSettings(-1); }},
      {{ID_EXPORT_LISTING}, Admit::WhenIdle, [](Frame& f, int) { f.listView_->ExportListingToHtml(); },
       [](Frame& f, Update& e, int) { e.Enable(f.listView_->HasArchivePath()); }},
      {{ID_CLOSE_ARCHIVE}, Admit::WhenIdle, [](Frame& f, int) { f.CloseArchive(); },
       [](Frame& f, Update& e, int) { e.Enable(f.listView_->HasArchivePath()); }},
      // The archive file itself: each operation asks for itself.
      {{ID_MOVE_ARCHIVE}, Admit::Now, [](Frame& f, int) { f.DoArchiveFileOperation(kMoveArchive); },
       [](Frame& f, Update& e, int) { e.Enable(f.archiveLoaded_); }},
      {{ID_COPY_ARCHIVE}, Admit::Now, [](Frame& f, int) { f.DoArchiveFileOperation(kCopyArchive); },
       [](Frame& f, Update& e, int) { e.Enable(f.archiveLoaded_); }},
      {{ID_EMAIL_ARCHIVE}, Admit::Now, [](Frame& f, int) { f.DoArchiveFileOperation(kMailArchive); },
       [](Frame& f, Update& e, int) { e.Enable(f.archiveLoaded_); }},
      {{ID_DELETE_ARCHIVE}, Admit::Now, [](Frame& f, int) { f.DoArchiveFileOperation(kDeleteArchive); },
       [](Frame& f, Update& e, int) { e.Enable(f.archiveLoaded_); }},
      {{ID_RENAME_ARCHIVE}, Admit::Now, [](Frame& f, int) { f.DoArchiveFileOperation(kRenameArchive); },
       [](Frame& f, Update& e, int) { e.Enable(f.archiveLoaded_); }},
      {{ID_TOOLBAR_FAVORITES}, Admit::WhenIdle, [](Frame& f, int) { f.ShowFavorites(true); }},
      {{ID_QUIT}, Admit::Now,
       [](Frame& f, int) {
         // The flag is set before Close, so OnClose ends the program rather than keeping it in the
         // tray.
         f.quitting_ = true;
         f.Close();
       }},
      {{ID_TOGGLE_TRAY}, Admit::Now, [](Frame& f, int) { f.ToggleTray(); }},
      {{ID_QUICK_START}, Admit::Now, [](Frame& f, int) { f.RunStartSelection(true); }},
      {{ID_SYSTEM_INFORMATION}, Admit::Now, [](Frame&, int) { CMySystemInfoDlg(nullptr).DoModal(); }},
      {{ID_ABOUT}, Admit::Now,
       [](Frame& f, int) {
         CAboutBoxGenericModule("Brontal Explorer v2.5",
                                path_text::GetFileBesideModule("BrontalExplorerHlp.CHM"), &f, 1)
             .DoModal();
       }},
      {{ID_SELECT_ALL}, Admit::WhenIdle, [](Frame& f, int) { f.listView_->SelectAllItems(true); },
       [](Frame& f, Update& e, int) { e.Enable(f.listView_->listing().RowCount() > 0); }},
      {{ID_DESELECT_ALL}, Admit::WhenIdle, [](Frame& f, int) { f.listView_->SelectAllItems(false); },
       [](Frame& f, Update& e, int) { e.Enable(f.listView_->listing().RowCount() > 0); }},
      {{ID_FLAT_VIEW}, Admit::WhenIdle,
       [](Frame& f, int) { f.listView_->SetFolderView(f.listView_->IsFlatView()); },
       [](Frame& f, Update& e, int) { e.Check(f.listView_->IsFlatView()); }},
      {{ID_TREE_PANE}, Admit::Now,
       [](Frame& f, int) {
         // A single item switches between the two modes. Whether the tree pane is shown decides
         // which mode comes next.
         if (f.IsTreePaneShown()) f.EnterBasicListMode();
         else f.EnterExplorerMode();
       },
       [](Frame& f, Update& e, int) { e.Check(f.IsTreePaneShown()); }},
      {{ID_BASIC_LIST_MODE}, Admit::Now, [](Frame& f, int) { f.EnterBasicListMode(); },
       [](Frame& f, Update& e, int) { e.Check(!f.leftPaneShown_ && !f.IsTreePaneShown()); }},
      {{ID_EXPLORER_MODE}, Admit::Now, [](Frame& f, int) { f.EnterExplorerMode(); },
       [](Frame& f, Update& e, int) { e.Check(!f.leftPaneShown_ && f.IsTreePaneShown()); }},
      {{ID_MAIN_TOOLBAR}, Admit::Now, [](Frame& f, int) { f.ToggleBar("mainToolbar"); },
       [](Frame& f, Update& e, int) { e.Check(f.IsToolBarShown()); }},
      {{ID_OPERATIONS_TOOLBAR}, Admit::Now, [](Frame& f, int) { f.ToggleBar("operationsToolbar"); },
       [](Frame& f, Update& e, int) { e.Check(f.IsBarShown("operationsToolbar")); }},
      {{ID_ALWAYS_ON_TOP}, Admit::Now, [](Frame& f, int) { f.SetAlwaysOnTop(!f.alwaysOnTop_); },
       [](Frame& f, Update& e, int) { e.Check(f.alwaysOnTop_); }},
      {{ID_SAVE_SETTINGS_ON_EXIT}, Admit::Now,
       [](Frame&, int) {
         // The flag lives in the shared settings record, not in the frame, so the change reaches
         // everything that reads that record.
         CProgramSettings& settings = explorer_settings::Record();
         settings.SetSaveSettingsOnExit(!settings.GetSaveSettingsOnExit());
       },
       [](Frame&, Update& e, int) { e.Check(explorer_settings::Record().GetSaveSettingsOnExit() != 0); }},
      {{ID_RESET_DEFAULTS}, Admit::Now, [](Frame& f, int) { f.ResetSettingsToDefaults(); }},
      {{ID_FIX_ASSOCIATIONS}, Admit::Now, [](Frame& f, int) { f.RegisterFileAssociations(); }},
      {{ID_TIP_OF_THE_DAY}, Admit::Now, [](Frame& f, int) { f.ShowTipOfTheDay(); }},
      {{ID_WIZARD_NEW}, Admit::Now,
       [](Frame& f, int) { f.LaunchCompanionProgram("BrontalExplorerWizard", "-new", {}, 435, 436); }},
      {{ID_WIZARD_UPDATE, ID_WIZARD_EXTRACT}, Admit::Now,
       [](Frame& f, int id) {
         // The open archive's path is passed only when an archive is loaded. Otherwise an empty
         // path goes, and the wizard gets just "-update" or "-extract".
         f.LaunchCompanionProgram("BrontalExplorerWizard", id == ID_WIZARD_UPDATE ? "-update" : "-extract",
                                  f.archiveLoaded_ ? f.listView_->GetArchivePath() : std::string(), 435, 436);
       }},
      {{ID_TOOLBAR_WIZARD}, Admit::Now,
       [](Frame& f, int) { f.LaunchCompanionProgram("BrontalExplorerWizard", "", {}, 435, 436); }},
      {{ID_SEARCH_ZIPS, ID_TOOLBAR_SEARCH}, Admit::Now,
       [](Frame& f, int) { f.LaunchCompanionProgram("BrontalSearchZips", "", {}, 625, 626); }},
      {{ID_HELP_PANE}, Admit::Now,
       [](Frame& f, int) {
         f.TogglePane(f.helpPane_);
         // The help pane is navigated to its index after every toggle, whether the toggle showed
         // it or hid it.
         f.helpPane_->NavigateToIndex(false);
       },
       [](Frame& f, Update& e, int) { e.Check(f.IsPaneShown(f.helpPane_)); }},
      {{ID_TIPS_PANE}, Admit::Now, [](Frame& f, int) { f.TogglePane(f.tipsPane_); },
       [](Frame& f, Update& e, int) { e.Check(f.IsPaneShown(f.tipsPane_)); }},
      {{ID_HELP_TOPICS, ID_HELP_INDEX, ID_TOOLBAR_HELP}, Admit::Now,
       [](Frame& f, int) { f.ShowHelpPage("index.html"); }},
      {{ID_TUTORIALS}, Admit::Now, [](Frame& f, int) { f.ShowHelpPage("tutorials and_more.html"); }},
      {{ID_FREQUENT_QUESTIONS}, Admit::Now, [](Frame& f, int) { f.ShowHelpPage("faq.html"); }},
      {{ID_OSTREL_PAGE}, Admit::Now, [](Frame& f, int) { f.ShowHelpPage("brontal ostrel.html"); }},
      {{ID_STATUS_BAR}, Admit::Now,
       [](Frame& f, int) {
         // SendSizeEvent makes the frame lay out its client area again for the space the status
         // bar gave up or took.
         f.GetStatusBar()->Show(!f.GetStatusBar()->IsShown());
         f.SendSizeEvent();
       },
       [](Frame& f, Update& e, int) { e.Check(f.GetStatusBar()->IsShown()); }},
      {{ID_COLUMN_FIRST, ID_COLUMN_LAST}, Admit::Now, [](Frame& f, int id) { f.listView_->ToggleColumn(id); },
       [](Frame& f, Update& e, int id) {
         // The column table is searched for the row bound to this command id. An id in the range
         // that no row claims leaves the event untouched.
         for (const ListColumn& row : ListViewColumnTable())
           if (row.commandId == id) {
             e.Check(f.listView_->IsColumnShown(row.position));
             // The name column stays greyed, so it can never be hidden through its menu item.
             e.Enable(row.position != COL_NAME);
           }
       },
       true},
  };
  // When `withEnableRule` is true, a row without an enable rule is passed over, and a later row
  // holding the same id may answer instead.
  for (const FrameCommand& command : kCommands)
    if (command.Holds(id) && (!withEnableRule || command.enable != nullptr)) return &command;
  return nullptr;
}

void CMainFrame::OnCommand(wxCommandEvent& event) {
  // The id is mapped through ClassicCommandId before the lookup. The mapped value is also the id
  // each run function receives, for example to tell ID_FAST_TO_DESKTOP apart.
  const int id = ClassicCommandId(event.GetId());
  const FrameCommand* command = FindCommand(id, false);
  if (command == nullptr) {
    // Ids the table does not know go on to other handlers.
    event.Skip();
    return;
  }
  using Admit = FrameCommand::Admit;
  // The archive check comes before the gate, so without an archive the user is never asked to stop
  // a running operation.
  if (command->admit == Admit::OnOpenArchive && !listView_->HasArchivePath()) return;
  // Both WhenIdle and OnOpenArchive rows pass through AdmitCommand. While an operation runs, the
  // command is dropped whatever the user answers.
  if (command->admit != Admit::Now && !AdmitCommand()) return;
  command->run(*this, id);
}

void CMainFrame::OnUpdateCommand(wxUpdateUIEvent& event) {
  const int id = ClassicCommandId(event.GetId());
  // Asking only for rows with an enable rule guarantees that `command->enable` is not null below.
  const FrameCommand* command = FindCommand(id, true);
  if (command == nullptr) {
    event.Skip();
    return;
  }
  // The rule may enable, check or relabel the item. Which of these it does depends on the row.
  command->enable(*this, event, id);
}
