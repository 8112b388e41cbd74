/*
 * Turns system errors, result codes and archive kinds into the suite's result codes and texts.
 * SystemErrorCode is the one errno mapping; WriteFailureCode and ReadFailureCode give it the
 * fallback for a write or a read. ExtractionErrorText indexes the fixed table, and
 * ArchiveResultText puts an archive kind's short name into two of its texts. WorseResult folds the
 * results of many items into one by a three-step severity.
 */
#include "ResultCodes.h"

#include <cerrno>

#include "ArchiveKinds.h"

namespace {
// Indexed directly by result code, so entry n must stay the text of code n: a new code goes at the
// end, with AR_LAST_CODE moved to it, or every later text shifts by one.
const char* const kTexts[AR_LAST_CODE + 1] = {
    "Success",
    "Undefined/Unexpected error [code 121]",
    "Unexpected end of zip file",
    "Zip file structure invalid",
    "Out of memory [code 234]",
    "Out of memory [code 511]",
    "Undefined/Unexpected error [code 266]",
    "Undefined/Unexpected error [code 307/subcode 11]",
    "Undefined/Unexpected error [code 218]",
    "File not found",
    "Undefined/Unexpected error [code 310/subcode 1]",
    "Undefined number of files to process",
    "Same destination folder/disk volume for both source and destination",
    "Undefined/Unexpected error [code 113/subcode 1]",
    "Undefined/Unexpected error [code 124/subcode 11]",
    "Undefined/Unexpected error [code 135/subcode 1]",
    "Undefined/Unexpected error [code 156/subcode 12]",
    "Undefined/Unexpected error [code 177/subcode 4]",
    "Undefined/Unexpected error [code 218/subcode 1]",
    "Undefined/Unexpected error [code 119/subcode 5]",
    "Undefined/Unexpected error [code 120/subcode 1]",
    "Undefined/Unexpected error [code 121/subcode 1]",
    "Decryption process could not complete",
    "Undefined/Unexpected error [code 323/subcode 6]",
    "Undefined/Unexpected error [code 124/subcode 1]",
    "Buffer overrun potential error situation. Aborting for security!",
    "Undefined/Unexpected error [code 126/subcode 1]",
    "Undefined/Unexpected error [code 127/subcode 2]",
    "Output file cannot be created. Please check if the destination is ReadOnly",
    "Archive/File could not be open, user may not have administratorial rights",
    "Undefined/Unexpected error [code 130/subcode 1]",
    "Undefined/Unexpected error [code 131/subcode 3]",
    "Undefined/Unexpected error [code 132/subcode 1]",
    "Undefined/Unexpected error [code 233/subcode 4]",
    "Undefined/Unexpected error [code 234/subcode 1]",
    "Undefined/Unexpected error [code 235/subcode 5]",
    "Undefined/Unexpected error [code 136/subcode 2]",
    "Undefined/Unexpected error [code 137/subcode 1]",
    "Undefined/Unexpected error [code 310/subcode 1]",
    "Bad CRC",
    "Application cancelled operation",
    "File skipped, encrypted",
    "File skipped, unknown compression method",
    "Undefined/Unexpected error [code 143/subcode 1]",
    "Bad or missing decryption code",
    "Shared resources locked, cannot allocate",
    "Can't extract a Volume ID item",
    "Command syntax error",
    "Operation cancelled",
    "Operation has been skipped, undefined error code",
    "Disk is full!",
    "Another program is still changing this archive: it was left as it is. Try again when that program has finished",
    "Another program changed this archive meanwhile: this change was not saved, and the archive was left as that program wrote it",
    "The archive's name is that of a folder, not of an archive file: nothing was read or written",
    "The archive's name is that of a named pipe (FIFO), not of an archive file: it was not opened",
    "The archive's name is that of a device, not of an archive file: it was not opened",
    "The archive's name is that of a socket, not of an archive file: it was not opened",
    "The suite reads this type of archive but cannot change it: nothing was added or deleted",
    "Entries of this type of archive are deleted by name pattern, not by exact name: nothing was deleted",
    "This archive sits behind a program (a self-extractor): it is read but not changed, so that program is never lost",
    "This archive is a split set: it is read but not changed. Extract it and make a new one to change it",
    "The set's first volume is missing: put it beside this later volume",
    "File name too long: the destination's file system does not take a name or path this long",
    "Left out: the archive cannot hold this kind of file (a named pipe, a socket, a device) or this name",
    "Permission denied: this user may not read or write that file or folder",
    "A file, link or folder of the same name is in the way: it was left as it is",
    "File changed while it was read: its entry holds what was read then, which is not the file as it is now",
    "A link leading outside the destination (or on through another link) was not made: extraction went on without it",
    "A device entry is left out: the suite does not make devices",
    "Input/output error: the disk or device failed to read or write the data",
    "Too many open files or running programs: the system refused one more; close some programs and try again",
    "A link whose way could not be followed to see where it leads was not made: extraction went on without it",
    "A hard link to a folder cannot be made: left out",
    "A link stands where this entry's folder goes: nothing was written through it",
    "File too large: the file system does not take a file this large",
    "A volume of the set is missing: put it beside the others and try again",
    "Name not matched: no entry of the archive has this name, nothing was deleted for it",
    "Encryption was asked for without a password: nothing was added",
};

}  // namespace

// Codes not listed fall through to `otherwise`, so each caller picks the code for errors that have
// no text of their own.
int SystemErrorCode(int systemError, int otherwise) {
  switch (systemError) {
    // A full disk and a used-up quota both leave no room to write, so they share one text.
    case ENOSPC: case EDQUOT: return AR_DISK_FULL;
    case EFBIG: return AR_FILE_TOO_LARGE;
    case EACCES: case EPERM: return AR_PERMISSION_DENIED;
    case EIO: return AR_IO_ERROR;
    // EAGAIN counts as a refused resource along with the file-table limits.
    case EMFILE: case ENFILE: case EAGAIN: return AR_NO_RESOURCES;
    case ENOMEM: return AR_OUT_OF_MEMORY;
    case ENAMETOOLONG: return AR_NAME_TOO_LONG;
    case EROFS: return AR_CANNOT_CREATE_OUTPUT;  // its text names a read-only destination
    // A file where a folder of the path goes, or a link where none is followed.
    case ENOTDIR: case ELOOP: return AR_NAME_IN_THE_WAY;
    default: return otherwise;
  }
}

// For example, errno EROFS gives code 28 through its own case, while EBADF, which has no case,
// gives code 28 as the fallback.
int WriteFailureCode(int systemError) { return SystemErrorCode(systemError, AR_CANNOT_CREATE_OUTPUT); }

// Checked before SystemErrorCode, which would map ENOTDIR to AR_NAME_IN_THE_WAY: on a read,
// ENOTDIR gives code 9 instead.
int ReadFailureCode(int systemError) {
  // A file standing where a folder of its path goes: the file named is not there.
  if (systemError == ENOENT || systemError == ENOTDIR) return AR_FILE_NOT_FOUND;
  return SystemErrorCode(systemError, AR_CANNOT_OPEN_ARCHIVE);
}

namespace {

// Only three levels: every code other than AR_OK and AR_SKIPPED counts as a failure,
// AR_UNSUPPORTED (-1) and AR_CANCELLED included.
int Severity(int code) {
  if (code == AR_OK) return 0;
  if (code == AR_SKIPPED) return 1;
  return 2;
}
}  // namespace

const char* ExtractionErrorText(int code) {
  // Any negative code, not only -1, gets the unsupported-type text.
  if (code < 0) return "The archive type is not supported";
  // A code past the table falls back to code 1's text: for example, 80 reads "Undefined/Unexpected
  // error [code 121]".
  if (code > AR_LAST_CODE) code = 1;
  return kTexts[code];
}

int WorseResult(int current, int next) {
  // On a tie the earlier result stays. WorseResult(AR_SKIPPED, AR_BAD_CRC) gives AR_BAD_CRC, and
  // WorseResult(AR_BAD_CRC, AR_DISK_FULL) keeps AR_BAD_CRC, so the first failure is the one
  // reported.
  return Severity(next) > Severity(current) ? next : current;
}

std::string ArchiveResultText(int code, int archiveType) {
  // Every kind of the table, those opened only when asked (CHM) too.
  const ArchiveTypeRow* kind = nullptr;
  // No break: if several rows share a code, the last one wins.
  for (const ArchiveTypeRow& row : ArchiveTypeTable())
    if (row.code == archiveType) kind = &row;
  // An unknown kind, or one read through the zip adapter, keeps the plain texts, which speak of a
  // zip file.
  if (kind == nullptr || kind->zipAdapter) return ExtractionErrorText(code);
  const std::string name = kind->shortName;
  // With a shortName of N, code 2 reads "Unexpected end of N archive" and code 3 reads "N archive
  // structure invalid". All other codes get the shared fixed text.
  if (code == AR_UNEXPECTED_EOF) return "Unexpected end of " + name + " archive";
  if (code == AR_BAD_STRUCTURE) return name + " archive structure invalid";
  return ExtractionErrorText(code);
}
