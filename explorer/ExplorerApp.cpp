#include "ExplorerApp.h"

#include "MainFrame.h"

bool CExplorerApp::OnInit() {
  auto* frame = new CMainFrame();
  frame->Show();
  return true;
}
