/*
 * Finds texts by a linear search over the entries, and keeps the one registered program table in a
 * file-level pointer that LoadString reads.
 */
#include "StringTable.h"

namespace {
const CStringTable* programTable = nullptr;
}

const StringTableEntry* CStringTable::Find(unsigned id) const {
  for (const auto& entry : entries_) {
    // With duplicate ids, the first entry wins.
    if (entry.id == id) return &entry;
  }
  return nullptr;
}

std::string CStringTable::Load(unsigned id) const {
  const StringTableEntry* entry = Find(id);
  // An entry whose text is null loads as empty, the same as a missing id.
  return entry != nullptr && entry->text != nullptr ? entry->text : "";
}

bool CStringTable::Contains(unsigned id) const { return Find(id) != nullptr; }

void RegisterProgramStringTable(const CStringTable* table) { programTable = table; }

const CStringTable* ProgramStringTable() { return programTable; }

std::string LoadString(unsigned id) {
  return programTable != nullptr ? programTable->Load(id) : std::string();
}
