// The explorer program: loads its settings and the engine, builds the main
// window, opens the archive named on the command line or carries out the
// start-up choice, and at exit saves the settings and releases the engine.
#pragma once

#include <string>

#include "SuiteApp.h"

#include "EngineLoader.h"
#include "ProgramSettings.h"

class CExplorerApp : public CSuiteApp {
 public:
  bool OnInit() override;
  int OnExit() override;
  void OnInitCmdLine(wxCmdLineParser& parser) override;
  bool OnCmdLineParsed(wxCmdLineParser& parser) override;

  // The options record, loaded at start and saved at exit.
  CProgramSettings& GetSettings() { return settings_; }

  // False when the user chose not to go on without the engine or its libraries.
  bool LoadEngineLibrary();
  static bool CheckRequiredLibraries(const std::string& folder);
  void ShowStartSelection(bool forceShow);

 private:
  CProgramSettings settings_;
  EngineLoader engineLoader_;
  std::string commandLinePath_;
};
