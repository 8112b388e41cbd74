// The items an operation reported as failed (code 293 of the host callback),
// so an error box names the entry that failed, and a log lists every one; and
// the items it did otherwise than asked (code 294), told after a success.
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
  // Keeps the failure or warning a callback reports; other codes change nothing.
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

  // The warnings kept (as bounded as the failures), each a whole sentence.
  const std::vector<std::string>& warnings() const { return warnings_; }
  size_t warningCount() const { return warningCount_; }
  // Lines for a box after the operation: each warning kept, then how many more.
  std::string DescribeWarnings() const;

 private:
  std::vector<ItemFailure> kept_;
  size_t count_ = 0;
  std::vector<std::string> warnings_;
  size_t warningCount_ = 0;
};
