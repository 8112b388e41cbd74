// The search program's application object: names its profile and texts, then
// shows the main window. The program takes no arguments.
#pragma once

#include <string>

#include <wx/app.h>

class CSearchZipsApp : public wxApp {
 public:
  bool OnInit() override;
  const std::string& helpFilePath() const { return helpFilePath_; }

 private:
  std::string helpFilePath_;
};

// Names the profile, the string table and the message boxes (the app and the tests).
void InitSearchZipsProgram();
