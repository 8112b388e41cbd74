#include "TaskInfoRecord.h"

#include <sys/stat.h>

namespace {
constexpr char kFolderContents[] = "/*.*";
}

void TaskInfoRecord::Reset() {
  // Saved first because the assignment below overwrites every field.
  const std::string keepArchive = commandLineArchive;
  const std::string keepLog = logFileName;
  *this = TaskInfoRecord();
  commandLineArchive = keepArchive;
  logFileName = keepLog;
}

TaskInfoRecord& TaskInfo() {
  static TaskInfoRecord record;
  return record;
}

bool MakeFilesListText(const std::vector<std::string>& items, std::string* text) {
  std::string out;
  for (const std::string& item : items) {
    // A quote cannot sit inside the quoted form, and an empty item would give "" which the parser
    // refuses.
    if (item.empty() || item.find('"') != std::string::npos) return false;
    struct stat st {};
    const bool folder = ::lstat(item.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    std::string path = item;
    if (folder) {
      while (path.size() > 1 && path.back() == '/') path.pop_back();
      path += path == "/" ? "*.*" : kFolderContents;
    }
    out += '"' + path + "\" ";
  }
  *text = std::move(out);
  return true;
}

bool ParseFilesListText(const std::string& text, std::vector<std::string>* items) {
  std::vector<std::string> parsed;
  size_t i = 0;
  while (true) {
    while (i < text.size() && text[i] == ' ') ++i;
    if (i == text.size()) break;
    if (text[i] != '"') return false;
    const size_t close = text.find('"', i + 1);
    if (close == std::string::npos || close == i + 1) return false;
    std::string path = text.substr(i + 1, close - i - 1);
    const size_t suffix = sizeof kFolderContents - 1;
    if (path.size() > suffix && path.compare(path.size() - suffix, suffix, kFolderContents) == 0)
      path.erase(path.size() - suffix);
    else if (path == "/*.*")
      path = "/";
    parsed.push_back(std::move(path));
    i = close + 1;
  }
  *items = std::move(parsed);
  return true;
}
