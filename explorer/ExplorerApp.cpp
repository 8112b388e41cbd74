#include "ExplorerApp.h"

#include <wx/cmdline.h>

#include "BrontalExplorerListView.h"
#include "CloseOnTerminate.h"
#include "ExplorerEngine.h"
#include "ExplorerSettings.h"
#include "ExplorerStrings.h"
#include "FileFacts.h"
#include "HelpViewerFrame.h"
#include "InstallInfo.h"
#include "MainFrame.h"
#include "MessageBox.h"
#include "ProgramIcon.h"
#include "ProgramProfile.h"
#include "ShellTypeCache.h"
#include "WarnMessageBoxOnOff.h"
#include "WxMessageBox.h"
#include "WxText.h"

void CExplorerApp::OnInitCmdLine(wxCmdLineParser& parser) {
  parser.AddParam("archive", wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_OPTIONAL);
  // A second argument (the shell integration adds a number) is accepted and ignored.
  parser.AddParam("ignored", wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_OPTIONAL);
}

bool CExplorerApp::OnCmdLineParsed(wxCmdLineParser& parser) {
  if (parser.GetParamCount() > 0) commandLinePath_ = FromWx(parser.GetParam(0));
  return true;
}

bool CExplorerApp::CheckRequiredLibraries(const std::string& folder) {
  // The RAR library is looked for first; without it the LHA one is not.
  return file_facts::FileExists(folder + "libUnRar32Dll.so") &&
         file_facts::FileExists(folder + "libUnLha32Dll.so");
}

bool CExplorerApp::LoadEngineLibrary() {
  const std::string folder = EngineLoader::ProgramFolder();
  const bool loaded = engineLoader_.Load(EngineLoader::DefaultLibraryPath());
  // A library that is there but is not the engine is a fatal fault of the installation.
  if (!loaded && file_facts::FileExists(EngineLoader::DefaultLibraryPath()))
    ShowMessageBox(nullptr, LoadString(441), LoadString(277), MB_OK);
  SetExplorerEngine(engineLoader_.engine());
  if (loaded && CheckRequiredLibraries(folder)) return true;
  CWarnMessageBoxOnOff warning(154, 178, "MissingFiles", nullptr, folder, true);
  return warning.DoModal() == IDOK;
}

bool CExplorerApp::OnInit() {
  const EntryIconPreparation icons = StartPreparingEntryIcons();
  SetAppName(kExplorerProfileTitle);
  RegisterProgramStringTable(&kExplorerStringTable);
  InstallWxMessageBoxes();
  CWarnMessageBoxOnOff::ShowResetTip();
  InstallChmHelpViewer();
  if (!wxApp::OnInit()) return false;
  SetProgramIdentity(ProgramPicture::kExplorer, "BrontalExplorer");
  CloseMainWindowOnTerminate();
  SetProgramProfile(kExplorerProfileTitle);
  // The other programs find the explorer through these values.
  WriteInstallInfo(EngineLoader::ProgramFolder());
  settings_.SetStatusSink([](unsigned id) {
    if (CMainFrame* frame = GetMainFrame()) frame->SetStatusText(id, nullptr, -1);
  });
  settings_.Load();
  explorer_settings::SetSettingsRecord(&settings_);
  if (!LoadEngineLibrary()) return false;

  auto* frame = new CMainFrame();
  frame->RestoreWindowPlacement();
  frame->StartStartUpTimers();
  // Opening runs with the event loop going, so its progress window paints.
  CallAfter([this, frame] {
    if (!commandLinePath_.empty()) frame->GetListView()->OpenCommandLinePath(commandLinePath_);
    else ShowStartSelection(false);
  });
  return true;
}

void CExplorerApp::ShowStartSelection(bool forceShow) {
  if (CMainFrame* frame = GetMainFrame()) frame->RunStartSelection(forceShow);
}

int CExplorerApp::OnExit() {
  settings_.Save();
  explorer_settings::SetSettingsRecord(nullptr);
  SetExplorerEngine(nullptr);
  engineLoader_.Unload();
  return wxApp::OnExit();
}
