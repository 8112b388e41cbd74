#include "ExplorerApp.h"

#include <wx/cmdline.h>

#include "AppUtilities.h"
#include "ExplorerSettings.h"
#include "ExplorerStrings.h"
#include "MainFrame.h"
#include "MessageBox.h"
#include "ProfileStore.h"
#include "StartSelectionDlg.h"
#include "WxMessageBox.h"
#include "WxText.h"

namespace {
IArchiveEngine* g_engine = nullptr;
}

IArchiveEngine* ExplorerEngine() { return g_engine; }

void CExplorerApp::OnInitCmdLine(wxCmdLineParser& parser) {
  parser.AddParam("archive", wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_OPTIONAL);
  // A second argument (the shell integration adds a number) is accepted and ignored.
  parser.AddParam("ignored", wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_OPTIONAL);
}

bool CExplorerApp::OnCmdLineParsed(wxCmdLineParser& parser) {
  if (parser.GetParamCount() > 0) commandLinePath_ = FromWx(parser.GetParam(0));
  return true;
}

void CExplorerApp::WriteInstallInfo(const std::string& programFolder) {
  ExplorerProfile().WriteString("", "CurrentVersion", "2.5.8727");
  ExplorerProfile().WriteString("", "InstallationFolder", programFolder);
}

bool CExplorerApp::CheckRequiredLibraries(const std::string& folder) {
  const CAppUtilities utilities;
  return utilities.FileExists(folder + "libUnRar32Dll.so") &&
         utilities.FileExists(folder + "libUnLha32Dll.so");
}

bool CExplorerApp::LoadEngineLibrary() {
  const std::string folder = EngineLoader::ProgramFolder();
  bool loaded = engineLoader_.Load(EngineLoader::DefaultLibraryPath());
  if (!loaded && !engineLoader_.error().empty() &&
      engineLoader_.error().find("InstantiateBrontalDllEngineClass") != std::string::npos)
    ShowMessageBox(nullptr, LoadString(441), LoadString(277), MB_OK);
  g_engine = engineLoader_.engine();
  if ((loaded && CheckRequiredLibraries(folder)) ||
      explorer_settings::IsWarningSuppressed("MissingFiles"))
    return true;
  return ShowMessageBox(nullptr, FormatString(178, folder), LoadString(154),
                        MB_OKCANCEL | MB_ICONWARNING) == IDOK;
}

bool CExplorerApp::OnInit() {
  SetAppName("Brontal Explorer v2.5");
  RegisterProgramStringTable(&kExplorerStringTable);
  InstallWxMessageBoxes();
  if (!wxApp::OnInit()) return false;
  WriteInstallInfo(EngineLoader::ProgramFolder());
  if (!LoadEngineLibrary()) return false;

  auto* frame = new CMainFrame();
  frame->RestoreWindowPlacement();
  // Opening runs with the event loop going, so its progress window paints.
  CallAfter([this, frame] {
    if (!commandLinePath_.empty()) frame->OpenArchive(commandLinePath_, "");
    else ShowStartSelection(false);
  });
  return true;
}

void CExplorerApp::ShowStartSelection(bool forceShow) {
  CMainFrame* frame = GetMainFrame();
  const int choice = CStartSelectionDlg::Run(forceShow, frame);
  if (choice == CStartSelectionDlg::kOpenArchive && frame != nullptr) frame->PromptOpenArchive();
  // New archives and favourites arrive with their own dialogs.
}

int CExplorerApp::OnExit() {
  g_engine = nullptr;
  engineLoader_.Unload();
  return wxApp::OnExit();
}
