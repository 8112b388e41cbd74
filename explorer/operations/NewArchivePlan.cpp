#include "NewArchivePlan.h"

#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "ArchiveRecords.h"
#include "FileFacts.h"
#include "NewArchiveCopy.h"
#include "PathTexts.h"
#include "ProcessUmask.h"
#include "WholeBytes.h"

std::vector<const ArchiveTypeRow*> NewArchiveKinds() {
  auto kinds = ArchiveKindsWhere([](const ArchiveTypeRow& row) { return row.newArchivePlace != 0; });
  std::sort(kinds.begin(), kinds.end(),
            [](const ArchiveTypeRow* a, const ArchiveTypeRow* b) { return a->newArchivePlace < b->newArchivePlace; });
  return kinds;
}

std::string NewArchiveFilterText() { return ArchiveFilterText(NewArchiveKinds()); }

NewArchiveChoice ChooseNewArchive(const std::string& typedPath, int filterIndex) {
  const auto kinds = NewArchiveKinds();
  const ArchiveTypeRow& kind =
      filterIndex >= 1 && filterIndex <= static_cast<int>(kinds.size()) ? *kinds[filterIndex - 1]
                                                                        : *kinds.front();
  NewArchiveChoice choice;
  choice.type = kind.code;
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
  const ArchiveCapabilities& caps = ArchiveCapabilitiesOf(type);
  if (!caps.CanBeEmpty()) return false;
  const std::string bytes = caps.EmptyArchiveBytes();
  // Written as every new archive is: nothing beside it after a kill, and on the
  // disk before it has its name.
  NewArchiveCopy copy;
  if (copy.Open(path) != 0) return false;
  if (!whole_bytes::Write(copy.fd(), bytes.data(), bytes.size())) return false;
  if (fchmod(copy.fd(), 0666 & ~ProcessUmask()) != 0 || fsync(copy.fd()) != 0) return false;
  return copy.Publish(path) == 0;
}

std::string ReplacementPathFor(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  const std::string extension = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
  // A copy's name, so that what a killed add leaves there is swept by the next
  // change; only the name is chosen, the writer creates the archive there.
  const std::string pattern = NewCopyTemplate(path, extension);
  const size_t x = pattern.size() - extension.size() - 6;
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[6];
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return {};
    std::string candidate = pattern;
    for (size_t i = 0; i < 6; ++i) candidate[x + i] = kLetters[random[i] % (sizeof kLetters - 1)];
    struct stat st;
    if (lstat(candidate.c_str(), &st) != 0 && errno == ENOENT) return candidate;
  }
  return {};
}
