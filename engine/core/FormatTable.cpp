/*
 * Keeps handler rows in insertion order and drops any row whose handler is null. Lookup is a
 * linear search that returns the first row listing the type.
 */
#include "FormatTable.h"

#include <algorithm>

void FormatTable::Add(std::vector<int> types, std::unique_ptr<IFormatHandler> handler) {
  if (handler) rows_.push_back({std::move(types), std::move(handler)});
}

IFormatHandler* FormatTable::Find(int type) const {
  for (const auto& row : rows_)
    if (std::find(row.types.begin(), row.types.end(), type) != row.types.end())
      return row.handler.get();
  return nullptr;
}
