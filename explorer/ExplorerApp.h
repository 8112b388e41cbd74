#pragma once

#include <wx/app.h>

#include "ProgramSettings.h"

class CExplorerApp : public wxApp {
 public:
  bool OnInit() override;
  int OnExit() override;

  // The options record, loaded at start and saved at exit.
  CProgramSettings& GetSettings() { return settings_; }

 private:
  CProgramSettings settings_;
};
