/*
 * Resolves the XDG base folders and the user folders, each from its environment variable when that
 * holds an absolute path and otherwise from the conventional default under the home folder.
 * HomeFolder backs every default, and UserDirectory reads user-dirs.dirs line by line, falling
 * back to fixed English folder names when the file, the key or a usable value is missing.
 */
#include "XdgFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace shell {

namespace {

std::string AbsoluteXdgEnv(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

std::vector<std::string> AbsoluteList(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  // An unset or empty list variable takes the fallback, while relative entries inside a set list
  // are dropped one by one, so "rel:/opt/x" gives just /opt/x.
  std::string_view list = value != nullptr && *value != '\0' ? value : fallback;
  std::vector<std::string> folders;
  while (!list.empty()) {
    const size_t colon = list.find(':');
    const std::string_view folder = list.substr(0, colon);
    if (!folder.empty() && folder.front() == '/') folders.emplace_back(folder);
    list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
  }
  return folders;
}

// The value of one line of user-dirs.dirs: "$HOME/Name" or "/absolute", with
// backslash escapes inside the quotes.
std::string UserDirValue(std::string_view quoted) {
  if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return {};
  quoted = quoted.substr(1, quoted.size() - 2);
  std::string value;
  for (size_t i = 0; i < quoted.size(); ++i) {
    // A backslash makes the next character literal; a backslash that is the last character is kept
    // as is.
    if (quoted[i] == '\\' && i + 1 < quoted.size()) ++i;
    value += quoted[i];
  }
  if (value.rfind("$HOME", 0) == 0) {
    // Only a leading "$HOME" is expanded: "$HOME/Docs" becomes the home folder plus "/Docs", and a
    // value neither starting so nor absolute is refused.
    value = HomeFolder() + value.substr(5);
  } else if (value.empty() || value.front() != '/') {
    return {};
  }
  while (value.size() > 1 && value.back() == '/') value.pop_back();
  return value;
}

std::string DefaultUserDirectory(std::string_view name) {
  static const struct { const char* key; const char* folder; } kDefaults[] = {
      {"DESKTOP", "Desktop"},   {"DOWNLOAD", "Downloads"}, {"DOCUMENTS", "Documents"},
      {"MUSIC", "Music"},       {"PICTURES", "Pictures"},  {"VIDEOS", "Videos"},
      {"TEMPLATES", "Templates"}, {"PUBLICSHARE", "Public"},
  };
  for (const auto& entry : kDefaults) {
    if (name == entry.key) return HomeFolder() + "/" + entry.folder;
  }
  // A name with no entry in the table maps to the home folder itself.
  return HomeFolder();
}

}  // namespace

std::string HomeFolder() {
  std::string home = AbsoluteXdgEnv("HOME");
  if (!home.empty()) return home;
  if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr) {
    return user->pw_dir;
  }
  // With neither an absolute HOME nor a password entry, the root folder is used.
  return "/";
}

std::string ConfigHome() {
  const std::string value = AbsoluteXdgEnv("XDG_CONFIG_HOME");
  return value.empty() ? HomeFolder() + "/.config" : value;
}

std::string DataHome() {
  const std::string value = AbsoluteXdgEnv("XDG_DATA_HOME");
  return value.empty() ? HomeFolder() + "/.local/share" : value;
}

std::vector<std::string> ConfigDirs() { return AbsoluteList("XDG_CONFIG_DIRS", "/etc/xdg"); }

std::vector<std::string> DataDirs() {
  return AbsoluteList("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
}

std::string UserDirectory(std::string_view name) {
  std::ifstream file(ConfigHome() + "/user-dirs.dirs");
  const std::string key = "XDG_" + std::string(name) + "_DIR=";
  std::string line;
  while (std::getline(file, line)) {
    if (line.rfind(key, 0) != 0) continue;
    const std::string value = UserDirValue(line.substr(key.size()));
    // The first matching line with a usable value wins; a line whose value is refused moves the
    // search on to the next matching line.
    if (!value.empty()) return value;
  }
  return DefaultUserDirectory(name);
}

std::string SpecialFolderPath(SpecialFolder folder) {
  switch (folder) {
    case SpecialFolder::Desktop: return UserDirectory("DESKTOP");
    case SpecialFolder::StartMenu: return DataHome() + "/applications";
    case SpecialFolder::SystemPrograms: return "/usr/bin";
    case SpecialFolder::QuickLaunch: return {};
  }
  return {};
}

}  // namespace shell
