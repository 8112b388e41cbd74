#include "NewArchivePlan.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "ArchiveRecords.h"
#include "FileFacts.h"
#include "PathTexts.h"

const std::vector<NewArchiveKind>& NewArchiveKinds() {
  static const std::vector<NewArchiveKind> kinds = {
      {ARCHIVE_ZIP, ".zip", "ZIP Files (*.zip)"}, {ARCHIVE_JAR, ".jar", "JAR Files (*.jar)"},
      {ARCHIVE_TAR, ".tar", "TAR Files (*.tar)"}, {ARCHIVE_LHA, ".lha", "LHA Files (*.lha)"},
      {ARCHIVE_LZH, ".lzh", "LZH Files (*.lzh)"}, {ARCHIVE_GZ, ".gz", "GZ Files (*.gz)"},
  };
  return kinds;
}

std::string NewArchiveFilterText() {
  std::string text;
  for (const auto& kind : NewArchiveKinds())
    text += std::string(kind.filterText) + "|*" + kind.extension + "|";
  return text + "|";
}

NewArchiveChoice ChooseNewArchive(const std::string& typedPath, int filterIndex) {
  const auto& kinds = NewArchiveKinds();
  const NewArchiveKind& kind =
      filterIndex >= 1 && filterIndex <= static_cast<int>(kinds.size()) ? kinds[filterIndex - 1]
                                                                        : kinds.front();
  NewArchiveChoice choice;
  choice.type = kind.type;
  if (typedPath.empty() || typedPath.back() == '/') return choice;
  choice.path = typedPath;
  // A typed name that already carries the kind's extension keeps it as typed.
  std::string ext = path_text::GetFileExtension(typedPath);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (ext != kind.extension) path_text::ChangeExtension(choice.path, kind.extension);
  choice.exists = file_facts::FileExists(choice.path);
  return choice;
}

bool CreateEmptyArchive(const std::string& path, int type) {
  std::string bytes;
  if (IsZipAdapterType(type)) {
    bytes.assign(22, '\0');
    bytes.replace(0, 4, "PK\x05\x06", 4);
  } else if (type == ARCHIVE_TAR) {
    bytes.assign(10240, '\0');
  } else {
    return false;
  }
  const std::string temp = ReplacementPathFor(path);
  if (temp.empty()) return false;
  std::ofstream out(temp, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out || std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

std::string ReplacementPathFor(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = path.substr(folder.size());
  const size_t dot = name.rfind('.');
  const std::string extension = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
  std::string temp = folder + "." + name.substr(0, name.size() - extension.size()) + ".brontal-new-XXXXXX" + extension;
  // Made to reserve the name; the writer then creates the archive there afresh.
  const int fd = mkstemps(temp.data(), static_cast<int>(extension.size()));
  if (fd < 0) return {};
  close(fd);
  std::remove(temp.c_str());
  return temp;
}
