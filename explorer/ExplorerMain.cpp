#include "ExplorerApp.h"
#include "ToolkitEnvironment.h"

int main(int argc, char** argv) {
  PrepareToolkitEnvironment();
  wxApp::SetInstance(new CExplorerApp());
  return wxEntry(argc, argv);
}
