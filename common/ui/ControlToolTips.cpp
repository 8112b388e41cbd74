#include "ControlToolTips.h"

#include <unordered_set>

#include <wx/eventfilter.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include "BalloonToolTip.h"
#include "ControlToolTipIds.h"
#include "StringTable.h"
#include "WxText.h"

namespace {

class ControlToolTipFilter : public wxEventFilter {
 public:
  ControlToolTipFilter() {
    for (wxWindow* top : wxTopLevelWindows) Remember(top);
    wxEvtHandler::AddFilter(this);
  }
  ~ControlToolTipFilter() override { wxEvtHandler::RemoveFilter(this); }

  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() != wxEVT_CREATE) return Event_Skip;
    auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (window == nullptr || window->IsTopLevel() || window->GetParent() == nullptr) return Event_Skip;
    if (earlier_.erase(window) != 0) return Event_Skip;
    if (window->GetToolTip() != nullptr || CBalloonToolTip::IsTool(window)) return Event_Skip;
    if (const auto stringId = ControlTipStringId(window->GetId())) {
      const std::string text = LoadString(*stringId);
      if (!text.empty()) window->SetToolTip(ToWx(text));
    }
    return Event_Skip;
  }

 private:
  void Remember(wxWindow* window) {
    earlier_.insert(window);
    for (wxWindow* child : window->GetChildren()) Remember(child);
  }

  // Windows that existed at installation; they may still be realised later.
  std::unordered_set<const wxWindow*> earlier_;
};

// Lives until the process ends (or a test removes it): the toolkit may still
// deliver events while it shuts down.
ControlToolTipFilter* g_filter = nullptr;

}  // namespace

bool InstallControlToolTips() {
  if (g_filter != nullptr) return false;
  g_filter = new ControlToolTipFilter();
  return true;
}

void RemoveControlToolTips() {
  delete g_filter;
  g_filter = nullptr;
}
