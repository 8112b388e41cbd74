// Typing a name in a list: keys that follow each other within a second make one
// name, and the list goes to the first entry from the current one on whose name
// starts with it, letter case aside; one letter pressed again and again steps
// through the names it begins.
#pragma once

#include <functional>

#include <wx/string.h>

class wxKeyEvent;

class CTypeAheadFind {
 public:
  // Whether a key typed in the list belongs to a name: printable, without Ctrl
  // or Alt; a space only inside a name (alone it selects, as in any list).
  bool Takes(const wxKeyEvent& event) const;
  // The entry to go to after `typed` (-1: none), of `count` entries named by
  // `nameOf`, `current` the current one (-1: none).
  long Find(wxChar typed, long current, long count, const std::function<wxString(long)>& nameOf);
  void Reset() { typed_.clear(); }

 private:
  long FirstFrom(const wxString& prefix, long from, long count,
                 const std::function<wxString(long)>& nameOf) const;
  bool Typing() const;

  wxString typed_;
  long long typedAt_ = 0;
};
