/*
 * Runs the program's one command inside the wxWidgets loop and holds the state that one archive
 * operation shares between its progress window and the engine's host callback. ShowProgress opens
 * the window and clears the failures, the skip count and the archive flag. While the work runs,
 * InPlaceHostCallback records failures and skipped overwrites around each call it hands to the
 * window. After HideProgress, the dialogs read those records through the static getters, so they
 * describe only the last operation.
 */
#include "InPlaceApp.h"

#include <wx/utils.h>

#include "CloseOnTerminate.h"
#include "DesktopActions.h"
#include "EngineHostCallback.h"
#include "HelpViewerFrame.h"
#include "InPlaceJobs.h"
#include "ItemFailures.h"
#include "InPlaceStrings.h"
#include "MessageBox.h"
#include "MyHistoryComboBoxExtended.h"
#include "ProgramIcon.h"
#include "ProgramProfile.h"
#include "SmallZipInPlaceDlg.h"
#include "UnzipInPlaceDialog.h"
#include "WarnMessageBoxOnOff.h"
#include "WxMessageBox.h"
#include "WxText.h"
#include "ZipProgressDlg.h"

namespace {

// Made by the first ShowProgress and destroyed by HideProgress; while it is non-null, IsBusy is
// true and the callback forwards calls to it.
CZipProgressDlg* g_progress = nullptr;
ItemFailures g_failures;  // of the operation in progress
// The existing files the operation in progress kept at the user's answer.
size_t g_skipped = 0;
std::string g_firstSkipped;

// An overwrite question answered with anything but yes, all or stop leaves the
// existing file and skips the entry.
void NoteSkip(int code, const char* text, const OverwriteQueryInfo* itemInfo, int reply, int stop) {
  if ((code != EHC_QUERY_OVERWRITE && code != EHC_QUERY_RENAME) || stop != 0) return;
  if (reply == EHR_YES || reply == EHR_ALL || reply == EHR_CANCEL) return;
  // The post-increment counts every skip but records only the first name; three skips leave
  // g_skipped at 3 with the first target kept.
  if (g_skipped++ > 0) return;
  if (itemInfo != nullptr && itemInfo->targetPath != nullptr)
    g_firstSkipped = *itemInfo->targetPath;
  else
    g_firstSkipped = text != nullptr ? text : "";
}
bool g_archiveFailed = false;  // the operation in progress could not write its archive

}  // namespace

// Must run before any dialog, because LoadString, the stored options and the combo-box histories
// all depend on what is registered here.
void CInPlaceApp::PrepareProgram() {
  RegisterProgramStringTable(&kInPlaceStringTable);
  InstallWxMessageBoxes();
  // The explorer's settings show this program's silenced boxes again.
  CWarnMessageBoxOnOff::ShowResetTip();
  InstallChmHelpViewer();
  SetProgramProfile(kInPlaceAppProfileTitle);
  CMyHistoryComboBoxExtended::SetParentKey(kInPlaceHistoryParentKey);
}

bool CInPlaceApp::OnInit() {
  SetAppName("BrontalInPlace");
  SetProgramIdentity(ProgramPicture::kInPlace, "BrontalInPlace");
  CloseMainWindowOnTerminate();
  PrepareProgram();
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(FromWx(argv[i]));
  // The dialogs come and go before the program ends; the loop ends only here.
  SetExitOnFrameDelete(false);
  // Deferred until the loop runs so the modal dialogs work in a live event loop; args is copied
  // because OnInit returns first.
  CallAfter([this, args] {
    const InPlaceOutcome outcome = RunCommand(ReadInPlaceCommand(args));
    // Done and cancelled both end with status 0.
    exitCode_ = outcome == InPlaceOutcome::kFailed ? 1 : 0;
    ExitMainLoop();
  });
  return true;
}

int CInPlaceApp::OnRun() {
  wxApp::OnRun();
  return exitCode_;
}

InPlaceOutcome CInPlaceApp::RunCommand(const InPlaceCommand& command) {
  switch (command.dialog) {
    case InPlaceDialog::kUnzip: {
      CTesselSmallUnZipMfcDlg dialog(command.path, command.number);
      return dialog.Run();
    }
    case InPlaceDialog::kZip: {
      ZipJob job;
      job.items = command.items;
      // A list names the archive after its base folder; a single item gets its own path with the
      // extension changed, and its parent folder as base.
      if (command.fromList) {
        const ListNames names = NamesForList(command.items);
        job.archive = names.archiveName;
        job.baseFolder = names.baseFolder;
      } else {
        job.archive = ArchiveNameForItem(command.path);
        job.baseFolder = FolderOf(command.path);
      }
      CSmallZipInPlaceDlg dialog(job, command.number);
      return dialog.Run();
    }
    case InPlaceDialog::kNothing:
      break;
  }
  // Reached for kNothing: the user is told, and the run counts as failed, so the exit status is 1.
  desktop_actions::MessageBoxFromIds(IDS_INPLACE_APP, IDS_NOTHING_TO_DO, MB_OK);
  return InPlaceOutcome::kFailed;
}

void CInPlaceApp::ShowProgress() {
  // Each start clears the per-operation records, so the getters never report an earlier operation.
  if (g_progress == nullptr) g_progress = new CZipProgressDlg(nullptr);
  g_failures.Clear();
  g_skipped = 0;
  g_firstSkipped.clear();
  g_archiveFailed = false;
  g_progress->Start();
  g_progress->CentreOnScreen();
  g_progress->Show();
  g_progress->Raise();
  g_progress->Update();
  wxBeginBusyCursor();
}

void CInPlaceApp::HideProgress() {
  if (g_progress != nullptr) {
    g_progress->Destroy();
    g_progress = nullptr;
  }
  if (wxIsBusy()) wxEndBusyCursor();
}

bool CInPlaceApp::IsBusy() { return g_progress != nullptr; }

InPlaceOutcome OutcomeOf(int rc) {
  // For example, 0 gives kDone, either cancel code gives kCancelled, and any other code gives
  // kFailed.
  return rc == 0 ? InPlaceOutcome::kDone : IsCancelResult(rc) ? InPlaceOutcome::kCancelled : InPlaceOutcome::kFailed;
}

std::string CInPlaceApp::WithFailedItems(const std::string& message) {
  const std::string failed = g_failures.Describe();
  return failed.empty() ? message : message + "\n" + failed;
}

std::string CInPlaceApp::FailedSources() {
  if (g_failures.empty()) return {};
  const std::string& first = g_failures.kept().front().name;
  if (g_failures.count() == 1) return first;
  return std::to_string(g_failures.count()) + " files failed; the first: " + first;
}

bool CInPlaceApp::OnlyItemsFailed(int rc) {
  // True only when no archive failure was reported and the first kept item failure carries the
  // same code as the whole result.
  return !g_archiveFailed && !g_failures.kept().empty() && g_failures.kept().front().code == rc;
}

std::string CInPlaceApp::ItemWarnings() { return g_failures.DescribeWarnings(); }

size_t CInPlaceApp::SkippedItems() { return g_skipped; }

std::string CInPlaceApp::FirstSkippedItem() { return g_firstSkipped; }

void CInPlaceApp::ShowHelp() {
  // The in-place program's own section of the companion programs' page.
  desktop_actions::ShowHelpTopic("explorer tools and_modules.html#explorer_inplace_details");
}

int InPlaceHostCallback(int code, const char* text, int percent, void*,
                        OverwriteQueryInfo* itemInfo, int itemPercent, int totalPercent,
                        std::string* strA, std::string* strB, int* reply) {
  // The reply is zeroed first, so it is defined even when there is no window to answer.
  if (reply != nullptr) *reply = 0;
  if (g_progress == nullptr) return 0;
  // Recorded before forwarding, so failures are kept even when the window stops the operation.
  g_failures.Note(code, text, percent);
  if (code == EHC_ARCHIVE_FAILED) g_archiveFailed = true;
  const int stop = g_progress->HandleCallback(code, text, percent, itemInfo, &itemPercent,
                                              &totalPercent, strA, strB, reply);
  // Runs after the window has set the reply, so the skip reflects the user's real answer; a null
  // reply counts as EHR_NONE.
  NoteSkip(code, text, itemInfo, reply != nullptr ? *reply : EHR_NONE, stop);
  return stop;
}
