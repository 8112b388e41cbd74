/*
 * Edits the [Default Applications] group of a mimeapps.list file line by line. Both edits read the
 * file into lines, change only the lines for the given types and write all lines back through
 * ReplaceThroughLinks, which keeps links and modes. KeyOf and IdsOf parse a type=ids line,
 * tolerating blanks and empty ids. LineOf writes the line back in a normalized form ending in ';'.
 * PutDefaultFirst adds or promotes an id, and TakeOutDefault removes one and tidies up an emptied
 * group or file.
 */
#include "MimeAppsListFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>

#include "FileThroughLinks.h"

namespace shell {

namespace {

const char kDefaults[] = "[Default Applications]";

std::vector<std::string> ReadLines(const std::string& file) {
  // A missing or unreadable file gives no lines, so it is treated as empty.
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  // Only spaces and tabs are trimmed.
  return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

// The type a "type=ids" line sets, or empty for any other line.
std::string KeyOf(const std::string& line) {
  if (line.empty() || line.front() == '#' || line.front() == '[') return {};
  const size_t equals = line.find('=');
  // A line such as "  text/plain = a;" gives text/plain.
  return equals == std::string::npos ? std::string() : Trimmed(std::string_view(line).substr(0, equals));
}

std::vector<std::string> IdsOf(const std::string& line) {
  std::vector<std::string> ids;
  const std::string value = line.substr(line.find('=') + 1);
  // The loop runs up to value.size() so that the text after the last ';' is also read: " a; b;;c"
  // gives a, b and c, with empty pieces dropped.
  for (size_t start = 0; start <= value.size();) {
    const size_t end = std::min(value.find(';', start), value.size());
    if (std::string id = Trimmed(std::string_view(value).substr(start, end - start)); !id.empty())
      ids.push_back(std::move(id));
    start = end + 1;
  }
  return ids;
}

std::string LineOf(const std::string& type, const std::vector<std::string>& ids) {
  std::string line = type + "=";
  // Every id gets a trailing ';', so a rewritten line may differ in spacing from the original.
  for (const auto& id : ids) line += id + ";";
  return line;
}

int WriteLines(const std::string& file, const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  // 0644 applies only to a new file.
  return ReplaceThroughLinks(file, text, 0644);
}

}  // namespace

int PutDefaultFirst(const std::string& file, const std::vector<std::string>& mimeTypes,
                    const std::string& desktopId) {
  std::vector<std::string> lines = ReadLines(file);
  // Types not yet found in the group; whatever is left after the scan gets new lines.
  std::vector<std::string> pending = mimeTypes;
  size_t groupEnd = lines.size();
  bool inDefaults = false, hasGroup = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].empty() && lines[i].front() == '[') {
      // groupEnd becomes the index of the header that closes the defaults group.
      if (inDefaults) groupEnd = i;
      inDefaults = lines[i] == kDefaults;
      hasGroup = hasGroup || inDefaults;
      continue;
    }
    const std::string type = KeyOf(lines[i]);
    const auto wanted = std::find(pending.begin(), pending.end(), type);
    // Only the first line for a type is rewritten, because the type then leaves pending. Types are
    // compared exactly.
    if (!inDefaults || type.empty() || wanted == pending.end()) continue;
    std::vector<std::string> ids = IdsOf(lines[i]);
    // Erasing before inserting keeps a single copy of the id: a;ours; becomes ours;a;.
    std::erase(ids, desktopId);
    ids.insert(ids.begin(), desktopId);
    lines[i] = LineOf(type, ids);
    pending.erase(wanted);
  }
  if (!hasGroup) {
    // A blank line separates the new group from any content before it.
    if (!lines.empty() && !lines.back().empty()) lines.emplace_back();
    lines.push_back(kDefaults);
    groupEnd = lines.size();
  } else if (inDefaults) {
    // The defaults group runs to the end of the file.
    groupEnd = lines.size();
  }
  // New lines at the end of the group, before the blank lines that close it.
  while (groupEnd > 0 && lines[groupEnd - 1].empty()) --groupEnd;
  for (const auto& type : pending)
    lines.insert(lines.begin() + static_cast<long>(groupEnd++), LineOf(type, {desktopId}));
  return WriteLines(file, lines);
}

int TakeOutDefault(const std::string& file, const std::string& mimeType, const std::string& desktopId,
                   const std::string& previous, bool* wasFirst) {
  *wasFirst = false;
  std::vector<std::string> lines = ReadLines(file);
  // An empty or missing file needs no change and is not created.
  if (lines.empty()) return 0;
  size_t groupAt = lines.size();
  bool inDefaults = false, changed = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].empty() && lines[i].front() == '[') {
      inDefaults = lines[i] == kDefaults;
      // groupAt ends as the header of the group holding the match, because the scan stops there.
      if (inDefaults) groupAt = i;
      continue;
    }
    if (!inDefaults || KeyOf(lines[i]) != mimeType) continue;
    std::vector<std::string> ids = IdsOf(lines[i]);
    // Only the first line for the type is examined; if that line lacks the id, nothing changes.
    if (std::find(ids.begin(), ids.end(), desktopId) == ids.end()) break;
    *wasFirst = ids.front() == desktopId;
    std::erase(ids, desktopId);
    // previous is added only when the list would otherwise become empty.
    if (ids.empty() && !previous.empty()) ids.push_back(previous);
    if (ids.empty()) lines.erase(lines.begin() + static_cast<long>(i));
    else lines[i] = LineOf(mimeType, ids);
    changed = true;
    break;
  }
  if (!changed) return 0;
  // The group without entries goes, with the blank line that set it apart.
  size_t end = groupAt + 1;
  bool hasEntries = false;
  // Scans to the next header. If only blank lines lie between, the group is empty and is removed,
  // from its header through its trailing blanks.
  for (; end < lines.size() && (lines[end].empty() || lines[end][0] != '['); ++end)
    hasEntries = hasEntries || !lines[end].empty();
  if (!hasEntries) {
    lines.erase(lines.begin() + static_cast<long>(groupAt), lines.begin() + static_cast<long>(end));
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
  }
  // A file left empty goes; a link the user keeps stays, to an empty file.
  struct stat st {};
  // lstat checks the path itself, so a link keeps pointing at a now-empty file instead of being
  // removed.
  const bool link = ::lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  if (!link && std::all_of(lines.begin(), lines.end(), [](const std::string& line) { return line.empty(); }))
    return ::unlink(file.c_str()) == 0 || errno == ENOENT ? 0 : errno;
  return WriteLines(file, lines);
}

}  // namespace shell
