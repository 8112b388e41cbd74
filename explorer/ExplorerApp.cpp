#include "ExplorerApp.h"

#include "ExplorerStrings.h"
#include "MainFrame.h"

bool CExplorerApp::OnInit() {
  RegisterProgramStringTable(&kExplorerStringTable);
  auto* frame = new CMainFrame();
  frame->Show();
  return true;
}
