/*
 * The dialog gathers facts about the user, machine, toolkit and primary screen into a SystemFacts.
 * BuildSystemInfoText turns them into text, which is shown in a multi-line edit inside a bold
 * group box. OK and an information icon stand to the right. The facts are collected once, while
 * the constructor runs.
 */
#include "MySystemInfoDlg.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/platinfo.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "CpuInfo.h"
#include "GtkGlue.h"
#include "WxText.h"

namespace {

std::string ToolkitVersion() {
  const wxVersionInfo info = wxGetLibraryVersionInfo();
  // This gives the wxWidgets version as major.minor.micro; for example, 3, 2 and 4 give "3.2.4".
  return std::to_string(info.GetMajor()) + "." + std::to_string(info.GetMinor()) + "." +
         std::to_string(info.GetMicro());
}

std::string GtkVersion() {
  const wxPlatformInfo& platform = wxPlatformInfo::Get();
  // The result is empty unless the port is GTK and it reports a major version above zero.
  if (platform.GetPortId() != wxPORT_GTK || platform.GetToolkitMajorVersion() <= 0) return {};
  return std::to_string(platform.GetToolkitMajorVersion()) + "." +
         std::to_string(platform.GetToolkitMinorVersion()) + "." +
         std::to_string(platform.GetToolkitMicroVersion());
}

}  // namespace

SystemFacts CMySystemInfoDlg::CollectFacts() {
  const CCpuInfo cpu;
  SystemFacts facts = CollectSystemFacts(cpu);
  facts.toolkitVersion = ToolkitVersion();
  facts.gtkVersion = GtkVersion();
  // With no display found, the screen fields stay as CollectSystemFacts left them.
  if (wxDisplay::GetCount() > 0) {
    // Display 0 is taken as the primary screen.
    const wxDisplay primary(0u);
    const wxRect geometry = primary.GetGeometry();
    facts.screenWidth = geometry.width;
    facts.screenHeight = geometry.height;
    const wxVideoMode mode = primary.GetCurrentMode();
    // A mode is used only when it is valid and has a positive depth. Otherwise screenMode stays
    // empty, and the monitor fallback below may fill it from the GTK glue.
    if (mode.IsOk() && mode.GetDepth() > 0)
      facts.screenMode = ScreenMode{mode.GetDepth(), mode.GetWidth(), mode.GetHeight(),
                                    mode.GetRefresh()};
  }
  // Without the video-mode extension (a virtual or remote display, Wayland) the
  // display itself still tells its monitor.
  if (gtk_glue::MonitorMode monitor; !facts.screenMode && gtk_glue::PrimaryMonitorMode(&monitor))
    facts.screenMode = ScreenMode{monitor.depth, monitor.width, monitor.height, monitor.refreshHz};
  return facts;
}

CMySystemInfoDlg::CMySystemInfoDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "System Information", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
  auto* group = new wxStaticBoxSizer(new wxStaticBox(this, kGroupId, "System Information"), wxVERTICAL);
  wxStaticBox* box = group->GetStaticBox();
  box->SetFont(box->GetFont().Bold());
  // The size is given in dialog units, so it grows with the dialog font; the text has no wrapping
  // and scrolls sideways instead.
  text_ = new wxTextCtrl(box, kTextId, ToWx(BuildSystemInfoText(CollectFacts())),
                         wxDefaultPosition, ConvertDialogToPixels(wxSize(260, 170)),
                         wxTE_MULTILINE | wxHSCROLL | wxTE_DONTWRAP);
  group->Add(text_, 1, wxEXPAND | wxALL, FromDIP(6));

  auto* side = new wxBoxSizer(wxVERTICAL);
  auto* ok = new wxButton(this, wxID_OK, "OK");
  ok->SetDefault();
  side->Add(ok, 0, wxBOTTOM, FromDIP(12));
  side->Add(new wxStaticBitmap(this, kIconId, wxArtProvider::GetBitmapBundle(wxART_INFORMATION,
                                                                             wxART_MESSAGE_BOX)),
            0, wxALIGN_CENTER_HORIZONTAL);

  auto* top = new wxBoxSizer(wxHORIZONTAL);
  top->Add(group, 1, wxEXPAND | wxALL, FromDIP(8));
  top->Add(side, 0, wxTOP | wxRIGHT, FromDIP(14));
  SetSizerAndFit(top);
  // There is no Cancel button, so Escape closes the dialog with wxID_OK.
  SetEscapeId(wxID_OK);
  CentreOnParent();
  // The caret is placed at the start, so the view begins at the first line of the text.
  text_->SetInsertionPoint(0);
}
