// For tests: a private hive folder for the lifetime of the object, through
// BRONTAL_HIVE_DIR, which is put back afterwards (unset, the next tests would
// write the user's own hive). Header only, so every module's tests can use it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "Registry.h"

class TemporaryHive {
 public:
  TemporaryHive() {
    if (const char* old = std::getenv("BRONTAL_HIVE_DIR")) previous_ = old;
    std::string pattern = (std::filesystem::temp_directory_path() / "brontal-hive-XXXXXX").string();
    if (mkdtemp(pattern.data())) folder_ = pattern;
    setenv("BRONTAL_HIVE_DIR", folder_.c_str(), 1);
  }
  ~TemporaryHive() {
    if (previous_) setenv("BRONTAL_HIVE_DIR", previous_->c_str(), 1);
    else unsetenv("BRONTAL_HIVE_DIR");
    registry::ReleaseIdleHives();
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }
  TemporaryHive(const TemporaryHive&) = delete;
  TemporaryHive& operator=(const TemporaryHive&) = delete;

  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
  std::optional<std::string> previous_;
};
