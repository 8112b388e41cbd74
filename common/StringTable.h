// The texts of a program keyed by their numbers. Each program defines one table
// (an array of {id, text}) and registers it at start; code loads texts by number
// and fills their placeholders with FormatString.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "TextFormat.h"

struct StringTableEntry {
  unsigned id;
  const char* text;
};

class CStringTable {
 public:
  template <size_t N>
  constexpr explicit CStringTable(const StringTableEntry (&entries)[N]) : entries_(entries, N) {}

  // The text of `id`; empty when the table has none.
  std::string Load(unsigned id) const;
  bool Contains(unsigned id) const;
  std::span<const StringTableEntry> entries() const { return entries_; }

 private:
  const StringTableEntry* Find(unsigned id) const;
  std::span<const StringTableEntry> entries_;
};

// The running program's table; LoadString finds nothing before one is registered.
void RegisterProgramStringTable(const CStringTable* table);
const CStringTable* ProgramStringTable();

std::string LoadString(unsigned id);

// LoadString(id) with its placeholders filled from the typed arguments.
template <typename... Args>
std::string FormatString(unsigned id, const Args&... args) {
  return FormatText(LoadString(id), {FormatArg(args)...});
}
