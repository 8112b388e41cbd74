// Profile (INI) files: "[section]" lines and "key=value" lines, section and key
// names compared without regard to case, values trimmed and unquoted on reading.
// A missing section, key or file name gives the failure value.
#pragma once

#include <string>
#include <string_view>

struct IniRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

std::string ReadIniString(std::string_view section, std::string_view key, std::string_view file);
std::string ReadIniStringDefault(std::string_view section, std::string_view key,
                                 std::string_view file, std::string_view defaultText);
// The leading decimal number of the value; `defaultValue` when the key is missing.
int ReadIniInt(std::string_view section, std::string_view key, std::string_view file,
               int defaultValue);
int ReadIniIntOrZero(std::string_view section, std::string_view key, std::string_view file);
// Sets the key, adding the section or the key when missing. The file is replaced
// as a whole, so a reader never sees half of it. 1 on success; 0 also for a text
// or name that would break the line structure (a line break, or "=" or "]" in a name).
int WriteIniString(std::string_view section, std::string_view key, std::string_view text,
                   std::string_view file);
// Reads "left,top,right,bottom", taking the numbers from the right; a number
// whose comma is missing keeps the rectangle's field. An empty value gives four
// zeros and 1; otherwise 0.
int ReadIniRect(IniRect* rect, std::string_view section, std::string_view key,
                std::string_view file);
