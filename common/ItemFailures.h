// The items an operation reported as failed (code 293 of the host callback),
// so an error box names the entry that failed, and a log lists every one.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct ItemFailure {
  std::string name;
  int code = 0;  // the item's result code
};

class ItemFailures {
 public:
  void Clear();
  // Keeps the failure a callback reports; other codes change nothing.
  void Note(int code, const char* text, int percent);
  bool empty() const { return count_ == 0; }
  size_t count() const { return count_; }
  // The failures kept, in the order reported: the first few hundred, so a
  // damaged archive of a million entries holds no more memory than a small one.
  const std::vector<ItemFailure>& kept() const { return kept_; }

  // One line for a box under the operation's error text: the entry that failed
  // with its code's text, or how many failed and the first of them. Empty when
  // no item failed.
  // `archiveType` names the kind in the texts that name one.
  std::string Describe(int archiveType = 0) const;

 private:
  std::vector<ItemFailure> kept_;
  size_t count_ = 0;
};
