#include "MimeAppsList.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "FileText.h"
#include "XdgFolders.h"

std::string UserMimeAppsListPath() { return shell::ConfigHome() + "/mimeapps.list"; }

int SetDefaultApplication(const std::string& file, const std::string& mimeType,
                          const std::string& desktopId) {
  std::vector<std::string> lines;
  {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  const std::string group = "[Default Applications]";
  const std::string entry = mimeType + "=" + desktopId + ";";
  size_t at = lines.size();
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == group) at = i;
  if (at == lines.size()) {
    if (!lines.empty() && !lines.back().empty()) lines.emplace_back();
    lines.push_back(group);
    lines.push_back(entry);
  } else {
    size_t i = at + 1;
    bool replaced = false;
    for (; i < lines.size() && (lines[i].empty() || lines[i][0] != '['); ++i) {
      const size_t eq = lines[i].find('=');
      if (eq != std::string::npos && lines[i].substr(0, eq) == mimeType) {
        lines[i] = entry;
        replaced = true;
        break;
      }
    }
    if (!replaced) {
      size_t insertAt = at + 1;
      while (insertAt < lines.size() && !lines[insertAt].empty() && lines[insertAt][0] != '[')
        ++insertAt;
      lines.insert(lines.begin() + static_cast<long>(insertAt), entry);
    }
  }
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return WriteFileAtomically(file, text, 0644);
}

int RestoreDefaultApplication(const std::string& file, const std::string& mimeType,
                              const std::string& ours, const std::string& previous, bool* wasOurs) {
  *wasOurs = false;
  std::vector<std::string> lines;
  {
    std::ifstream in(file);
    if (!in) return 0;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  size_t groupAt = lines.size();
  bool inDefaults = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].empty() && lines[i][0] == '[') {
      inDefaults = lines[i] == "[Default Applications]";
      if (inDefaults) groupAt = i;
      continue;
    }
    const size_t eq = lines[i].find('=');
    if (!inDefaults || eq == std::string::npos || lines[i].substr(0, eq) != mimeType) continue;
    std::vector<std::string> ids;
    std::stringstream list(lines[i].substr(eq + 1));
    for (std::string id; std::getline(list, id, ';');)
      if (!id.empty()) ids.push_back(id);
    if (ids.empty() || ids.front() != ours) return 0;
    *wasOurs = true;
    ids.erase(ids.begin());
    if (ids.empty() && !previous.empty()) ids.push_back(previous);
    if (ids.empty()) {
      lines.erase(lines.begin() + static_cast<long>(i));
    } else {
      std::string value;
      for (const auto& id : ids) value += id + ";";
      lines[i] = mimeType + "=" + value;
    }
    break;
  }
  if (!*wasOurs) return 0;
  // The group without entries goes, with the blank line that set it apart.
  size_t end = groupAt + 1;
  bool hasEntries = false;
  for (; end < lines.size() && (lines[end].empty() || lines[end][0] != '['); ++end)
    hasEntries = hasEntries || !lines[end].empty();
  if (!hasEntries) {
    lines.erase(lines.begin() + static_cast<long>(groupAt), lines.begin() + static_cast<long>(end));
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
  }
  bool blank = true;
  for (const auto& line : lines) blank = blank && line.empty();
  if (blank) return unlink(file.c_str()) == 0 || errno == ENOENT ? 0 : errno;
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return WriteFileAtomically(file, text, 0644);
}
