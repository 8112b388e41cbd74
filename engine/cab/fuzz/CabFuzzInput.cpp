#include "CabFuzzInput.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <mspack.h>

#include "CabAdapter.h"
#include "LittleEndian.h"
#include "SafeExtract.h"

namespace fs = std::filesystem;

namespace {

// Larger outputs only cost time: the code paths are the same.
constexpr uint64_t kMaxExtracted = 1 << 20;
constexpr uint64_t kMaxTested = 64 << 20;
constexpr size_t kMaxParts = 8;
// Longer names cannot be made on the common file systems.
constexpr size_t kLongestName = 255;

// The line of the broken rule goes to stderr: the artifact alone does not say.
void Require(bool condition, int line = __builtin_LINE()) {
  if (condition) return;
  std::fprintf(stderr, "cab_fuzz: the rule at line %d is broken\n", line);
  std::abort();
}

// A folder of this process, removed when it ends. The set's parts lie in
// <scratch>/set, the destination in <scratch>/set/dest, so a write that climbs
// out of the destination lands where it is seen.
class Scratch {
 public:
  Scratch() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/cab-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    root_ = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  const fs::path& root() const { return root_; }
  fs::path set() const { return root_ / "set"; }

 private:
  fs::path root_;
};

Scratch& TheScratch() {
  static Scratch scratch;
  return scratch;
}

// The next cabinet's name in a part's header, as the reader looks for it
// (beside the first part); empty when there is none.
std::string NextPartName(std::span<const uint8_t> part) {
  if (part.size() < 36 || (GetLe16(part.data() + 30) & 0x02) == 0) return {};
  const uint16_t flags = GetLe16(part.data() + 30);
  size_t at = 36;
  if (flags & 0x04) {
    if (part.size() < at + 4) return {};
    at += 4 + GetLe16(part.data() + at);
  }
  auto skipName = [&](std::string* name) {
    const void* end = at < part.size() ? std::memchr(part.data() + at, 0, part.size() - at) : nullptr;
    if (end == nullptr) return false;
    const size_t length = static_cast<const uint8_t*>(end) - (part.data() + at);
    if (name != nullptr) name->assign(reinterpret_cast<const char*>(part.data() + at), length);
    at += length + 1;
    return true;
  };
  if (flags & 0x01 && !(skipName(nullptr) && skipName(nullptr))) return {};
  std::string next;
  if (!skipName(&next)) return {};
  const size_t cut = next.find_last_of("/\\");
  if (cut != std::string::npos) next.erase(0, cut + 1);
  if (next == "." || next == ".." || next == "dest" || next.size() > kLongestName) return {};
  return next;
}

// Splits the data at each later "MSCF" and saves the parts; returns the first's path.
fs::path SaveParts(std::span<const uint8_t> data, const fs::path& folder) {
  std::vector<std::span<const uint8_t>> parts;
  size_t begin = 0;
  for (size_t i = 1; i + 4 <= data.size() && parts.size() + 1 < kMaxParts; ++i) {
    if (std::memcmp(data.data() + i, "MSCF", 4) != 0) continue;
    parts.push_back(data.subspan(begin, i - begin));
    begin = i;
  }
  parts.push_back(data.subspan(begin));

  std::set<std::string> used{"input.cab"};
  std::string name = "input.cab";
  for (size_t i = 0; i < parts.size(); ++i) {
    std::ofstream(folder / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(parts[i].data()), static_cast<std::streamsize>(parts[i].size()));
    if (i + 1 == parts.size()) break;
    name = NextPartName(parts[i]);
    if (name.empty() || !used.insert(name).second) break;
  }
  return folder / "input.cab";
}

// Nothing lies outside the destination but the parts, and the destination
// holds only folders and files, no more bytes than the listing promised.
uint64_t RequireConfined(const fs::path& root, const fs::path& set) {
  for (const auto& entry : fs::directory_iterator(root)) Require(entry.path() == set);
  for (const auto& entry : fs::directory_iterator(set)) {
    Require(!entry.is_symlink());
    if (entry.path().filename() != "dest") Require(entry.is_regular_file());
  }
  uint64_t bytes = 0;
  if (!fs::exists(set / "dest")) return 0;
  for (const auto& entry : fs::recursive_directory_iterator(set / "dest")) {
    Require(!entry.is_symlink() && (entry.is_regular_file() || entry.is_directory()));
    if (entry.is_regular_file()) bytes += entry.file_size();
  }
  return bytes;
}

// Whether every entry is a file with a target of its own that can be made: then extracting
// decodes what testing does, and each file's size can be checked.
bool EveryFileHasItsOwnTarget(const std::vector<ArchiveItem>& items) {
  std::set<std::string> files, folders;
  for (const ArchiveItem& item : items) {
    const std::string target = SanitizeEntryPath(item.name);
    if (target.empty() || item.attributes[1] == 'd' || !files.insert(target).second) return false;
    size_t begin = 0;
    for (size_t slash = target.find('/'); slash != std::string::npos; slash = target.find('/', slash + 1)) {
      folders.insert(target.substr(0, slash));
      if (slash - begin > kLongestName) return false;
      begin = slash + 1;
    }
    if (target.size() - begin > kLongestName) return false;
  }
  for (const std::string& folder : folders)
    if (files.count(folder) != 0) return false;
  return true;
}

// An extraction that reports success wrote every file whole.
void RequireWhole(const std::vector<ArchiveItem>& items, const fs::path& dest) {
  for (const ArchiveItem& item : items) {
    std::error_code error;
    const uint64_t size = fs::file_size(dest / SanitizeEntryPath(item.name), error);
    Require(!error && size == item.originalSize);
  }
}

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Our one-pass road through MSZIP and stored folders gives what the general
// decompressor alone gives, file for file: the same bytes, the same failures.
void RequireDecompressorAgrees(const fs::path& cabinet, const std::vector<ArchiveItem>& items,
                               const fs::path& dest, const fs::path& scratch) {
  mscab_decompressor* cabd = mspack_create_cab_decompressor(nullptr);
  Require(cabd != nullptr);
  mscabd_cabinet* cab = cabd->open(cabd, cabinet.c_str());
  const fs::path reference = scratch / "reference";
  size_t index = 0;
  for (mscabd_file* file = cab ? cab->files : nullptr; file != nullptr; file = file->next, ++index) {
    Require(index < items.size());
    const bool sound = cabd->extract(cabd, file, reference.c_str()) == MSPACK_ERR_OK;
    const fs::path ours = dest / SanitizeEntryPath(items[index].name);
    Require(fs::exists(ours) == sound);
    if (sound) Require(ReadWhole(ours) == ReadWhole(reference));
    std::error_code ignored;
    fs::remove(reference, ignored);
  }
  Require(index == items.size());
  if (cab != nullptr) cabd->close(cabd, cab);
  mspack_destroy_cab_decompressor(cabd);
}

}  // namespace

void CabFuzzOneInput(std::span<const uint8_t> data) {
  const Scratch& scratch = TheScratch();
  const fs::path set = scratch.set();
  std::error_code ignored;
  fs::remove_all(set, ignored);
  fs::create_directory(set);
  const fs::path first = SaveParts(data, set);

  CCabAdapter cab;
  unsigned count = 0;
  cab.Identify(first.string(), &count);
  std::vector<ArchiveItem> items;
  const int listed = cab.List(first.string(), items, nullptr);
  uint64_t total = 0;
  for (const ArchiveItem& item : items) total += item.originalSize;
  const int tested = listed == AR_OK && total <= kMaxTested ? cab.Test(first.string(), nullptr) : AR_OK;
  if (listed == AR_OK && total <= kMaxExtracted) {
    ExtractRequest request;
    request.archivePath = first.string();
    request.destination = (set / "dest").string();
    request.overwriteMode = 3;
    const int extracted = cab.Extract(request);
    const uint64_t written = RequireConfined(scratch.root(), set);
    // Only the set's first part and the destination: no later part was saved.
    const bool alone = std::distance(fs::directory_iterator(set), fs::directory_iterator()) <= 2;
    Require(written <= total);
    if (EveryFileHasItsOwnTarget(items)) {
      // Testing and extracting decode alike: neither calls sound what the other refuses.
      Require(extracted == tested);
      if (extracted == AR_OK) RequireWhole(items, set / "dest");
      if (alone) RequireDecompressorAgrees(first, items, set / "dest", scratch.root());
    }
  }
  fs::remove_all(set, ignored);
}
