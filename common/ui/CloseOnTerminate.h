// A suite program takes SIGTERM as a close of its main window, so the setup can
// close the suite's running programs before it removes their files, on any
// desktop and without knowing their windows. Called once in each program's
// OnInit; the wizard keeps its own handler, which stops a scheduled run as Stop
// does, after which its page closes by itself.
#pragma once

void CloseMainWindowOnTerminate();
