#include "HelpViewerFrame.h"

#include <dlfcn.h>

#include <vector>

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/image.h>
#include <wx/html/htmlwin.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/splitter.h>
#include <wx/toolbar.h>
#include <wx/treectrl.h>

#include "ChmFileSystemHandler.h"
#include "DesktopActions.h"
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

// A modal dialog's grab holds every window of its GTK window group: the viewer
// gets a group of its own, so help asked for from a dialog can be read, scrolled
// and closed while that dialog waits. GTK is loaded by the toolkit already; its
// calls are looked up, not linked, so the build needs no GTK headers.
void KeepOutOfModalGrabs(wxWindow* window) {
  using NewGroup = void* (*)();
  using AddWindow = void (*)(void*, void*);
  using Unref = void (*)(void*);
  auto newGroup = reinterpret_cast<NewGroup>(dlsym(RTLD_DEFAULT, "gtk_window_group_new"));
  auto addWindow = reinterpret_cast<AddWindow>(dlsym(RTLD_DEFAULT, "gtk_window_group_add_window"));
  auto unref = reinterpret_cast<Unref>(dlsym(RTLD_DEFAULT, "g_object_unref"));
  if (newGroup == nullptr || addWindow == nullptr || unref == nullptr || window->GetHandle() == nullptr) return;
  void* group = newGroup();
  addWindow(group, window->GetHandle());
  unref(group);  // the window keeps it
}

}  // namespace

CHelpViewerFrame* CHelpViewerFrame::Current() { return g_viewer; }

CHelpViewerFrame::CHelpViewerFrame()
    : wxFrame(nullptr, wxID_ANY, "Help", wxDefaultPosition, wxSize(900, 640)) {
  g_viewer = this;
  KeepOutOfModalGrabs(this);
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
  SetTitle(page_->GetOpenedPageTitle().empty() ? wxString("Help") : page_->GetOpenedPageTitle());
  // A dialog shown modally since the viewer opened has disabled it; help asked
  // for from that dialog must be usable beside it.
  Enable();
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
