#include "ZipProgressDlg.h"

#include <algorithm>
#include <utility>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "FileFacts.h"
#include "GtkGlue.h"
#include "QuillonAskUsrCallback.h"
#include "QuillonPasswrdCallback.h"
#include "WxText.h"

namespace {

// Repainting and pumping for every one of 100,000 listed entries would cost more
// than the listing; the window is refreshed a few times a second instead.
constexpr auto kPumpInterval = std::chrono::milliseconds(50);

}  // namespace

CZipProgressDlg::CZipProgressDlg(wxWindow* parent, ProgressQuestionHooks hooks)
    : wxDialog(parent, wxID_ANY, "Working...", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxFRAME_NO_TASKBAR | wxFRAME_FLOAT_ON_PARENT),
      hooks_(std::move(hooks)) {
  itemText_ = new wxStaticText(this, 1355, "Wait...", wxDefaultPosition, wxSize(380, -1),
                               wxST_ELLIPSIZE_MIDDLE | wxST_NO_AUTORESIZE);
  itemBar_ = new wxGauge(this, 1393, 100);
  itemPercentText_ = new wxStaticText(this, 1359, "0%", wxDefaultPosition, wxSize(40, -1),
                                      wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
  totalBar_ = new wxGauge(this, 1394, 100);
  totalPercentText_ = new wxStaticText(this, 1361, "0%", wxDefaultPosition, wxSize(40, -1),
                                       wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
  factsText_ = new wxStaticText(this, 1362, wxEmptyString, wxDefaultPosition, wxSize(380, -1),
                                wxST_NO_AUTORESIZE);
  auto* stop = new wxButton(this, wxID_CANCEL, "Stop");

  auto* item = new wxBoxSizer(wxHORIZONTAL);
  item->Add(itemBar_, 1, wxALIGN_CENTER_VERTICAL);
  item->Add(itemPercentText_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 6);
  auto* total = new wxBoxSizer(wxHORIZONTAL);
  total->Add(totalBar_, 1, wxALIGN_CENTER_VERTICAL);
  total->Add(totalPercentText_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 6);
  auto* bars = new wxBoxSizer(wxVERTICAL);
  bars->Add(itemText_, 0, wxEXPAND | wxBOTTOM, 4);
  bars->Add(item, 0, wxEXPAND | wxBOTTOM, 8);
  bars->Add(new wxStaticText(this, 1356, "Total Progress"), 0, wxBOTTOM, 4);
  bars->Add(total, 0, wxEXPAND | wxBOTTOM, 4);
  bars->Add(factsText_, 0, wxEXPAND);
  auto* sizer = new wxBoxSizer(wxHORIZONTAL);
  sizer->Add(bars, 1, wxEXPAND | wxALL, 12);
  sizer->Add(stop, 0, wxALIGN_BOTTOM | wxALL, 12);
  SetSizerAndFit(sizer);

  // Stop and Escape ask the operation to end at its next callback; the window
  // stays until the operation has ended.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { stopFlag_ = true; }, wxID_CANCEL);
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
    stopFlag_ = true;
    event.Veto();
  });
  // A press anywhere but on Stop moves the program's main window, as a press on
  // its title bar would: the window stays where the user wants it meanwhile.
  Bind(wxEVT_LEFT_DOWN, &CZipProgressDlg::OnPressMovesMainWindow, this);
  for (wxWindow* child : GetChildren())
    if (child != stop) child->Bind(wxEVT_LEFT_DOWN, &CZipProgressDlg::OnPressMovesMainWindow, this);
}

void CZipProgressDlg::OnPressMovesMainWindow(wxMouseEvent& event) {
  event.Skip();
  // The window it belongs to is the program's main window; else the first one.
  wxWindow* owner = GetParent() != nullptr ? wxGetTopLevelParent(GetParent()) : wxTheApp->GetTopWindow();
  auto* main = dynamic_cast<wxTopLevelWindow*>(owner);
  auto* pressed = dynamic_cast<wxWindow*>(event.GetEventObject());
  if (main == nullptr || main == this || pressed == nullptr || !main->IsShown()) return;
  gtk_glue::BeginWindowMove(main, pressed->ClientToScreen(event.GetPosition()), gtk_glue::CurrentEventTime());
}

void CZipProgressDlg::Start(const std::string& title, uint64_t totalBytes) {
  if (!title.empty()) SetTitle(ToWx(title));
  totalBytes_ = totalBytes;
  started_ = std::chrono::steady_clock::now();
  stopFlag_ = false;
  passwordAsked_ = false;
  model_ = ProgressModel();
  // A total left below 100 by the last operation (one that failed or was
  // stopped) would otherwise hold this one's bar back until it passed it.
  ProgressModel::ResetHighestTotalPercent();
  ShowDisplay();
  // The window is shown as it is now; its first repaint waits its turn, so an
  // operation shorter than that does not draw it twice.
  lastPump_ = std::chrono::steady_clock::now();
}

void CZipProgressDlg::ShowDisplay() {
  const ProgressDisplay& d = model_.display();
  itemText_->SetLabel(ToWx(d.itemText));
  itemBar_->SetValue(d.itemBar);
  itemPercentText_->SetLabel(ToWx(d.itemPercentText));
  totalBar_->SetValue(d.totalBar);
  totalPercentText_->SetLabel(ToWx(d.totalPercentText));
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  factsText_->SetLabel(ToWx(ProgressFactsText(totalBytes_, d.totalBar, elapsed)));
}

void CZipProgressDlg::Pump(bool now) {
  const auto clock = std::chrono::steady_clock::now();
  if (!now && clock - lastPump_ < kPumpInterval) return;
  lastPump_ = clock;
  ShowDisplay();
  // Events of every window run here (the Stop button above all); commands that
  // would start a second operation are refused by the main frame's gate.
  if (wxTheApp != nullptr) wxTheApp->Yield(true);
}

int CZipProgressDlg::HandleCallback(int code, const char* text, int percent,
                                    OverwriteQueryInfo* itemInfo, int* itemPercent,
                                    int* totalPercent, std::string* strA, std::string* strB,
                                    int* reply) {
  const int item = itemPercent != nullptr ? *itemPercent : 0;
  const int total = totalPercent != nullptr ? *totalPercent : 0;
  bool now = false;
  switch (code) {
    case EHC_QUERY_RENAME: {
      // Nothing to ask when the target named is not (or no longer) there.
      if (strA != nullptr && !strA->empty() && !file_facts::FileExists(*strA)) break;
      if (itemInfo != nullptr && itemInfo->targetPath != nullptr &&
          !file_facts::FileExists(*itemInfo->targetPath))
        break;
      AskOverwrite(text, itemInfo, itemPercent, totalPercent, strA, strB, reply);
      now = true;
      break;
    }
    case EHC_QUERY_OVERWRITE:
      AskOverwrite(text, itemInfo, itemPercent, totalPercent, strA, strB, reply);
      now = true;
      break;
    case EHC_QUERY_PASSWORD:
      AskPassword(strA, reply);
      now = true;
      break;
    default: model_.Apply(code, text, percent, item, total); break;
  }
  Pump(now);
  return IsStopRequested() ? 1 : 0;
}

void CZipProgressDlg::AskOverwrite(const char* text, OverwriteQueryInfo* itemInfo,
                                   int* itemPercent, int* totalPercent, std::string* strA,
                                   std::string* strB, int* reply) {
  const std::string fallback = text != nullptr ? text : "";
  std::string entry = strB != nullptr && !strB->empty() ? *strB : "";
  if (entry.empty() && itemInfo != nullptr && itemInfo->entryName != nullptr)
    entry = itemInfo->entryName;
  if (entry.empty()) entry = fallback;
  std::string target = strA != nullptr && !strA->empty() ? *strA : "";
  if (target.empty() && itemInfo != nullptr && itemInfo->targetPath != nullptr)
    target = *itemInfo->targetPath;
  if (target.empty()) target = fallback;
  const wxBitmapBundle icon = hooks_.fileIcon ? hooks_.fileIcon(target.empty() ? entry : target) : wxBitmapBundle();
  CQuillonAskUsrCallback question(itemPercent != nullptr ? *itemPercent : 0,
                                  totalPercent != nullptr ? *totalPercent : 0, target.c_str(),
                                  entry.c_str(), this, icon);
  if (question.ShowModal() != wxID_OK) stopFlag_ = true;
  if (reply != nullptr) *reply = question.GetReply();
  if (strA != nullptr) *strA = question.GetNewName();
}

void CZipProgressDlg::AskPassword(std::string* strA, int* reply) {
  const bool first = !passwordAsked_;
  passwordAsked_ = true;
  std::string password;
  bool given = false;
  if (hooks_.askPassword) {
    given = hooks_.askPassword(this, first, &password);
  } else {
    // A second question in one operation means the password given was refused.
    CQuillonPasswrdCallback question(this, !first);
    given = question.ShowModal() == wxID_OK;
    if (given) password = question.password();
  }
  if (given) {
    if (strA != nullptr) *strA = password;
  } else {
    if (reply != nullptr) *reply = EHR_CANCEL;
    stopFlag_ = true;
  }
  std::fill(password.begin(), password.end(), '\0');
}
