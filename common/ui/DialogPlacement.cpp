#include "DialogPlacement.h"

#include <algorithm>
#include <vector>

#include <wx/display.h>
#include <wx/toplevel.h>

#include "ProgramProfile.h"
#include "WindowPlacement.h"

namespace {
constexpr char kPlacementValue[] = "WindowPlacement";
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
  std::vector<PlacementRect> displays;
  for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) {
    const wxRect area = wxDisplay(i).GetClientArea();
    displays.push_back({area.GetLeft(), area.GetTop(), area.GetRight() + 1, area.GetBottom() + 1});
  }
  const PlacementRect fitted = FitOntoDisplays(placement->normal, displays);
  window->SetSize(fitted.left, fitted.top, std::max(fitted.Width(), window->GetMinSize().GetWidth()),
                  std::max(fitted.Height(), window->GetMinSize().GetHeight()));
  return true;
}

void SaveDialogPlacement(const wxTopLevelWindow* window, const std::string& section) {
  WindowPlacement placement;
  placement.showCmd = window->IsMaximized() ? WindowPlacement::kShowMaximized
                                            : WindowPlacement::kShowNormal;
  const wxRect rect = window->GetRect();
  placement.normal = {rect.GetLeft(), rect.GetTop(), rect.GetRight() + 1, rect.GetBottom() + 1};
  const auto bytes = placement.Encode();
  ProgramProfile().WriteBinary(section, kPlacementValue, bytes.data(), bytes.size());
}
