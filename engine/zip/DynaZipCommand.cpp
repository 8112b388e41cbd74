#include "DynaZipCommand.h"

#include "SafeExtract.h"
#include "ResultCodes.h"
#include "TextCodec.h"
#include "ZipCallbackTranslators.h"
#include "ZipEntryNames.h"
#include "ZipEntryTexts.h"
#include "ZipSafeOutput.h"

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

std::string Text(const char* text) { return text != nullptr ? text : std::string(); }

}  // namespace

std::string ZipTrimListText(const std::string& text) {
  std::string out = text;
  if (!out.empty() && out.front() == ' ') out.erase(0, 1);
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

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

DynaZipCommand::DynaZipCommand(void* instance, bool isUnzip, bool ownsKitInstance)
    : instance_(instance), ownsKitInstance_(ownsKitInstance), isUnzip_(isUnzip) {
  if (isUnzip_) unzipKit_ = std::make_unique<UnzipKit>(&DecodeZipEntryName);
  kitReady_ = true;
  ClearUnzipCommand();
}

DynaZipCommand::~DynaZipCommand() = default;

void DynaZipCommand::ClearUnzipCommand() {
  const bool test = unzipCommand_.testFlag;
  unzipCommand_ = UnzipRequest();
  unzipCommand_.testFlag = test;
}

int DynaZipCommand::FillUnzipCommand(const char* archivePath, const char* destination,
                                     int function, std::string* returnString, int64_t* count,
                                     const char* fileSpec, const char* filterList,
                                     const char* password, int recurse, int useFolderNames) {
  functionCode_ = function;
  if (archivePath == nullptr) return -1;
  if (unzipKit_ == nullptr) unzipKit_ = std::make_unique<UnzipKit>(&DecodeZipEntryName);

  UnzipRequest& cmd = unzipCommand_;
  cmd.function = function;
  cmd.zipFile = archivePath;
  cmd.fileSpec = ZipTrimListText(Text(fileSpec));
  const std::string filter = Text(filterList);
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
  cmd.output = output_;

  UnzipReply reply;
  if (count != nullptr) reply.returnCount = *count;
  const int rc = unzipKit_->Run(cmd, &reply);
  resultCount_ = reply.returnCount;
  if (count != nullptr) *count = reply.returnCount;
  if (returnString != nullptr) *returnString = std::move(reply.returnString);
  if (function == UNZIP_NEXT_ENTRY && rc == ZK_OK) entryInfo_ = std::move(reply.entry);

  if (rc == ZK_OK && function != UNZIP_NEXT_ENTRY) return SendFinalZipStatus(callState_);
  if (rc == ZK_SKIPPED) return 0;  // every skip was the user's own choice
  return rc;
}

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

int DynaZipCommand::TestAll(const char* archivePath, const char* password) {
  entryInfo_ = ZipEntryInfo();
  ClearUnzipCommand();
  unzipCommand_.testFlag = true;
  return FillUnzipCommand(archivePath, nullptr, UNZIP_EXTRACT, nullptr, nullptr, "*.*", nullptr,
                          password, 1, 1);
}

int DynaZipCommand::Extract(const char* archivePath, const char* fileSpec, const char* destination,
                            int recurse, int useFolderNames, int overwriteMode,
                            const char* filterList, const char* password) {
  overwriteMode_ = overwriteMode;
  entryInfo_ = ZipEntryInfo();
  ClearUnzipCommand();
  unzipCommand_.testFlag = false;
  if (archivePath == nullptr) return -1;
  const EngineHostCallback host = callState_.callback;
  SafeExtractor extractor(Text(destination), overwriteMode, host, useFolderNames != 0,
                          SafeExtractor::Question::Rename272);
  extractor.SetModes(SafeExtractor::Modes::AsUnzip);
  int rc = extractor.Open();
  if (rc != AR_OK) return rc;
  ZipSafeOutput output(extractor, host != nullptr);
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
  int64_t length = 0x7FF;
  int rc = FillUnzipCommand(archivePath, nullptr, UNZIP_COMMENT_LENGTH, nullptr, &length, nullptr,
                            nullptr, nullptr, 0, 0);
  if (rc != 0 || length == 0) return rc;
  std::string text;
  rc = FillUnzipCommand(archivePath, nullptr, UNZIP_COMMENT_TEXT, &text, &length, nullptr, nullptr,
                        nullptr, 0, 0);
  if (rc == 0 && comment != nullptr) *comment = NameToUtf8(text);
  return rc;
}
