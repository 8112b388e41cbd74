// The remembered texts of a history combo box: values "<prefix><n>" (n from 0,
// value 0 the newest) under one key of the user's hive, made of a parent key
// fixed per program and class and a list name its window gives.
//
// Nothing is read or written before the list name is set. Saving merges the
// window's list with what is stored, so two windows (or programs) sharing a list
// keep each other's entries; texts compare exactly, as they are host paths.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class CHistoryStore {
 public:
  // Texts longer than this are refused rather than cut into another path.
  static constexpr size_t kMaxTextLength = 4095;

  CHistoryStore(std::string_view parentKey, std::string_view valuePrefix, int limit);

  void SetListName(std::string_view listName);
  bool HasListName() const { return !keyPath_.empty(); }
  const std::string& KeyPath() const { return keyPath_; }
  int Limit() const { return limit_; }

  // The stored texts, newest first, without empty, duplicate or too long ones.
  // False when there is no list name or no stored list.
  bool Load(std::vector<std::string>* texts) const;
  // Writes the merged list (see Merge), creating the key, and deletes stored
  // values past its end. False without a list name or when the hive refused.
  bool Save(const std::vector<std::string>& items, std::string_view editText) const;

  // The window's items in their order, then its edit text, then the stored texts
  // not among them; empty, duplicate and too long texts dropped; at most `limit`.
  static std::vector<std::string> Merge(const std::vector<std::string>& items,
                                        std::string_view editText,
                                        const std::vector<std::string>& stored, int limit);
  static bool IsStorable(std::string_view text) {
    return !text.empty() && text.size() <= kMaxTextLength;
  }

 private:
  std::string ValueName(int index) const;

  std::string parentKey_;
  std::string valuePrefix_;
  int limit_;
  std::string keyPath_;
};
