// Control ids and the string ids of their tips. Windows ids in the toolkit's
// reserved 4999-5999 range are moved up by kMovedControlIdOffset; a tip is still
// looked up under the original number.
#pragma once

#include <optional>

constexpr int kReservedIdFirst = 4999;
constexpr int kReservedIdLast = 5999;
constexpr int kMovedControlIdOffset = 10000;

// The id a control numbered `classicId` gets in a window.
constexpr int WindowControlId(int classicId) {
  return classicId >= kReservedIdFirst && classicId <= kReservedIdLast ? classicId + kMovedControlIdOffset
                                                                       : classicId;
}
constexpr int ClassicControlId(int windowId) {
  return windowId >= kReservedIdFirst + kMovedControlIdOffset &&
                 windowId <= kReservedIdLast + kMovedControlIdOffset
             ? windowId - kMovedControlIdOffset
             : windowId;
}

// The string id of a control's tip: its classic id taken as unsigned, from 38 up.
inline std::optional<unsigned> ControlTipStringId(int windowId) {
  const unsigned id = static_cast<unsigned>(ClassicControlId(windowId));
  if (id < 38) return std::nullopt;
  return id;
}
