/*
 * Converts between the list-view style bits in the settings record and the View page's boxes. It
 * also picks the column commands that bring a list back to its default columns.
 */
#include "ViewSettingsModel.h"

#include "ListColumns.h"

namespace {

constexpr int kFullRow = 0x20;
constexpr int kGrid = 0x1;
constexpr int kOneClick = 0x40;

bool HasAll(int flags, int bits) { return (flags & bits) == bits; }

}  // namespace

ListAppearance ListAppearance::Decode(int flags) {
  ListAppearance appearance;
  appearance.fullRow = flags & kFullRow;
  appearance.grid = flags & kGrid;
  appearance.singleClick = flags & kOneClick;
  // 0x1848 is tested first since it contains 0x848, which contains 0x48; flags lacking any of 0x48
  // read as never.
  appearance.underline = HasAll(flags, kUnderlineAlways)      ? kUnderlineAlways
                         : HasAll(flags, kUnderlineAtPointer) ? kUnderlineAtPointer
                                                              : kUnderlineNever;
  return appearance;
}

int ListAppearance::Encode(int flags) const {
  flags = fullRow ? flags | kFullRow : flags & ~kFullRow;
  flags = grid ? flags | kGrid : flags & ~kGrid;
  // Clearing all of 0x1848 and then adding `underline` leaves exactly one mask set; without single
  // click the 0x40 and 0x8 bits stay cleared.
  flags &= ~kUnderlineAlways;
  if (singleClick) flags |= underline;
  return flags;
}

// A command is listed only for a kind whose state differs from the default: a default column that
// is hidden, or an extra one that is shown.
std::vector<int> DefaultColumnsCommands(const std::function<bool(int kind)>& shown) {
  std::vector<int> commands;
  for (const int kind : {COL_TYPE, COL_MODIFIED, COL_ORIGINAL, COL_COMPRESSED, COL_PATH})
    if (!shown(kind)) commands.push_back(ListViewColumnTable()[kind].commandId);
  for (const int kind : {COL_CRC, COL_ATTRIBUTE, COL_METHOD, COL_RATIO})
    if (shown(kind)) commands.push_back(ListViewColumnTable()[kind].commandId);
  return commands;
}
