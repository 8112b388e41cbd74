#include "ExplorerApp.h"

#include "AppUtilities.h"
#include "ExplorerStrings.h"
#include "InstallInfo.h"
#include "MainFrame.h"
#include "ProgramProfile.h"
#include "WxMessageBox.h"

bool CExplorerApp::OnInit() {
  RegisterProgramStringTable(&kExplorerStringTable);
  InstallWxMessageBoxes();
  SetProgramProfile(kExplorerProfileTitle);
  // The other programs find the explorer through these values.
  WriteInstallInfo(CAppUtilities().GetFolderPart(CAppUtilities().GetModulePath()));
  settings_.Load();
  auto* frame = new CMainFrame();
  frame->Show();
  return true;
}

int CExplorerApp::OnExit() {
  settings_.Save();
  return wxApp::OnExit();
}
