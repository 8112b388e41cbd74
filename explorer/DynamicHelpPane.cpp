/*
 * Runs a help pane whose toolbar and HTML view are made lazily: on first show, or on the first
 * call to page() or to a navigation method. Pages load from the compiled help file through the
 * installed file-system handler, and the file's path is asked for on each load. A one-shot timer
 * calls NavigateToIndex, which loads the index at most once and, unless forced, only while the
 * pane is on screen. Toolbar buttons are handled on the toolbar itself, and links recognised as
 * addresses go to the desktop opener.
 */
#include "DynamicHelpPane.h"

#include <wx/artprov.h>
#include <wx/html/htmlwin.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>

#include "ChmFileSystemHandler.h"
#include "DesktopActions.h"
#include "FileFacts.h"
#include "HtmlTableWriter.h"
#include "Shell.h"
#include "TextFormat.h"
#include "WxText.h"

CDynamicHelpDockingViewDlg::CDynamicHelpDockingViewDlg(wxWindow* parent,
                                                       std::function<std::string()> helpFilePath)
    // Sized as its page will be: a manager asked for the size of the still empty
    // pane would otherwise give it one too narrow for the page's scroll bars.
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxWindow::FromDIP(wxSize(260, 340), parent)),
      helpFilePath_(std::move(helpFilePath)) {
  SetName("Dynamic Help Control Bar");
  Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
    event.Skip();
    // Skip lets other handlers see the show event; after the first time, Build returns at once.
    if (event.IsShown()) Build();
  });
  startTimer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { NavigateToIndex(false); });
  // StartOnce fires a single time, after 16 ms; if the pane is not on screen then, the timer does
  // not navigate.
  startTimer_.StartOnce(16);
}

void CDynamicHelpDockingViewDlg::Build() {
  // page_ doubles as the built flag, so the controls are made only once.
  if (page_ != nullptr) return;
  // The handler is installed before any page is loaded, so locations from
  // CChmFileSystemHandler::Location can be opened.
  CChmFileSystemHandler::Install();
  auto* bar = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL | wxTB_FLAT);
  const wxSize size = FromDIP(wxSize(16, 16));
  auto add = [&](int id, const wxArtID& art, const char* tip) {
    bar->AddTool(id, wxEmptyString, wxArtProvider::GetBitmapBundle(art, wxART_TOOLBAR, size), tip);
  };
  add(kBackId, wxART_GO_BACK, "Navigate Back");
  add(kForwardId, wxART_GO_FORWARD, "Navigate Forward");
  add(kIndexId, wxART_HELP_BOOK, "Help Index Page");
  add(kContentsId, wxART_HELP_SIDE_PANEL, "Help Contents");
  add(kSearchId, wxART_FIND, "Search");
  bar->Realize();
  page_ = new wxHtmlWindow(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(260, 300)));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(bar, 0, wxEXPAND);
  sizer->Add(page_, 1, wxEXPAND);
  SetSizer(sizer);

  // The buttons are handled here: none of them reaches the window behind.
  bar->Bind(wxEVT_TOOL, [this](wxCommandEvent& event) {
    switch (event.GetId()) {
      case kBackId: OnNavigateBack(); break;
      case kForwardId: OnNavigateForward(); break;
      case kIndexId: OnHelpIndex(); break;
      case kContentsId: OnHelpContents(); break;
      case kSearchId: OnSearch(); break;
      default: event.Skip();
    }
  });
  // Back and Forward follow the HTML view's own history on each UI update.
  bar->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(page_->HistoryCanBack()); }, kBackId);
  bar->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(page_->HistoryCanForward()); }, kForwardId);
  page_->Bind(wxEVT_HTML_LINK_CLICKED, [](wxHtmlLinkEvent& event) {
    const std::string href = FromWx(event.GetLinkInfo().GetHref());
    // Addresses open outside the pane; other links are skipped so the HTML view follows them
    // itself.
    if (shell::IsAddress(href)) desktop_actions::OpenPath(href, false);
    else event.Skip();
  });
  Layout();
}

void CDynamicHelpDockingViewDlg::NavigateToIndex(bool force) {
  if (navigated_ || (!force && !IsShownOnScreen())) return;
  // The flag is set before loading, so even a missing help file uses up the one navigation.
  navigated_ = true;
  ShowPage("index.html");
}

void CDynamicHelpDockingViewDlg::ShowPage(const char* topic) {
  Build();
  // Asked for on every page, so a help file that appears or moves later is found.
  const std::string helpFile = helpFilePath_();
  // When the file is absent, an inline page shows the escaped path it was looked for under.
  if (file_facts::FileExists(helpFile)) page_->LoadPage(CChmFileSystemHandler::Location(helpFile, topic));
  else
    page_->SetPage(ToWx(FormatTextOf("<html><body><p>The help file is missing: it was looked for as "
                                     "<b>%s</b>.</p><p>Installing the suite again puts it back.</p>"
                                     "</body></html>",
                                     HtmlEscape(helpFile))));
}

// page() builds the controls first, so Back works even before the pane was shown.
void CDynamicHelpDockingViewDlg::OnNavigateBack() { page()->HistoryBack(); }

void CDynamicHelpDockingViewDlg::OnNavigateForward() { page()->HistoryForward(); }
