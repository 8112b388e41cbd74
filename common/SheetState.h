// What a resizable property sheet remembers in its section of the program's
// profile: the page that was active when it closed ("CurrentPageIndx") and its
// placement ("WindowPlacement", the 44-byte record).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "WindowPlacement.h"

class CSheetState {
 public:
  explicit CSheetState(std::string_view section) : section_(section) {}

  bool HasSection() const { return !section_.empty(); }
  // The page to open on: `requested`, or for -1 the stored page (0 when none).
  int StartPage(int requested) const;
  // A page index that names no page of the sheet opens the first one.
  static int ResolvePage(int index, int pageCount) {
    return index >= 0 && index < pageCount ? index : 0;
  }
  // Only a record of exactly 44 bytes is taken.
  std::optional<WindowPlacement> LoadPlacement() const;
  void Save(int activePage, const WindowPlacement& placement) const;

 private:
  std::string section_;
};
