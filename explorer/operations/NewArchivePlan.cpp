#include "NewArchivePlan.h"

#include <fstream>

#include "AppUtilities.h"
#include "ArchiveRecords.h"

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
  CAppUtilities utilities;
  NewArchiveChoice choice;
  choice.type = kind.type;
  if (typedPath.empty() || typedPath.back() == '/') return choice;
  choice.path = typedPath;
  // A typed name that already carries the kind's extension keeps it as typed.
  std::string ext = utilities.GetFileExtension(typedPath);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (ext != kind.extension) utilities.ChangeExtension(choice.path, kind.extension);
  choice.exists = utilities.FileExists(choice.path);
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
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}
