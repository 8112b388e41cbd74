// The exported calls. Scans are cached per archive identity (device, inode,
// size, modification time, path), so taking members out one after another
// does not walk the headers again each time.
#include "UnLha32.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>

#include "LhaArchiveReader.h"
#include "LhaArchiveUpdater.h"
#include "LhaCommand.h"
#include "Wildcard.h"

namespace {

// Guards gCachedIdentity, gCachedScan and gHandles; every access to them below takes this lock.
std::mutex gMutex;
std::string gCachedIdentity;
// The cache holds one entry: a scan of a different archive replaces the earlier one.
std::shared_ptr<const LhaScan> gCachedScan;

// Scans the open archive or returns the cached scan of the same file.
int ScanCached(const LhaFileSource& source, std::shared_ptr<const LhaScan>& out) {
  {
    std::lock_guard<std::mutex> lock(gMutex);
    // The identity includes size and modification time, so a rewritten archive at the same path
    // misses the cache and is scanned again.
    if (gCachedScan && gCachedIdentity == source.Identity()) {
      out = gCachedScan;
      return UNLHA_OK;
    }
  }
  // The scan runs outside the lock, so other calls are not blocked by it; two calls that miss at
  // once both scan, and the later store wins.
  auto scan = std::make_shared<LhaScan>();
  const int rc = LhaArchiveReader::Scan(source, *scan);
  // A failed scan is not cached, and the earlier entry stays.
  if (rc != UNLHA_OK) return rc;
  std::lock_guard<std::mutex> lock(gMutex);
  gCachedIdentity = source.Identity();
  gCachedScan = scan;
  out = scan;
  return UNLHA_OK;
}

// The shared scan keeps its member list alive after the cache has moved to another archive, so
// `found` stays valid for the handle's lifetime.
struct ArchiveHandle {
  std::shared_ptr<const LhaScan> scan;
  std::string pattern;
  // The index of the next member FindFrom will examine.
  size_t next = 0;
  const LhaMember* found = nullptr;  // the member the last find call reported
};

// Live handles; FindHandle turns a pointer that is not in the set (closed or never opened) into
// UNLHA_ERROR_HANDLE instead of dereferencing it.
std::set<ArchiveHandle*> gHandles;

ArchiveHandle* FindHandle(HARC harc) {
  std::lock_guard<std::mutex> lock(gMutex);
  auto* handle = static_cast<ArchiveHandle*>(harc);
  return gHandles.count(handle) != 0 ? handle : nullptr;
}

// Needs size of at least 1 (Report checks this; other callers pass array sizes). Writes at most
// size-1 bytes and always terminates.
void CopyText(char* out, size_t size, const std::string& text) {
  const size_t n = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// The name as INDIVIDUALINFO carries it: at most 512 bytes, cut between characters.
std::string ListedName(const std::string& name) {
  // kMax is 513-1 = 512. The loop steps back over UTF-8 continuation bytes (10xxxxxx) at the cut.
  // Example: a 3-byte character at 511..513 makes name[512] a continuation byte, so cut becomes
  // 511 and that character is dropped whole.
  constexpr size_t kMax = sizeof(INDIVIDUALINFO::szFileName) - 1;
  if (name.size() <= kMax) return name;
  size_t cut = kMax;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return name.substr(0, cut);
}

bool FullNameMatches(const LhaMember& m, const std::string& wanted) {
  // `wanted` has already been passed through LhaComparableName by the caller, so both sides are
  // compared in the same form.
  return LhaComparableName(m.name) == wanted;
}

// A caller that kept only the record's field names the member by its first 512 bytes.
bool NameMatches(const LhaMember& m, const std::string& wanted) {
  return FullNameMatches(m, wanted) || LhaComparableName(ListedName(m.name)) == wanted;
}

void FillInfo(const LhaMember& m, INDIVIDUALINFO* info) {
  std::memset(info, 0, sizeof(*info));
  // The 32-bit fields saturate at 0xFFFFFFFF; the full sizes go into the 64-bit fields below.
  info->dwOriginalSize = static_cast<uint32_t>(std::min<uint64_t>(m.originalSize, 0xFFFFFFFF));
  info->dwCompressedSize = static_cast<uint32_t>(std::min<uint64_t>(m.packedSize, 0xFFFFFFFF));
  info->llOriginalSize = m.originalSize;
  info->llCompressedSize = m.packedSize;
  info->dwCRC = m.crc;
  info->uOSType = m.osType;
  // Per mille of packed to original: 250 packed of 1000 gives 250, and 1200 of 1000 gives 1200.
  // Empty data reports 1000, and the value is capped at 0xFFFF.
  const uint64_t ratio = m.originalSize == 0 ? 1000 : m.packedSize * 1000 / m.originalSize;
  info->wRatio = static_cast<uint16_t>(std::min<uint64_t>(ratio, 0xFFFF));
  // The DOS date sits in the high 16 bits and the time in the low 16 bits.
  info->wDate = static_cast<uint16_t>(m.dosDateTime >> 16);
  info->wTime = static_cast<uint16_t>(m.dosDateTime & 0xFFFF);
  CopyText(info->szFileName, sizeof(info->szFileName), ListedName(m.name));
  // Read-only when the DOS read-only bit is set, or when a Unix mode is present without the
  // owner-write bit 0200.
  const bool readOnly = (m.dosAttributes & 0x01) != 0 ||
                        (m.unixMode != 0 && (m.unixMode & 0200) == 0);
  // Six letters plus the terminator fit szAttribute[8].
  const char attributes[7] = {m.kind == LhaMemberKind::Folder ? 'D' : '-',
                              m.kind == LhaMemberKind::Symlink ? 'L' : '-',
                              (m.dosAttributes & 0x20) ? 'A' : '-',
                              (m.dosAttributes & 0x02) ? 'H' : '-',
                              (m.dosAttributes & 0x04) ? 'S' : '-',
                              readOnly ? 'R' : '-',
                              '\0'};
  CopyText(info->szAttribute, sizeof(info->szAttribute), attributes);
  CopyText(info->szMode, sizeof(info->szMode), m.method);
  info->dwIndex = m.index;
  info->dwKind = m.kind == LhaMemberKind::Folder    ? UNLHA_KIND_FOLDER
                 : m.kind == LhaMemberKind::Symlink ? UNLHA_KIND_SYMLINK
                                                    : UNLHA_KIND_FILE;
  info->dwUnixMode = m.unixMode;
  info->dwHeaderLevel = m.headerLevel;
  info->llModified = m.modified;
}

// Resumes at `next` and steps past every member it examines, so FindNext continues after the last
// match. `found` is cleared first, so after a miss UnlhaGetFileName answers NO_MATCH. Once the
// list is exhausted, a damaged scan answers DAMAGED on every later call.
int FindFrom(ArchiveHandle* handle, INDIVIDUALINFO* info) {
  const auto& members = handle->scan->members;
  handle->found = nullptr;
  while (handle->next < members.size()) {
    const LhaMember& m = members[handle->next++];
    // The pattern is matched against the full name, not the 512-byte listed one.
    if (handle->pattern.empty() || WildcardMatch(m.name, handle->pattern, true)) {
      if (info != nullptr) FillInfo(m, info);
      handle->found = &m;
      return UNLHA_OK;
    }
  }
  return handle->scan->damaged ? UNLHA_ERROR_DAMAGED : UNLHA_END_OF_LIST;
}

void Report(char* output, uint32_t size, const char* text) {
  if (output != nullptr && size > 0) CopyText(output, size, text);
}

int RunCommand(const std::vector<std::string>& args, char* output, uint32_t size,
               const LhaArchiveUpdater::Progress& progress = {}) {
  Report(output, size, "");
  LhaCommand command;
  std::vector<std::string> named;
  int rc = ParseLhaArguments(args, true, command);
  if (rc == UNLHA_OK) {
    // Any command other than "a" goes to Delete.
    rc = command.command == "a" ? LhaArchiveUpdater::Add(command, &named, progress)
                                : LhaArchiveUpdater::Delete(command, &named, progress);
  }
  char text[64];
  // Example: rc 0x8108 gives "error 0x8108".
  std::snprintf(text, sizeof(text), rc == UNLHA_OK ? "ok" : "error 0x%X", rc);
  // The three partial results report the named paths instead of the code text.
  if (rc != UNLHA_ERROR_LEFT_OUT && rc != UNLHA_ERROR_SOURCE_CHANGED && rc != UNLHA_NAMES_NOT_MATCHED) {
    Report(output, size, text);
    return rc;
  }
  // Whole lines only: a name is never cut.
  std::string lines;
  for (const std::string& line : named)
    if (lines.size() + line.size() + 1 < size) lines += line + "\n";
  Report(output, size, lines.c_str());
  return rc;
}

// Decodes the member the extraction command names into `sink`.
int ExtractMember(const std::vector<std::string>& args, uint64_t bufferSize,
                  const LhaArchiveReader::Sink& sink, time_t* time, uint16_t* attributes) {
  LhaCommand command;
  if (const int rc = ParseLhaArguments(args, false, command); rc != UNLHA_OK) return rc;
  LhaFileSource source;
  if (!source.Open(command.archive)) return UNLHA_ERROR_OPEN;
  std::shared_ptr<const LhaScan> scan;
  if (const int rc = ScanCached(source, scan); rc != UNLHA_OK) return rc;

  // Only the first name of the command is used.
  const std::string wanted = LhaComparableName(command.names[0]);
  const LhaMember* member = nullptr;
  // The -i index is only a hint: it is taken when that member's name matches, otherwise the name
  // searches below decide.
  if (command.index && *command.index < scan->members.size() &&
      NameMatches(scan->members[*command.index], wanted)) {
    member = &scan->members[*command.index];
  }
  // The whole name first: two long names may share their first 512 bytes.
  for (size_t i = 0; member == nullptr && i < scan->members.size(); ++i)
    if (FullNameMatches(scan->members[i], wanted)) member = &scan->members[i];
  for (size_t i = 0; member == nullptr && i < scan->members.size(); ++i)
    if (NameMatches(scan->members[i], wanted)) member = &scan->members[i];
  if (member == nullptr) return UNLHA_ERROR_NO_MATCH;
  // Only files are checked against the buffer up front; for folders and links the ExtractMem sink
  // refuses any block that would overrun.
  if (member->originalSize > bufferSize && member->kind == LhaMemberKind::File)
    return UNLHA_ERROR_BUFFER;

  if (const int rc = LhaArchiveReader::Decode(source, *member, sink); rc != UNLHA_OK) return rc;
  // Time and attributes are written only after a successful decode.
  if (time != nullptr) *time = static_cast<time_t>(member->modified);
  if (attributes != nullptr) *attributes = member->dosAttributes;
  return UNLHA_OK;
}

int ExtractMem(const std::vector<std::string>& args, void* buffer, uint32_t size, time_t* time,
               uint16_t* attributes, uint32_t* written) {
  if (written != nullptr) *written = 0;
  auto* out = static_cast<uint8_t*>(buffer);
  uint32_t done = 0;
  const int rc = ExtractMember(args, size, [&](const uint8_t* data, size_t n) {
    // done never exceeds size, so size - done cannot wrap.
    if (n > size - done) return false;
    std::memcpy(out + done, data, n);
    done += static_cast<uint32_t>(n);
    return true;
  }, time, attributes);
  // On failure *written stays 0, even if some bytes were copied.
  if (rc == UNLHA_OK && written != nullptr) *written = done;
  return rc;
}

int ExtractStream(const std::vector<std::string>& args, UNLHA_WRITE_PROC write, void* user,
                  time_t* time, uint16_t* attributes, uint64_t* written) {
  if (written != nullptr) *written = 0;
  if (write == nullptr) return UNLHA_ERROR_SYNTAX;
  uint64_t done = 0;
  bool stopped = false;
  // UINT64_MAX turns off the buffer-size check, since streaming needs no buffer.
  int rc = ExtractMember(args, UINT64_MAX, [&](const uint8_t* data, size_t n) {
    stopped = write(data, static_cast<uint32_t>(n), user) != 0;
    done += n;
    return !stopped;
  }, time, attributes);
  // A stop by the caller overrides whatever code Decode returned for the refused block.
  if (stopped) rc = UNLHA_ERROR_STOPPED;
  if (rc == UNLHA_OK && written != nullptr) *written = done;
  return rc;
}

std::vector<std::string> ToVector(int argc, const char* const* argv) {
  std::vector<std::string> args;
  // A null argv gives no arguments; a null entry becomes an empty string.
  for (int i = 0; i < argc && argv != nullptr; ++i) args.emplace_back(argv[i] ? argv[i] : "");
  return args;
}

}  // namespace

extern "C" {

// The handle is registered only after a successful scan, and unique_ptr frees it on failure. The
// file closes on return; listing uses only the kept scan.
HARC UnlhaOpenArchive(const void*, const char* szFileName, uint32_t) {
  if (szFileName == nullptr) return nullptr;
  LhaFileSource source;
  if (!source.Open(szFileName)) return nullptr;
  auto handle = std::make_unique<ArchiveHandle>();
  if (ScanCached(source, handle->scan) != UNLHA_OK) return nullptr;
  std::lock_guard<std::mutex> lock(gMutex);
  gHandles.insert(handle.get());
  return handle.release();
}

int UnlhaCloseArchive(HARC harc) {
  ArchiveHandle* handle = FindHandle(harc);
  if (handle == nullptr) return UNLHA_ERROR_HANDLE;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    gHandles.erase(handle);
  }
  // Erased under the lock first, so FindHandle no longer returns it, then freed outside the lock.
  delete handle;
  return UNLHA_OK;
}

int UnlhaFindFirst(HARC harc, const char* szWildName, INDIVIDUALINFO* info) {
  ArchiveHandle* handle = FindHandle(harc);
  if (handle == nullptr) return UNLHA_ERROR_HANDLE;
  // A null pattern becomes "", which FindFrom treats as matching every member.
  handle->pattern = szWildName != nullptr ? szWildName : "";
  handle->next = 0;
  return FindFrom(handle, info);
}

int UnlhaFindNext(HARC harc, INDIVIDUALINFO* info) {
  ArchiveHandle* handle = FindHandle(harc);
  if (handle == nullptr) return UNLHA_ERROR_HANDLE;
  return FindFrom(handle, info);
}

int UnlhaGetFileName(HARC harc, char* lpBuffer, int nSize) {
  ArchiveHandle* handle = FindHandle(harc);
  if (handle == nullptr) return UNLHA_ERROR_HANDLE;
  if (handle->found == nullptr) return UNLHA_ERROR_NO_MATCH;
  const std::string& name = handle->found->name;
  // The name needs its length plus a terminator: a 10-byte name needs nSize of at least 11.
  if (lpBuffer == nullptr || nSize <= 0 || name.size() >= static_cast<size_t>(nSize))
    return UNLHA_ERROR_BUFFER;
  CopyText(lpBuffer, static_cast<size_t>(nSize), name);
  return UNLHA_OK;
}

int UnlhaGetFileCount(const char* szArcFile) {
  if (szArcFile == nullptr) return -1;
  LhaFileSource source;
  std::shared_ptr<const LhaScan> scan;
  if (!source.Open(szArcFile) || ScanCached(source, scan) != UNLHA_OK) return -1;
  return static_cast<int>(scan->members.size());
}

int Unlha(const void*, const char* szCmdLine, char* szOutput, uint32_t dwSize) {
  return RunCommand(SplitLhaCommandLine(szCmdLine ? szCmdLine : ""), szOutput, dwSize);
}

int UnlhaCommandV(int argc, const char* const* argv, char* szOutput, uint32_t dwSize) {
  return RunCommand(ToVector(argc, argv), szOutput, dwSize);
}

int UnlhaCommandProgressV(int argc, const char* const* argv, char* szOutput, uint32_t dwSize,
                          UNLHA_PROGRESS_PROC lpProgress, void* lpUser) {
  LhaArchiveUpdater::Progress progress;
  if (lpProgress != nullptr)
    progress = [lpProgress, lpUser](uint64_t written, uint64_t total) { return lpProgress(written, total, lpUser) == 0; };
  return RunCommand(ToVector(argc, argv), szOutput, dwSize, progress);
}

int UnlhaExtractMem(const void*, const char* szCmdLine, void* szBuffer, uint32_t dwSize,
                    time_t* lpTime, uint16_t* lpwAttr, uint32_t* lpdwWriteSize) {
  return ExtractMem(SplitLhaCommandLine(szCmdLine ? szCmdLine : ""), szBuffer, dwSize, lpTime,
                    lpwAttr, lpdwWriteSize);
}

int UnlhaExtractMemV(int argc, const char* const* argv, void* szBuffer, uint32_t dwSize,
                     time_t* lpTime, uint16_t* lpwAttr, uint32_t* lpdwWriteSize) {
  return ExtractMem(ToVector(argc, argv), szBuffer, dwSize, lpTime, lpwAttr, lpdwWriteSize);
}

int UnlhaExtractStreamV(int argc, const char* const* argv, UNLHA_WRITE_PROC lpWrite, void* lpUser,
                        time_t* lpTime, uint16_t* lpwAttr, uint64_t* lpllWriteSize) {
  return ExtractStream(ToVector(argc, argv), lpWrite, lpUser, lpTime, lpwAttr, lpllWriteSize);
}

}  // extern "C"
