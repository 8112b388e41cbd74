// What registration wrote, kept in the user's hive under the extension's class
// key, so unregistering removes exactly that and nothing a user changed since.
#pragma once

#include <string>
#include <vector>

struct WrittenFile {
  std::string path;
  std::string sha256;  // of the text as written
};

struct RegistrationManifest {
  std::string launcher;
  std::vector<WrittenFile> files;
  std::string thunarFile;               // empty: no actions in uca.xml
  std::vector<std::string> thunarIds;
  bool thunarFileCreated = false;       // the file did not exist before us
  std::vector<std::string> folders;     // made for our files; removed when empty

  bool empty() const { return files.empty() && thunarIds.empty(); }
};

// "Software\Classes\CLSID\{...}" in the user's hive.
extern const char kExtensionClassKey[];

RegistrationManifest ReadRegistrationManifest();
// An empty manifest deletes the key.
bool WriteRegistrationManifest(const RegistrationManifest& manifest);
