/*
 * Chooses the texts shown when a file fails to open as an archive. KindOfName finds a kind from
 * the file's extension. NotRecognized marks the results that mean damage or no archive.
 * StartsAsAnArchive compares the file's first 512 bytes with known archive signatures.
 * OffersAddingAfterFailedOpen runs first, so a regular file with no signature gets the add
 * question. Other failures get either the string-table texts, with "ZIP" replaced by the kind's
 * short name, or a plain could-not-open message.
 */
#include "FailedOpen.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>

#include "ArchiveKinds.h"
#include "FileFacts.h"
#include "OperationTexts.h"
#include "PathTexts.h"
#include "ResultCodes.h"
#include "StringTable.h"

namespace {

// String-table numbers that DescribeFailedOpen loads for the heading and message of an
// unrecognized file.
constexpr unsigned kHeading = 545;
constexpr unsigned kMessage = 546;

const ArchiveTypeRow* KindOfName(const std::string& path) {
  // Looks up the last extension with its dot; for example, "a.tar.gz" is looked up as ".gz".
  // Callers treat null as "no known kind".
  return FindArchiveTypeReadAs(std::filesystem::path(path).extension().string());
}

// Damage or no archive at all: what the fixed texts say.
bool NotRecognized(int result) {
  return result == AR_BAD_STRUCTURE || result == AR_UNEXPECTED_EOF || result == AR_UNSUPPORTED;
}

std::string WithKind(std::string text, const ArchiveTypeRow* kind) {
  // An unknown kind or a ZIP-adapter kind keeps the texts unchanged.
  if (kind == nullptr || kind->zipAdapter) return text;
  const std::string name = kind->shortName;
  // The search resumes after the inserted name, so a short name that itself contains "ZIP" is not
  // replaced again. For example, "ZIP file" with the short name "XYZ" becomes "XYZ file".
  for (size_t at = text.find("ZIP"); at != std::string::npos; at = text.find("ZIP", at + name.size()))
    text.replace(at, 3, name);
  return text;
}

// The first bytes of every kind the suite reads, where they stand.
struct Signature {
  size_t offset;
  const char* bytes;
  size_t size;
};
constexpr std::array<Signature, 11> kSignatures{{
    {0, "PK\3\4", 4},          {0, "PK\5\6", 4},      {0, "PK\7\x08", 4},
    {0, "Rar!\x1a\x07", 6},    {0, "\x1f\x8b", 2},    {0, "MSCF", 4},
    {0, "\x60\xea", 2},        {0, "ITSF", 4},        {257, "ustar", 5},
    {2, "-lh", 3},             {2, "-lz", 3},
}};

bool StartsAsAnArchive(const std::string& path) {
  // O_NONBLOCK keeps the open from waiting on a pipe or device.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  char head[512] = {};
  const ssize_t got = ::read(fd, head, sizeof head);
  ::close(fd);
  // An empty or unreadable file matches no signature, so it counts as no archive.
  if (got <= 0) return false;
  // A signature counts only when all its bytes were read. The one at offset 257 needs at least 262
  // bytes.
  for (const Signature& s : kSignatures)
    if (s.offset + s.size <= static_cast<size_t>(got) && std::memcmp(head + s.offset, s.bytes, s.size) == 0)
      return true;
  return false;
}

}  // namespace

FailedOpenTexts DescribeFailedOpen(const std::string& path, int result) {
  const ArchiveTypeRow* kind = KindOfName(path);
  const std::string name = path_text::GetFileNamePart(path);
  FailedOpenTexts texts;
  // Checked first, so a file that holds no archive gets the question even when its extension names
  // a kind.
  if (OffersAddingAfterFailedOpen(path, result)) {
    texts.heading = "Not an Archive!";
    texts.message = "'" + name + "' is not an archive the suite reads. Add it to a new ZIP?";
    texts.asksToAdd = true;
    return texts;
  }
  // The reader's reason text; kind code 0 when the extension names no kind.
  const std::string reason = OperationResultText(result, kind != nullptr ? kind->code : 0);
  if (NotRecognized(result)) {
    texts.heading = WithKind(LoadString(kHeading), kind);
    texts.message = FormatText(WithKind(LoadString(kMessage), kind), {FormatArg(name)}) + "\n" + reason;
  } else {
    texts.heading = "The File Could Not Be Opened!";
    texts.message = "'" + name + "': " + reason;
  }
  return texts;
}

bool OffersAddingAfterFailedOpen(const std::string& path, int result) {
  // Cheap checks come first; the file is read only for a regular file with a not-recognized
  // result.
  if (IsCancelResult(result) || !NotRecognized(result)) return false;
  if (file_facts::ClassifyPath(path) != PATH_FILE) return false;
  return !StartsAsAnArchive(path);
}
