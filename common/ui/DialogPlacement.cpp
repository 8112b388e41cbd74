#include "DialogPlacement.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <wx/display.h>
#include <wx/event.h>
#include <wx/time.h>
#include <wx/toplevel.h>

#include "GtkGlue.h"
#include "ProgramProfile.h"
#include "WindowPlacement.h"

namespace {

constexpr char kPlacementValue[] = "WindowPlacement";

// The placement a window was given, kept on it until the window manager has
// framed it and the toolkit has set the size again: a window closed before
// that (a logout at once after the start) is saved as it was given, not as
// the inside that stood in for the frame meanwhile.
class GivenPlacement : public wxClientData {
 public:
  explicit GivenPlacement(const WindowPlacement& placement) : placement(placement) {}
  WindowPlacement placement;
  bool settled = false;
};

GivenPlacement* GivenPlacementOf(const wxTopLevelWindow* window) {
  return dynamic_cast<GivenPlacement*>(window->GetClientObject());
}

#ifdef __WXGTK__
bool SameBorders(const wxTopLevelWindow::DecorSize& a, const wxTopLevelWindow::DecorSize& b) {
  return a.left == b.left && a.right == b.right && a.top == b.top && a.bottom == b.bottom;
}

// The toolkit sizes the inside of a window from the borders it expects: none
// before the window manager has told any, else those another window of the
// kind had (a resizable dialog gets a grip a fixed one lacks). When this
// window's own borders come and differ, the rectangle is set again, so the
// frame, not the inside, keeps the remembered size. A manager that draws no
// borders never tells any: the watch ends after a while.
void WatchForBorders(wxTopLevelWindow* window, const wxRect& rect) {
  struct Watch {
    wxTopLevelWindow::DecorSize expected;
    wxLongLong started = wxGetLocalTimeMillis();
    bool done = false;
  };
  auto watch = std::make_shared<Watch>(Watch{window->m_decorSize});
  const auto check = [window, rect, watch] {
    if (watch->done) return;
    const bool told = !SameBorders(window->m_decorSize, watch->expected);
    const bool late = wxGetLocalTimeMillis() - watch->started > 5000;
    if (!told && !late) return;
    watch->done = true;
    // Once the toolkit has finished taking the borders in: set from inside
    // that, the size is lost to the frame's next configure.
    window->CallAfter([window, rect, told] {
      if (told && !window->IsMaximized() && window->GetRect() != rect) window->SetSize(rect);
      if (GivenPlacement* given = GivenPlacementOf(window)) given->settled = true;
    });
  };
  // Left bound once done: unbinding from inside the toolkit's own dispatch is not safe.
  window->Bind(wxEVT_IDLE, [check](wxIdleEvent& event) {
    event.Skip();
    check();
  });
  window->Bind(wxEVT_SIZE, [check](wxSizeEvent& event) {
    event.Skip();
    check();
  });
}
#endif

}  // namespace

void ApplyWindowPlacement(wxTopLevelWindow* window, const WindowPlacement& placement) {
  std::vector<PlacementRect> displays;
  for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) {
    const wxRect area = wxDisplay(i).GetClientArea();
    displays.push_back({area.GetLeft(), area.GetTop(), area.GetRight() + 1, area.GetBottom() + 1});
  }
  const PlacementRect fitted = FitOntoDisplays(placement.normal, displays);
  const wxRect rect(fitted.left, fitted.top, std::max(fitted.Width(), window->GetMinSize().GetWidth()),
                    std::max(fitted.Height(), window->GetMinSize().GetHeight()));
  window->SetSize(rect);
  WindowPlacement given = placement;
  given.normal = {rect.GetLeft(), rect.GetTop(), rect.GetRight() + 1, rect.GetBottom() + 1};
  window->SetClientObject(new GivenPlacement(given));
#ifdef __WXGTK__
  WatchForBorders(window, rect);
#else
  GivenPlacementOf(window)->settled = true;
#endif
  if (placement.showCmd == WindowPlacement::kShowMaximized) window->Maximize();
}

WindowPlacement WindowPlacementOf(const wxTopLevelWindow* window) {
  if (const GivenPlacement* given = GivenPlacementOf(window); given != nullptr && !given->settled)
    return given->placement;
  WindowPlacement placement;
  placement.showCmd = window->IsMaximized() ? WindowPlacement::kShowMaximized
                                            : WindowPlacement::kShowNormal;
  wxRect rect = window->GetRect();
#ifdef __WXGTK__
  // The frame's corner, as the window is placed again at the next start.
  if (wxPoint frame; !window->IsMaximized() && gtk_glue::FrameOrigin(const_cast<wxTopLevelWindow*>(window), &frame))
    rect.SetPosition(frame);
#endif
  placement.normal = {rect.GetLeft(), rect.GetTop(), rect.GetRight() + 1, rect.GetBottom() + 1};
  return placement;
}

bool RestoreDialogPlacement(wxTopLevelWindow* window, const std::string& section) {
  std::vector<uint8_t> record;
  const auto placement = ProgramProfile().GetBinary(section, kPlacementValue, &record)
                             ? WindowPlacement::Decode(record)
                             : std::nullopt;
  if (!placement) {
    window->CentreOnParent();
    return false;
  }
  ApplyWindowPlacement(window, *placement);
  return true;
}

void SaveDialogPlacement(const wxTopLevelWindow* window, const std::string& section) {
  const auto bytes = WindowPlacementOf(window).Encode();
  ProgramProfile().WriteBinary(section, kPlacementValue, bytes.data(), bytes.size());
}
