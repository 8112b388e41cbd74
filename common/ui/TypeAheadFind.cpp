/*
 * Keeps the typed letters and the time of the last one, and searches the names round from a
 * starting entry.
 */
#include "TypeAheadFind.h"

#include <wx/event.h>
#include <wx/time.h>

namespace {
// Keys further apart than this start a new name.
constexpr long long kPauseMs = 1000;
}  // namespace

bool CTypeAheadFind::Typing() const {
  return !typed_.empty() && wxGetLocalTimeMillis().GetValue() - typedAt_ <= kPauseMs;
}

bool CTypeAheadFind::Takes(const wxKeyEvent& event) const {
  if (event.ControlDown() || event.AltDown() || event.MetaDown()) return false;
  const wxChar typed = event.GetUnicodeKey();
  return typed >= 32 && typed != 127 && (typed != ' ' || Typing());
}

long CTypeAheadFind::Find(wxChar typed, long current, long count, const std::function<wxString(long)>& nameOf) {
  if (!Typing()) typed_.clear();
  typedAt_ = wxGetLocalTimeMillis().GetValue();
  typed_ += typed;
  // Starting at the current entry keeps it while the longer name still matches.
  long found = FirstFrom(typed_, current < 0 ? 0 : current, count, nameOf);
  // Repeating a letter, as "aa" over "apple", "avocado" from 0, finds no "aa" and steps with "a"
  // from entry 1: "avocado".
  if (found < 0 && typed_.find_first_not_of(typed_[0]) == wxString::npos)
    found = FirstFrom(typed_.Left(1), current + 1, count, nameOf);
  return found;
}

long CTypeAheadFind::FirstFrom(const wxString& prefix, long from, long count,
                               const std::function<wxString(long)>& nameOf) const {
  if (count <= 0) return -1;
  const wxString wanted = prefix.Lower();
  for (long i = 0; i < count; ++i) {
    // Wraps so each entry is tried once: from 2 of 3 it tries 2, 0, 1.
    const long at = ((from % count) + count + i) % count;
    if (nameOf(at).Lower().StartsWith(wanted)) return at;
  }
  return -1;
}
