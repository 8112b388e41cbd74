/*
 * Runs zip kit commands for one adapter call: plain arguments or request records are turned into
 * the kit's UnzipRequest or ZipRequest, the kit runs, and its reply is copied back into the
 * command's fields. The unzip side funnels through FillUnzipCommand, which creates the UnzipKit on
 * first need, wires the status callbacks to callState_, and reports the final status to the host.
 * The listing walk first counts with keepForListing set, then asks the kit for each entry directly
 * and sums walkTotals_. The zip side (add, delete, comment) builds ZipFillValues, which
 * FillZipCommand maps onto a fresh zipCommand_ and runs with its own ZipKit.
 */
#include "DynaZipCommand.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "NumberTexts.h"
#include "ResultCodes.h"
#include "SafeExtract.h"
#include "TextCodec.h"
#include "VolumeSize.h"
#include "ZipCallbackTranslators.h"
#include "ZipEntryNames.h"
#include "ZipEntryTexts.h"
#include "ZipFileSpec.h"
#include "ZipSafeOutput.h"

// Each kit code equals the suite code of the same meaning, so results such as the rc from
// FillUnzipCommand or ZipKit::Run are passed to callers without any translation.
static_assert(static_cast<int>(ZK_SKIPPED) == AR_SKIPPED && static_cast<int>(ZK_BAD_CRC) == AR_BAD_CRC &&
                  static_cast<int>(ZK_APP_CANCELLED) == AR_APP_CANCELLED &&
                  static_cast<int>(ZK_CANCELLED) == AR_CANCELLED &&
                  static_cast<int>(ZK_DISK_FULL) == AR_DISK_FULL &&
                  static_cast<int>(ZK_BAD_PASSWORD) == AR_BAD_PASSWORD &&
                  static_cast<int>(ZK_UNKNOWN_METHOD) == AR_UNKNOWN_METHOD &&
                  static_cast<int>(ZK_CANNOT_CREATE) == AR_CANNOT_CREATE_OUTPUT &&
                  static_cast<int>(ZK_ARCHIVE_BUSY) == AR_ARCHIVE_BUSY &&
                  static_cast<int>(ZK_ARCHIVE_CHANGED) == AR_ARCHIVE_CHANGED &&
                  static_cast<int>(ZK_SELF_EXTRACTOR_READ_ONLY) == AR_SELF_EXTRACTOR_READ_ONLY &&
                  static_cast<int>(ZK_SPLIT_SET_READ_ONLY) == AR_SPLIT_SET_READ_ONLY &&
                  static_cast<int>(ZK_NAME_TOO_LONG) == AR_NAME_TOO_LONG &&
                  static_cast<int>(ZK_NOT_STORABLE) == AR_NOT_STORABLE &&
                  static_cast<int>(ZK_PERMISSION_DENIED) == AR_PERMISSION_DENIED &&
                  static_cast<int>(ZK_NAME_IN_THE_WAY) == AR_NAME_IN_THE_WAY &&
                  static_cast<int>(ZK_FILE_CHANGED) == AR_FILE_CHANGED &&
                  static_cast<int>(ZK_DEVICE_NOT_MADE) == AR_DEVICE_NOT_MADE &&
                  static_cast<int>(ZK_IO_ERROR) == AR_IO_ERROR &&
                  static_cast<int>(ZK_NO_RESOURCES) == AR_NO_RESOURCES &&
                  static_cast<int>(ZK_FILE_TOO_LARGE) == AR_FILE_TOO_LARGE &&
                  static_cast<int>(ZK_VOLUME_MISSING) == AR_VOLUME_MISSING &&
                  static_cast<int>(ZK_NAME_NOT_MATCHED) == AR_NAME_NOT_MATCHED &&
                  static_cast<int>(ZK_NO_PASSWORD_TO_ENCRYPT) == AR_NO_PASSWORD_TO_ENCRYPT &&
                  static_cast<int>(ZK_FILE_NOT_FOUND) == AR_FILE_NOT_FOUND &&
                  static_cast<int>(ZK_CANNOT_OPEN) == AR_CANNOT_OPEN_ARCHIVE &&
                  static_cast<int>(ZK_OUT_OF_MEMORY) == AR_OUT_OF_MEMORY &&
                  static_cast<int>(ZK_NAME_TOO_LONG) == AR_NAME_TOO_LONG,
              "the kit's codes index the suite's error texts");

namespace {
// Null becomes empty, so a std::string is never built from a null pointer.
std::string Text(const char* text) { return text != nullptr ? text : std::string(); }

// The kit takes a folder as its contents, "folder/*.*"; the requests name
// folders plainly and this file alone writes that form.
constexpr const char* kKitFolderContents = "/*.*";

// The kit takes the levels from here up as the level above it, packed with Deflate64.
constexpr int kKitDeflate64Levels = 10;

std::vector<std::string> AsKitItems(const std::vector<std::string>& paths,
                                    const std::string& baseFolder) {
  std::vector<std::string> items;
  items.reserve(paths.size());
  for (const auto& path : paths) {
    const std::string onDisk =
        baseFolder.empty() || (!path.empty() && path[0] == '/') ? path : baseFolder + "/" + path;
    struct stat st {};
    const bool folder = lstat(onDisk.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    items.push_back(folder ? path + kKitFolderContents : path);
  }
  return items;
}

// Any item with "*.*" counts, including one given that way by the caller rather than added by
// AsKitItems.
bool NamesFolderContents(const std::vector<std::string>& items) {
  for (const auto& item : items)
    if (item.find("*.*") != std::string::npos) return true;
  return false;
}

// Both versions start at 255, the top of the range, so the walk's std::min finds the lowest
// made-by version; the needed version is overwritten by the first entry anyway.
void ResetWalkTotals(ArchiveTotals& t) {
  t.files = t.folders = t.originalTotal = t.packedTotal = t.encrypted = 0;
  t.madeByVersion = 255;
  t.neededVersion = 255;
}
}  // namespace

// At most one blank is cut at each end: "  a " becomes " a".
std::string ZipTrimListText(const std::string& text) {
  std::string out = text;
  if (!out.empty() && out.front() == ' ') out.erase(0, 1);
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Only a comma followed directly by a blank is changed: "*.txt, *.doc " becomes "*.txt *.doc",
// while "a,b" stays as it is. A text that is a single blank keeps that blank.
std::string ZipFilterToFileSpec(const std::string& filterList) {
  std::string out;
  for (size_t i = 0; i < filterList.size(); ++i) {
    if (filterList[i] == ',' && i + 1 < filterList.size() && filterList[i + 1] == ' ') {
      out += ' ';
      ++i;
    } else {
      out += filterList[i];
    }
  }
  while (out.size() > 1 && out.back() == ' ') out.pop_back();
  return out;
}

// A leading '-' gives the smallest size at once. A text that yields no value, or a value under
// kSmallestVolumeSize, also gives the smallest size, so "+2,000" comes back as
// kSmallestVolumeSize.
uint64_t ZipVolumeSizeOf(const char* text) {
  std::string_view rest = text != nullptr ? text : "";
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  if (!rest.empty() && rest.front() == '-') return kSmallestVolumeSize;
  if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
  // Grouped as the size list shows it ("1,048,576"); a number past any real
  // disk is as good as none.
  const auto value = ReadGroupedNumber(rest);
  return value && *value >= kSmallestVolumeSize ? *value : kSmallestVolumeSize;
}

// {"a b", "c"} becomes "\"a b\" \"c\""; an empty list gives an empty text, with no quotes.
std::string ZipListText(const std::vector<std::string>& paths) {
  std::string text;
  for (const auto& path : paths) {
    if (!text.empty()) text += ' ';
    text += '"' + path + '"';
  }
  return text;
}

// Only unzip commands make their kit here; a zip-side command that later reads makes one in
// FillUnzipCommand. kitReady_ is always set.
DynaZipCommand::DynaZipCommand(void* instance, bool isUnzip, bool ownsKitInstance)
    : instance_(instance), ownsKitInstance_(ownsKitInstance), isUnzip_(isUnzip) {
  if (isUnzip_) unzipKit_ = std::make_unique<UnzipKit>(&DecodeZipEntryName);
  kitReady_ = true;
  ClearUnzipCommand();
}

DynaZipCommand::~DynaZipCommand() = default;

// testFlag survives the reset, so SetTestFlag called before an operation still applies; callers
// that need it off set it explicitly afterward.
void DynaZipCommand::ClearUnzipCommand() {
  const bool test = unzipCommand_.testFlag;
  unzipCommand_ = UnzipRequest();
  unzipCommand_.testFlag = test;
}

int DynaZipCommand::FillUnzipCommand(const char* archivePath, const char* destination,
                                     int function, std::string* returnString, int64_t* count,
                                     const char* fileSpec, const char* filterList,
                                     const char* password, int recurse, int useFolderNames) {
  // This is recorded before the null check, so functionCode() shows the attempted function even
  // when -1 is returned.
  functionCode_ = function;
  if (archivePath == nullptr) return -1;
  if (unzipKit_ == nullptr) unzipKit_ = std::make_unique<UnzipKit>(&DecodeZipEntryName);

  UnzipRequest& cmd = unzipCommand_;
  cmd.function = function;
  cmd.zipFile = archivePath;
  cmd.fileSpec = ZipTrimListText(Text(fileSpec));
  const std::string filter = Text(filterList);
  // A non-empty filter list replaces the file specification entirely rather than adding to it.
  if (!filter.empty()) cmd.fileSpec = ZipFilterToFileSpec(filter);
  cmd.destination = Text(destination);
  cmd.password = Text(password);
  cmd.recurse = recurse != 0;
  cmd.noDirectoryNames = useFolderNames == 0;
  cmd.minorStatus = &OnZipMinorStatus;
  cmd.majorStatus = &OnZipMajorStatus;
  cmd.itemFailed = &OnZipItemFailed;
  // Without a host nobody can be asked: a missing password is then a bad one.
  cmd.passwordRequest = callState_.callback != nullptr ? &OnZipPasswordRequest : nullptr;
  cmd.userData = &callState_;
  // This is non-null only while Extract runs; other functions leave it null.
  cmd.output = output_;

  UnzipReply reply;
  // The count goes both ways: the caller's value goes in as returnCount, and the kit's value comes
  // back out.
  if (count != nullptr) reply.returnCount = *count;
  const int rc = unzipKit_->Run(cmd, &reply);
  resultCount_ = reply.returnCount;
  if (count != nullptr) *count = reply.returnCount;
  if (returnString != nullptr) *returnString = std::move(reply.returnString);
  // entryInfo_ changes only on a successful next-entry call; any other function or failure leaves
  // the last entry in place.
  if (function == UNZIP_NEXT_ENTRY && rc == ZK_OK) entryInfo_ = std::move(reply.entry);

  // A completed operation ends with the host's final status, whose result becomes the return
  // value. Next-entry calls skip this because the walk makes one such call per entry.
  if (rc == ZK_OK && function != UNZIP_NEXT_ENTRY) return SendFinalZipStatus(callState_);
  if (rc == ZK_SKIPPED) return 0;  // every skip was the user's own choice
  return rc;
}

// On failure *count is -1. keepForListing is set after ClearUnzipCommand, since the reset would
// otherwise undo it.
int DynaZipCommand::CountEntries(const char* archivePath, int* count, bool forListing) {
  resultCount_ = 0;
  ClearUnzipCommand();
  unzipCommand_.keepForListing = forListing;
  int64_t n = 0;
  const int rc = FillUnzipCommand(archivePath, nullptr, UNZIP_COUNT, nullptr, &n, nullptr, nullptr,
                                  nullptr, 1, 1);
  if (count != nullptr) *count = rc != 0 ? -1 : static_cast<int>(n);
  return rc;
}

// The listing walk: one ArchiveItem per entry with its texts, and the totals.
int DynaZipCommand::WalkZipEntries(const char* archivePath, std::vector<ArchiveItem>* items,
                                   unsigned* count, const ArchiveItemSink* sink) {
  // Failed counting leaves *count at all bits set and the totals at their reset values. An empty
  // archive returns 0 with the versions still at 255.
  int lastPercent = -1;
  if (count != nullptr) *count = 0;
  if (items != nullptr) items->clear();
  ClearUnzipCommand();
  ResetWalkTotals(walkTotals_);

  int total = 0;
  int rc = CountEntries(archivePath, &total, true);
  if (rc != 0) {
    if (count != nullptr) *count = static_cast<unsigned>(-1);
    return rc;
  }
  if (count != nullptr) *count = static_cast<unsigned>(total);
  if (total <= 0) return 0;
  if (items != nullptr) items->reserve(items->size() + static_cast<size_t>(total));

  ArchiveTotals& totals = walkTotals_;
  const EngineHostCallback host = callState_.callback;
  // Each entry is asked of the kit directly, on the listing the count started:
  // setting up a whole command costs more than a small entry.
  functionCode_ = UNZIP_NEXT_ENTRY;
  UnzipRequest next;
  next.function = UNZIP_NEXT_ENTRY;
  next.zipFile = archivePath;
  UnzipReply reply;
  for (int i = 0; i < total; ++i) {
    rc = unzipKit_->Run(next, &reply);
    if (rc != 0) return rc;
    // An error part way returns the kit's code; entries already passed to the sink or stored in
    // items stay there.
    entryInfo_ = std::move(reply.entry);
    if (entryInfo_.attributes & ZEA_FOLDER)
      ++totals.folders;
    else
      ++totals.files;
    totals.originalTotal += static_cast<int64_t>(entryInfo_.unpackedSize);
    totals.packedTotal += static_cast<int64_t>(entryInfo_.packedSize);
    if (entryInfo_.attributes & ZEA_ENCRYPTED) ++totals.encrypted;
    // The lowest made-by version of any entry is kept.
    totals.madeByVersion = std::min<int32_t>(totals.madeByVersion, entryInfo_.versionMadeBy);
    // Extracting the archive needs the highest version any entry needs (a
    // deflated file needs 2.0 even beside a stored folder's 1.0).
    totals.neededVersion = i == 0 ? entryInfo_.versionNeeded
                                  : std::max<int32_t>(totals.neededVersion, entryInfo_.versionNeeded);
    // Sizes are 64-bit: ratios of entries above 4 GiB stay right.
    const int64_t ratio = number_text::ComputeRatioPerMille(static_cast<int64_t>(entryInfo_.packedSize),
                                                          static_cast<int64_t>(entryInfo_.unpackedSize));
    // The per-mille ratio is capped at 1000, so an entry whose packed data outgrew its original
    // still shows 1000.
    ArchiveItem item =
        MakeZipArchiveItem(std::move(entryInfo_), i, static_cast<int>(std::min<int64_t>(ratio, 1000)));

    if (host != nullptr) {
      // The product is taken in 64 bits so i*100 cannot overflow. Only a change of percent reaches
      // the host: with 400 entries it is asked at i = 0, 4, 8 and so on, and the last value is 99.
      const int percent = static_cast<int>(static_cast<int64_t>(i) * 100 / total);
      if (percent != lastPercent) {
        lastPercent = percent;
        const std::string text = "Found Item '" + item.name + "'...";
        std::string a = item.name, b = item.name;
        int reply = 0;
        // A stopped listing is not a complete one: the caller must know.
        if (host(EHC_FOUND_ITEM, text.c_str(), percent, this, nullptr, 0, 0, &a, &b, &reply) != 0)
          return AR_APP_CANCELLED;
      }
    }
    // The sink takes precedence, and items is left untouched when one is given.
    if (sink != nullptr) (*sink)(std::move(item));
    else if (items != nullptr) items->push_back(std::move(item));
  }
  return 0;
}

// Runs as an extraction of "*.*" with recursion and folder names, made a test only through
// testFlag.
int DynaZipCommand::TestAll(const char* archivePath, const char* password) {
  entryInfo_ = ZipEntryInfo();
  ClearUnzipCommand();
  unzipCommand_.testFlag = true;
  return FillUnzipCommand(archivePath, nullptr, UNZIP_EXTRACT, nullptr, nullptr, "*.*", nullptr,
                          password, 1, 1);
}

// overwriteMode_ is read back after the run because the extractor may end with a mode other than
// the one passed in. A null archive returns -1 before any extractor is opened.
int DynaZipCommand::Extract(const char* archivePath, const char* fileSpec, const char* destination,
                            int recurse, int useFolderNames, int overwriteMode,
                            const char* filterList, const char* password) {
  overwriteMode_ = overwriteMode;
  entryInfo_ = ZipEntryInfo();
  ClearUnzipCommand();
  // This must be cleared explicitly, since ClearUnzipCommand keeps whatever a previous TestAll
  // set.
  unzipCommand_.testFlag = false;
  if (archivePath == nullptr) return -1;
  const EngineHostCallback host = callState_.callback;
  SafeExtractor extractor(Text(destination), overwriteMode, host, useFolderNames != 0,
                          SafeExtractor::Question::Rename272);
  extractor.SetModes(SafeExtractor::Modes::AsUnzip);
  int rc = extractor.Open();
  if (rc != AR_OK) return rc;
  ZipSafeOutput output(extractor, host != nullptr);
  // output lives on this stack frame, so both pointers to it are cleared as soon as the kit
  // returns.
  output_ = &output;
  rc = FillUnzipCommand(archivePath, destination, UNZIP_EXTRACT, nullptr, nullptr, fileSpec,
                        filterList, password, recurse, useFolderNames);
  output_ = nullptr;
  unzipCommand_.output = nullptr;
  overwriteMode_ = extractor.overwriteMode();
  return rc;
}

namespace {

// The entries chosen as they are listed, "/" between folders: each name then
// takes only its own entry, never a twin whose "/" is a Unix name's "\" (the
// caller's specification writes both as "\"). Empty when a name cannot be
// quoted, or nothing was chosen by name.
std::string SpecificationOfNames(const std::vector<ArchiveSelectionItem>& selection) {
  // An empty selection also gives an empty text, and Extract then falls back to the request's item
  // list.
  std::vector<std::string> names;
  for (const ArchiveSelectionItem& item : selection) {
    std::string name = item.path;
    if (name.find('"') != std::string::npos) return {};
    // A folder stands for its content.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, "\\*.*") == 0) name.replace(name.size() - 4, 1, "/");
    names.push_back(std::move(name));
  }
  return ZipListText(names);
}

}  // namespace

int DynaZipCommand::Extract(const ExtractRequest& r) {
  // A filter list switches off selection by name; the filter then replaces the specification
  // inside FillUnzipCommand.
  const std::string named = r.filterList.empty() ? SpecificationOfNames(r.selection) : std::string();
  return Extract(r.archivePath.c_str(), named.empty() ? r.itemList.c_str() : named.c_str(), r.destination.c_str(),
                 r.recurse ? 1 : 0, r.useFolderNames ? 1 : 0, r.overwriteMode, r.filterList.c_str(),
                 r.password.c_str());
}

int DynaZipCommand::Test(const TestRequest& r) {
  return TestAll(r.archivePath.c_str(), r.password.c_str());
}

int DynaZipCommand::ReadComment(const char* archivePath, std::string* comment) {
  ClearUnzipCommand();
  // 0x7FF goes in as the count of the length query; a zero length returns at once and leaves
  // *comment unchanged.
  int64_t length = 0x7FF;
  int rc = FillUnzipCommand(archivePath, nullptr, UNZIP_COMMENT_LENGTH, nullptr, &length, nullptr,
                            nullptr, nullptr, 0, 0);
  if (rc != 0 || length == 0) return rc;
  std::string text;
  rc = FillUnzipCommand(archivePath, nullptr, UNZIP_COMMENT_TEXT, &text, &length, nullptr, nullptr,
                        nullptr, 0, 0);
  // The kit's comment bytes are decoded the way entry names are, through NameToUtf8.
  if (rc == 0 && comment != nullptr) *comment = NameToUtf8(text);
  return rc;
}

// The zip side: adding, deleting, comments.

int DynaZipCommand::FillZipCommand(const ZipFillValues& v) {
  // The status memory is per command, so a new run never continues the previous run's last name or
  // percent.
  callState_.lastStatusName.clear();
  callState_.lastStatusPercent = 0;
  functionCode_ = v.function;
  if (v.archivePath == nullptr) return -1;

  ZipRequest& cmd = zipCommand_;
  // The request starts from defaults each time, so nothing from an earlier add or delete carries
  // over.
  cmd = ZipRequest();
  cmd.function = v.function;
  cmd.zipFile = v.archivePath;
  for (const auto& item : v.items)
    if (!item.empty()) cmd.items.push_back(item);
  cmd.exactNames = v.exactNames;
  if (v.exactNames) cmd.nameDecoder = &DecodeZipEntryName;
  // Only a plain add takes a volume size; freshen, update and delete ignore it.
  if (v.function == ZIP_ADD && !Text(v.volumeSize).empty()) cmd.volumeSize = ZipVolumeSizeOf(v.volumeSize);
  // With boost, level 9 becomes 19, which the kit reads as level 9 packed with Deflate64.
  cmd.level = v.level + (v.boost ? kKitDeflate64Levels : 0);
  cmd.replaceArchive = v.replaceArchive;

  // Encryption only when chosen for this add and with a password typed for it: a
  // password alone (the session's, for reading) never encrypts, and a choice
  // without a password is refused rather than silently ignored.
  const std::string password = Text(v.password);
  // Kinds 1 to 4 give aesStrength 0 to 3; any other kind leaves encryption off, even when a
  // password is given.
  if (v.encryptionKind >= 1 && v.encryptionKind <= 4) {
    if (password.empty()) return AR_NO_PASSWORD_TO_ENCRYPT;
    cmd.encrypt = true;
    cmd.password = password;
    cmd.aesStrength = v.encryptionKind - 1;
  }

  std::vector<std::string> relative;
  for (const auto& item : v.relativeItems)
    if (!item.empty()) relative.push_back(item);
  cmd.relativePaths = v.relativeMode;
  if (v.relativeMode) cmd.includeFollowing = relative;
  const std::vector<std::string>& examined = v.relativeMode ? relative : cmd.items;
  // Recursion applies only if asked for and the examined list is empty or names folder contents:
  // items {"a.txt"} with recurse 1 run without recursion.
  cmd.recurse = v.recurse != 0 && (examined.empty() || NamesFolderContents(examined));
  cmd.noDirectoryNames = v.namesOnly;
  // forceComment sets addComment even when the comment text is empty.
  cmd.addComment = v.forceComment || !Text(v.comment).empty();
  cmd.comment = Text(v.comment);
  cmd.minorStatus = &OnZipMinorStatus;
  cmd.majorStatus = &OnZipMajorStatus;
  cmd.itemFailed = &OnZipItemFailed;
  cmd.archiveFailed = &OnZipArchiveFailed;
  cmd.itemWarning = &OnZipItemWarning;
  cmd.userData = &callState_;

  // Each zip command gets its own kit, unlike the unzip side, which reuses unzipKit_.
  ZipKit kit;
  return kit.Run(cmd);
}

int DynaZipCommand::AddFiles(const char* archivePath, const std::vector<std::string>& fileList,
                             const std::vector<std::string>& relativeList, const char* comment,
                             const char* baseFolder, const char* volumeSize, int addAction,
                             int pathMode, int level, int recurse, const char* password,
                             int encryptionKind, int boost, bool replaceArchive) {
  ZipFillValues v;
  v.archivePath = archivePath;
  // Any action other than freshen or update counts as a plain add.
  v.function = addAction == ZIP_FRESHEN || addAction == ZIP_UPDATE ? addAction : ZIP_ADD;
  v.items = fileList;
  v.relativeItems = relativeList;
  v.volumeSize = volumeSize;
  v.level = level;
  v.recurse = recurse;
  // baseFolder only decides whether relative mode applies; both lists are passed through
  // unchanged.
  v.relativeMode = pathMode == ARCHIVE_PATHS_RELATIVE && !Text(baseFolder).empty();
  v.namesOnly = pathMode == ARCHIVE_PATHS_NAMES_ONLY;
  v.comment = comment;
  v.password = password;
  v.encryptionKind = encryptionKind;
  v.boost = boost != 0;
  v.replaceArchive = replaceArchive;
  return FillZipCommand(v);
}

int DynaZipCommand::Add(const AddRequest& r) {
  std::string base = r.baseFolder;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  ZipFillValues v;
  v.archivePath = r.archivePath.c_str();
  v.function = r.addAction == ARCHIVE_ADD_FRESHEN ? ZIP_FRESHEN
               : r.addAction == ARCHIVE_ADD_UPDATE ? ZIP_UPDATE
                                                   : ZIP_ADD;
  v.relativeMode = r.pathMode == ARCHIVE_PATHS_RELATIVE && !base.empty();
  if (v.relativeMode) {
    // The base folder's contents, restricted to the chosen names.
    v.items = {base + kKitFolderContents};
    // Without relativeFiles, the plain file list is taken as the names relative to the base.
    v.relativeItems = AsKitItems(r.relativeFiles.empty() ? r.files : r.relativeFiles, base);
  } else {
    v.items = AsKitItems(r.files, "");
  }
  v.volumeSize = r.volumeSize.c_str();
  v.level = r.level;
  v.recurse = r.recurse ? 1 : 0;
  v.namesOnly = r.pathMode == ARCHIVE_PATHS_NAMES_ONLY;
  v.comment = r.comment.c_str();
  v.password = r.password.c_str();
  v.encryptionKind = r.encryption;
  v.boost = r.boost;
  v.replaceArchive = r.replaceArchive;
  return FillZipCommand(v);
}

int DynaZipCommand::Delete(const DeleteRequest& r) {
  // Exact entry names take precedence over the pattern text whenever any are given.
  if (!r.entryNames.empty()) return DeleteEntryNames(r.archivePath.c_str(), r.entryNames);
  return DeleteEntries(r.archivePath.c_str(), r.itemList.c_str());
}

int DynaZipCommand::DeleteEntries(const char* archivePath, const char* fileSpec) {
  ZipFillValues v;
  v.archivePath = archivePath;
  v.function = ZIP_DELETE;
  // The trimmed specification is split into one pattern per item, since FillZipCommand takes
  // lists.
  v.items = ZipFileSpec::Split(ZipTrimListText(Text(fileSpec)));
  return FillZipCommand(v);
}

int DynaZipCommand::DeleteEntryNames(const char* archivePath, const std::vector<std::string>& names) {
  ZipFillValues v;
  v.archivePath = archivePath;
  v.function = ZIP_DELETE;
  v.items = names;
  v.exactNames = true;
  return FillZipCommand(v);
}

// Runs the default function with no items, so only the comment fields reach the kit; force sets
// addComment for an empty comment too.
int DynaZipCommand::SetComment(const char* archivePath, const char* comment, int force) {
  ZipFillValues v;
  v.archivePath = archivePath;
  v.comment = comment;
  v.forceComment = force != 0;
  return FillZipCommand(v);
}
