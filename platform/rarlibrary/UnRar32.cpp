// The RAR library's five entry points over our own container reader and
// decoders (RarArchive, RarUnpacker) for RAR 1.5 to 5.
#include "UnRar32.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "RarArchive.h"
#include "RarUnpacker.h"
#include "RarVolume.h"
#include "ResultCodes.h"

#define UNRAR_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr size_t kPasswordBuffer = 512;
constexpr size_t kMaxLinkTarget = 4096;

struct RarHandle {
  std::vector<std::string> names;
  RarVolumes volumes;
  RarArchive archive;
  RarScanResult scan = RarScanResult::Ok;
  std::unique_ptr<RarUnpacker> unpacker;
  size_t next = 0;                // the entry the next header read gives
  std::optional<size_t> current;  // read and not yet processed
  UNRARCALLBACK callback = nullptr;
  intptr_t userData = 0;
  std::optional<std::string> password;
  bool passwordRefused = false;   // asked once and not given
  bool listing = false;           // opened to list: no data is decoded
  std::string redirect;           // the link target of the header read last
};

void CopyText(const std::string& text, char* buffer, size_t size) {
  if (size == 0) return;
  const size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

// Asks the callback once per archive.
const std::string* Password(RarHandle* h, bool* cancelled) {
  if (h->password) return &*h->password;
  if (h->passwordRefused || h->callback == nullptr) return nullptr;
  std::vector<char> buffer(kPasswordBuffer, '\0');
  if (h->callback(UNRAR_MSG_NEED_PASSWORD, h->userData, reinterpret_cast<intptr_t>(buffer.data()),
                  static_cast<intptr_t>(buffer.size())) < 0) {
    h->passwordRefused = true;
    *cancelled = true;
    return nullptr;
  }
  h->password = std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
  return &*h->password;
}

// `rc` as the disk's failure when a read of a volume failed: a header or data
// the system would not read is no damage of the archive.
int WithReadError(const RarVolumes& volumes, int rc) {
  if (rc != UNRAR_BAD_ARCHIVE && rc != UNRAR_BAD_DATA && rc != UNRAR_UNKNOWN_FORMAT) return rc;
  for (const auto& volume : volumes)
    if (const int error = volume->readError(); error != 0) return UNRAR_ERROR_SYSTEM | ReadFailureCode(error);
  return rc;
}

int ScanResultCode(RarScanResult r) {
  switch (r) {
    case RarScanResult::Ok: return UNRAR_OK;
    case RarScanResult::NotRar: return UNRAR_UNKNOWN_FORMAT;
    case RarScanResult::NeedPassword: return UNRAR_ENCRYPTED;
    case RarScanResult::BadPassword: return UNRAR_BAD_PASSWORD;
    case RarScanResult::Unsupported: return UNRAR_UNSUPPORTED;
    case RarScanResult::MissingFirstVolume: return UNRAR_NO_FIRST_VOLUME;
    default: return UNRAR_BAD_ARCHIVE;
  }
}

bool Sink(RarHandle* h, int fd, const uint8_t* p, size_t n, int* writeFailed) {
  if (fd >= 0) {
    size_t done = 0;
    while (done < n) {
      const ssize_t w = write(fd, p + done, n - done);
      if (w <= 0) {
        *writeFailed = 1;
        return false;
      }
      done += static_cast<size_t>(w);
    }
  }
  return h->callback == nullptr ||
         h->callback(UNRAR_MSG_PROCESS_DATA, h->userData, reinterpret_cast<intptr_t>(p),
                     static_cast<intptr_t>(n)) >= 0;
}

// One file's bytes, asking for the password when the file is encrypted.
int UnpackEntry(RarHandle* h, size_t index, const RarUnpacker::Sink& sink) {
  const RarEntry& entry = h->archive.entries[index];
  const bool encrypted = entry.encryption.kind != RarEncryption::Kind::None;
  const std::string* password = nullptr;
  if (encrypted) {
    bool cancelled = false;
    password = Password(h, &cancelled);
    // A password refused is a file skipped, as when nobody can be asked.
    if (password == nullptr) return UNRAR_ENCRYPTED;
  }
  return h->unpacker->Unpack(index, password, sink);
}

// RAR 1.5-4 keep a Unix symlink's target as the file's data.
std::string OldLinkTarget(RarHandle* h, size_t index) {
  std::string target;
  const int rc = UnpackEntry(h, index, [&](const uint8_t* p, size_t n) {
    if (target.size() + n > kMaxLinkTarget) return false;
    target.append(reinterpret_cast<const char*>(p), n);
    return true;
  });
  return rc == UNRAR_OK ? target : std::string();
}

}  // namespace

UNRAR_EXPORT void* RAROpenArchiveEx(RAROpenArchiveDataEx* data) {
  if (data == nullptr) return nullptr;
  data->OpenResult = UNRAR_OK;
  data->CmtSize = 0;
  data->CmtState = 0;
  data->Flags = 0;
  if (data->ArcName == nullptr) {
    data->OpenResult = UNRAR_OPEN_ERROR;
    return nullptr;
  }
  auto* h = new (std::nothrow) RarHandle;
  if (h == nullptr) {
    data->OpenResult = UNRAR_NO_MEMORY;
    return nullptr;
  }
  h->callback = data->Callback;
  h->userData = data->UserData;
  h->listing = data->OpenMode == UNRAR_OPEN_LIST;
  // A later volume is read from its set's first, which must be there. Behind
  // encrypted headers the name alone leads to the first, when it is there.
  std::string first = data->ArcName;
  if (const std::string named = FirstRarVolumeName(first); named != first) {
    auto volume = RarFileVolume::Open(first);
    const RarVolumePlace place = volume ? PlaceOfRarVolume(*volume) : RarVolumePlace::FirstOrAlone;
    const bool firstThere = RarFileVolume::Open(named) != nullptr;
    if (place == RarVolumePlace::Later && !firstThere) {
      // The caller learns which volume is missing, not only that one is.
      if (h->callback != nullptr)
        h->callback(UNRAR_MSG_CHANGE_VOLUME, h->userData, reinterpret_cast<intptr_t>(named.c_str()),
                    UNRAR_VOL_ASK);
      data->OpenResult = UNRAR_NO_FIRST_VOLUME;
      delete h;
      return nullptr;
    }
    if (place != RarVolumePlace::FirstOrAlone && firstThere) first = named;
  }
  int openError = 0;
  for (const std::string& name : FindRarVolumeNames(first)) {
    auto volume = RarFileVolume::Open(name);
    if (!volume) {
      openError = errno;
      break;
    }
    h->names.push_back(name);
    h->volumes.push_back(std::move(volume));
  }
  if (h->volumes.empty()) {
    data->OpenResult = openError == 0 || openError == ENOENT
                           ? UNRAR_OPEN_ERROR
                           : static_cast<unsigned>(UNRAR_ERROR_SYSTEM | ReadFailureCode(openError));
    delete h;
    return nullptr;
  }
  h->scan = ScanRarArchive(h->volumes, nullptr, &h->archive);
  if (h->scan == RarScanResult::NeedPassword) {
    bool cancelled = false;
    const std::string* password = Password(h, &cancelled);
    if (password != nullptr) h->scan = ScanRarArchive(h->volumes, password, &h->archive);
    else if (cancelled) h->scan = RarScanResult::NeedPassword;
  }
  // Headers that wait for a password still make a RAR archive: reading them says so.
  const bool opened = h->scan == RarScanResult::Ok || h->scan == RarScanResult::NeedPassword ||
                      (h->scan == RarScanResult::Damaged && !h->archive.entries.empty());
  if (!opened) {
    data->OpenResult = static_cast<unsigned>(WithReadError(h->volumes, ScanResultCode(h->scan)));
    delete h;
    return nullptr;
  }
  data->Flags = (h->archive.volume ? 0x01 : 0) | (h->archive.solid ? 0x08 : 0) |
                (h->archive.headersEncrypted ? 0x80 : 0);
  h->unpacker = std::make_unique<RarUnpacker>(h->volumes, h->archive);
  if (data->CmtBuf != nullptr && data->CmtBufSize > 0 && h->archive.comment) {
    std::string comment;
    if (h->unpacker->UnpackComment(&comment) == UNRAR_OK) {
      comment.resize(strnlen(comment.c_str(), comment.size()));
      CopyText(comment, data->CmtBuf, data->CmtBufSize);
      data->CmtSize = static_cast<unsigned>(std::strlen(data->CmtBuf) + 1);
      data->CmtState = comment.size() < data->CmtBufSize ? 1 : UNRAR_SMALL_BUFFER;
    }
  }
  return h;
}

UNRAR_EXPORT int RARCloseArchive(void* handle) {
  delete static_cast<RarHandle*>(handle);
  return UNRAR_OK;
}

UNRAR_EXPORT void RARSetCallback(void* handle, UNRARCALLBACK callback, intptr_t userData) {
  auto* h = static_cast<RarHandle*>(handle);
  if (h == nullptr) return;
  h->callback = callback;
  h->userData = userData;
}

UNRAR_EXPORT int RARReadHeaderEx(void* handle, RARHeaderDataEx* header) {
  auto* h = static_cast<RarHandle*>(handle);
  if (h == nullptr || header == nullptr) return UNRAR_BAD_ARCHIVE;
  h->current.reset();
  if (h->next >= h->archive.entries.size()) {
    if (h->scan == RarScanResult::NeedPassword) return UNRAR_ENCRYPTED;
    return h->scan == RarScanResult::Ok ? UNRAR_END_OF_ARCHIVE : WithReadError(h->volumes, UNRAR_BAD_ARCHIVE);
  }
  const size_t index = h->next++;
  const RarEntry& e = h->archive.entries[index];
  const bool encrypted = e.encryption.kind != RarEncryption::Kind::None;

  std::memset(header, 0, offsetof(RARHeaderDataEx, CmtBuf));
  CopyText(h->names[0], header->ArcName, sizeof header->ArcName);
  CopyText(e.name, header->FileName, sizeof header->FileName);
  header->Flags = (e.isDirectory ? UNRAR_FILE_DIRECTORY : 0) | (encrypted ? UNRAR_FILE_ENCRYPTED : 0) |
                  (e.solid ? UNRAR_FILE_SOLID : 0);
  // A file copy or hard link has no data of its own; it lists with its target's size.
  header->PackSize = static_cast<unsigned>(e.packedSize);
  header->PackSizeHigh = static_cast<unsigned>(e.packedSize >> 32);
  header->UnpSize = static_cast<unsigned>(e.unpackedSize);
  header->UnpSizeHigh = static_cast<unsigned>(e.unpackedSize >> 32);
  header->HostOS = e.hostOs;
  header->FileCRC = e.hasCrc ? e.crc : 0;
  header->MTime = e.mtime;
  header->FileTime = e.dosTime;
  header->UnpVer = e.version;
  header->Method = '0' + (e.method <= 5 ? e.method : 0);

  uint32_t attributes = 0;
  if (e.windowsAttributes) {
    attributes = e.attributes & 0x37;
    header->UnixMode = e.isDirectory ? 0755 : (e.attributes & 0x01) ? 0444 : 0644;
  } else {
    attributes = e.isDirectory ? 0x10 : 0x20;
    if ((e.attributes & 0222) == 0) attributes |= 0x01;
    header->UnixMode = e.attributes & 07777;
  }
  if (e.isDirectory) attributes |= 0x10;
  if (encrypted) attributes |= UNRAR_ATTR_ENCRYPTED;

  unsigned redirect = UNRAR_REDIR_NONE;
  std::string target;
  if (e.redirectType == 1 || e.redirectType == 2) {
    redirect = UNRAR_REDIR_SYMLINK;
    // A listing shows no target, so an old archive's is not decoded for it.
    target = h->archive.rar5 ? e.redirectTarget : h->listing ? std::string() : OldLinkTarget(h, index);
  } else if (e.redirectType == 4) {
    redirect = UNRAR_REDIR_HARDLINK;
    target = e.redirectTarget;
  } else if (e.redirectType == 5) {
    redirect = UNRAR_REDIR_FILECOPY;
    target = e.redirectTarget;
  } else if (e.redirectType == 3) {
    redirect = UNRAR_REDIR_SYMLINK;  // a junction points at a folder like a symlink
    target = e.redirectTarget;
  }
  for (char& c : target)
    if (c == '\\') c = '/';
  if (redirect != UNRAR_REDIR_NONE) attributes |= UNRAR_ATTR_LINK;
  header->FileAttr = attributes;
  header->RedirType = redirect;
  CopyText(target, header->RedirName, sizeof header->RedirName);
  h->redirect = std::move(target);
  header->FullFileName = e.name.data();
  header->FullFileNameSize = e.name.size();
  header->FullRedirName = h->redirect.data();
  header->FullRedirNameSize = h->redirect.size();
  header->CmtSize = 0;
  header->CmtState = 0;
  h->current = index;
  return UNRAR_OK;
}

UNRAR_EXPORT int RARProcessFile(void* handle, int operation, const char* destPath,
                                const char* destName) {
  auto* h = static_cast<RarHandle*>(handle);
  if (h == nullptr || !h->current) return UNRAR_BAD_ARCHIVE;
  const size_t index = *h->current;
  h->current.reset();
  const RarEntry& e = h->archive.entries[index];
  if (operation == UNRAR_SKIP || e.isDirectory) return UNRAR_OK;
  if (e.redirectType >= 1 && e.redirectType <= 4) return UNRAR_OK;

  // A file copy takes its bytes from the earlier file it names.
  size_t source = index;
  if (e.redirectType == 5) {
    bool found = false;
    for (size_t i = index; i-- > 0;) {
      if (h->archive.entries[i].name == e.redirectTarget) {
        source = i;
        found = true;
        break;
      }
    }
    if (!found) return UNRAR_BAD_ARCHIVE;
  }

  // A file that goes on in a volume that is not there: named, never decoded to a false CRC.
  if (h->archive.entries[source].splitAfter) {
    const std::string next = RarVolumeName(h->names[0], static_cast<unsigned>(h->names.size()));
    if (!next.empty() && RarFileVolume::Open(next) == nullptr) {
      if (h->callback != nullptr)
        h->callback(UNRAR_MSG_CHANGE_VOLUME, h->userData, reinterpret_cast<intptr_t>(next.c_str()),
                    UNRAR_VOL_ASK);
      return UNRAR_NO_NEXT_VOLUME;
    }
  }

  int fd = -1;
  if (operation == UNRAR_EXTRACT) {
    std::string target = destName ? destName : "";
    if (target.empty()) return UNRAR_CREATE_ERROR;
    if (destPath != nullptr && *destPath != '\0' && target.front() != '/')
      target = std::string(destPath) + "/" + target;
    fd = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return UNRAR_CREATE_ERROR;
  }
  int writeFailed = 0;
  int rc = UnpackEntry(h, source, [&](const uint8_t* p, size_t n) {
    return Sink(h, fd, p, n, &writeFailed);
  });
  if (writeFailed) rc = UNRAR_WRITE_ERROR;
  if (fd >= 0 && close(fd) != 0 && rc == UNRAR_OK) rc = UNRAR_WRITE_ERROR;
  return WithReadError(h->volumes, rc);
}
