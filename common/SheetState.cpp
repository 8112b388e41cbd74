/*
 * Keeps the sheet's start page and placement in its profile section; with no section nothing is
 * read or written.
 */
#include "SheetState.h"

#include <vector>

#include "ProgramProfile.h"

namespace {
constexpr char kPageValue[] = "CurrentPageIndx";
constexpr char kPlacementValue[] = "WindowPlacement";
}  // namespace

int CSheetState::StartPage(int requested) const {
  // An explicit page wins; -1 reads the stored page, or gives 0 when there is no section.
  if (requested != -1 || !HasSection()) return requested == -1 ? 0 : requested;
  return static_cast<int>(ProgramProfile().GetInt(section_, kPageValue, 0));
}

std::optional<WindowPlacement> CSheetState::LoadPlacement() const {
  std::vector<uint8_t> record;
  if (!HasSection() || !ProgramProfile().GetBinary(section_, kPlacementValue, &record))
    return std::nullopt;
  return WindowPlacement::Decode(record);
}

void CSheetState::Save(int activePage, const WindowPlacement& placement) const {
  if (!HasSection()) return;
  // The placement is stored as the binary record that LoadPlacement decodes, and the page as an
  // integer beside it.
  const auto record = placement.Encode();
  ProgramProfile().WriteBinary(section_, kPlacementValue, record.data(), record.size());
  ProgramProfile().WriteInt(section_, kPageValue, static_cast<uint32_t>(activePage));
}
