/*
 * Builds the tip pane only when it is first needed, and feeds it tips from one process-wide list.
 * The constructor just sizes the panel and binds the show event. The first show calls Build, which
 * creates the heading, the picture, a CTipScrollWnd and three links, lays them out and rereads the
 * tip list. When a tip has scrolled past, the scroll window calls OnNextTipMessage, which takes
 * the next entry by a shared index that wraps round the list. The Pause and Next Tip links only
 * switch the scroll window's scrolling off and on.
 */
#include "ScrollingTipInfoPane.h"

#include <wx/artprov.h>
#include <wx/hyperlink.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "DesktopActions.h"
#include "FileFacts.h"
#include "PathTexts.h"
#include "Shell.h"
#include "StringTable.h"
#include "TipScrollWnd.h"
#include "Tips.h"
#include "WxText.h"

namespace {

const char kProgramName[] = "Brontal Explorer v2.5";

// Shared by every pane and the tip of the day, as is the next tip's place.
std::vector<std::string> g_tips;
// The index in g_tips of the tip to show next. It is always reduced modulo the list size before
// use, so it wraps round to the start.
size_t g_nextTip = 0;

}  // namespace

const std::vector<std::string>& CScrollingTipInfoDockingView::Tips() {
  // The list is read only while it is empty, so later calls return the same vector until LoadTips
  // clears it.
  if (g_tips.empty()) {
    g_tips = ::LoadTips(TipsFilePath(), FormatString(297, kProgramName),
                        {FormatString(544, kProgramName), FormatString(684, kProgramName),
                         FormatString(685, kProgramName)});
  }
  return g_tips;
}

std::string CScrollingTipInfoDockingView::TipsFilePath() {
  // A tips file next to the program wins. Otherwise the user's data-directory path is returned
  // without checking that the file exists.
  const std::string beside = path_text::GetFileBesideModule(kTipsFileName);
  if (file_facts::FileExists(beside)) return beside;
  return shell::DataHome() + "/brontal/" + kTipsFileName;
}

CScrollingTipInfoDockingView::CScrollingTipInfoDockingView(wxWindow* parent)
    // Sized as its controls will be, which come only when it is first shown.
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxWindow::FromDIP(wxSize(400, 96), parent)) {
  SetBackgroundColour(*wxWHITE);
  Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
    // Skip lets other show handlers still see the event. Build runs on every show but returns at
    // once after the first.
    event.Skip();
    if (event.IsShown()) Build();
  });
}

void CScrollingTipInfoDockingView::Build() {
  // scroll_ doubles as the built flag, so calls from show events, scrollWindow and
  // OnNextTipMessage after the first do nothing.
  if (scroll_ != nullptr) return;
  auto* heading = new wxStaticText(this, 1276, "Did you know...");
  heading->SetFont(heading->GetFont().Bold());
  auto* picture = new wxStaticBitmap(this, 1294, wxArtProvider::GetBitmapBundle(wxART_TIP, wxART_OTHER, wxSize(32, 32)));
  scroll_ = new CTipScrollWnd(this, kScrollId);
  scroll_->SetMinSize(FromDIP(wxSize(200, 48)));
  scroll_->SetFont(wxFont(wxFontInfo(9).Family(wxFONTFAMILY_SWISS).Light()));
  // Starts on the same formatted text that ::LoadTips receives as its first argument, before any
  // tip is picked.
  scroll_->SetText(FormatString(297, kProgramName));
  scroll_->SetWrap(false);
  scroll_->SetPauseInterval(8000);
  scroll_->SetBkColor(wxColour(236, 255, 255));
  scroll_->SetTextColor(*wxBLACK);
  // SetScrollInterval, called last, starts the scroll timer, so the next-tip handler and the
  // colours are set before any tick.
  scroll_->SetNextTipHandler([this] { OnNextTipMessage(); });
  scroll_->SetScrollInterval(30);

  auto link = [this](int id, const char* text, const char* target) {
    auto* control = new wxHyperlinkCtrl(this, id, text, target, wxDefaultPosition, wxDefaultSize,
                                        wxHL_DEFAULT_STYLE & ~wxHL_CONTEXTMENU);
    control->SetBackgroundColour(*wxWHITE);
    return control;
  };
  wxHyperlinkCtrl* pause = link(kPauseId, "Pause", "Pause Scrolling");
  wxHyperlinkCtrl* next = link(kNextTipId, "Next Tip", "Resume/Scroll Next Tip");
  wxHyperlinkCtrl* more = link(kMoreId, "More...", "More On Tips And Hints");
  // The handler does not call Skip, so the event counts as handled and the link targets are never
  // opened as addresses.
  Bind(wxEVT_HYPERLINK, [this](wxHyperlinkEvent& event) {
    switch (event.GetId()) {
      case kPauseId: OnPause(); break;
      case kNextTipId: OnNextTip(); break;
      case kMoreId: {
        // The help's start page; nothing without the help file.
        desktop_actions::ShowHelpTopic(path_text::GetFileBesideModule(kHelpFileName), "index.html", false);
        break;
      }
      default: break;
    }
  });

  auto* top = new wxBoxSizer(wxHORIZONTAL);
  top->Add(picture, 0, wxALL, FromDIP(4));
  auto* right = new wxBoxSizer(wxVERTICAL);
  auto* headingRow = new wxBoxSizer(wxHORIZONTAL);
  headingRow->Add(heading, 1, wxALIGN_CENTER_VERTICAL);
  headingRow->Add(pause, 0, wxLEFT, FromDIP(8));
  headingRow->Add(next, 0, wxLEFT, FromDIP(8));
  right->Add(headingRow, 0, wxEXPAND | wxTOP | wxRIGHT, FromDIP(4));
  right->Add(scroll_, 1, wxEXPAND | wxTOP | wxRIGHT, FromDIP(2));
  auto* bottom = new wxBoxSizer(wxHORIZONTAL);
  bottom->AddStretchSpacer();
  bottom->Add(more, 0, wxRIGHT, FromDIP(4));
  right->Add(bottom, 0, wxEXPAND | wxTOP | wxBOTTOM, FromDIP(2));
  top->Add(right, 1, wxEXPAND);
  SetSizer(top);
  // Clearing and rereading here means a pane built later picks up an edited tips file. The first
  // tip replaces the start text at the first next-tip callback.
  LoadTips();
  Layout();
}

void CScrollingTipInfoDockingView::LoadTips() {
  g_tips.clear();
  Tips();
}

void CScrollingTipInfoDockingView::OnNextTipMessage() {
  // Build does nothing once built; it only guarantees scroll_ is non-null for SetText below.
  Build();
  const std::vector<std::string>& tips = Tips();
  // The index is reduced again in case a reload shortened the list. An empty entry sends the index
  // back to the first tip. For example, with 4 tips and g_nextTip 6, 6 % 4 = 2 shows the third
  // tip, and the index then becomes 3.
  if (tips[g_nextTip % tips.size()].empty()) g_nextTip = 0;
  scroll_->SetText(tips[g_nextTip % tips.size()]);
  g_nextTip = (g_nextTip + 1) % tips.size();
}

// scrollWindow() builds the controls if needed, so both links' actions work even before the pane
// was shown.
void CScrollingTipInfoDockingView::OnPause() { scrollWindow()->SetScrolling(false); }

void CScrollingTipInfoDockingView::OnNextTip() { scrollWindow()->SetScrolling(true); }
