// Result codes of archive operations and their texts. 0 is success, -1 an
// unsupported type or missing back end; 1..53 index the extraction error texts.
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
  AR_NAME_TOO_LONG = 53,    // the destination's file system refuses a name or path this long
};

// The fixed text of a result code: codes 0..53 have their own, above 53 shows code 1's.
const char* ExtractionErrorText(int code);

// The text of a result code for an archive of the given kind (ArchiveTypeCode):
// the end-of-file and structure texts name that kind instead of a zip file.
std::string ArchiveResultText(int code, int archiveType);

// Keeps the worst result of several items: a failure beats a chosen skip, which beats success.
int WorseResult(int current, int next);
