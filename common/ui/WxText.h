// UTF-8 std::string to and from wxString at the GUI edge.
#pragma once

#include <string>
#include <wx/string.h>

#include "TextCodec.h"

// A name that is no UTF-8 (a file name's raw bytes kept from an archive) shows
// each byte that does not decode as U+FFFD, as the desktop's file managers do.
inline wxString ToWx(const std::string& text) {
  if (IsValidUtf8(text)) return wxString::FromUTF8(text.data(), text.size());
  std::string shown;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length > 0 && i + length <= text.size() && IsValidUtf8(std::string_view(text).substr(i, length))) {
      shown.append(text, i, length);
      i += length;
    } else {
      shown += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return wxString::FromUTF8(shown.data(), shown.size());
}
inline std::string FromWx(const wxString& text) {
  const wxScopedCharBuffer utf8 = text.utf8_str();
  return std::string(utf8.data(), utf8.length());
}
