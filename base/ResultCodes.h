// Result codes of archive operations and their texts. 0 is success, -1 an
// unsupported type or missing back end; 1..73 index the extraction error texts.
#pragma once

#include <string>

enum ArchiveResult : int {
  AR_UNSUPPORTED = -1,
  AR_OK = 0,
  AR_UNEXPECTED = 1,
  AR_UNEXPECTED_EOF = 2,
  AR_BAD_STRUCTURE = 3,
  AR_OUT_OF_MEMORY = 4,
  AR_FILE_NOT_FOUND = 9,
  AR_NOTHING_TO_DO = 11,
  AR_DECRYPT_FAILED = 22,
  AR_BUFFER_OVERRUN = 25,
  AR_CANNOT_CREATE_OUTPUT = 28,
  AR_CANNOT_OPEN_ARCHIVE = 29,
  AR_BAD_CRC = 39,
  AR_APP_CANCELLED = 40,
  AR_SKIPPED_ENCRYPTED = 41,
  AR_UNKNOWN_METHOD = 42,
  AR_BAD_PASSWORD = 44,
  AR_SYNTAX = 47,
  AR_CANCELLED = 48,
  AR_SKIPPED = 49,  // success only when every skip was the user's choice
  AR_DISK_FULL = 50,
  AR_ARCHIVE_BUSY = 51,     // another program kept the archive past the wait limit
  AR_ARCHIVE_CHANGED = 52,  // another program changed the archive during the change
  // The archive's path names something no archive can be: refused before it is opened.
  AR_PATH_IS_FOLDER = 53,
  AR_PATH_IS_PIPE = 54,
  AR_PATH_IS_DEVICE = 55,
  AR_PATH_IS_SOCKET = 56,
  AR_TYPE_READ_ONLY = 57,         // a type the suite reads but does not change
  AR_NO_EXACT_NAME_DELETE = 58,   // the type's entries are deleted by file specification only
  AR_SELF_EXTRACTOR_READ_ONLY = 59,
  AR_SPLIT_SET_READ_ONLY = 60,
  AR_FIRST_VOLUME_MISSING = 61,   // a later volume opened alone; the failure report names the first
  AR_NAME_TOO_LONG = 62,          // the destination's file system refuses a name or path this long
  AR_NOT_STORABLE = 63,           // a file to add the archive cannot hold (a pipe, socket, device, name)
  AR_PERMISSION_DENIED = 64,      // the file system's permissions refuse this user
  AR_NAME_IN_THE_WAY = 65,        // a file, link or folder stands where the entry needs another kind
  AR_FILE_CHANGED = 66,           // a file to add changed while it was read: stored as read
  AR_LINK_OUTSIDE = 67,           // a link entry that would lead outside the destination: not made
  AR_DEVICE_NOT_MADE = 68,        // a device entry: never made on extraction (by root neither), the rest goes on
  AR_IO_ERROR = 69,               // the disk or device failed a read, write or sync (EIO)
  AR_NO_RESOURCES = 70,           // the system refused another open file or process (EMFILE, EAGAIN)
  AR_LINK_UNJUDGED = 71,          // a link entry whose way could not be followed to judge it: not made
  AR_HARDLINK_TO_FOLDER = 72,     // a hard link entry to a folder, which no file system here takes
  AR_WAY_THROUGH_LINK = 73,       // a link stands where an entry's folder goes: nothing written through it
  AR_FILE_TOO_LARGE = 74,         // the file system takes no file this large (EFBIG)
  AR_VOLUME_MISSING = 75,         // a volume of a set is not beside the others; the failure report names it
  AR_NAME_NOT_MATCHED = 76,       // a name to delete matches no entry; the failure report names it
  AR_NO_PASSWORD_TO_ENCRYPT = 77, // encryption asked for without a password
  AR_LAST_CODE = AR_NO_PASSWORD_TO_ENCRYPT,
};

// The one mapping of a system error (an errno) to a result code: the system's
// cause where one has its own text, else `otherwise`.
int SystemErrorCode(int systemError, int otherwise);
// The code of a failed create, write, sync or close of a file the suite writes
// (an errno): SystemErrorCode, else code 28.
int WriteFailureCode(int systemError);
// The code of a failed open or read of a file the suite reads: a missing file,
// SystemErrorCode, else code 29.
int ReadFailureCode(int systemError);

// The fixed text of a result code: codes 0..73 have their own, above shows code 1's.
const char* ExtractionErrorText(int code);

// The text of a result code for an archive of the given kind (ArchiveTypeCode):
// the end-of-file and structure texts name that kind instead of a zip file.
std::string ArchiveResultText(int code, int archiveType);

// Keeps the worst result of several items: a failure beats a chosen skip, which beats success.
int WorseResult(int current, int next);
