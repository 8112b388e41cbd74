/*
 * Sets up the program's shared services, then opens the main window. The services are string
 * table, message boxes, help viewer and settings profile.
 */
#include "SearchZipsApp.h"

#include "CloseOnTerminate.h"
#include "HelpViewerFrame.h"
#include "SearchZipsFrame.h"
#include "ProgramIcon.h"
#include "ProgramProfile.h"
#include "SearchZipsStrings.h"
#include "SuiteKeys.h"
#include "WxMessageBox.h"

void InitSearchZipsProgram() {
  RegisterProgramStringTable(&kSearchZipsStringTable);
  InstallWxMessageBoxes();
  InstallChmHelpViewer();
  // The settings live under the suite's ZIP key followed by this program's own folder.
  SetProgramProfile(std::string(suite_keys::kFindZips).append("\\Brontal Explorer Search ZIPs"));
}

bool CSearchZipsApp::OnInit() {
  SetAppName(CMainFrame::kApplicationName);
  // If the base initialisation fails, startup ends before any setup runs.
  if (!wxApp::OnInit()) return false;
  SetProgramIdentity(ProgramPicture::kSearchZips, "BrontalSearchZips");
  CloseMainWindowOnTerminate();
  // Setup runs before the frame is created, so everything is in place when the window is built.
  InitSearchZipsProgram();
  auto* frame = new CMainFrame();
  frame->Show();
  SetTopWindow(frame);
  return true;
}
