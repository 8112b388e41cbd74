// The search program's application object: names its profile and texts, then
// shows the main window. The program takes no arguments.
#pragma once

#include "SuiteApp.h"

class CSearchZipsApp : public CSuiteApp {
 public:
  bool OnInit() override;
};

// Names the profile, the string table and the message boxes (the app and the tests).
void InitSearchZipsProgram();
