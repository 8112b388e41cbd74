// The gzip commands: information, comment, extract and test, add.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <memory>
#include <optional>

#include "BackgroundWriter.h"
#include "DiskWalk.h"
#include "GzipReader.h"
#include "GzipWriter.h"
#include "EntryResults.h"
#include "KitCommands.h"
#include "KitRun.h"
#include "ResultCodes.h"
#include "SafeExtract.h"

namespace gtkit {
namespace {

constexpr uint32_t kArchiveAttribute = 0x20;

bool EndsWithNoCase(const std::string& text, const std::string& suffix) {
  if (text.size() <= suffix.size()) return false;
  return std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<long>(suffix.size()),
                    [](char a, char b) {
                      return std::tolower(static_cast<unsigned char>(a)) ==
                             std::tolower(static_cast<unsigned char>(b));
                    });
}

std::string NameFromArchive(const std::string& archivePath) {
  std::string name = BaseName(archivePath);
  for (const std::string suffix : {".tgz", ".taz"})
    if (EndsWithNoCase(name, suffix)) return name.substr(0, name.size() - suffix.size()) + ".tar";
  for (const std::string suffix : {".gz", "-gz", ".z", "_z"})
    if (EndsWithNoCase(name, suffix)) return name.substr(0, name.size() - suffix.size());
  // Without a gzip suffix the member must not take the archive's own name.
  return name + ".out";
}

bool UsableName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

constexpr uint64_t kProbeOutput = 1 << 20;

// Deflate expands at most about 1032 times; sizes are kept modulo 4 GiB, so only
// data too short to reach 4 GiB can rule a size out.
bool Expandable(uint64_t packed, uint32_t size) {
  constexpr uint64_t kMaxRatio = 1032;
  const uint64_t most = packed * kMaxRatio + 64;
  return most >= (uint64_t{1} << 32) || size <= most;
}

// Opens the file and reads its first member's header.
int OpenWithHeader(GzipReader& reader, const std::string& path, GzipHeader& header,
                   bool keepComment) {
  const int rc = reader.Open(path);
  return rc != AR_OK ? rc : reader.ReadHeader(header, keepComment);
}

}  // namespace

std::string GzipMemberName(const std::string& storedName, const std::string& archivePath) {
  std::string name = Latin1ToUtf8(storedName);
  const size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  return UsableName(name) ? name : NameFromArchive(archivePath);
}

int GzipInformation(ExtractCommand& command) {
  GzipReader reader;
  GzipHeader header;
  const int rc = OpenWithHeader(reader, command.archivePath, header, false);
  if (rc != AR_OK) return rc;
  if (command.gzipInfo == nullptr) return AR_OK;
  GzipInfo& info = *command.gzipInfo;
  const bool wholeContent = info.wholeContent;
  info = GzipInfo();
  info.wholeContent = wholeContent;
  info.name = GzipMemberName(header.name, command.archivePath);
  info.time = header.mtime;
  if (info.time == 0) {
    struct stat st;
    if (stat(command.archivePath.c_str(), &st) == 0) info.time = st.st_mtime;
  }
  info.dateText = FormatDateText(info.time);
  info.attributes = kArchiveAttribute;
  info.method = header.method;
  info.packedSize = reader.fileSize();
  info.commentSize = header.commentSize;
  // The trailer's size is believed only for data that starts as sound Deflate data
  // and could expand to it; else the size is shown as unknown (0). Data that is no
  // Deflate data makes the member damaged.
  uint32_t crc = 0, size = 0;
  const uint64_t dataStart = reader.position();
  info.damaged = !reader.DataStartsSound(kProbeOutput);
  if (!info.damaged && reader.ReadTrailer(&crc, &size) && reader.fileSize() >= dataStart + 8 &&
      Expandable(reader.fileSize() - dataStart - 8, size)) {
    info.crc = crc;
    info.size = size;
  }
  // The last trailer tells only the last member; gzip reads every member as one
  // file, so the listing gives the whole: its size and CRC, found by reading it.
  // Data that fails part way keeps the trailer's figures (its test will say why).
  uint64_t wholeSize = 0;
  uint32_t wholeCrc = 0;
  unsigned members = 0;
  if (!info.damaged && wholeContent &&
      reader.WholeContent(&wholeSize, &wholeCrc, &members) == AR_OK) {
    info.size = wholeSize;
    info.crc = wholeCrc;
  }
  command.returnedCount = 1;
  return AR_OK;
}

int GzipCommentSize(ExtractCommand& command) {
  GzipReader reader;
  GzipHeader header;
  const int rc = OpenWithHeader(reader, command.archivePath, header, false);
  if (rc == AR_OK) command.returnedCount = static_cast<int64_t>(header.commentSize);
  return rc;
}

int GzipCommentText(ExtractCommand& command) {
  GzipReader reader;
  GzipHeader header;
  const int rc = OpenWithHeader(reader, command.archivePath, header, true);
  if (rc == AR_OK && command.comment != nullptr) *command.comment = Latin1ToUtf8(header.comment);
  return rc;
}

namespace {

// Extracts or tests the one member; its failures are the member's.
int GzipMember(ExtractCommand& command, KitRun& run, GzipReader& reader, const GzipHeader& header,
               const std::string& name) {
  uint32_t trailerCrc = 0, trailerSize = 0;
  reader.ReadTrailer(&trailerCrc, &trailerSize);

  // The member is inflated again from the start of the file.
  reader.Rewind();
  int rc = run.Item(name, 0);
  if (rc != AR_OK) return rc;

  std::unique_ptr<SafeExtractor> extractor;
  ExtractedFile file;
  if (!command.test) {
    extractor = run.MakeExtractor(command.destination, !command.noFolderNames);
    if ((rc = extractor->Open()) != AR_OK) return rc;
    rc = extractor->BeginFile(name, file, trailerSize, header.mtime);
    if (rc != AR_OK) return rc;
  }
  // The file is written on a thread of its own while the data is decoded.
  std::unique_ptr<BackgroundWriter> writer;
  if (file.isOpen()) writer = std::make_unique<BackgroundWriter>(file);
  int lastPercent = 0;
  rc = reader.InflateAll([&](const uint8_t* bytes, size_t size) {
    if (writer != nullptr) {
      const int written = writer->Write(bytes, size);
      if (written != AR_OK) return written;
    }
    const int percent = Percent(reader.position(), reader.fileSize());
    if (percent == lastPercent) return static_cast<int>(AR_OK);
    lastPercent = percent;
    const int stop = run.Item(name, percent);
    return stop != AR_OK ? stop : run.Overall(command.archivePath, percent);
  }, writer.get());
  if (writer != nullptr) {
    const int written = writer->Finish();
    if (rc == AR_OK) rc = written;
    writer.reset();
  }
  if (rc != AR_OK) return rc;  // an uncommitted file leaves nothing behind
  if (file.isOpen()) {
    std::optional<int64_t> mtime;
    if (header.mtime != 0) mtime = header.mtime;
    if ((rc = file.Commit(mtime)) != AR_OK) return rc;
  }
  command.returnedCount = 1;
  return run.Item(name, 100);
}

}  // namespace

int GzipExtract(ExtractCommand& command) {
  KitRun run(command.callbacks);
  GzipReader reader;
  GzipHeader header;
  int rc = OpenWithHeader(reader, command.archivePath, header, false);
  if (rc != AR_OK) return rc;
  const std::string name = GzipMemberName(header.name, command.archivePath);
  EntryResults results(KitRun::FailureReporter());
  if (!results.Note(name, GzipMember(command, run, reader, header, name)) ||
      results.result() != AR_OK)
    return results.result();
  return run.Overall(command.archivePath, 100);
}

int GzipAdd(CompressCommand& command) {
  KitRun run(command.callbacks);
  if (command.outputFolder.empty()) return AR_CANNOT_CREATE_OUTPUT;
  std::vector<DiskItem> items;
  std::vector<UnlistedFolder> unlisted;
  int result = AR_OK;
  for (std::string path : command.items) {
    StripFolderMask(path);
    const int rc = CollectDiskItems(path, BaseName(path), command.recurse, items, unlisted);
    result = WorseResult(result, rc);
  }
  for (const UnlistedFolder& folder : unlisted) {
    ReportItemFailed(KitRun::FailureReporter(), folder.named, folder.code);
    result = WorseResult(result, folder.code);
  }
  uint64_t total = 0, done = 0;
  for (const auto& item : items)
    if (S_ISREG(item.st.st_mode)) total += static_cast<uint64_t>(item.st.st_size);

  auto extractor = run.MakeExtractor(command.outputFolder, false);
  int rc = extractor->Open();
  if (rc != AR_OK) return rc;
  for (const auto& item : items) {
    if (S_ISDIR(item.st.st_mode)) continue;
    if (!S_ISREG(item.st.st_mode)) {
      // Links and special files are not compressed, as gzip does; the result says so.
      result = WorseResult(result, AR_SKIPPED);
      continue;
    }
    const std::string name = BaseName(item.path);
    if ((rc = run.Item(name, 0)) != AR_OK) return rc;
    const int fd = open(item.path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      const int failed = ReadFailureCode(errno);
      ReportItemFailed(KitRun::FailureReporter(), item.path, failed);
      result = WorseResult(result, failed);
      continue;
    }
    ExtractedFile out;
    rc = extractor->BeginFile(name + ".gz", out, static_cast<uint64_t>(item.st.st_size),
                              item.st.st_mtime);
    if (rc == AR_OK) {
      GzipMemberHeader header;
      header.name = name;
      header.comment = command.comment;
      header.mtime = static_cast<uint32_t>(item.st.st_mtime);
      const uint64_t before = done;
      const uint64_t size = static_cast<uint64_t>(item.st.st_size);
      rc = WriteGzipMember(fd, header, command.level, out, [&](uint64_t fileDone) {
        const int stop = run.Item(name, Percent(fileDone, size));
        return stop != AR_OK ? stop
                             : run.Overall(command.outputFolder, Percent(before + fileDone, total));
      });
      if (rc == AR_OK) rc = out.Commit(item.st.st_mtime, item.st.st_mode);
    }
    close(fd);
    done += static_cast<uint64_t>(item.st.st_size);
    if (rc == AR_CANCELLED) return rc;
    // Its .gz is not kept; the file is named with why, and the rest go on.
    if (rc != AR_OK) ReportItemFailed(KitRun::FailureReporter(), item.path, rc);
    result = WorseResult(result, rc);
    if (rc == AR_OK && (rc = run.Item(name, 100)) != AR_OK) return rc;
  }
  return result;
}

}  // namespace gtkit
