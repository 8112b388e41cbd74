// Decoding of archive entry names that are not stored as UTF-8.
#pragma once

#include <string>
#include <string_view>

bool IsValidUtf8(std::string_view text);
std::string Cp437ToUtf8(std::string_view text);
// Shift-JIS (CP932, where byte 0x5C is a backslash) to UTF-8; false when the text
// is not valid CP932.
bool ShiftJisToUtf8(std::string_view text, std::string* out);
// A name kept as UTF-8 when it is valid UTF-8, else decoded from CP437.
std::string NameToUtf8(std::string_view raw);
// A name written by a DOS or Windows tool in its code page: Shift-JIS when it is
// not UTF-8 but valid CP932 with at least one double-byte character, else CP437.
// Decode before looking for `\` separators: a double-byte character's second
// byte may be 0x5C.
std::string OemNameToUtf8(std::string_view raw);
// A name kept as UTF-8 when it is valid UTF-8, else as OemNameToUtf8 (LHA names,
// ZIP names from Unix hosts).
std::string Utf8OrOemNameToUtf8(std::string_view raw);
