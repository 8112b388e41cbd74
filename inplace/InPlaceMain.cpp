/*
 * Exits with 1 when no display opens; otherwise wxWidgets runs the in-place application.
 */
#include "DisplayStart.h"
#include "InPlaceApp.h"
#include "OutOfMemoryExit.h"

int main(int argc, char** argv) {
  InstallOutOfMemoryExit("BrontalInPlace");
  if (!OpenDisplayOrSay("BrontalInPlace")) return 1;
  wxApp::SetInstance(new CInPlaceApp());
  return wxEntry(argc, argv);
}
