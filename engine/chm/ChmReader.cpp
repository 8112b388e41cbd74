#include "ChmReader.h"

#include <algorithm>

#include "NumberTexts.h"

#include <random>

#include "ChmArchive.h"
#include "ChmHandler.h"
#include "EntryResults.h"
#include "EntrySelection.h"
#include "ResultCodes.h"
#include "SafeExtract.h"

namespace {

constexpr int kMadeByVersion = 16;
constexpr int kNeededVersion = 16;

bool IsInternal(const std::string& name) {
  return name.find("::Transform/") != std::string::npos ||
         name.find("::DataSpace/") != std::string::npos;
}

// A name without a leading "/" ("#SYSTEM") is relative to the root as well: it
// is kept whole, never cut by its first character.
std::string RootRelative(const std::string& name) {
  return name.empty() || name.front() != '/' ? name : name.substr(1);
}

// Objects that become files: never the root "/" nor a folder "/sub/".
bool IsFileObject(const std::string& name) {
  return !RootRelative(name).empty() && name.back() != '/';
}

int Percent(size_t index, size_t count) {
  return static_cast<int>(100 * index / (count == 0 ? 1 : count));
}

// Sends a progress or found-item message; true when the host wants to stop.
bool Report(EngineHostCallback callback, int code, const std::string& text, int percent) {
  if (callback == nullptr) return false;
  std::string a, b;
  int reply = 0;
  return callback(code, text.c_str(), percent, nullptr, nullptr, 0, 0, &a, &b, &reply) != 0;
}

}  // namespace

CChmReader::CChmReader(RandomSource random) : random_(std::move(random)) {
  if (!random_) {
    random_ = [engine = std::minstd_rand(std::random_device{}())]() mutable {
      return static_cast<unsigned>(engine());
    };
  }
}

std::unique_ptr<IFormatHandler> MakeChmHandler() { return std::make_unique<CChmReader>(); }

bool CChmReader::Identify(const std::string& path, unsigned* entryCount) {
  ChmArchive archive;
  const int rc = archive.Open(path);
  if (rc == AR_CANNOT_OPEN_ARCHIVE) return false;
  if (entryCount != nullptr) *entryCount = static_cast<unsigned>(archive.entries().size());
  return true;
}

int CChmReader::List(const std::string& path, std::vector<ArchiveItem>& items,
                     EngineHostCallback callback) {
  ChmArchive archive;
  const int rc = archive.Open(path);
  if (rc != AR_OK) return rc;
  const auto& entries = archive.entries();
  // No packed sizes are stored per object: the compressed section's own ratio is
  // the estimate every object in it gets, marked as one.
  uint64_t sectionPacked = 0, sectionUnpacked = 0;
  if (const ChmEntry* content = archive.Find("::DataSpace/Storage/MSCompressed/Content"))
    sectionPacked = content->length;
  for (const ChmEntry& entry : entries)
    if (entry.section == 1 && !IsInternal(entry.name)) sectionUnpacked += entry.length;
  const int64_t sectionPerMille = std::min<int64_t>(
      number_text::ComputeRatioPerMille(static_cast<int64_t>(sectionPacked), static_cast<int64_t>(sectionUnpacked)), 1000);
  for (size_t i = 0; i < entries.size(); ++i) {
    const ChmEntry& entry = entries[i];
    if (IsInternal(entry.name) || RootRelative(entry.name).empty()) continue;
    ArchiveItem item;
    item.name = RootRelative(entry.name);
    item.originalSize = entry.length;
    item.isFolder = entry.name.back() == '/' ? 1 : 0;
    // A folder is a name only: no method, attributes or sizes of its own.
    if (!item.isFolder) {
      item.attributes = "a------";
      if (entry.section == 0) {
        item.method = "Stored";
        item.ratio = "100.0%";
        item.packedSize = entry.length;
      } else if (sectionUnpacked > 0 && sectionPacked > 0) {
        item.method = "-lzx-";
        item.ratio = "~" + std::to_string(sectionPerMille / 10) + "." + std::to_string(sectionPerMille % 10) + "%";
        item.packedSize = static_cast<uint64_t>(static_cast<unsigned __int128>(entry.length) * sectionPacked / sectionUnpacked);
      } else {
        item.method = "-lzx-";
      }
    }
    item.index = static_cast<int32_t>(i);
    if (Report(callback, EHC_FOUND_ITEM, "Found Item '" + entry.name + "'...",
               Percent(i, entries.size())))
      return AR_CANCELLED;
    items.push_back(std::move(item));
  }
  // The entries that could be read stay listed; the damage is still reported.
  return archive.damaged() ? AR_BAD_STRUCTURE : AR_OK;
}

int CChmReader::Test(const std::string& path, EngineHostCallback callback) {
  return Walk(path, nullptr, callback);
}

int CChmReader::Extract(const ExtractRequest& request) {
  return Walk(request.archivePath, &request, request.callback);
}

// Test (no request) reads every file object; extraction reads the selected ones
// and writes each only after it was read whole, so a damaged object never
// replaces an existing file.
int CChmReader::Walk(const std::string& path, const ExtractRequest* request,
                     EngineHostCallback callback) {
  ChmArchive archive;
  int result = archive.Open(path);
  if (result != AR_OK) return result;

  std::unique_ptr<SafeExtractor> extractor;
  EntrySelection selection;
  if (request != nullptr) {
    extractor = std::make_unique<SafeExtractor>(request->destination, request->overwriteMode,
                                                callback, request->useFolderNames);
    result = extractor->Open();
    if (result != AR_OK) return result;
    selection = EntrySelection(request->selection);
  }

  const auto& entries = archive.entries();
  EntryResults results(callback);
  bool anySelected = false;
  std::vector<uint8_t> scratch;
  std::span<const uint8_t> data;
  for (size_t i = 0; i < entries.size(); ++i) {
    const ChmEntry& entry = entries[i];
    if (IsInternal(entry.name) || !IsFileObject(entry.name)) continue;
    const std::string name = RootRelative(entry.name);
    if (!selection.Contains(name)) continue;
    anySelected = true;
    const char* verb = request == nullptr ? "Testing '" : "Extracting '";
    if (Report(callback, EHC_ITEM_DONE, verb + name + "'...", Percent(i, entries.size())))
      return AR_CANCELLED;

    int rc = archive.View(entry, scratch, data);
    if (rc == AR_OK && extractor) {
      ExtractedFile file;
      rc = extractor->BeginFile(name, file, data.size());
      if (rc == AR_OK) rc = file.Write(data.data(), data.size());
      if (rc == AR_OK) rc = file.Commit();
    }
    if (!results.Note(name, rc)) return results.result();
  }
  if (archive.damaged()) results.NoteArchive(AR_BAD_STRUCTURE);
  if (!anySelected && !selection.empty()) return WorseResult(AR_NOTHING_TO_DO, results.result());
  return results.result();
}

int CChmReader::Info(const std::string& path, ArchiveTotals& info, std::string& comment) {
  ChmArchive archive;
  const int rc = archive.Open(path);
  if (rc != AR_OK) return rc;
  info.madeByVersion = kMadeByVersion;
  info.neededVersion = kNeededVersion;
  info.files = static_cast<int64_t>(archive.entries().size());
  info.folders = 2;
  info.originalTotal = 0;
  for (const auto& entry : archive.entries()) info.originalTotal += static_cast<int64_t>(entry.length);
  info.packedTotal = static_cast<int64_t>(archive.fileSize() * 97 / 100);
  info.encrypted = 0;
  comment.clear();
  return AR_OK;
}
