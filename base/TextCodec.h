// Decoding of archive entry names that are not stored as UTF-8.
#pragma once

#include <string>
#include <string_view>

bool IsValidUtf8(std::string_view text);
std::string Cp437ToUtf8(std::string_view text);
// Shift-JIS to UTF-8; empty optional result is signalled by returning false.
bool ShiftJisToUtf8(std::string_view text, std::string* out);
// A name kept as UTF-8 when it is valid UTF-8, else decoded from CP437.
std::string NameToUtf8(std::string_view raw);
// As NameToUtf8, trying Shift-JIS before CP437 (LHA names).
std::string JapaneseNameToUtf8(std::string_view raw);
