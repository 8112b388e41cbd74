// The list's appearance as the View page edits it, kept in the record as the
// list-view style bits: 0x20 full-row selection, 0x1 grid lines, 0x40
// single-click activation, 0x8 hover selection, 0x800 underline at the
// pointer, 0x1000 underline always.
#pragma once

#include <functional>
#include <vector>

enum ListUnderline : int {
  kUnderlineNever = 0x48,
  kUnderlineAtPointer = 0x848,
  kUnderlineAlways = 0x1848,
};

struct ListAppearance {
  bool fullRow = false;
  bool grid = false;
  bool singleClick = false;
  int underline = kUnderlineNever;  // used with single click only

  static ListAppearance Decode(int flags);
  // `flags` with the page's bits replaced; double click clears all of 0x1848.
  int Encode(int flags) const;
};

// The column commands "Default Columns" runs on a list whose column kinds
// `shown` answers for: Type, Modified, Original, Compressed and Path shown,
// CRC, Attributes, Method and Ratio hidden, Name and Encryption as they are.
std::vector<int> DefaultColumnsCommands(const std::function<bool(int kind)>& shown);
