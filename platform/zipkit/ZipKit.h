// The zip kit: an unzip command interpreter (count, describe entries, read the
// comment, extract, test) and a zip command interpreter (add, freshen, update,
// delete, comment), driven by request records. Results are the kit's codes,
// which index the suite's table of extraction error texts.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum ZipKitResult : int {
  ZK_OK = 0,
  ZK_UNEXPECTED = 1,
  ZK_UNEXPECTED_EOF = 2,
  ZK_BAD_STRUCTURE = 3,
  ZK_OUT_OF_MEMORY = 4,
  ZK_FILE_NOT_FOUND = 9,
  ZK_NOTHING_TO_DO = 11,
  ZK_DECRYPT_FAILED = 22,
  ZK_BUFFER_OVERRUN = 25,
  ZK_CANNOT_CREATE = 28,
  ZK_CANNOT_OPEN = 29,
  ZK_BAD_CRC = 39,
  ZK_APP_CANCELLED = 40,
  ZK_SKIPPED_ENCRYPTED = 41,
  ZK_UNKNOWN_METHOD = 42,
  ZK_BAD_PASSWORD = 44,
  ZK_SYNTAX = 47,
  ZK_CANCELLED = 48,
  ZK_SKIPPED = 49,  // items skipped by the user's choice
  ZK_DISK_FULL = 50,
  ZK_ARCHIVE_BUSY = 51,     // another writer kept the archive past the wait limit
  ZK_ARCHIVE_CHANGED = 52,  // another program changed the archive meanwhile; nothing written
  ZK_SELF_EXTRACTOR_READ_ONLY = 59,  // an archive behind a program: read, never changed
  ZK_SPLIT_SET_READ_ONLY = 60,       // a split set: read, never changed in place
  ZK_NAME_TOO_LONG = 62,             // the destination's file system takes no name or link target this long
  ZK_NOT_STORABLE = 63,              // a file to add that an archive cannot hold (a pipe, socket, device)
  ZK_PERMISSION_DENIED = 64,         // the file system's permissions refuse this user
  ZK_NAME_IN_THE_WAY = 65,           // a file, link or folder stands where the entry needs another kind
  ZK_FILE_CHANGED = 66,              // a file to add changed while it was read: stored as read
  ZK_DEVICE_NOT_MADE = 68,           // a device, pipe or socket entry: never made, the rest goes on
  ZK_IO_ERROR = 69,                  // the disk or device failed a read, write or sync (EIO)
  ZK_NO_RESOURCES = 70,              // the system refused another open file or process
  ZK_FILE_TOO_LARGE = 74,            // the file system takes no file this large
  ZK_VOLUME_MISSING = 75,            // a volume of a split set is not beside the last
  ZK_NAME_NOT_MATCHED = 76,          // a name to delete matches no entry
  ZK_NO_PASSWORD_TO_ENCRYPT = 77,    // encryption asked for without a password
};

// The kit's code for a failed open of a file or folder (an errno).
int ZipKitCodeOfOpenError(int systemError);
// The kit's code for a failed write, sync or close of what it writes (an errno).
int ZipKitCodeOfWriteError(int systemError);

// Attribute bits of an entry description.
enum ZipEntryAttribute : uint32_t {
  ZEA_READONLY = 0x01,
  ZEA_HIDDEN = 0x02,
  ZEA_SYSTEM = 0x04,
  ZEA_VOLUME = 0x08,
  ZEA_FOLDER = 0x10,
  ZEA_ARCHIVE = 0x20,
  ZEA_ENCRYPTED = 0x8000,
  ZEA_LINK = 0x10000,
};

// Encryption algorithm of an entry description (0 traditional ZIP).
enum ZipEncryptionAlgorithm : uint8_t {
  ZEN_TRADITIONAL = 0,
  ZEN_WINZIP_AES1 = 1,
  ZEN_WINZIP_AES2 = 2,
  ZEN_AES = 8,
  ZEN_DES = 9,
  ZEN_3DES112 = 10,
  ZEN_3DES168 = 11,
  ZEN_RC2_OLD = 12,
  ZEN_RC2 = 13,
  ZEN_RC4 = 14,
  ZEN_UNKNOWN = 255,
};

// One entry as the kit describes it.
struct ZipEntryInfo {
  std::string name;  // UTF-8, separators as stored
  uint64_t unpackedSize = 0;
  uint64_t packedSize = 0;
  uint32_t attributes = 0;  // ZipEntryAttribute bits
  uint32_t crc = 0;
  uint16_t method = 0;      // the real method (an AES entry's inner method)
  uint16_t dosDate = 0;
  uint16_t dosTime = 0;
  std::string dateText;     // "%02u/%02u/%04u  %02u:%02u:%02u", month first
  uint8_t versionMadeBy = 0;
  uint8_t hostSystem = 0;
  uint8_t versionNeeded = 0;
  uint8_t encryptionStrength = 0;  // 1, 2, 3 for 128, 192, 256 bits
  uint8_t encryptionAlgorithm = 0; // ZipEncryptionAlgorithm
  uint16_t generalFlags = 0;
  uint32_t externalAttributes = 0;
  bool hasUnixMode = false;
  uint16_t internalAttributes = 0;
  uint32_t unixMode = 0;
  // The modification time the extra fields give (NTFS, else extended timestamp),
  // UTC; without one, the DOS stamp's local time is all there is.
  bool hasModifiedTime = false;
  int64_t modifiedTime = 0;          // seconds since 1970
  uint32_t modifiedNanoseconds = 0;  // within that second
};

// One file being extracted. Open, Write and Commit may be called on a worker
// thread; destroyed uncommitted, it leaves nothing behind.
class ZipFileSink {
 public:
  virtual ~ZipFileSink() = default;
  // Called before the entry's data is decoded: a sink that makes its file only
  // now reports a failure to make it here, before any error in the data.
  virtual int Open() { return ZK_OK; }
  virtual int Write(const void* data, size_t size) = 0;
  // The data is complete: what the file holds open may be let go; only Commit
  // puts it in place.
  virtual int Close() { return ZK_OK; }
  virtual int Commit() = 0;
};

// Where extracted entries go. Results are kit codes; BeginFile answers ZK_SKIPPED
// when the user chose to skip the item. Every call here comes from the thread
// that runs the command, in entry order, so questions reach the host there.
class ZipOutput {
 public:
  virtual ~ZipOutput() = default;
  virtual int BeginFile(const ZipEntryInfo& entry, std::unique_ptr<ZipFileSink>* sink) = 0;
  virtual int MakeFolder(const ZipEntryInfo& entry) = 0;
  virtual int MakeSymlink(const ZipEntryInfo& entry, std::string_view target) = 0;
  // Makes what MakeSymlink put off, once every other entry is written; each
  // link not made goes to `told` with its name and code. The worst code.
  virtual int MakeDelayedLinks(const std::function<void(const std::string& name, int code)>& told) {
    (void)told;
    return ZK_OK;
  }
  // The relative path an entry lands at: an entry waits for the ones still being
  // written at, above or below its own path, so their order on disk stays the
  // archive's.
  virtual std::string TargetKey(const ZipEntryInfo& entry) const { return entry.name; }
};

// Status callbacks: a non-zero return stops the command.
using ZipStatusProc = int (*)(const char* name, int percent, void* userData);
// An entry that failed, with its kit code; told once per entry.
using ZipFailureProc = void (*)(const char* name, int code, void* userData);
// A whole sentence on what was done otherwise than asked.
using ZipWarningProc = void (*)(const char* text, void* userData);
// Asked when an encrypted entry needs a password and none was given; returns
// false when the user stops the operation, true with an empty password when
// the user gives none (the encrypted entries are then skipped).
using ZipPasswordProc = bool (*)(const char* entryName, std::string* password, void* userData);
class LegacyNameDecoder;
// How a stored name is to be read: UTF-8 by the archive's flag; else in the
// encoding decided for the archive's unflagged names (`names`), weighed by the
// host that made it: native for Unix hosts, OEM for DOS and Windows ones.
enum class ZipNameEncoding { Utf8, Native, Oem };
using ZipNameDecoder = std::string (*)(std::string_view raw, ZipNameEncoding encoding,
                                       LegacyNameDecoder* names);

enum UnzipFunction : int {
  UNZIP_COUNT = 1,         // count the entries and start a listing
  UNZIP_NEXT_ENTRY = 2,    // describe the next entry
  UNZIP_COMMENT_LENGTH = 5,
  UNZIP_COMMENT_TEXT = 6,
  UNZIP_EXTRACT = 8,       // extract, or test with testFlag
};

struct UnzipRequest {
  int function = 0;
  std::string zipFile;
  std::string fileSpec;     // blank-separated patterns, double quotes allowed
  std::string destination;
  std::string password;
  bool recurse = true;
  bool noDirectoryNames = false;
  bool testFlag = false;
  ZipStatusProc minorStatus = nullptr;
  ZipStatusProc majorStatus = nullptr;
  ZipPasswordProc passwordRequest = nullptr;
  ZipFailureProc itemFailed = nullptr;
  void* userData = nullptr;
  ZipOutput* output = nullptr;  // extraction target; unused when testing
  // Threads that decode and write entries: 0 takes BRONTAL_ZIP_WORKERS from the
  // environment, else the number of cores; 1 does everything on the calling thread.
  int workers = 0;
  // UNZIP_COUNT: the next-entry runs follow, so the directory read is kept for
  // them; without it a count keeps nothing (identifying an archive, say).
  bool keepForListing = false;
};

struct UnzipReply {
  int64_t returnCount = 0;   // count (1), comment length (5)
  std::string returnString;  // comment text (6)
  ZipEntryInfo entry;        // next entry (2)
};

class UnzipKitState;

// One thread's unzip interpreter. A count run asked to keep the archive's
// directory lets the following next-entry runs walk it without reading the file again.
class UnzipKit {
 public:
  explicit UnzipKit(ZipNameDecoder decoder = nullptr);
  ~UnzipKit();
  UnzipKit(const UnzipKit&) = delete;
  UnzipKit& operator=(const UnzipKit&) = delete;

  int Run(const UnzipRequest& request, UnzipReply* reply);

 private:
  std::unique_ptr<UnzipKitState> state_;
};

enum ZipFunction : int {
  ZIP_FRESHEN = 1,  // replace entries whose file is newer
  ZIP_DELETE = 2,
  ZIP_UPDATE = 3,   // add new files, replace entries whose file is newer
  ZIP_ADD = 4,      // add or replace; also comment changes
};

struct ZipRequest {
  int function = ZIP_ADD;
  std::string zipFile;
  // Items to add, one path each (a folder's contents as "folder/*.*"), or for
  // delete the entries to remove: patterns with wildcards, or with exactNames
  // the entries' own names, each naming that entry alone.
  std::vector<std::string> items;
  bool exactNames = false;
  ZipNameDecoder nameDecoder = nullptr;  // exactNames: names read as the listing reads them
  bool relativePaths = false;     // names relative to each item's folder
  std::vector<std::string> includeFollowing;  // relative mode: only these relative names
  bool noDirectoryNames = false;  // names without their folders
  bool recurse = false;
  int level = 5;                  // 0 store .. 9 best; 10..19 the same levels in Deflate64
  bool encrypt = false;
  std::string password;
  int aesStrength = 0;            // 0 traditional ZIP encryption; 1, 2, 3 AES 128/192/256
  bool addComment = false;        // set the comment (an empty one removes it)
  std::string comment;
  uint64_t volumeSize = 0;        // non-zero: write a split set of volumes this large
  bool replaceArchive = false;    // add: an existing file is not read but replaced by the new archive
  ZipStatusProc minorStatus = nullptr;
  ZipStatusProc majorStatus = nullptr;
  // With it, an item that is missing or cannot be read is reported here (its
  // path and the system's reason as the name) and the others are still added;
  // the run then ends with that item's code. Without it such an item fails the run.
  ZipFailureProc itemFailed = nullptr;
  // The archive itself could not be written: called once with the system's
  // reason as the name and the run's code, before the run returns.
  ZipFailureProc archiveFailed = nullptr;
  // A change done otherwise than asked (names a delete matched nothing for).
  ZipWarningProc itemWarning = nullptr;
  void* userData = nullptr;
  // Threads that compress files, as UnzipRequest's `workers`.
  int workers = 0;
};

// The zip interpreter. The archive is written to a new file beside it and renamed
// over it only when complete, so a failure or a cancel leaves it as it was; new
// names alone are appended to it in place (ZipAppend.h), restorably. A run
// holds the archive's write lock throughout; while another writer holds it, the
// minor status reports the wait, and stopping there ends the run.
class ZipKit {
 public:
  int Run(const ZipRequest& request);
};
