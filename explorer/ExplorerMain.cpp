#include "EngineLoader.h"
#include "ExplorerApp.h"
#include "ToolkitEnvironment.h"

int main(int argc, char** argv) {
  EngineLoader::StartLoading(EngineLoader::DefaultLibraryPath());
  PrepareToolkitEnvironment();
  wxApp::SetInstance(new CExplorerApp());
  return wxEntry(argc, argv);
}
