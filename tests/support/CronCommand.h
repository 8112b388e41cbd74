// What cron hands to /bin/sh: "\%" as "%", the command cut at a bare "%".
#pragma once

#include <string>

inline std::string AsCronHandsItOn(const std::string& command) {
  std::string out;
  bool escaped = false;
  for (const char c : command) {
    if (escaped) {
      if (c == '%') out.back() = '%';
      else out += c;
      escaped = false;
      continue;
    }
    if (c == '\\') escaped = true;
    if (c == '%') break;
    out += c;
  }
  return out;
}
