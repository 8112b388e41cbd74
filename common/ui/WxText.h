// UTF-8 std::string to and from wxString at the GUI edge.
#pragma once

#include <string>
#include <wx/string.h>

inline wxString ToWx(const std::string& text) { return wxString::FromUTF8(text.data(), text.size()); }
inline std::string FromWx(const wxString& text) {
  const wxScopedCharBuffer utf8 = text.utf8_str();
  return std::string(utf8.data(), utf8.length());
}
