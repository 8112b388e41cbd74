// Launchers as .desktop files (Desktop Entry Specification), written and read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace shell {

// A value of the "string" type in a key file: backslash, newline, tab and
// return escaped.
std::string EscapeKeyFileString(std::string_view text);
// One argument of an Exec= line: quoted when it holds a reserved character, with
// '"', '`', '$' and '\' escaped inside the quotes; '%' doubled so it is never a
// field code. `alwaysQuote` quotes it whatever it holds, as launchers of a
// program in a folder the user picks write it.
std::string QuoteExecArgument(std::string_view argument, bool alwaysQuote = false);
// The Exec= value of a command, with the string-value escapes applied.
std::string BuildExecValue(const std::vector<std::string>& command);
// The command of an Exec= value as written in a file (field codes left in place).
std::vector<std::string> ParseExecValue(std::string_view value);

// Writes a launcher that starts `target` with `arguments`. The file is replaced
// atomically and made executable, as desktops require of trusted launchers.
// 0 on success, else an errno value.
int WriteDesktopEntry(const std::string& file, const std::string& target,
                      const std::vector<std::string>& arguments, std::string_view name,
                      std::string_view comment);

// The value of `key` in `group` of a key file (.desktop, mimeapps.list, ...), as
// written; empty when the file, group or key is missing.
std::string ReadKeyFileValue(const std::string& file, std::string_view group,
                             std::string_view key);
// The value of `key` in the [Desktop Entry] group of a file, as written.
std::string ReadDesktopEntryValue(const std::string& file, std::string_view key);

}  // namespace shell
