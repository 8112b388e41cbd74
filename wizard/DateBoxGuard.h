// Keeps a date box to dates: the toolkit's box parses what is typed as it
// goes, so "12/14/20" became the year 20 and letters left a nonsense date.
// Keys other than digits and the date's separators are refused, and a text
// that leaves the box as no date (or a year before 1970) gives back the
// last date the box held.
#pragma once

#include <wx/datetime.h>

class wxDatePickerCtrl;
class wxFocusEvent;
class wxKeyEvent;
class wxTextCtrl;

class CDateBoxGuard {
 public:
  explicit CDateBoxGuard(wxDatePickerCtrl* box);
  ~CDateBoxGuard();
  CDateBoxGuard(const CDateBoxGuard&) = delete;
  CDateBoxGuard& operator=(const CDateBoxGuard&) = delete;

  // The box's date, or the last good one while the box holds none.
  wxDateTime Date() const;
  static bool IsSensible(const wxDateTime& date);

 private:
  void Remember();
  void OnChar(wxKeyEvent& event);
  void OnSetFocus(wxFocusEvent& event);
  void OnKillFocus(wxFocusEvent& event);

  wxDatePickerCtrl* box_;
  wxTextCtrl* entry_;
  wxDateTime last_;
};
