// A suite program takes SIGTERM as a close of its main window, so the setup can
// close the suite's running programs before it removes their files, on any
// desktop and without knowing their windows. Called once in every program's
// OnInit.
#pragma once

void CloseMainWindowOnTerminate();
