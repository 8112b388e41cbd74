#include "ExplorerApp.h"

#include "ExplorerStrings.h"
#include "MainFrame.h"
#include "WxMessageBox.h"

bool CExplorerApp::OnInit() {
  RegisterProgramStringTable(&kExplorerStringTable);
  InstallWxMessageBoxes();
  auto* frame = new CMainFrame();
  frame->Show();
  return true;
}
