/*
 * Writes and reads launcher files in the key-file format of .desktop entries. A command becomes an
 * Exec= value in two layers: QuoteExecArgument quotes each argument for the launcher, then
 * BuildExecValue joins the arguments and applies the string-value escapes through
 * EscapeKeyFileString. ParseExecValue undoes these in reverse order, unescaping first and then
 * splitting into words. WriteDesktopEntry builds the whole entry text and swaps it in through a
 * temporary file. ReadKeyFileValue returns a raw value, which callers unescape or parse
 * themselves.
 */
#include "DesktopEntry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "WholeBytes.h"

namespace shell {

namespace {

// Characters that force an argument into quotes; an argument without any of them, and not empty,
// is written bare.
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";

// Reverses the string-value escapes: a\sb becomes "a b", an unknown escape such as \; keeps just
// the character after the backslash, and a lone backslash at the very end is kept as it is.
std::string UnescapeStringValue(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    switch (text[++i]) {
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      default: out += text[i];
    }
  }
  return out;
}

}  // namespace

std::string EscapeKeyFileString(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

std::string QuoteExecArgument(std::string_view argument, bool alwaysQuote) {
  std::string out;
  // Empty arguments are quoted too, so they survive as "" rather than vanishing between two
  // spaces.
  const bool quote = alwaysQuote || argument.empty() || argument.find_first_of(kReserved) != std::string_view::npos;
  if (quote) out += '"';
  for (const char c : argument) {
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    // Doubled whether quoted or not, so 50% becomes 50%% and is not read as a field code.
    if (c == '%') out += '%';
    out += c;
  }
  if (quote) out += '"';
  return out;
}

std::string BuildExecValue(const std::vector<std::string>& command) {
  std::string line;
  for (const auto& argument : command) {
    if (!line.empty()) line += ' ';
    line += QuoteExecArgument(argument);
  }
  // Escaping after quoting doubles the backslashes that quoting added: the argument a\b becomes
  // "a\\b" and then "a\\\\b" in the file.
  return EscapeKeyFileString(line);
}

std::vector<std::string> ParseExecValue(std::string_view value) {
  // The string-value escapes are undone first, so the quote and backslash rules below see the line
  // as QuoteExecArgument built it.
  const std::string line = UnescapeStringValue(value);
  std::vector<std::string> command;
  std::string word;
  bool inWord = false, quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '\\' && i + 1 < line.size()) word += line[++i];
      else if (c == '"') quoted = false;
      else if (c == '%' && i + 1 < line.size() && line[i + 1] == '%') word += line[++i];
      else word += c;
    } else if (c == '"') {
      // An opening quote also marks a word as begun, so "" on its own yields an empty argument.
      quoted = inWord = true;
    } else if (c == ' ' || c == '\t') {
      if (inWord) command.push_back(word);
      word.clear();
      inWord = false;
    } else {
      // Outside quotes, %% also collapses to %, while a single % such as %f is kept, so field
      // codes stay in place.
      if (c == '%' && i + 1 < line.size() && line[i + 1] == '%') ++i;
      word += c;
      inWord = true;
    }
  }
  if (inWord) command.push_back(word);
  return command;
}

int WriteDesktopEntry(const std::string& file, const std::string& target,
                      const std::vector<std::string>& arguments, std::string_view name,
                      std::string_view comment) {
  if (file.empty() || target.empty()) return EINVAL;
  std::vector<std::string> command{target};
  command.insert(command.end(), arguments.begin(), arguments.end());
  std::string text = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
  // Without a name, the target path is shown.
  const std::string shownName(name.empty() ? std::string_view(target) : name);
  text += "Name=" + EscapeKeyFileString(shownName) + "\n";
  if (!comment.empty()) text += "Comment=" + EscapeKeyFileString(comment) + "\n";
  text += "Exec=" + BuildExecValue(command) + "\nTerminal=false\n";

  // The temporary sits beside the file so that rename stays on one filesystem and replaces the
  // file in one step; mkstemp fills in the six X's.
  std::string temporary = file + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return errno;
  const bool written = whole_bytes::Write(fd, text.data(), text.size()) && ::fchmod(fd, 0755) == 0 && ::fsync(fd) == 0;
  // Saved before close, which may change errno.
  const int error = errno;
  ::close(fd);
  if (!written || ::rename(temporary.c_str(), file.c_str()) != 0) {
    // A failed write reports the saved error and a failed rename reports its own; an errno of 0 is
    // reported as EIO.
    const int failure = written ? errno : error;
    ::unlink(temporary.c_str());
    return failure != 0 ? failure : EIO;
  }
  return 0;
}

std::string ReadKeyFileValue(const std::string& file, std::string_view group,
                             std::string_view key) {
  std::ifstream in(file);
  const std::string header = "[" + std::string(group) + "]";
  const std::string prefix = std::string(key) + "=";
  bool inGroup = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.front() == '[') {
      // Any header switches the group, and a later header with the same name enters that group
      // again.
      inGroup = line == header;
    } else if (inGroup && line.rfind(prefix, 0) == 0) {
      return line.substr(prefix.size());
    }
  }
  // A missing file reads as no lines and also ends here.
  return {};
}

std::string ReadDesktopEntryValue(const std::string& file, std::string_view key) {
  return ReadKeyFileValue(file, "Desktop Entry", key);
}

}  // namespace shell
