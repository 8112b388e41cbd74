#include "MimeAppsList.h"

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
