// The system's MIME database (shared-mime-info, /usr/share/mime) as the desktop
// reads it: which types exist, which names are aliases of which, and which type
// a file name's extension gives. Tests check the suite's names against it.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

class SystemMimeDatabase {
 public:
  explicit SystemMimeDatabase(std::filesystem::path root = "/usr/share/mime") : root_(std::move(root)) {
    std::ifstream aliases(root_ / "aliases");
    for (std::string alias, type; aliases >> alias >> type;) aliases_[alias] = type;
    // weight:type:glob[:flags], heaviest first for each glob.
    std::ifstream globs(root_ / "globs2");
    for (std::string line; std::getline(globs, line);) {
      if (line.empty() || line[0] == '#') continue;
      const size_t first = line.find(':'), second = line.find(':', first + 1);
      if (first == std::string::npos || second == std::string::npos) continue;
      const std::string type = line.substr(first + 1, second - first - 1);
      const std::string glob = line.substr(second + 1, line.find(':', second + 1) - second - 1);
      globs_.emplace(glob, type);  // keeps the first, the heaviest
    }
  }

  bool loaded() const { return !aliases_.empty() && !globs_.empty(); }
  // The type an alias stands for; a type's own name unchanged.
  std::string Canonical(const std::string& type) const {
    const auto alias = aliases_.find(type);
    return alias == aliases_.end() ? type : alias->second;
  }
  // A type the database defines, or an alias of one.
  bool Knows(const std::string& type) const {
    return std::filesystem::exists(root_ / (Canonical(type) + ".xml"));
  }
  // The extensions ("*.<extension>" globs) the system gives `type` or its alias.
  std::vector<std::string> ExtensionsOf(const std::string& type) const {
    std::vector<std::string> extensions;
    for (const auto& [glob, owner] : globs_)
      if (Canonical(owner) == Canonical(type) && glob.size() > 2 && glob.compare(0, 2, "*.") == 0 &&
          glob.find_first_of("*?[", 1) == std::string::npos)
        extensions.push_back(glob.substr(1));
    return extensions;
  }
  // The type "*<extension>" gives (".zip"), or "".
  std::string TypeOfExtension(const std::string& extension) const {
    const auto glob = globs_.find("*" + extension);
    return glob == globs_.end() ? std::string() : glob->second;
  }

 private:
  std::filesystem::path root_;
  std::map<std::string, std::string> aliases_;
  std::map<std::string, std::string> globs_;
};
