#include "HelpViewerFrame.h"

#include <algorithm>
#include <vector>

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/image.h>
#include <wx/html/htmlproc.h>
#include <wx/html/htmlwin.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/settings.h>
#include <wx/splitter.h>
#include <wx/toolbar.h>
#include <wx/treectrl.h>

#include "ChmFileSystemHandler.h"
#include "ColourContrast.h"
#include "DesktopActions.h"
#include "GtkGlue.h"
#include "HelpContents.h"
#include "HelpViewer.h"
#include "Shell.h"
#include "WxText.h"

namespace {

CHelpViewerFrame* g_viewer = nullptr;

class TopicData : public wxTreeItemData {
 public:
  explicit TopicData(std::string topic) : topic(std::move(topic)) {}
  std::string topic;
};

bool ReadSitemap(const std::string& helpFile, const char* name, std::string& text) {
  return CChmFileSystemHandler::ReadObject(helpFile, name, text);
}

// The toolkit shows a page without colours of its own black on white, whatever
// the theme: the theme's colours go into its body, so a dark theme reaches it.
// A page that sets any colour of its own keeps all of them.
class ThemeColours : public wxHtmlProcessor {
 public:
  wxString Process(const wxString& text) const override {
    const wxString lower = text.Lower();
    const size_t at = lower.find("<body");
    if (at == wxString::npos) return text;
    const size_t end = lower.find('>', at);
    if (end == wxString::npos) return text;
    const wxString tag = lower.substr(at, end - at);
    if (tag.Contains("bgcolor") || tag.Contains("text=") || tag.Contains("link=")) return text;
    const wxColour background = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    const wxColour ink = ReadableOn({background}, wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
    const wxColour link = ReadableTint(wxSystemSettings::GetColour(wxSYS_COLOUR_HOTLIGHT), ink, background);
    wxString themed = text;
    themed.insert(at + 5, " bgcolor=\"" + background.GetAsString(wxC2S_HTML_SYNTAX) + "\" text=\"" +
                              ink.GetAsString(wxC2S_HTML_SYNTAX) + "\" link=\"" +
                              link.GetAsString(wxC2S_HTML_SYNTAX) + "\"");
    return themed;
  }
};

}  // namespace

CHelpViewerFrame* CHelpViewerFrame::Current() { return g_viewer; }

CHelpViewerFrame::CHelpViewerFrame()
    : wxFrame(nullptr, wxID_ANY, "Help", wxDefaultPosition, wxSize(900, 640)) {
  g_viewer = this;
  // A modal dialog's grab holds every window of its GTK window group: with a
  // group of its own, help asked for from a dialog can be read, scrolled and
  // closed while that dialog waits.
  gtk_glue::GiveOwnWindowGroup(this);
  // The toolkit lets the window manager's close (its button, Alt+F4) through
  // to dialog-like windows only while a modal dialog runs.
  SetExtraStyle(GetExtraStyle() | wxTOPLEVEL_EX_DIALOG);
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    const bool escape = event.GetKeyCode() == WXK_ESCAPE && !event.HasAnyModifiers();
    const bool ctrlW = event.GetModifiers() == wxMOD_CONTROL && (event.GetKeyCode() == 'W' || event.GetKeyCode() == 'w');
    if (escape || ctrlW) Close();
    else event.Skip();
  });
  CChmFileSystemHandler::Install();
  wxToolBar* bar = CreateToolBar(wxTB_HORIZONTAL | wxTB_TEXT);
  const wxSize size = FromDIP(wxSize(24, 24));
  bar->AddTool(kBackId, "Back", wxArtProvider::GetBitmapBundle(wxART_GO_BACK, wxART_TOOLBAR, size));
  bar->AddTool(kForwardId, "Forward", wxArtProvider::GetBitmapBundle(wxART_GO_FORWARD, wxART_TOOLBAR, size));
  bar->AddTool(kIndexId, "Index", wxArtProvider::GetBitmapBundle(wxART_LIST_VIEW, wxART_TOOLBAR, size));
  bar->Realize();

  auto* split = new wxSplitterWindow(this, wxID_ANY);
  tabs_ = new wxNotebook(split, wxID_ANY);
  contents_ = new wxTreeCtrl(tabs_, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                             wxTR_DEFAULT_STYLE | wxTR_HIDE_ROOT);
  index_ = new wxListBox(tabs_, wxID_ANY);
  tabs_->AddPage(contents_, "Contents");
  tabs_->AddPage(index_, "Index");
  page_ = new wxHtmlWindow(split);
  page_->AddProcessor(new ThemeColours);
  // The title follows the page shown, however it was reached.
  page_->SetRelatedFrame(this, "%s");
  split->SplitVertically(tabs_, page_, FromDIP(240));

  Bind(wxEVT_TOOL, [this](wxCommandEvent&) { page_->HistoryBack(); }, kBackId);
  Bind(wxEVT_TOOL, [this](wxCommandEvent&) { page_->HistoryForward(); }, kForwardId);
  Bind(wxEVT_TOOL, [this](wxCommandEvent&) { tabs_->SetSelection(1); }, kIndexId);
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(page_->HistoryCanBack()); }, kBackId);
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(page_->HistoryCanForward()); }, kForwardId);
  contents_->Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent& event) {
    if (auto* data = dynamic_cast<TopicData*>(contents_->GetItemData(event.GetItem())))
      page_->LoadPage(CChmFileSystemHandler::Location(helpFile_, data->topic));
  });
  index_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& event) {
    const int row = event.GetSelection();
    if (row >= 0 && static_cast<size_t>(row) < indexTopics_.size())
      page_->LoadPage(CChmFileSystemHandler::Location(helpFile_, indexTopics_[row]));
  });
  // The pages show no web: addresses go to the browser.
  page_->Bind(wxEVT_HTML_LINK_CLICKED, [](wxHtmlLinkEvent& event) {
    const std::string href = FromWx(event.GetLinkInfo().GetHref());
    if (shell::IsAddress(href)) desktop_actions::OpenPath(href, false);
    else event.Skip();
  });
}

CHelpViewerFrame::~CHelpViewerFrame() {
  if (g_viewer == this) g_viewer = nullptr;
}

void CHelpViewerFrame::LoadContents() {
  contents_->DeleteAllItems();
  index_->Clear();
  indexTopics_.clear();
  const wxTreeItemId root = contents_->AddRoot("");
  std::string text;
  if (ReadSitemap(helpFile_, "/contents.hhc", text)) {
    std::vector<wxTreeItemId> parents{root};
    wxTreeItemId last = root;
    for (const HelpContentsItem& item : ParseHelpContents(text)) {
      while (static_cast<int>(parents.size()) > item.depth + 1) parents.pop_back();
      while (static_cast<int>(parents.size()) < item.depth + 1) parents.push_back(last);
      last = contents_->AppendItem(parents.back(), ToWx(item.name), -1, -1, new TopicData(item.local));
    }
    contents_->ExpandAll();
  }
  if (ReadSitemap(helpFile_, "/index.hhk", text))
    for (const HelpContentsItem& item : ParseHelpContents(text)) {
      index_->Append(ToWx(item.name));
      indexTopics_.push_back(item.local);
    }
}

bool CHelpViewerFrame::ShowTopic(const std::string& helpFile, const std::string& topic) {
  std::string probe;
  if (!CChmFileSystemHandler::ReadObject(helpFile, "/" + topic.substr(0, topic.find('#')), probe)) return false;
  if (helpFile != helpFile_) {
    helpFile_ = helpFile;
    LoadContents();
  }
  page_->LoadPage(CChmFileSystemHandler::Location(helpFile_, topic));
  if (page_->GetOpenedPageTitle().empty()) SetTitle("Help");
  // A dialog shown modally since the viewer opened has disabled it; help asked
  // for from that dialog must be usable beside it.
  Enable();
  MoveOnScreen();
  Show();
  Raise();
  // The first load laid the page out before the window had its size, so the
  // anchor's place was measured at another width: once shown, go there again.
  if (topic.find('#') != std::string::npos) {
    const wxString location = CChmFileSystemHandler::Location(helpFile_, topic);
    CallAfter([this, location] { page_->LoadPage(location); });
  }
  return true;
}

bool CHelpViewerFrame::ShowAddress(const std::string& address) {
  const size_t split = address.rfind("::/");
  const std::string file = split == std::string::npos ? address : address.substr(0, split);
  const std::string topic = split == std::string::npos ? "index.html" : address.substr(split + 3);
  CHelpViewerFrame* viewer = g_viewer;
  if (viewer == nullptr) {
    viewer = new CHelpViewerFrame;
    viewer->FollowMainWindow();
  }
  if (viewer->ShowTopic(file, topic)) return true;
  // A window made for nothing goes again.
  if (viewer->helpFile_.empty()) viewer->Destroy();
  return false;
}

wxRect CHelpViewerFrame::PlaceBeside(const wxRect& dialog, wxSize wanted, const wxRect& area) {
  wxRect place(area.GetPosition(), wxSize(std::min(wanted.x, area.width), std::min(wanted.y, area.height)));
  const int right = area.GetRight() - dialog.GetRight();
  const int left = dialog.x - area.x;
  if (right >= place.width) {
    place.x = dialog.GetRight() + 1;
  } else if (left >= place.width) {
    place.x = dialog.x - place.width;
  } else if (std::max(left, right) >= std::min(place.width, 400)) {
    // Narrower, so the dialog's buttons stay in sight.
    place.width = std::max(left, right);
    place.x = right >= left ? dialog.GetRight() + 1 : area.x;
  } else {
    place.x = right >= left ? area.GetRight() + 1 - place.width : area.x;
  }
  place.y = std::clamp(dialog.y, area.y, area.GetBottom() + 1 - place.height);
  return place;
}

void CHelpViewerFrame::MoveOnScreen() {
  // The modal dialog that asked, when one runs: the newest shown.
  wxDialog* asking = nullptr;
  for (wxWindow* window : wxTopLevelWindows)
    if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog != nullptr && dialog->IsModal() && dialog->IsShown())
      asking = dialog;
  const wxWindow* anchor = asking != nullptr ? static_cast<wxWindow*>(asking) : this;
  int display = wxDisplay::GetFromWindow(anchor);
  if (display == wxNOT_FOUND) display = 0;
  const wxRect area = wxDisplay(static_cast<unsigned>(display)).GetClientArea();
  if (asking != nullptr) {
    if (IsShown() && !GetScreenRect().Intersects(asking->GetScreenRect()) && area.Contains(GetScreenRect())) return;
    SetSize(PlaceBeside(asking->GetScreenRect(), FromDIP(wxSize(900, 640)), area));
    return;
  }
  if (IsShown()) return;
  // Alone: a size the display holds, centred on it.
  const wxSize size(std::min(GetSize().x, area.width), std::min(GetSize().y, area.height));
  SetSize(wxRect(area.x + (area.width - size.x) / 2, area.y + (area.height - size.y) / 2, size.x, size.y));
}

void CHelpViewerFrame::FollowMainWindow() {
  // The viewer goes with the program's main window: closing that window (as
  // SIGTERM does) ends the program, help open or not.
  wxWindow* main = wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
  if (main == nullptr || main == this) return;
  main->Bind(wxEVT_DESTROY, [main](wxWindowDestroyEvent& event) {
    event.Skip();
    if (event.GetEventObject() == main && g_viewer != nullptr) g_viewer->Destroy();
  });
}

void InstallChmHelpViewer() {
  SetHelpViewer([](const std::string& address) { return CHelpViewerFrame::ShowAddress(address); });
}
