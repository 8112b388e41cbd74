// The explorer program: loads the engine, builds the main window, opens the
// archive named on the command line or carries out the start-up choice, and
// releases the engine at exit.
#pragma once

#include <string>

#include <wx/app.h>

#include "EngineLoader.h"

class IArchiveEngine;

class CExplorerApp : public wxApp {
 public:
  bool OnInit() override;
  int OnExit() override;
  void OnInitCmdLine(wxCmdLineParser& parser) override;
  bool OnCmdLineParsed(wxCmdLineParser& parser) override;

  // False when the user chose not to go on without the engine's libraries.
  bool LoadEngineLibrary();
  static bool CheckRequiredLibraries(const std::string& folder);
  static void WriteInstallInfo(const std::string& programFolder);
  void ShowStartSelection(bool forceShow);

 private:
  EngineLoader engineLoader_;
  std::string commandLinePath_;
};

// The engine object for the whole run, or null when it could not be loaded.
IArchiveEngine* ExplorerEngine();
