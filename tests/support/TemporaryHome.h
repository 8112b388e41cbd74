// For tests: a private home folder with its own XDG folders and hives for the
// lifetime of the object; the environment is put back afterwards.
// `Flat`: the XDG folders (and the cache) as plain subfolders that exist from
// the start (config, data, cache, hive), for tests that look into each.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Registry.h"

class TemporaryHome {
 public:
  enum class Layout { Standard, Flat };

  explicit TemporaryHome(const std::string& name, Layout layout = Layout::Standard) {
    home_ = std::filesystem::temp_directory_path() / ("home-" + std::to_string(getpid()) + "-" + name);
    std::filesystem::remove_all(home_);
    std::filesystem::create_directories(home_ / "hive");
    Set("HOME", home_);
    if (layout == Layout::Flat) {
      for (const char* sub : {"config", "data", "cache"}) std::filesystem::create_directories(home_ / sub);
      Set("XDG_CONFIG_HOME", home_ / "config");
      Set("XDG_DATA_HOME", home_ / "data");
      Set("XDG_CACHE_HOME", home_ / "cache");
    } else {
      Set("XDG_CONFIG_HOME", home_ / ".config");
      Set("XDG_DATA_HOME", home_ / ".local/share");
    }
    Set("BRONTAL_HIVE_DIR", home_ / "hive");
  }
  ~TemporaryHome() {
    registry::ReleaseIdleHives();
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
      else unsetenv(it->first.c_str());
    }
    std::error_code ignored;
    std::filesystem::remove_all(home_, ignored);
  }
  TemporaryHome(const TemporaryHome&) = delete;
  TemporaryHome& operator=(const TemporaryHome&) = delete;

  const std::filesystem::path& path() const { return home_; }

  // An environment variable for the home's lifetime.
  void Set(const std::string& name, const std::filesystem::path& value) {
    const char* old = getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(name.c_str(), value.c_str(), 1);
  }

 private:
  std::filesystem::path home_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};
