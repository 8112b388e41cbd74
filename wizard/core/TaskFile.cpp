/*
 * Writes a task record as a run of "KEY = value" texts, either plain with a 4-byte little-endian
 * length before each or through TaskFileCipherStream, into a mkstemp file beside the target, then
 * publishes it by rename (Replace) or hard link (Exclusive). Reading passes each record to
 * RecordReader, which fills a copy of the caller's record and demands the tag record first; the
 * caller's record is overwritten only when the whole file passes. Both readers first require
 * TaskFileTrustProblem to find nothing. BeginsAsTaskFile looks only at the header or first record,
 * to tell a task file that fails later from some other file.
 */
#include "TaskFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "LittleEndian.h"
#include "TaskCalendar.h"

namespace {

// Shared with the cipher stream so the plain and encrypted forms refuse the same record lengths.
constexpr size_t kRecordLimit = TaskFileCipherStream::kRecordLimit;

// The 14 record texts in writing order; nullopt when one cannot be written whole.
std::optional<std::vector<std::string>> RecordTexts(const TaskInfoRecord& r) {
  std::string files;
  // The item list becomes one record text; if it cannot be built, nothing is written.
  if (!MakeFilesListText(r.items, &files)) return std::nullopt;
  // The tag record must come first, since RecordReader refuses a file whose first record is not
  // the tag.
  std::vector<std::string> texts = {
      std::string("PRJ_TAG = ").append(kTaskFileTag),
      "ZIP_TASK_NAME = " + r.taskName,
      "ZIP_TASK_COMMENT = " + r.taskComment,
      "TASK_ACCOUNT_USER_NAME = " + r.accountUserName,
      "TASK_SCHED_APP_NAME = " + r.appName,
      "TASK_SCHED_APP_PARAMS = " + r.appParams,
      "ZIP_OPERATION = " + std::to_string(r.zipOperation),
      "ZIP_CREATE_NEW = " + std::to_string(r.createNew),
      "ZIP_USE_FASTER_COMPRESSION = " + std::to_string(r.fasterCompression),
      "ZIP_DELETE_FILES_AFTER_ARCHIVING = " + std::to_string(r.deleteAfterZip),
      "ZIP_WORKING_FILE_NAME = " + r.archivePath,
      "ZIP_ORIGINATING_FOLDER_NAME = " + r.originatingFolder,
      "ZIP_ORIGINAL_FILES_LIST = " + files,
      "ZIP_LOG_FILE_NAME = " + r.logFileName,
  };
  // The scheduler keeps no first or last day; the run checks them itself.
  if (!r.taskStart.empty()) texts.push_back("TASK_START = " + r.taskStart);
  if (!r.taskEnd.empty()) texts.push_back("TASK_END = " + r.taskEnd);
  // A text holding a NUL is refused because it could not be read back: the plain reader rejects
  // any zero byte and the encrypted reader cuts a record at its first one.
  for (const std::string& text : texts)
    if (text.size() >= kRecordLimit || text.find('\0') != std::string::npos) return std::nullopt;
  return texts;
}

// A private file beside `path`; the caller renames it over `path` when complete.
std::string PrivateNameBeside(const std::string& path) {
  std::string temp = path + ".XXXXXX";
  // mkstemp replaces the six X characters with a unique suffix and creates the file with mode
  // 0600; the writers reopen it by name, truncating it.
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return {};
  ::close(fd);
  return temp;
}

// Returns 1 when the finished file is at `path`, 0 on failure, kTaskFileExists when an Exclusive
// write finds the name taken. Replace renames the temporary file over `path` in one step;
// Exclusive links it to `path`, and link fails with EEXIST rather than overwrite.
int Publish(const std::string& temp, const std::string& path, bool written, TaskFileWrite how) {
  int result = 0;
  if (!written) result = 0;
  else if (how == TaskFileWrite::Replace) result = ::rename(temp.c_str(), path.c_str()) == 0 ? 1 : 0;
  else if (::link(temp.c_str(), path.c_str()) == 0) result = 1;
  else result = errno == EEXIST ? kTaskFileExists : 0;
  // The temporary name goes whenever nothing was published, and also after an Exclusive link,
  // since `path` is then a second name for the same file.
  if (result != 1 || how == TaskFileWrite::Exclusive) ::unlink(temp.c_str());
  return result;
}

// --- Reading -----------------------------------------------------------------

enum class Field { Text, Number, Start, End };
// Exactly one member pointer is set, chosen by `kind`; the item list row has neither and goes to
// ParseFilesListText.
struct KeyRow {
  const char* key;
  Field kind;
  std::string TaskInfoRecord::*text;
  int TaskInfoRecord::*number;
};

// The keys in the order a record is matched against them.
const KeyRow kKeys[] = {
    {"ZIP_TASK_NAME = ", Field::Text, &TaskInfoRecord::taskName, nullptr},
    {"ZIP_TASK_COMMENT = ", Field::Text, &TaskInfoRecord::taskComment, nullptr},
    {"TASK_SCHED_APP_NAME = ", Field::Text, &TaskInfoRecord::appName, nullptr},
    {"TASK_SCHED_APP_PARAMS = ", Field::Text, &TaskInfoRecord::appParams, nullptr},
    {"TASK_ACCOUNT_USER_NAME = ", Field::Text, &TaskInfoRecord::accountUserName, nullptr},
    {"ZIP_OPERATION = ", Field::Number, nullptr, &TaskInfoRecord::zipOperation},
    {"ZIP_CREATE_NEW = ", Field::Number, nullptr, &TaskInfoRecord::createNew},
    {"ZIP_USE_FASTER_COMPRESSION = ", Field::Number, nullptr, &TaskInfoRecord::fasterCompression},
    {"ZIP_DELETE_FILES_AFTER_ARCHIVING = ", Field::Number, nullptr, &TaskInfoRecord::deleteAfterZip},
    {"ZIP_WORKING_FILE_NAME = ", Field::Text, &TaskInfoRecord::archivePath, nullptr},
    {"ZIP_ORIGINATING_FOLDER_NAME = ", Field::Text, &TaskInfoRecord::originatingFolder, nullptr},
    {"ZIP_ORIGINAL_FILES_LIST = ", Field::Text, nullptr, nullptr},
    {"ZIP_LOG_FILE_NAME = ", Field::Text, &TaskInfoRecord::logFileName, nullptr},
    {"TASK_START = ", Field::Start, &TaskInfoRecord::taskStart, nullptr},
    {"TASK_END = ", Field::End, &TaskInfoRecord::taskEnd, nullptr},
};

// Reads records one by one into a copy of the record; the first must be the tag.
class RecordReader {
 public:
  // Working on a copy keeps the caller's record untouched on failure, and fields the file lacks
  // keep the caller's values.
  explicit RecordReader(const TaskInfoRecord& start) : record_(start) {}

  // False when the record makes the file unacceptable.
  bool Take(const std::string& text) {
    // Until the tag is seen any other record fails the file; once seen, a second tag record
    // matches no key below and is ignored.
    if (!tagSeen_) {
      tagSeen_ = IsTag(text);
      return tagSeen_;
    }
    // Keys are matched by prefix, and the first row that matches takes the record.
    for (const KeyRow& row : kKeys) {
      const size_t keyLength = std::strlen(row.key);
      if (text.compare(0, keyLength, row.key) != 0) continue;
      const std::string value = text.substr(keyLength);
      if (row.kind == Field::Number) {
        // Only the exact texts "0" and "1" are accepted, so "2", "01" or " 1" refuse the file;
        // value[0] - '0' then gives 0 or 1.
        if (value != "0" && value != "1") return false;
        record_.*row.number = value[0] - '0';
      } else if (row.kind == Field::Start || row.kind == Field::End) {
        scheduler::TaskStart start;
        scheduler::TaskDate end;
        // The start and end texts are parsed only to validate them; the original text is stored,
        // so a rewrite carries it unchanged.
        if (row.kind == Field::Start ? !scheduler::ParseTaskStartRecord(value, &start)
                                     : !scheduler::ParseTaskEndRecord(value, &end))
          return false;
        record_.*row.text = value;
      } else if (row.text != nullptr) {
        record_.*row.text = value;
      } else if (!ParseFilesListText(value, &record_.items)) {
        return false;
      }
      return true;
    }
    // Unknown keys, including an empty record after the tag, are skipped so that extra records do
    // not refuse the file.
    return true;  // a record without a key is ignored
  }

  bool tagSeen() const { return tagSeen_; }
  TaskInfoRecord& record() { return record_; }

 private:
  static bool IsTag(const std::string& text) {
    static constexpr char kTagKey[] = "PRJ_TAG = ";
    if (text.compare(0, sizeof kTagKey - 1, kTagKey) != 0) return false;
    const std::string rest = text.substr(sizeof kTagKey - 1);
    // Only the word before the first space after the key is compared, in any letter case, so
    // trailing words are ignored.
    const std::string word = rest.substr(0, rest.find(' '));
    return strcasecmp(word.c_str(), kTaskFileTag) == 0;
  }

  TaskInfoRecord record_;
  bool tagSeen_ = false;
};

// "job.task" gives ".", "/job.task" gives "/", "/home/u/job.task" gives "/home/u".
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

// Each record is its length then its bytes, with no terminator; the file is flushed and synced
// before it is published, so a renamed file already holds its contents.
int WriteTaskFile(const TaskInfoRecord* record, TaskFileWrite how) {
  if (record == nullptr || record->taskFilePath.empty()) return 0;
  const auto texts = RecordTexts(*record);
  if (!texts) return 0;
  const std::string temp = PrivateNameBeside(record->taskFilePath);
  if (temp.empty()) return 0;
  FILE* file = std::fopen(temp.c_str(), "wb");
  bool written = file != nullptr;
  // When fopen failed the loop runs over an empty list, and Publish still removes the temporary
  // file.
  for (const std::string& text : written ? *texts : std::vector<std::string>()) {
    unsigned char prefix[4];
    PutLe(prefix, static_cast<uint32_t>(text.size()), 4);
    if (std::fwrite(prefix, 1, 4, file) != 4 ||
        std::fwrite(text.data(), 1, text.size(), file) != text.size())
      written = false;
  }
  if (file != nullptr) {
    if (std::fflush(file) != 0 || ::fsync(::fileno(file)) != 0) written = false;
    if (std::fclose(file) != 0) written = false;
  }
  return Publish(temp, record->taskFilePath, written, how);
}

// The same path as WriteTaskFile through the cipher stream; Close reports any write that failed
// earlier, including the header.
int WriteEncryptedTaskFile(const TaskInfoRecord* record, TaskFileGuidSource guidSource,
                           TaskFileWrite how) {
  if (record == nullptr || record->taskFilePath.empty()) return 0;
  const auto texts = RecordTexts(*record);
  if (!texts) return 0;
  const std::string temp = PrivateNameBeside(record->taskFilePath);
  if (temp.empty()) return 0;
  TaskFileCipherStream stream(std::move(guidSource));
  bool written = stream.Open(temp, false) == TFS_OK;
  for (const std::string& text : written ? *texts : std::vector<std::string>())
    if (stream.WriteRecord(text.c_str()) != TFS_OK) written = false;
  if (stream.Close() != 0) written = false;
  return Publish(temp, record->taskFilePath, written, how);
}

int ReadTaskFile(const std::string& path, TaskInfoRecord* record) {
  if (record == nullptr || !IsTaskFileTrusted(path)) return 0;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return 0;
  RecordReader reader(*record);
  bool ok = true;
  std::string text;
  while (ok) {
    unsigned char prefix[4];
    const size_t got = std::fread(prefix, 1, 4, file);
    // Only end of file exactly at a record boundary ends the loop cleanly; a partial prefix, a
    // length of kRecordLimit or more, a short body or a zero byte refuses the file.
    if (got == 0 && std::feof(file)) break;
    const uint32_t length = got == 4 ? GetLe32(prefix) : 0;
    if (got != 4 || length >= kRecordLimit) {
      ok = false;
      break;
    }
    text.assign(length, '\0');
    if (std::fread(text.data(), 1, length, file) != length || text.find('\0') != std::string::npos)
      ok = false;
    else
      ok = reader.Take(text);
  }
  std::fclose(file);
  if (!ok || !reader.tagSeen()) return 0;
  // The plain reader also records which file the task came from.
  reader.record().commandLineTaskFile = path;
  *record = std::move(reader.record());
  return 1;
}

int ReadEncryptedTaskFile(const std::string& path, TaskInfoRecord* record) {
  if (record == nullptr || !IsTaskFileTrusted(path)) return 0;
  TaskFileCipherStream stream;
  if (stream.Open(path, true) != TFS_OK) return 0;
  RecordReader reader(*record);
  std::string text;
  int rc;
  // ReadRecord stops at the first result other than TFS_OK; AtEnd then separates a clean end of
  // file from a bad length, a short record or a failed decryption.
  while ((rc = stream.ReadRecord(&text)) == TFS_OK)
    if (!reader.Take(text)) return 0;
  if (!stream.AtEnd() || !reader.tagSeen()) return 0;
  *record = std::move(reader.record());
  return 1;
}

bool BeginsAsTaskFile(const std::string& path) {
  TaskFileCipherStream stream;
  // A matching header check value is enough for the encrypted form; otherwise the first plain
  // record must be the tag.
  if (stream.Open(path, true) == TFS_OK) return true;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  unsigned char prefix[4];
  bool tagged = false;
  if (std::fread(prefix, 1, 4, file) == 4) {
    const uint32_t length = GetLe32(prefix);
    // A length of kRecordLimit or more leaves the text empty, which counts as not tagged without
    // reading further.
    std::string text(length < kRecordLimit ? length : 0, '\0');
    TaskInfoRecord scratch;
    tagged = !text.empty() && std::fread(text.data(), 1, text.size(), file) == text.size() &&
             RecordReader(scratch).Take(text);
  }
  std::fclose(file);
  return tagged;
}

namespace {

// "read and change" and the like: what group and others may do, with the mode.
std::string OthersMay(const struct stat& st) {
  // The read bits only choose the wording: mode 0666 gives "read and change it (mode 0666)", mode
  // 0620 gives "change it (mode 0620)".
  const bool read = (st.st_mode & (S_IRGRP | S_IROTH)) != 0;
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
  return std::string(read ? "read and change" : "change") + " it (mode " + mode + ")";
}

std::string OwnershipProblem(const std::string& what, const std::string& path,
                             const struct stat& st) {
  // Ownership by the effective user is checked before the write bits, so a file of another user is
  // reported for that alone.
  if (st.st_uid != ::geteuid()) return what + " " + path + " belongs to another user";
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return what + " " + path + " is not private: other users can " + OthersMay(st);
  return {};
}

}  // namespace

std::string TaskFileTrustProblem(const std::string& path) {
  if (path.empty()) return "No task file is named";
  struct stat file {};
  // lstat judges a symbolic link itself, and a link is not a regular file, so it is refused.
  if (::lstat(path.c_str(), &file) != 0) return "The task file " + path + ": " + std::strerror(errno);
  if (!S_ISREG(file.st_mode)) return "The task file " + path + " is not a regular file";
  if (std::string problem = OwnershipProblem("The task file", path, file); !problem.empty())
    return problem;
  const std::string folderPath = FolderOf(path);
  struct stat folder {};
  // The folder is checked by stat, which follows a link, and must pass the same ownership test as
  // the file.
  if (::stat(folderPath.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))
    return "The folder " + folderPath + " of the task file cannot be read";
  return OwnershipProblem("The folder", folderPath, folder);
}

bool IsTaskFileTrusted(const std::string& path) { return TaskFileTrustProblem(path).empty(); }
