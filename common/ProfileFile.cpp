/*
 * Reads and writes INI-style profile files without keeping any state between calls, so every call
 * rescans the file from disk through ReadLines. SectionOf and EntryOf classify each line, and
 * FindValue returns the first matching key inside a section whose name matches. WriteIniString
 * reads the same lines, replaces the key's line or inserts a new one, and passes the whole text to
 * ReplaceFile. ReplaceFile writes a temporary file beside the target and renames it over the
 * target.
 */
#include "ProfileFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

namespace {

// The unsigned char casts keep isspace defined for bytes above 127.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// The length check comes first, so names of different lengths never match; otherwise bytes compare
// after tolower, so "Window" matches "WINDOW".
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// A missing or unreadable file yields no lines, which readers take as no value and WriteIniString
// as an empty file. A trailing '\r' is dropped so CRLF files parse like LF ones.
std::vector<std::string> ReadLines(std::string_view file) {
  std::ifstream in{std::string(file)};
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  return lines;
}

// The section a line opens, if it opens one.
std::optional<std::string_view> SectionOf(std::string_view line) {
  line = Trim(line);
  // Text after the first ']' is ignored, so "[Main] x" opens "Main", and "[]" opens an empty name.
  if (line.size() < 2 || line.front() != '[') return std::nullopt;
  const size_t close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trim(line.substr(1, close - 1));
}

// The key and value of a "key=value" line.
std::optional<std::pair<std::string_view, std::string_view>> EntryOf(std::string_view line) {
  const std::string_view trimmed = Trim(line);
  if (trimmed.empty() || trimmed.front() == ';') return std::nullopt;
  const size_t equals = trimmed.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return std::make_pair(Trim(trimmed.substr(0, equals)), Trim(trimmed.substr(equals + 1)));
}

std::optional<std::string> FindValue(std::string_view section, std::string_view key,
                                     std::string_view file) {
  // Any later header with the same name turns matching back on, so a section split across the file
  // is searched in every part; the first matching key wins.
  bool inSection = false;
  for (const std::string& line : ReadLines(file)) {
    if (auto name = SectionOf(line)) {
      inSection = SameName(*name, section);
    } else if (auto entry = EntryOf(line); inSection && entry && SameName(entry->first, key)) {
      std::string_view value = entry->second;
      // Only one pair of matching outer quotes goes: "'abc'" gives abc, while a lone or mismatched
      // quote stays as written.
      if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
          value.back() == value.front())
        value = value.substr(1, value.size() - 2);
      return std::string(value);
    }
  }
  return std::nullopt;
}

bool MissingName(std::string_view section, std::string_view key, std::string_view file) {
  return section.empty() || key.empty() || file.empty();
}

// Decimal digits after blanks and an optional sign; 0 when there are none.
int LeadingNumber(std::string_view text) {
  text = Trim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // The value is held in long long and capped at 0x7FFFFFFF after each digit, so long digit runs
  // cannot overflow; " -42px" gives -42 and "abc" gives 0.
  long long value = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    value = value * 10 + (c - '0');
    if (value > 0x7FFFFFFF) value = 0x7FFFFFFF;
  }
  return static_cast<int>(negative ? -value : value);
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

bool ReplaceFile(const std::string& file, const std::string& content) {
  struct stat info {};
  // An existing file keeps its permission bits and a new one gets 0644; fchmod sets them on the
  // descriptor as given.
  const mode_t mode = stat(file.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0644;
  // The temporary name sits beside the target so rename stays on one file system and swaps the
  // file in one step.
  std::string temp = file + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  fchmod(fd, mode);
  // A short write counts as failure. fsync and close run even after a failed write, and any
  // failure unlinks the temporary file, leaving the original as it was.
  bool ok = write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
  ok = fsync(fd) == 0 && ok;
  ok = close(fd) == 0 && ok;
  if (ok && rename(temp.c_str(), file.c_str()) == 0) return true;
  unlink(temp.c_str());
  return false;
}

}  // namespace

std::string ReadIniString(std::string_view section, std::string_view key, std::string_view file) {
  return ReadIniStringDefault(section, key, file, {});
}

std::string ReadIniStringDefault(std::string_view section, std::string_view key,
                                 std::string_view file, std::string_view defaultText) {
  // Empty names return an empty string, not defaultText.
  if (MissingName(section, key, file)) return {};
  return FindValue(section, key, file).value_or(std::string(defaultText));
}

int ReadIniInt(std::string_view section, std::string_view key, std::string_view file,
               int defaultValue) {
  // Empty names give 0 rather than defaultValue; a present but non-numeric value also gives 0
  // through LeadingNumber.
  if (MissingName(section, key, file)) return 0;
  const auto value = FindValue(section, key, file);
  return value ? LeadingNumber(*value) : defaultValue;
}

int ReadIniIntOrZero(std::string_view section, std::string_view key, std::string_view file) {
  return ReadIniInt(section, key, file, 0);
}

int WriteIniString(std::string_view section, std::string_view key, std::string_view text,
                   std::string_view file) {
  if (MissingName(section, key, file)) return 0;
  // Each rejected case would read back differently. A line break splits the entry, "=" in the key
  // moves the split point, and "]" ends the section name early. Blanks around names are trimmed on
  // reading, so such names would never match.
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(text) ||
      key.find('=') != std::string_view::npos || section.find(']') != std::string_view::npos ||
      Trim(key) != key || Trim(section) != section)
    return 0;
  std::vector<std::string> lines = ReadLines(file);
  const std::string entry = std::string(key) + "=" + std::string(text);
  bool inSection = false;
  // Follows the last non-blank line of the section, so a new key lands before the blank lines that
  // part it from the next section. With "[a]", "x=1", "", "[b]" it is 2, and the entry goes
  // between "x=1" and the blank line.
  std::optional<size_t> sectionEnd;  // where a new key of the section goes
  bool written = false;
  for (size_t i = 0; i < lines.size() && !written; ++i) {
    if (auto name = SectionOf(lines[i])) {
      // Only the first section with the name is edited; the loop stops at the next header.
      if (inSection) break;
      inSection = SameName(*name, section);
      if (inSection) sectionEnd = i + 1;
    } else if (inSection) {
      auto found = EntryOf(lines[i]);
      if (found && SameName(found->first, key)) {
        lines[i] = entry;
        written = true;
      } else if (!Trim(lines[i]).empty()) {
        sectionEnd = i + 1;
      }
    }
  }
  if (!written && sectionEnd) {
    lines.insert(lines.begin() + static_cast<long>(*sectionEnd), entry);
  } else if (!written) {
    lines.push_back("[" + std::string(section) + "]");
    lines.push_back(entry);
  }
  std::ostringstream content;
  // Every line, the last included, ends with '\n', so CRLF files come back with LF endings.
  for (const std::string& line : lines) content << line << '\n';
  return ReplaceFile(std::string(file), content.str()) ? 1 : 0;
}

int ReadIniRect(IniRect* rect, std::string_view section, std::string_view key,
                std::string_view file) {
  if (!rect || MissingName(section, key, file)) return 0;
  std::string_view text;
  const std::string value = ReadIniString(section, key, file);
  text = value;
  if (text.empty()) {
    *rect = IniRect{};
    return 1;
  }
  // Numbers are peeled off the right end. "1,2,3,4" sets bottom 4, right 3, top 2 and left 1,
  // while "5,6" sets bottom 6, leaves right and top as they were, and sets left 5.
  for (int* field : {&rect->bottom, &rect->right, &rect->top}) {
    const size_t comma = text.rfind(',');
    if (comma == std::string_view::npos) continue;
    *field = LeadingNumber(text.substr(comma + 1));
    text = text.substr(0, comma);
  }
  rect->left = LeadingNumber(text);
  return 0;
}
