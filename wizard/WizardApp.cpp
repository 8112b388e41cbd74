/*
 * Starts the wizard's windows for a parsed TaskInfoRecord. An interactive run builds a sheet with
 * every page in Next order and runs it modally, while the pages write their choices into the
 * record. A scheduled run first lets OpenScheduledRun refuse the task. Otherwise it shows a sheet
 * holding only the progress page and turns that page's last result into the exit status.
 */
#include "WizardApp.h"

#include "BrontalExplorerMorvikSchedulerPage.h"
#include "CloseOnTerminate.h"
#include "DesktopActions.h"
#include "HeadlessRun.h"
#include "HelpViewerFrame.h"
#include "OperationPage.h"
#include "PathTexts.h"
#include "PickUnZipFolderName.h"
#include "PickZipFileName.h"
#include "ProgramIcon.h"
#include "QuillonExplWizCallBack.h"
#include "ScheduledTask.h"
#include "SetExtraParametersPg.h"
#include "StringTable.h"
#include "WizardSheet.h"
#include "WxMessageBox.h"

namespace {

constexpr char kHelpTopic[] = "explorer tools and_modules.html#explorer_wizard_details";

// Prefers the help file beside the program; when that is empty it falls back to the module path.
std::string HelpFilePath() {
  const std::string beside = path_text::GetFileBesideModule(kHelpFileName);
  return beside.empty() ? path_text::GetModulePath() : beside;
}

int RunScheduledSheet(TaskInfoRecord* record) {
  CReportLog log;
  TaskFileLock lock;
  // Nobody may be there to answer a box: a refused task is told as a run
  // without a display tells it, and no window opens.
  const int refused = OpenScheduledRun(record, &log, &lock, [](int id, const std::string& text) {
    PrintWizardLine(static_cast<unsigned>(id), text);
  });
  // A non-negative value is the exit status of a refused run, returned before any window exists.
  if (refused >= 0) return refused;
  auto* sheet = new CWizardSheet(nullptr, HelpFilePath());
  auto* progress = new CQuillonExplWizCallBack(record, &log);
  progress->SetHelpTopic(kHelpTopic);
  sheet->AddWizardPage(progress);
  sheet->DoModal();
  // The result is read before Destroy, since the progress page goes with the sheet. 0 stays 0 and
  // any other value becomes 1.
  const int result = progress->runner().lastResult();
  sheet->Destroy();
  return result == 0 ? 0 : 1;
}

}  // namespace

bool CWizardApp::OnInit() {
  SetProgramIdentity(ProgramPicture::kWizard, "BrontalExplorerWizard");
  InstallWxMessageBoxes();
  CloseMainWindowOnTerminate();
  InstallChmHelpViewer();
  return true;
}

CWizardSheet* BuildWizardSheet(TaskInfoRecord* record, CReportLog* log) {
  auto* sheet = new CWizardSheet(nullptr, HelpFilePath());
  std::vector<CWizardPage*> pages;
  pages.push_back(new COperationPage(record));
  // An unset mode becomes create before the pages after the operation page are constructed.
  if (record->mode == WIZARD_MODE_NONE) record->mode = WIZARD_MODE_CREATE;
  pages.push_back(new CPickZipFileName(record));
  pages.push_back(new CPickUnZipFolderName(record));
  pages.push_back(new CSetExtraParametersPg(record));
  // The task it registers starts this program again.
  pages.push_back(new CBrontalExplorerMorvikSchedulerPage(record, path_text::GetModulePath()));
  pages.push_back(new CQuillonExplWizCallBack(record, log));
  // Every page gets the same help topic and is added in vector order, which is the order Next
  // follows when a page returns 0.
  for (CWizardPage* page : pages) {
    page->SetHelpTopic(kHelpTopic);
    sheet->AddWizardPage(page);
  }
  return sheet;
}

int RunWizardWindows(TaskInfoRecord* record) {
  if (record->mode == WIZARD_MODE_SCHEDULED) return RunScheduledSheet(record);
  CReportLog log;
  CWizardSheet* sheet = BuildWizardSheet(record, &log);
  // DoModal returns once a page lets the sheet close. An interactive run then exits with 0
  // whatever the pages did.
  sheet->DoModal();
  // The pages store their choices as they go.
  delete sheet;
  return 0;
}
