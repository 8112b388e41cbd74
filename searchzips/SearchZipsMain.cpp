/*
 * Installs the out-of-memory exit and checks that a display can be opened, returning 1 if it
 * cannot. It then hands the wx entry point a new CSearchZipsApp.
 */
#include "DisplayStart.h"
#include "OutOfMemoryExit.h"
#include "SearchZipsApp.h"

int main(int argc, char** argv) {
  InstallOutOfMemoryExit("BrontalSearchZips");
  if (!OpenDisplayOrSay("BrontalSearchZips")) return 1;
  wxApp::SetInstance(new CSearchZipsApp());
  return wxEntry(argc, argv);
}
