// The RAR library's interface over libarchive. libarchive reads the entries and
// their data (RAR 4 and 5, volumes given in order); our own header walk adds the
// figures libarchive does not report and tells which files are encrypted.
#include "UnRar32.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>
#include <ctime>
#include <string>
#include <vector>

#include "RarHeaderScan.h"

// Gives the exported functions C linkage and default visibility, so they stay visible from the
// shared library in builds that hide symbols by default.
#define UNRAR_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Used both as libarchive's read block size and as the extraction buffer size.
constexpr size_t kBlockSize = 1 << 16;

// libarchive turns RAR's UTF-16 names into the thread's locale; UTF-8 is ours.
class Utf8Locale {
 public:
  Utf8Locale() {
    // Created once per process and never freed; if creation fails, the thread's locale is left
    // unchanged.
    static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (utf8 != static_cast<locale_t>(0)) previous_ = uselocale(utf8);
  }
  ~Utf8Locale() {
    if (previous_ != static_cast<locale_t>(0)) uselocale(previous_);
  }

 private:
  locale_t previous_ = static_cast<locale_t>(0);
};

// The handle behind the void* of the exported functions, created by RAROpenArchiveEx and freed by
// RARCloseArchive. RARReadHeaderEx fills the current* fields and sets dataPending, and
// RARProcessFile consumes them once.
struct RarArchive {
  archive* reader = nullptr;
  std::vector<std::string> volumes;
  ScannedRarArchive scanned;
  size_t entryIndex = 0;     // entries read so far
  bool scanInStep = true;    // the header walk still matches libarchive's entries
  bool dataPending = false;  // a header was read and its data not yet consumed
  bool currentEncrypted = false;
  bool currentHasData = false;
  bool currentFileCopy = false;
  UNRARCALLBACK callback = nullptr;
  intptr_t userData = 0;
};

// Only regular files count, so a directory carrying a volume's name ends the sequence.
bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// "name.part1.rar" goes on with part2, part3 ...; "name.rar" with name.r00, name.r01 ...
std::vector<std::string> FindVolumes(const std::string& first) {
  std::vector<std::string> volumes{first};
  const size_t part = first.rfind(".part");
  // New style needs ".part", then one or more digits, then ".rar" at the end; "a.part01.rar" gives
  // the digits "01".
  const bool newStyle = part != std::string::npos && first.size() > 4 &&
                        first.compare(first.size() - 4, 4, ".rar") == 0 &&
                        first.find_first_not_of("0123456789", part + 5) == first.size() - 4 &&
                        first.size() - 4 > part + 5;
  if (newStyle) {
    const std::string digits = first.substr(part + 5, first.size() - 4 - part - 5);
    // Only part 1 starts a sequence, and a later part opens alone. Numbers keep part 1's width, so
    // "01" leads to "a.part02.rar", then "a.part03.rar", until one is missing.
    if (std::stoul(digits) != 1) return volumes;
    for (unsigned n = 2; n < 10000; ++n) {
      std::string number = std::to_string(n);
      if (number.size() < digits.size()) number.insert(0, digits.size() - number.size(), '0');
      const std::string next = first.substr(0, part + 5) + number + ".rar";
      if (!Exists(next)) break;
      volumes.push_back(next);
    }
    return volumes;
  }
  // Old style: "a.rar" is followed by "a.r00" up to "a.r99", stopping at the first missing file.
  if (first.size() > 4 && first.compare(first.size() - 4, 4, ".rar") == 0) {
    for (unsigned n = 0; n < 100; ++n) {
      char suffix[8];
      std::snprintf(suffix, sizeof suffix, ".r%02u", n);
      const std::string next = first.substr(0, first.size() - 4) + suffix;
      if (!Exists(next)) break;
      volumes.push_back(next);
    }
  }
  return volumes;
}

// Maps libarchive's error text to a result; the substrings match both capitalizations of
// "encrypt..." and "solid...". A CRC error is bad data while reading file data and a bad archive
// otherwise. Out of memory gives UNRAR_NO_MEMORY, and anything else the fallback.
int ReaderError(archive* reader, int fallback) {
  const char* text = archive_error_string(reader);
  const std::string message = text ? text : "";
  if (message.find("ncrypt") != std::string::npos) return UNRAR_ENCRYPTED;
  if (message.find("olid") != std::string::npos) return UNRAR_UNSUPPORTED;
  if (message.find("CRC") != std::string::npos) return fallback == UNRAR_BAD_DATA ? UNRAR_BAD_DATA : UNRAR_BAD_ARCHIVE;
  if (archive_errno(reader) == ENOMEM) return UNRAR_NO_MEMORY;
  return fallback;
}

// Copies at most size - 1 bytes and always terminates, so long text is cut; a zero size writes
// nothing.
void CopyText(const std::string& text, char* buffer, size_t size) {
  if (size == 0) return;
  const size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

// Packs local time into the DOS format: years since 1980 from bit 25, month from bit 21, day from
// 16, hour from 11, minute from 5, seconds / 2 in the low 5 bits. Times before 1980, or ones that
// cannot be converted, give year offset 0, month 1, day 1 and time zero.
uint32_t DosDateTime(int64_t seconds) {
  const time_t t = static_cast<time_t>(seconds);
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr || tm.tm_year < 80) return (0u << 25) | (1u << 21) | (1u << 16);
  return static_cast<uint32_t>((tm.tm_year - 80) << 25 | (tm.tm_mon + 1) << 21 | tm.tm_mday << 16 |
                               tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
}

bool IsComparableName(const std::string& name) {
  for (const unsigned char c : name)
    if (c >= 0x80) return false;
  return true;
}

std::string TrimSlash(std::string name) {
  while (!name.empty() && name.back() == '/') name.pop_back();
  return name;
}

// Pairs libarchive's nth entry with the scan's nth entry. When both names are plain ASCII and
// differ, ignoring trailing slashes, the scan is dropped for this and every later entry. Non-ASCII
// names are paired by position alone.
const ScannedRarEntry* MatchScanned(RarArchive* h, const std::string& name) {
  if (!h->scanInStep || h->entryIndex >= h->scanned.entries.size()) return nullptr;
  const ScannedRarEntry& entry = h->scanned.entries[h->entryIndex];
  if (entry.nameComparable && IsComparableName(name) && TrimSlash(entry.name) != TrimSlash(name)) {
    h->scanInStep = false;
    return nullptr;
  }
  return &entry;
}

}  // namespace

UNRAR_EXPORT void* RAROpenArchiveEx(RAROpenArchiveDataEx* data) {
  if (data == nullptr) return nullptr;
  // The outputs are reset first, so every failure path below leaves them defined.
  data->OpenResult = UNRAR_OK;
  data->CmtSize = 0;
  data->CmtState = 0;
  data->Flags = 0;
  if (data->ArcName == nullptr) {
    data->OpenResult = UNRAR_OPEN_ERROR;
    return nullptr;
  }
  Utf8Locale locale;
  auto* h = new (std::nothrow) RarArchive;
  if (h == nullptr) {
    data->OpenResult = UNRAR_NO_MEMORY;
    return nullptr;
  }
  // volumes[0] is always the name given, so the check tests the file the caller named.
  h->volumes = FindVolumes(data->ArcName);
  if (!Exists(h->volumes[0])) {
    data->OpenResult = UNRAR_OPEN_ERROR;
    delete h;
    return nullptr;
  }
  ScanRarHeaders(h->volumes, &h->scanned);
  // The header walk runs before libarchive opens anything, so its flags are reported even when
  // libarchive then fails: 0x01 volume, 0x08 solid, 0x80 encrypted headers.
  data->Flags = (h->scanned.volume ? 0x01 : 0) | (h->scanned.solid ? 0x08 : 0) |
                (h->scanned.headersEncrypted ? 0x80 : 0);
  h->callback = data->Callback;
  h->userData = data->UserData;

  h->reader = archive_read_new();
  std::vector<const char*> names;
  for (const auto& v : h->volumes) names.push_back(v.c_str());
  names.push_back(nullptr);
  if (h->reader == nullptr || archive_read_support_format_rar(h->reader) != ARCHIVE_OK ||
      archive_read_support_format_rar5(h->reader) != ARCHIVE_OK ||
      archive_read_open_filenames(h->reader, names.data(), kBlockSize) != ARCHIVE_OK) {
    data->OpenResult = h->reader ? ReaderError(h->reader, UNRAR_BAD_ARCHIVE) : UNRAR_NO_MEMORY;
    // Encrypted headers override libarchive's error text, so the caller learns why the archive
    // could not be read.
    if (h->scanned.headersEncrypted) data->OpenResult = UNRAR_ENCRYPTED;
    RARCloseArchive(h);
    return nullptr;
  }
  if (data->CmtBuf != nullptr && data->CmtBufSize > 0 && !h->scanned.comment.empty()) {
    CopyText(h->scanned.comment, data->CmtBuf, data->CmtBufSize);
    // CmtSize counts the terminator, and CmtState is 1 only when the whole comment fit. A 10-byte
    // comment with an 8-byte buffer copies 7 bytes, with CmtSize 8 and CmtState
    // UNRAR_SMALL_BUFFER.
    data->CmtSize = static_cast<unsigned>(std::strlen(data->CmtBuf) + 1);
    data->CmtState = h->scanned.comment.size() < data->CmtBufSize ? 1 : UNRAR_SMALL_BUFFER;
  }
  return h;
}

UNRAR_EXPORT int RARCloseArchive(void* handle) {
  auto* h = static_cast<RarArchive*>(handle);
  if (h == nullptr) return UNRAR_OK;
  if (h->reader != nullptr) archive_read_free(h->reader);
  delete h;
  return UNRAR_OK;
}

UNRAR_EXPORT void RARSetCallback(void* handle, UNRARCALLBACK callback, intptr_t userData) {
  auto* h = static_cast<RarArchive*>(handle);
  if (h == nullptr) return;
  h->callback = callback;
  h->userData = userData;
}

UNRAR_EXPORT int RARReadHeaderEx(void* handle, RARHeaderDataEx* header) {
  auto* h = static_cast<RarArchive*>(handle);
  if (h == nullptr || header == nullptr) return UNRAR_BAD_ARCHIVE;
  Utf8Locale locale;
  // Data left unread by the previous header is skipped first, so calling RARProcessFile between
  // headers is optional.
  if (h->dataPending && archive_read_data_skip(h->reader) != ARCHIVE_OK)
    return ReaderError(h->reader, UNRAR_BAD_ARCHIVE);
  h->dataPending = false;

  archive_entry* entry = nullptr;
  const int r = archive_read_next_header(h->reader, &entry);
  if (r == ARCHIVE_EOF) return UNRAR_END_OF_ARCHIVE;
  if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
    if (h->scanned.headersEncrypted) return UNRAR_ENCRYPTED;
    return ReaderError(h->reader, UNRAR_BAD_ARCHIVE);
  }

  const char* utf8 = archive_entry_pathname_utf8(entry);
  const std::string name = utf8 ? utf8 : (archive_entry_pathname(entry) ? archive_entry_pathname(entry) : "");
  const mode_t mode = archive_entry_mode(entry);
  const bool isDirectory = S_ISDIR(mode);
  const char* symlink = archive_entry_symlink_utf8(entry);
  const char* hardlink = archive_entry_hardlink_utf8(entry);
  const ScannedRarEntry* scanned = MatchScanned(h, name);
  // The index is bumped for every header, matched or not, so it keeps pace with libarchive's
  // order.
  h->entryIndex += 1;

  // libarchive reports a RAR 5 file copy as an empty file; it is a copy of another.
  const bool fileCopy = scanned && scanned->redirectType == UNRAR_REDIR_FILECOPY && !symlink && !hardlink;
  uint64_t size = archive_entry_size_is_set(entry) ? static_cast<uint64_t>(archive_entry_size(entry)) : 0;
  // Hard links and file copies take their size from the scan's unpacked size.
  if (scanned && (fileCopy || hardlink)) size = scanned->unpackedSize;
  // Without a scan match, the packed size falls back to the unpacked size.
  const uint64_t packed = scanned ? scanned->packedSize : size;
  const bool encrypted = (scanned && scanned->encrypted) || archive_entry_is_data_encrypted(entry) > 0;

  // Zeroes only the fields before CmtBuf, leaving the caller's comment buffer pointer and size in
  // place.
  std::memset(header, 0, offsetof(RARHeaderDataEx, CmtBuf));
  CopyText(h->volumes[0], header->ArcName, sizeof header->ArcName);
  CopyText(name, header->FileName, sizeof header->FileName);
  header->Flags = (isDirectory ? UNRAR_FILE_DIRECTORY : 0) | (encrypted ? UNRAR_FILE_ENCRYPTED : 0);
  header->PackSize = static_cast<unsigned>(packed);
  header->PackSizeHigh = static_cast<unsigned>(packed >> 32);
  header->UnpSize = static_cast<unsigned>(size);
  header->UnpSizeHigh = static_cast<unsigned>(size >> 32);
  // HostOS is 2 when the scan found DOS/Windows attributes and 3 otherwise. Without a scan match,
  // the CRC stays 0, the version is 20 and the method '0'.
  header->HostOS = scanned && scanned->windowsAttributes ? 2 : 3;
  header->FileCRC = scanned ? scanned->crc : 0;
  header->MTime = archive_entry_mtime(entry);
  header->FileTime = DosDateTime(header->MTime);
  header->UnpVer = scanned ? scanned->unpackVersion : 20;
  header->Method = '0' + (scanned ? scanned->method : 0);
  header->UnixMode = mode & 07777;

  uint32_t attributes = 0;
  if (scanned && scanned->windowsAttributes) {
    // Scanned DOS attributes keep only bits 0x01, 0x02, 0x04, 0x10 and 0x20. Otherwise they are
    // built from the mode: 0x10 for a directory, 0x20 for a file, plus 0x01 when no write bit is
    // set. A file with mode 0444 therefore gets 0x21.
    attributes = scanned->attributes & 0x37;
  } else {
    attributes = isDirectory ? 0x10 : 0x20;
    if ((mode & 0222) == 0) attributes |= 0x01;
  }
  if (isDirectory) attributes |= 0x10;
  if (encrypted) attributes |= UNRAR_ATTR_ENCRYPTED;
  if (symlink || hardlink || fileCopy) attributes |= UNRAR_ATTR_LINK;
  header->FileAttr = attributes;

  header->CmtSize = 0;
  header->CmtState = 0;
  header->RedirType = symlink    ? UNRAR_REDIR_SYMLINK
                      : hardlink ? UNRAR_REDIR_HARDLINK
                      : fileCopy ? UNRAR_REDIR_FILECOPY
                                 : UNRAR_REDIR_NONE;
  const std::string redirect = symlink    ? std::string(symlink)
                               : hardlink ? std::string(hardlink)
                               : fileCopy ? scanned->redirectTarget
                                          : std::string();
  CopyText(redirect, header->RedirName, sizeof header->RedirName);

  h->dataPending = true;
  h->currentEncrypted = encrypted;
  // Directories, links and file copies have no data to write, so RARProcessFile only skips past
  // them.
  h->currentHasData = !isDirectory && !symlink && !hardlink && !fileCopy;
  h->currentFileCopy = fileCopy;
  return UNRAR_OK;
}

UNRAR_EXPORT int RARProcessFile(void* handle, int operation, const char* destPath,
                                const char* destName) {
  auto* h = static_cast<RarArchive*>(handle);
  // Valid once after each successful RARReadHeaderEx. dataPending is cleared before any outcome,
  // so a second call fails.
  if (h == nullptr || !h->dataPending) return UNRAR_BAD_ARCHIVE;
  Utf8Locale locale;
  h->dataPending = false;
  // This reader cannot rebuild a copied file, so it must not pass for checked.
  if (operation != UNRAR_SKIP && h->currentFileCopy) {
    archive_read_data_skip(h->reader);
    return UNRAR_UNSUPPORTED;
  }
  if (operation == UNRAR_SKIP || !h->currentHasData) {
    if (archive_read_data_skip(h->reader) != ARCHIVE_OK) return ReaderError(h->reader, UNRAR_BAD_DATA);
    return UNRAR_OK;
  }
  // Encrypted data is skipped and reported rather than read.
  if (h->currentEncrypted) {
    archive_read_data_skip(h->reader);
    return UNRAR_ENCRYPTED;
  }

  int fd = -1;
  if (operation == UNRAR_EXTRACT) {
    std::string target = destName ? destName : "";
    if (target.empty()) return UNRAR_CREATE_ERROR;
    // A relative destName is joined to destPath; an absolute one is used as is.
    if (destPath != nullptr && *destPath != '\0' && target.front() != '/')
      target = std::string(destPath) + "/" + target;
    // O_NOFOLLOW refuses a symbolic link as the final path component, and O_TRUNC replaces any
    // existing file.
    fd = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return UNRAR_CREATE_ERROR;
  }

  // Operations other than extract still read all the data through libarchive, passing it to the
  // callback without writing, so read errors still surface.
  int result = UNRAR_OK;
  std::vector<char> buffer(kBlockSize);
  for (;;) {
    const la_ssize_t n = archive_read_data(h->reader, buffer.data(), buffer.size());
    if (n == 0) break;
    if (n < 0) {
      result = ReaderError(h->reader, UNRAR_BAD_DATA);
      break;
    }
    if (fd >= 0 && write(fd, buffer.data(), static_cast<size_t>(n)) != n) {
      result = UNRAR_WRITE_ERROR;
      break;
    }
    // A negative return from the callback cancels the read.
    if (h->callback != nullptr &&
        h->callback(UNRAR_MSG_PROCESS_DATA, h->userData, reinterpret_cast<intptr_t>(buffer.data()),
                    static_cast<intptr_t>(n)) < 0) {
      result = UNRAR_CANCELLED;
      break;
    }
  }
  // A failed close is reported only if nothing failed earlier.
  if (fd >= 0 && close(fd) != 0 && result == UNRAR_OK) result = UNRAR_WRITE_ERROR;
  return result;
}
