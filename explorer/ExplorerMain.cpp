#include "DisplayStart.h"
#include "EarlyListing.h"
#include "EngineLoader.h"
#include "ExplorerApp.h"
#include "ToolkitEnvironment.h"
#include "OutOfMemoryExit.h"

int main(int argc, char** argv) {
  InstallOutOfMemoryExit("BrontalExplorer");
  // The environment is set before any thread starts: a thread reading it while
  // a variable is added can fault.
  PrepareToolkitEnvironment();
  EngineLoader::StartLoading(EngineLoader::DefaultLibraryPath());
  // Read while the toolkit starts and the window is built.
  early_listing::StartFromCommandLine(argc, argv);
  if (!OpenDisplayOrSay("BrontalExplorer")) {
    early_listing::Drop();
    return 1;
  }
  wxApp::SetInstance(new CExplorerApp());
  const int rc = wxEntry(argc, argv);
  early_listing::Drop();
  return rc;
}
