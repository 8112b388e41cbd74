// What an installation wrote, so the uninstall removes exactly that: every file
// (with size and SHA-256, so a file the user changed since is recognised), the
// folders it created, menu files, the MIME defaults it set (with the previous
// default to restore), hive values and the context menu's files.
//
// Kept in $XDG_DATA_HOME/brontal/installed/<product key>.manifest, mode 0600, and
// replaced atomically after each step, so an interrupted installation still
// leaves a true record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ManifestFile {
  std::string path;
  uint64_t size = 0;
  std::string sha256;
};

struct ManifestMimeDefault {
  std::string mimeType;
  std::string ours;      // desktop file id set as default
  std::string previous;  // the default before, empty when none
  bool previousIsUsers = false;  // `previous` came from the user's own list
};

struct ManifestValue {
  std::string hive;  // "user" or "machine"
  std::string key;
  std::string name;
};

struct InstallManifest {
  std::string installFolder;             // ending in "/"
  std::vector<ManifestFile> files;
  std::vector<std::string> folders;      // created by the installation, outermost first
  std::vector<std::string> menuFiles;    // launchers, .menu and .directory files
  // Size and SHA-256 of menu files as written: one the user changed since stays.
  std::vector<ManifestFile> menuFileStamps;
  std::vector<ManifestMimeDefault> mimeDefaults;
  std::vector<ManifestValue> values;
  std::vector<std::string> contextMenuFiles;
  std::vector<std::string> caches;       // made by a desktop tool for our files

  bool empty() const;
  // The stamp of a menu file; null for one recorded without (an older manifest).
  const ManifestFile* MenuFileStamp(const std::string& path) const;
  // Records `path` as a menu file with its bytes as they are now.
  void RecordMenuFile(const std::string& path);

  std::string ToText() const;
  static bool FromText(const std::string& text, InstallManifest* out);
};

std::string InstallManifestPath(const std::string& productKey);
// Writes a private temporary file and renames it over the manifest. 0 or an errno value.
int SaveInstallManifest(const std::string& productKey, const InstallManifest& manifest);
bool LoadInstallManifest(const std::string& productKey, InstallManifest* out);

// Size and SHA-256 (lower-case hex) of a file; false when it cannot be read.
bool DescribeFile(const std::string& path, ManifestFile* out);
// The same for a file already open; reads from where the descriptor stands.
bool DescribeOpenFile(int fd, uint64_t* size, std::string* sha256);
