/*
 * Keeps a combo box's history in the user's registry hive. SetListName builds the key path. Load
 * reads the values prefix0 up to prefix(limit-1), skipping gaps and repeats. Save loads what is
 * already stored, merges it behind the window's own texts and rewrites the values in order. Load
 * and Save do nothing until a list name is set, and Save reads before it writes so entries that
 * another window saved in the meantime survive.
 */
#include "HistoryStore.h"

#include <algorithm>

#include "Registry.h"

CHistoryStore::CHistoryStore(std::string_view parentKey, std::string_view valuePrefix, int limit)
    : parentKey_(parentKey), valuePrefix_(valuePrefix), limit_(limit) {}

void CHistoryStore::SetListName(std::string_view listName) {
  // An empty name is ignored, so an earlier list name keeps its key path.
  if (listName.empty()) return;
  keyPath_ = parentKey_;
  // Joins with exactly one backslash: parent "Software\App" and list "Find" give
  // "Software\App\Find", and a parent already ending in a backslash gets none added.
  if (!keyPath_.empty() && keyPath_.back() != '\\') keyPath_ += '\\';
  keyPath_ += listName;
}

std::string CHistoryStore::ValueName(int index) const {
  return valuePrefix_ + std::to_string(index);
}

bool CHistoryStore::Load(std::vector<std::string>* texts) const {
  texts->clear();
  if (!HasListName()) return false;
  HKEY key = nullptr;
  if (RegOpenKey(HKEY_CURRENT_USER, keyPath_, &key) != ERROR_SUCCESS) return false;
  for (int n = 0; n < limit_; ++n) {
    std::string text;
    // A missing value is skipped rather than ending the loop, so values 3 and up still load when
    // value 2 is absent; of repeated texts only the first, newest one is kept.
    if (RegGetString(key, ValueName(n), &text) != ERROR_SUCCESS || !IsStorable(text)) continue;
    if (std::find(texts->begin(), texts->end(), text) == texts->end()) texts->push_back(text);
  }
  RegCloseKey(key);
  return true;
}

std::vector<std::string> CHistoryStore::Merge(const std::vector<std::string>& items,
                                              std::string_view editText,
                                              const std::vector<std::string>& stored, int limit) {
  std::vector<std::string> merged;
  const auto add = [&](std::string_view text) {
    // Items {a, b}, edit text c, stored {b, d, e} and limit 4 give a, b, c, d: b is not added
    // twice and e finds no room.
    if (static_cast<int>(merged.size()) >= limit || !IsStorable(text)) return;
    if (std::find(merged.begin(), merged.end(), text) == merged.end()) merged.emplace_back(text);
  };
  for (const std::string& item : items) add(item);
  add(editText);
  for (const std::string& text : stored) add(text);
  return merged;
}

bool CHistoryStore::Save(const std::vector<std::string>& items, std::string_view editText) const {
  if (!HasListName()) return false;
  std::vector<std::string> stored;
  // A failed load leaves stored empty, so only the window's list is written.
  Load(&stored);
  const std::vector<std::string> merged = Merge(items, editText, stored, limit_);
  HKEY key = nullptr;
  if (RegCreateKey(HKEY_CURRENT_USER, keyPath_, &key) != ERROR_SUCCESS) return false;
  bool ok = true;
  for (int n = 0; n < limit_ && ok; ++n) {
    if (n < static_cast<int>(merged.size())) {
      ok = RegSetString(key, ValueName(n), merged[n]) == ERROR_SUCCESS;
    } else {
      // Values past the merged list are removed so a shorter list leaves no old entries behind; a
      // value that is already missing counts as done.
      const long deleted = RegDeleteValue(key, ValueName(n));
      ok = deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND;
    }
  }
  RegCloseKey(key);
  return ok;
}
