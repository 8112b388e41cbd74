#include "ArchiveRecords.h"

#include <algorithm>
#include <cctype>

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string_view ExtensionOf(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  const size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return path.substr(dot);
}

}  // namespace

const char* const kArchiveFilterText =
    "ZIP Files (*.zip)|*.zip|JAR Files (*.jar)|*.jar|GZ Files (*.gz)|*.gz|LZH Files (*.lzh)|*.lzh|"
    "LHA Files (*.lha)|*.lha|TAR Files (*.tar)|*.tar|TGZ Files (*.tgz)|*.tgz||";

const std::vector<ArchiveTypeRow>& ArchiveTypeTable() {
  static const std::vector<ArchiveTypeRow> table = {
      {ARCHIVE_ZIP, ".zip", "application/x-zip", "ZIP", "ZIP Archive"},
      {ARCHIVE_JAR, ".jar", "application/x-jar", "JAR", "Java Archive"},
      {ARCHIVE_GZ, ".gz", "application/x-gzip", "GZ", "GZip Archive"},
      {ARCHIVE_LZH, ".lzh", "application/x-lzh", "LZH", "LZHarc Archive"},
      {ARCHIVE_LHA, ".lha", "application/x-lha", "LHA", "LHArc Archive"},
      {ARCHIVE_TAR, ".tar", "application/x-tar", "TAR", "Tape Archiver"},
      {ARCHIVE_TAZ, ".taz", "application/x-taz", "TAZ", "TarZ Archive"},
      {ARCHIVE_TGZ, ".tgz", "application/x-tgz", "TGZ", "TarGZip Archive"},
      {ARCHIVE_ARJ, ".arj", "application/x-arj", "ARJ", "Arj Archive"},
      {ARCHIVE_Z, ".z", "application/x-z", "Z", "Z Archive"},
      {ARCHIVE_ARC, ".arc", "application/x-arc", "ARC", "Arc Archive"},
      {ARCHIVE_CAB, ".cab", "application/x-cab", "CAB", "Cab Archive"},
      {ARCHIVE_RAR, ".rar", "application/x-rar", "RAR", "Rar Archive"},
  };
  return table;
}

const ArchiveTypeRow* FindArchiveTypeByCode(int code) {
  for (const auto& row : ArchiveTypeTable())
    if (row.code == code) return &row;
  return nullptr;
}

const ArchiveTypeRow* FindArchiveTypeByExtension(std::string_view extensionWithDot) {
  const std::string ext = Lower(extensionWithDot);
  for (const auto& row : ArchiveTypeTable())
    if (ext == row.extension) return &row;
  return nullptr;
}

const ArchiveTypeRow* FindArchiveTypeByFilterIndex(int oneBasedIndex) {
  static const char* const kinds[] = {"ZIP", "JAR", "GZ", "LZH", "LHA", "TAR", "TGZ"};
  if (oneBasedIndex < 1 || oneBasedIndex > 7) return nullptr;
  for (const auto& row : ArchiveTypeTable())
    if (std::string_view(row.shortName) == kinds[oneBasedIndex - 1]) return &row;
  return nullptr;
}

bool IsSupportedArchiveExtension(std::string_view path) {
  const auto ext = ExtensionOf(path);
  return !ext.empty() && FindArchiveTypeByExtension(ext) != nullptr;
}

bool IsZipAdapterType(int code) { return code == ARCHIVE_ZIP || code == ARCHIVE_JAR; }

void CopyArchiveCounts(const ArchiveTotals& from, ArchiveTotals* to) {
  to->madeByVersion = from.madeByVersion;
  to->neededVersion = from.neededVersion;
  to->files = from.files;
  to->folders = from.folders;
  to->originalTotal = from.originalTotal;
  to->packedTotal = from.packedTotal;
  to->encrypted = from.encrypted;
}
