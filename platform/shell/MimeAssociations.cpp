/*
 * Finds the program that opens a file. The file name is matched against each data folder's
 * mime/globs2 to get a type. That type is looked up in the mimeapps.list files in
 * MimeAppsListFiles order and then in mimeinfo.cache, and each candidate id is kept only if
 * FindDesktopFile finds its entry. The entry's Exec= value then gives the program. DataFolders and
 * MimeAppsListFiles set the precedence, with user folders before system folders.
 */
#include "MimeAssociations.h"

#include <fnmatch.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "DesktopEntry.h"
#include "ProgramLauncher.h"
#include "XdgFolders.h"

namespace shell {

namespace {

std::vector<std::string> DataFolders() {
  // The user's data folder comes first, so its entries and globs take precedence.
  std::vector<std::string> folders{DataHome()};
  for (const auto& folder : DataDirs()) folders.push_back(folder);
  return folders;
}

bool IsFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<std::string> SplitList(std::string_view list) {
  std::vector<std::string> items;
  while (!list.empty()) {
    const size_t semicolon = list.find(';');
    // Empty items are skipped and nothing is trimmed: a;;b; gives a and b.
    if (semicolon != 0) items.emplace_back(list.substr(0, semicolon));
    list = semicolon == std::string_view::npos ? std::string_view() : list.substr(semicolon + 1);
  }
  return items;
}

// The desktop ids listed for `mimeType` in `group` of a mimeapps.list-style file.
std::vector<std::string> ListedApplications(const std::string& file, std::string_view group,
                                            std::string_view mimeType) {
  return SplitList(ReadKeyFileValue(file, group, mimeType));
}

}  // namespace

std::vector<std::string> CurrentDesktopNames() {
  std::vector<std::string> desktops;
  // An unset variable gives no names. ubuntu:GNOME gives ubuntu and gnome, and empty pieces from
  // :: are skipped.
  if (const char* current = std::getenv("XDG_CURRENT_DESKTOP")) {
    for (std::string_view list = current; !list.empty();) {
      const size_t colon = list.find(':');
      std::string name(list.substr(0, colon));
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (!name.empty()) desktops.push_back(name);
      list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
  }
  return desktops;
}

std::vector<std::string> MimeAppsListFiles() {
  const std::vector<std::string> desktops = CurrentDesktopNames();
  std::vector<std::string> folders{ConfigHome()};
  for (const auto& folder : ConfigDirs()) folders.push_back(folder);
  folders.push_back(DataHome() + "/applications");
  for (const auto& folder : DataDirs()) folders.push_back(folder + "/applications");
  std::vector<std::string> files;
  for (const auto& folder : folders) {
    // Within each folder the desktop-specific lists come before the plain one: with the name
    // gnome, ConfigHome()/gnome-mimeapps.list precedes ConfigHome()/mimeapps.list.
    for (const auto& desktop : desktops) files.push_back(folder + "/" + desktop + "-mimeapps.list");
    files.push_back(folder + "/mimeapps.list");
  }
  return files;
}

std::string MimeTypeForFileName(std::string_view fileName) {
  const size_t slash = fileName.find_last_of('/');
  const std::string name(slash == std::string_view::npos ? fileName : fileName.substr(slash + 1));
  // A path ending in '/' has no name and therefore no type.
  if (name.empty()) return {};
  std::string best;
  int bestWeight = -1;
  size_t bestLength = 0;
  for (const auto& folder : DataFolders()) {
    std::ifstream in(folder + "/mime/globs2");
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line.front() == '#') continue;
      // weight:type:glob[:flags]
      const size_t first = line.find(':');
      const size_t second = line.find(':', first + 1);
      if (first == std::string::npos || second == std::string::npos) continue;
      const size_t third = line.find(':', second + 1);
      // A weight that is not a number reads as 0.
      const int weight = std::atoi(line.substr(0, first).c_str());
      const std::string type = line.substr(first + 1, second - first - 1);
      const std::string glob = line.substr(second + 1, third == std::string::npos ? std::string::npos
                                                                                 : third - second - 1);
      const bool caseSensitive =
          third != std::string::npos && line.find("cs", third) != std::string::npos;
      if (::fnmatch(glob.c_str(), name.c_str(), caseSensitive ? 0 : FNM_CASEFOLD) != 0) continue;
      // A higher weight wins, and at equal weight the longer glob wins: for report.tar.gz,
      // *.tar.gz beats *.gz of the same weight. A full tie keeps the earlier line.
      if (weight > bestWeight || (weight == bestWeight && glob.size() > bestLength)) {
        best = type;
        bestWeight = weight;
        bestLength = glob.size();
      }
    }
    if (!best.empty()) break;  // the first database that knows the name decides
  }
  return best;
}

std::string FindDesktopFile(std::string_view desktopId) {
  // Ids containing .. are rejected, so the path cannot leave the applications folders.
  if (desktopId.empty() || desktopId.find("..") != std::string_view::npos) return {};
  for (const auto& folder : DataFolders()) {
    const std::string path = folder + "/applications/" + std::string(desktopId);
    // stat follows links, so a link to a regular file counts. The first folder in precedence order
    // wins.
    if (IsFile(path)) return path;
  }
  return {};
}

std::string DefaultApplicationFor(std::string_view mimeType) {
  if (mimeType.empty()) return {};
  const auto lists = MimeAppsListFiles();
  // Every list's Default Applications group is tried before any Added Associations group, and an
  // id whose entry cannot be found is passed over.
  for (const char* group : {"Default Applications", "Added Associations"}) {
    for (const auto& file : lists) {
      for (const auto& id : ListedApplications(file, group, mimeType)) {
        if (!FindDesktopFile(id).empty()) return id;
      }
    }
  }
  // The mimeinfo.cache in each data folder is the last resort.
  for (const auto& folder : DataFolders()) {
    for (const auto& id :
         ListedApplications(folder + "/applications/mimeinfo.cache", "MIME Cache", mimeType)) {
      if (!FindDesktopFile(id).empty()) return id;
    }
  }
  return {};
}

std::string FindAssociatedProgram(std::string_view path) {
  // Each step returns empty on failure, and FindDesktopFile of an empty id is empty, so one check
  // covers the whole chain.
  const std::string desktopFile = FindDesktopFile(DefaultApplicationFor(MimeTypeForFileName(path)));
  if (desktopFile.empty()) return {};
  const auto command = ParseExecValue(ReadDesktopEntryValue(desktopFile, "Exec"));
  if (command.empty()) return {};
  const std::string program = FindProgramInPath(command.front());
  // The first word of Exec= is resolved through PATH; when it is not found there, it is returned
  // as written, for example as an absolute path.
  return program.empty() ? command.front() : program;
}

}  // namespace shell
