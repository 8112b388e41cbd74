// Decoding of archive entry names that are not stored as UTF-8.
#pragma once

#include <string>
#include <string_view>

bool IsValidUtf8(std::string_view text);
// Appends one code point of the Basic Multilingual Plane, which every table
// of a legacy code page stays within.
void AppendUtf8(std::string& out, char32_t cp);
std::string Cp437ToUtf8(std::string_view text);
// A name kept as UTF-8 when it is valid UTF-8, else decoded from CP437 (texts
// with no archive of names to decide from; names go through LegacyNameDecoder).
std::string NameToUtf8(std::string_view raw);
