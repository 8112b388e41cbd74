/*
 * Reads the setup payload as a single-volume ZIP without ZIP64 records, on top of zipkit's volume
 * set, directory reader and entry streams. Open parses the central directory once into
 * CEntryHeader copies and a sorted name index held in State. OpenFile, ReadFile and CloseFile then
 * stream one entry at a time, and CloseFile's read past the end is what checks size and CRC-32.
 * ExtractFile combines them with SafeExtractor to write a folder, link or file under a
 * destination. Failures go through Fail, which keeps the last code and text.
 */
#include "PayloadArchive.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "ResultCodes.h"
#include "SafeExtract.h"
#include "ZipArchiveData.h"
#include "ZipCentralDirectory.h"
#include "ZipKit.h"
#include "ZipRecordLayouts.h"
#include "ZipVolumeSet.h"

namespace {

// A wrong or missing password is asked for at most this many times per OpenFile.
constexpr int kPasswordAsks = 3;
constexpr uint16_t kStrongCipherFlags = 0x0040 | 0x0380;

// The header of an entry as zipkit's directory reader parsed it, with the
// record's texts as stored.
CEntryHeader HeaderOfEntry(const ZipDirectory& directory, const ZipCentralEntry& entry) {
  const ZipEntryInfo& info = entry.info;
  CEntryHeader h;
  // Host system in the high byte, made-by version in the low byte, matching the record's two
  // bytes.
  h.versionMadeBy = static_cast<uint16_t>(info.hostSystem << 8 | info.versionMadeBy);
  h.versionNeeded = info.versionNeeded;
  h.flags = info.generalFlags;
  h.method = entry.storedMethod;
  h.modTime = info.dosTime;
  h.modDate = info.dosDate;
  h.crc = info.crc;
  // Wider values only come from a ZIP64 field, which Open refuses.
  h.compressedSize = static_cast<uint32_t>(info.packedSize);
  h.uncompressedSize = static_cast<uint32_t>(info.unpackedSize);
  h.diskStart = static_cast<uint16_t>(entry.diskStart);
  h.internalAttributes = info.internalAttributes;
  h.externalAttributes = info.externalAttributes;
  h.localHeaderOffset = static_cast<uint32_t>(entry.localOffset);
  const ZipRecordTexts texts = RecordTextsOf(directory, entry);
  h.fileName = texts.name;
  h.extraField = texts.extra;
  h.comment = texts.comment;
  return h;
}

bool HasZip64Field(const std::string& extra) {
  long zip64Length = -1;
  // zip64Length starts at -1, so a non-negative value after the call means the extra data held a
  // ZIP64 field.
  ZipExtraWithoutZip64(reinterpret_cast<const uint8_t*>(extra.data()), extra.size(), &zip64Length);
  return zip64Length >= 0;
}

// An all-ones size, offset or disk number is the ZIP format's sign that the real value is in a
// ZIP64 field; such entries are refused rather than read with narrowed values.
bool NeedsZip64(const CEntryHeader& h) {
  return h.compressedSize == kZipMarker32 || h.uncompressedSize == kZipMarker32 ||
         h.localHeaderOffset == kZipMarker32 || h.diskStart == kZipMarker16 || HasZip64Field(h.extraField);
}

// Only the permission bits of a stored Unix mode are kept, so set-id and type bits drop; without
// one, the lowest attribute bit gives read-only 0444, and otherwise nullopt leaves the mode to the
// extractor.
std::optional<mode_t> ModeOf(const ZipEntryInfo& info) {
  if (info.hasUnixMode) return static_cast<mode_t>(info.unixMode & 0777);
  if (info.externalAttributes & 0x01) return static_cast<mode_t>(0444);
  return std::nullopt;
}

}  // namespace

struct CPayloadArchive::State {
  ZipVolumeSet volumes;
  ZipDirectory directory;
  std::vector<CEntryHeader> headers;
  std::vector<std::pair<std::string, int>> nameIndex;  // sorted by name
  // The open entry.
  std::unique_ptr<ZipEntryStream> stream;
  int entry = -1;
  // Bytes of the open entry still expected, starting at its uncompressed size.
  uint64_t left = 0;
  // Set by a failed read and kept until CloseFile, so later reads return 0.
  bool failed = false;
};

CPayloadArchive::CPayloadArchive() = default;
CPayloadArchive::~CPayloadArchive() { Close(); }

int CPayloadArchive::Fail(int code, std::string text) {
  lastError_ = code;
  lastErrorText_ = std::move(text);
  return code;
}

bool CPayloadArchive::IsOpen() const { return state_ != nullptr; }

// Returns 0 or 1, the reason kept by Fail; only kOpenExisting is accepted and the volume size is
// ignored. Everything is built in a local State installed only at the end, so any failure leaves
// the archive closed.
int CPayloadArchive::Open(const std::string& path, int mode, int /*volumeSize*/) {
  if (state_ || mode != kOpenExisting) {
    Fail(AR_UNEXPECTED, "The payload is already open.");
    return 1;
  }
  auto state = std::make_unique<State>();
  const std::string& shown = shownName_.empty() ? path : shownName_;
  int rc = state->volumes.Open(path);
  if (rc != ZK_OK) {
    Fail(AR_CANNOT_OPEN_ARCHIVE, "Cannot open " + shown + ".");
    return 1;
  }
  rc = ReadZipDirectory(state->volumes, nullptr, &state->directory);
  if (rc != ZK_OK) {
    Fail(AR_BAD_STRUCTURE, "The setup data in " + shown + " is damaged.");
    return 1;
  }
  const ZipDirectory& dir = state->directory;
  // A last disk other than 0 means the directory spans several volumes.
  if (dir.lastDisk != 0) {
    Fail(AR_UNSUPPORTED, "The setup data in " + shown + " is spanned over several files.");
    return 1;
  }
  // Counts or offsets at the marker values would need ZIP64 records, which are refused.
  if (dir.entries.size() >= kZipMarker16 || dir.directoryOffset >= kZipMarker32) {
    Fail(AR_UNSUPPORTED, "The setup data in " + shown + " is a ZIP64 archive.");
    return 1;
  }
  state->headers.reserve(dir.entries.size());
  for (size_t i = 0; i < dir.entries.size(); ++i) {
    CEntryHeader header = HeaderOfEntry(dir, dir.entries[i]);
    if (NeedsZip64(header)) {
      Fail(AR_UNSUPPORTED, "The setup data in " + shown + " is a ZIP64 archive.");
      return 1;
    }
    state->nameIndex.emplace_back(header.fileName, static_cast<int>(i));
    state->headers.push_back(std::move(header));
  }
  // Stable, so entries sharing a name keep archive order and FindFileIndex, taking the first match
  // from lower_bound, returns the earliest of them.
  std::stable_sort(state->nameIndex.begin(), state->nameIndex.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  state_ = std::move(state);
  // A newly opened payload starts without an earlier "overwrite all" answer.
  lastAnswer_ = 0;
  return 0;
}

void CPayloadArchive::Close() {
  if (!state_) return;
  // The stream goes first, before the volumes it reads from are destroyed with the state.
  state_->stream.reset();
  state_.reset();
}

int CPayloadArchive::GetCount() const { return state_ ? static_cast<int>(state_->headers.size()) : 0; }

bool CPayloadArchive::GetFileInfo(CEntryHeader& header, int index) const {
  if (!state_ || index < 0 || index >= GetCount()) return false;
  header = state_->headers[static_cast<size_t>(index)];
  return true;
}

int CPayloadArchive::FindFileIndex(const std::string& name) const {
  if (!state_) return -1;
  const auto& index = state_->nameIndex;
  const auto it = std::lower_bound(index.begin(), index.end(), name,
                                   [](const auto& pair, const std::string& n) { return pair.first < n; });
  return it != index.end() && it->first == name ? it->second : -1;
}

int CPayloadArchive::FindFile(const std::string& name, CEntryHeader& header) const {
  if (!state_) return -1;
  const int index = FindFileIndex(name);
  // -1 when closed, 0 when no entry has that name, 1 when `header` was filled.
  return index < 0 ? 0 : (GetFileInfo(header, index) ? 1 : 0);
}

bool CPayloadArchive::IsFileDirectory(int index) const {
  if (!state_ || index < 0 || index >= GetCount()) return false;
  const ZipEntryInfo& info = state_->directory.entries[static_cast<size_t>(index)].info;
  return (info.attributes & ZEA_FOLDER) != 0;
}

bool CPayloadArchive::IsFileSymlink(int index) const {
  if (!state_ || index < 0 || index >= GetCount()) return false;
  const ZipEntryInfo& info = state_->directory.entries[static_cast<size_t>(index)].info;
  return (info.attributes & ZEA_LINK) != 0;
}

void CPayloadArchive::SetCallback(PayloadCallback callback, void* owner) {
  callback_ = callback;
  owner_ = owner;
}

void CPayloadArchive::SetPassword(const std::string& password) { password_ = password; }

// On failure returns -2 with the reason set; only one entry may be open, and only stored (0) and
// deflated (8) entries are read.
int CPayloadArchive::OpenFile(int index) {
  if (!state_ || index < 0 || index >= GetCount()) return 0;
  if (state_->stream) return Fail(AR_UNEXPECTED, "Another entry is open."), -2;
  const CEntryHeader& header = state_->headers[static_cast<size_t>(index)];
  const ZipCentralEntry& entry = state_->directory.entries[static_cast<size_t>(index)];
  const std::string& name = header.fileName;
  if (header.method != 0 && header.method != 8)
    return Fail(AR_UNKNOWN_METHOD, name + ": unsupported compression method."), -2;
  if (header.IsEncrypted() && (header.flags & kStrongCipherFlags) != 0)
    return Fail(AR_SKIPPED_ENCRYPTED, name + ": unsupported encryption."), -2;

  // The local header must tell the central record's story: same flags, method
  // and name length, and the same CRC and sizes unless a descriptor follows.
  uint8_t fixed[kZipLocalSize];
  // Only the fixed part of the local header is read, at joinedOffset; its name is compared by
  // length alone.
  if (!state_->volumes.ReadAt(entry.joinedOffset, fixed, sizeof fixed))
    return Fail(AR_UNEXPECTED_EOF, name + ": the setup data is cut short."), -2;
  // With the descriptor flag the CRC and sizes follow the data, so the local copies are not
  // compared.
  const bool descriptor = (header.flags & 0x0008) != 0;
  ZipLocalHeader local;
  if (!ReadZipLocalHeader(fixed, &local) || local.flags != header.flags || local.method != header.method ||
      local.nameLength != header.fileName.size() ||
      (!descriptor && (local.crc != header.crc || local.packedSize != header.compressedSize ||
                       local.unpackedSize != header.uncompressedSize)))
    return Fail(AR_BAD_STRUCTURE, name + ": the entry's headers disagree."), -2;

  ZipArchiveData data(state_->volumes);
  std::string password = password_;
  int asks = 0;
  for (;;) {
    if (header.IsEncrypted() && password.empty()) {
      // Asked a bounded number of times; no answer or an empty one ends it.
      char buffer[kPayloadPasswordBufferSize] = {};
      if (callback_ == nullptr || asks == kPasswordAsks ||
          callback_(PAYLOAD_QUERY_PASSWORD, name.c_str(), buffer, 0, 0, 0, 0, owner_) != 0)
        return Fail(AR_BAD_PASSWORD, name + ": no valid password was given."), -2;
      ++asks;
      // strnlen keeps an unterminated answer within the buffer, and the buffer is wiped once
      // copied.
      password.assign(buffer, strnlen(buffer, sizeof buffer));
      std::memset(buffer, 0, sizeof buffer);
      if (password.empty()) return Fail(AR_BAD_PASSWORD, name + ": no password was given."), -2;
    }
    const int rc = data.OpenEntry(entry, password, &state_->stream);
    if (rc == ZK_OK) break;
    // A wrong password is cleared and the loop asks again, so a stale stored password costs one
    // try before up to kPasswordAsks questions: at most four attempts.
    if (rc == ZK_BAD_PASSWORD && header.IsEncrypted()) {
      password.clear();
      continue;
    }
    if (rc == ZK_UNEXPECTED_EOF) return Fail(AR_UNEXPECTED_EOF, name + ": the setup data is cut short."), -2;
    return Fail(AR_BAD_STRUCTURE, name + ": the entry is damaged."), -2;
  }
  // The accepted password is kept for the next encrypted entries.
  if (header.IsEncrypted()) password_ = password;
  state_->entry = index;
  state_->left = header.uncompressedSize;
  state_->failed = false;
  return 0;
}

// Fills up to `size` bytes, looping over short stream reads until the stream gives 0; any error
// marks the entry failed, and this and every later read return 0, even if bytes came first.
size_t CPayloadArchive::ReadFile(void* buffer, size_t size) {
  if (!state_ || !state_->stream || buffer == nullptr || size == 0 || state_->failed) return 0;
  size_t total = 0;
  auto* out = static_cast<uint8_t*>(buffer);
  while (total < size) {
    size_t got = 0;
    const int rc = state_->stream->Read(out + total, size - total, &got);
    if (rc != ZK_OK) {
      state_->failed = true;
      Fail(rc == ZK_BAD_CRC ? AR_BAD_CRC : AR_BAD_STRUCTURE,
           state_->headers[static_cast<size_t>(state_->entry)].fileName +
               (rc == ZK_BAD_CRC ? ": CRC error." : ": the entry is damaged."));
      break;
    }
    if (got == 0) break;
    total += got;
    // Clamped so an entry longer than declared leaves `left` at 0 instead of wrapping; CloseFile's
    // probe then meets the surplus.
    state_->left -= std::min<uint64_t>(got, state_->left);
  }
  return state_->failed ? 0 : total;
}

// 1 when the whole entry was read and verified, -1 on a failed read or check, 0 when nothing was
// open. The stream is released either way, so another entry can be opened.
int CPayloadArchive::CloseFile() {
  if (!state_ || !state_->stream) return 0;
  int result = 1;
  if (state_->failed) {
    result = -1;
  } else {
    // Reading past the end makes the stream compare size and CRC-32.
    uint8_t probe[1];
    size_t got = 0;
    const int rc = state_->stream->Read(probe, sizeof probe, &got);
    // All three must hold: nothing still expected, the probe succeeded, and it returned no byte.
    if (state_->left != 0 || rc != ZK_OK || got != 0) {
      Fail(rc == ZK_BAD_CRC ? AR_BAD_CRC : AR_BAD_STRUCTURE,
           state_->headers[static_cast<size_t>(state_->entry)].fileName +
               (rc == ZK_BAD_CRC ? ": CRC error." : ": data left unread or damaged."));
      result = -1;
    }
  }
  state_->stream.reset();
  state_->entry = -1;
  return result;
}

// Returns 1 on success or a skip, -1 when the callback says stop, -2 when OpenFile fails and 0 on
// any other failure. A new extractor is made per call, so each entry is handled on its own.
int CPayloadArchive::ExtractFile(int index, const std::string& destination, bool keepFolderNames,
                                 bool overwriteWithoutAsking, const std::string& newName,
                                 int /*reserved*/, size_t bufferSize) {
  if (!state_ || index < 0 || index >= GetCount())
    return Fail(AR_UNEXPECTED, "No such entry in the setup data."), 0;
  const CEntryHeader& header = state_->headers[static_cast<size_t>(index)];
  const ZipEntryInfo& info = state_->directory.entries[static_cast<size_t>(index)].info;
  const std::string& name = newName.empty() ? header.fileName : newName;
  const int64_t mtime = DosDateTimeToUnix(header.modDate, header.modTime);

  SafeExtractor extractor(destination, 3, nullptr, keepFolderNames);
  if (extractor.Open() != AR_OK)
    return Fail(AR_CANNOT_CREATE_OUTPUT, "Cannot create the folder " + destination + "."), 0;
  if (IsFileDirectory(index)) {
    if (extractor.MakeFolder(name, mtime, ModeOf(info)) != AR_OK)
      return Fail(AR_CANNOT_CREATE_OUTPUT, name + ": cannot create the folder."), 0;
    return 1;
  }

  std::string relative = SanitizeEntryPath(name);
  if (relative.empty()) return Fail(AR_CANNOT_CREATE_OUTPUT, name + ": not a usable name."), 0;
  // Without folder names only the last component stays; with no "/", rfind gives npos and npos + 1
  // wraps to 0, keeping the whole name.
  if (!keepFolderNames) relative = relative.substr(relative.rfind('/') + 1);
  const std::string target = destination + "/" + relative;
  struct stat st;
  // Asked only when asking is allowed, no earlier answer was overwrite-all, a callback exists and
  // something already stands at target; lstat makes a link count without following it.
  if (!overwriteWithoutAsking && lastAnswer_ != PAYLOAD_OVERWRITE_ALL && callback_ != nullptr &&
      lstat(target.c_str(), &st) == 0) {
    // DOS date in the high 16 bits, time in the low 16.
    const uint32_t when = (static_cast<uint32_t>(header.modDate) << 16) | header.modTime;
    lastAnswer_ = callback_(PAYLOAD_QUERY_OVERWRITE, target.c_str(), nullptr,
                            header.uncompressedSize, 0, when, 0, owner_);
    // The answer is kept, so an overwrite-all silences later questions until Open resets it.
    if (lastAnswer_ == PAYLOAD_SKIP) return 1;
    if (lastAnswer_ == PAYLOAD_STOP) return Fail(AR_CANCELLED, "Stopped."), -1;
  }

  if (OpenFile(index) != 0) return -2;
  if (IsFileSymlink(index)) {
    // A link entry's content is its target text, read whole at its declared length.
    std::string link(header.uncompressedSize, '\0');
    const size_t got = link.empty() ? 0 : ReadFile(link.data(), link.size());
    if (CloseFile() != 1 || got != link.size()) return 0;
    // One entry a call: the link is made at once, judged by what stands now.
    int made = extractor.MakeSymlink(name, link);
    if (made == AR_OK) made = extractor.MakeDelayedLinks({});
    if (made != AR_OK)
      return Fail(made, name + (made == AR_LINK_OUTSIDE ? ": the link leads outside the folder."
                                                       : ": the link could not be made.")),
             0;
    return 1;
  }

  ExtractedFile file;
  if (extractor.BeginFile(name, file, header.uncompressedSize, mtime) != AR_OK) {
    CloseFile();
    return Fail(AR_CANNOT_CREATE_OUTPUT, "Cannot create " + target + "."), 0;
  }
  // At least one byte: with an empty buffer ReadFile returns 0, which is never less than 0, so the
  // loop would not end.
  std::vector<uint8_t> buffer(std::max<size_t>(bufferSize, 1));
  for (;;) {
    const size_t got = ReadFile(buffer.data(), buffer.size());
    if (got != 0 && file.Write(buffer.data(), got) != AR_OK) {
      CloseFile();
      return Fail(AR_DISK_FULL, "Cannot write " + target + "."), 0;
    }
    // A short read marks the end; a failed read also returns 0 and ends here, leaving CloseFile to
    // report it.
    if (got < buffer.size()) break;
  }
  if (CloseFile() != 1) return 0;  // the reason is kept from the read
  // The file takes its time and mode only after its data proved complete.
  if (file.Commit(mtime, ModeOf(info)) != AR_OK)
    return Fail(AR_CANNOT_CREATE_OUTPUT, "Cannot finish " + target + "."), 0;
  return 1;
}
