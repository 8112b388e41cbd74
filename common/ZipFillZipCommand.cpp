// The zip side of the command object: adding, deleting, comments.
#include <cctype>

#include "DynaZipCommand.h"
#include "ResultCodes.h"
#include "ZipCallbackTranslators.h"

namespace {
// Null text reads as empty.
std::string Text(const char* text) { return text != nullptr ? text : std::string(); }

bool NamesFolderContents(const std::string& list) {
  return list.find("\\*.*") != std::string::npos || list.find("/*.*") != std::string::npos;
}
}  // namespace

uint64_t ZipVolumeSizeOf(const char* text) {
  // Parses a leading decimal after blanks and an optional sign; a negative value, no digits, or
  // less than 0x10000 gives 0x10000.
  constexpr uint64_t kSmallest = 0x10000;
  const char* p = text != nullptr ? text : "";
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  uint64_t value = 0;
  // Digits stop being read once the value reaches 2^56, so the multiply cannot overflow; "1M"
  // reads as 1 and is then raised to 0x10000.
  for (; std::isdigit(static_cast<unsigned char>(*p)) && value < (uint64_t{1} << 56); ++p)
    value = value * 10 + static_cast<uint64_t>(*p - '0');
  return negative || value < kSmallest ? kSmallest : value;
}

std::string ZipListText(const std::vector<std::string>& paths) {
  std::string text;
  for (const auto& path : paths) {
    if (!text.empty()) text += ' ';
    // Each path is quoted and separated by one space: {"a", "b c"} gives "a" "b c" with the
    // quotes.
    text += '"' + path + '"';
  }
  return text;
}

int DynaZipCommand::FillZipCommand(const ZipFillValues& v) {
  ZipAdapterState& shared = ZipAdapterShared();
  // The remembered status is cleared first, so the final status of this run cannot repeat the
  // previous run's.
  shared.lastStatusName.clear();
  shared.lastStatusPercent = 0;
  // The function code is recorded even when the call is refused for a missing archive path.
  functionCode_ = v.function;
  if (v.archivePath == nullptr) return -1;

  ZipRequest& cmd = zipCommand_;
  // A fresh request keeps nothing from an earlier command.
  cmd = ZipRequest();
  cmd.function = v.function;
  cmd.zipFile = v.archivePath;
  cmd.itemList = ZipTrimListText(Text(v.itemList));
  // A volume size applies only to a plain add with non-empty size text.
  if (v.function == ZIP_ADD && !Text(v.volumeSize).empty()) cmd.volumeSize = ZipVolumeSizeOf(v.volumeSize);
  // Boost adds 10 to the level: level 6 with boost gives 16.
  cmd.level = v.level + (v.boost ? 10 : 0);

  // Encryption only when chosen for this add and with a password typed for it: a
  // password alone (the session's, for reading) never encrypts, and a choice
  // without a password is refused rather than silently ignored.
  const std::string password = Text(v.password);
  if (v.encryptionKind >= 1 && v.encryptionKind <= 4) {
    if (password.empty()) return AR_BAD_PASSWORD;
    cmd.encrypt = true;
    cmd.password = password;
    // Kinds 1 to 4 become strengths 0 to 3; any other kind leaves the request unencrypted.
    cmd.aesStrength = v.encryptionKind - 1;
  }

  const std::string relative = ZipTrimListText(Text(v.relativeList));
  cmd.relativePaths = v.relativeMode;
  if (v.relativeMode && !relative.empty()) cmd.includeFollowing = relative;
  const std::string& examined = v.relativeMode ? relative : cmd.itemList;
  // Recursion needs the request and an examined list that is empty or names folder contents; in
  // relative mode the relative list is examined instead of the item list.
  cmd.recurse = v.recurse != 0 && (examined.empty() || NamesFolderContents(examined));
  cmd.noDirectoryNames = v.namesOnly;
  cmd.addComment = v.forceComment || !Text(v.comment).empty();
  cmd.comment = Text(v.comment);
  cmd.minorStatus = &OnZipMinorStatus;
  cmd.majorStatus = &OnZipMajorStatus;
  // The command object is passed as user data to the status callbacks.
  cmd.userData = this;

  ZipKit kit;
  return kit.Run(cmd);
}

int DynaZipCommand::AddFiles(const char* archivePath, const char* fileList,
                             const char* relativeList, const char* comment, const char* baseFolder,
                             const char* volumeSize, int addAction, int pathMode, int level,
                             int recurse, const char* password, int encryptionKind, int boost) {
  ZipFillValues v;
  v.archivePath = archivePath;
  // Any action other than freshen or update becomes a plain add.
  v.function = addAction == ZIP_FRESHEN || addAction == ZIP_UPDATE ? addAction : ZIP_ADD;
  v.itemList = fileList;
  v.relativeList = relativeList;
  v.volumeSize = volumeSize;
  v.level = level;
  v.recurse = recurse;
  // Path mode 0 keeps relative paths only when a base folder is given; mode 2 stores names without
  // folders.
  v.relativeMode = pathMode == 0 && !Text(baseFolder).empty();
  v.namesOnly = pathMode == 2;
  v.comment = comment;
  v.password = password;
  v.encryptionKind = encryptionKind;
  v.boost = boost != 0;
  return FillZipCommand(v);
}

int DynaZipCommand::DeleteEntries(const char* archivePath, const char* fileSpec) {
  ZipFillValues v;
  v.archivePath = archivePath;
  v.function = ZIP_DELETE;
  v.itemList = fileSpec;
  return FillZipCommand(v);
}

int DynaZipCommand::SetComment(const char* archivePath, const char* comment, int force) {
  ZipFillValues v;
  v.archivePath = archivePath;
  v.comment = comment;
  v.forceComment = force != 0;
  return FillZipCommand(v);
}

int DynaZipCommand::FixArchive(const char* archivePath, int* count, int fix) {
  ZipFillValues v;
  v.archivePath = archivePath;
  v.fix = fix;
  resultCount_ = 0;
  const int rc = FillZipCommand(v);
  // resultCount_, reset to 0 above, is reported only when the run returns 0; any failure reports
  // -1.
  if (count != nullptr) *count = rc != 0 ? -1 : static_cast<int>(resultCount_);
  return rc;
}
