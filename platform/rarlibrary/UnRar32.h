/* The RAR reading library's call interface (libUnRar32Dll.so).
 *
 * Open an archive, read its headers one by one and after each header skip,
 * test or extract that file; close. Names and paths are UTF-8. Data read while
 * testing is handed to the callback (UNRAR_MSG_PROCESS_DATA), so a caller can
 * write it wherever it chooses. A password is asked for through the callback
 * (UNRAR_MSG_NEED_PASSWORD) once per open archive, when the first encrypted
 * header or file needs it. Opening a later volume of a set reads the set from
 * its first volume, found by the set's naming beside it.
 */
#ifndef BRONTAL_UNRAR32_H
#define BRONTAL_UNRAR32_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Results */
#define UNRAR_OK 0
#define UNRAR_END_OF_ARCHIVE 10
#define UNRAR_NO_MEMORY 11
#define UNRAR_BAD_DATA 12        /* damaged data or a CRC mismatch */
#define UNRAR_BAD_ARCHIVE 13     /* damaged or unreadable headers */
#define UNRAR_UNKNOWN_FORMAT 14
#define UNRAR_OPEN_ERROR 15
#define UNRAR_CREATE_ERROR 16
#define UNRAR_WRITE_ERROR 19
#define UNRAR_SMALL_BUFFER 20    /* a comment did not fit; it was cut */
#define UNRAR_ENCRYPTED 22       /* encrypted, and no password was given */
#define UNRAR_UNSUPPORTED 23     /* a kind of archive the reader does not handle */
#define UNRAR_CANCELLED 24       /* the callback asked to stop */
#define UNRAR_BAD_PASSWORD 25    /* the password does not decrypt it */
#define UNRAR_NO_FIRST_VOLUME 26 /* a later volume, and its set's first is not beside it */
#define UNRAR_NO_NEXT_VOLUME 27  /* the file goes on in a volume that is not beside the others */
/* A read of the archive that the system failed: UNRAR_ERROR_SYSTEM plus the
 * suite's result code (1-255, ResultCodes.h) of its errno (EIO, EACCES ...). */
#define UNRAR_ERROR_SYSTEM 0x200
#define UNRAR_IS_SYSTEM_ERROR(rc) (((rc) & 0xFF00) == UNRAR_ERROR_SYSTEM)

/* Open modes */
#define UNRAR_OPEN_LIST 0
#define UNRAR_OPEN_EXTRACT 1

/* RARProcessFile operations */
#define UNRAR_SKIP 0
#define UNRAR_TEST 1
#define UNRAR_EXTRACT 2

/* Callback messages: (message, user data, parameter 1, parameter 2).
 * PROCESS_DATA: p1 points to the bytes, p2 is their count.
 * NEED_PASSWORD: p1 is a buffer of p2 bytes for the password, terminator included.
 * CHANGE_VOLUME: p1 is the name of a volume the set needs, p2 UNRAR_VOL_ASK when
 * it is not there (told before an open fails with UNRAR_NO_FIRST_VOLUME, or a
 * file with UNRAR_NO_NEXT_VOLUME).
 * A negative return stops the operation. */
#define UNRAR_MSG_CHANGE_VOLUME 0
#define UNRAR_VOL_ASK 0
#define UNRAR_MSG_PROCESS_DATA 1
#define UNRAR_MSG_NEED_PASSWORD 2
typedef int (*UNRARCALLBACK)(unsigned message, intptr_t userData, intptr_t p1, intptr_t p2);

/* Header flags */
#define UNRAR_FILE_ENCRYPTED 0x04
#define UNRAR_FILE_SOLID 0x10
#define UNRAR_FILE_DIRECTORY 0x20

/* FileAttr: DOS attributes (0x01 read-only, 0x02 hidden, 0x04 system,
 * 0x10 folder, 0x20 archive) plus these two. */
#define UNRAR_ATTR_ENCRYPTED 0x8000
#define UNRAR_ATTR_LINK 0x10000

/* RedirType */
#define UNRAR_REDIR_NONE 0
#define UNRAR_REDIR_SYMLINK 1
#define UNRAR_REDIR_HARDLINK 4
#define UNRAR_REDIR_FILECOPY 5   /* a copy of an earlier file (RedirName); no data of its own */

#define UNRAR_NAME_SIZE 4096

typedef struct RAROpenArchiveDataEx {
  const char* ArcName;
  unsigned OpenMode;
  unsigned OpenResult;
  char* CmtBuf;          /* the archive comment, when one can be read */
  unsigned CmtBufSize;
  unsigned CmtSize;      /* bytes written, terminator included */
  unsigned CmtState;     /* 0 none, 1 read, UNRAR_SMALL_BUFFER cut */
  unsigned Flags;        /* 0x01 volume, 0x08 solid, 0x80 headers encrypted */
  UNRARCALLBACK Callback; /* asked for the password of encrypted headers while opening */
  intptr_t UserData;
} RAROpenArchiveDataEx;

typedef struct RARHeaderDataEx {
  char ArcName[UNRAR_NAME_SIZE];
  char FileName[UNRAR_NAME_SIZE];
  unsigned Flags;
  unsigned PackSize;
  unsigned PackSizeHigh;
  unsigned UnpSize;
  unsigned UnpSizeHigh;
  unsigned HostOS;
  unsigned FileCRC;
  unsigned FileTime;     /* DOS date (high 16 bits) and time, local time */
  unsigned UnpVer;       /* tenths: 29 is 2.9, 50 is 5.0 */
  unsigned Method;       /* '0' stored ... '5' best */
  unsigned FileAttr;
  char* CmtBuf;
  unsigned CmtBufSize;
  unsigned CmtSize;
  unsigned CmtState;
  unsigned RedirType;
  char RedirName[UNRAR_NAME_SIZE];
  int64_t MTime;         /* seconds since 1970 */
  unsigned UnixMode;     /* permission bits */
  /* The name and link target whole, whatever their length and bytes: FileName
   * and RedirName end at a NUL and at UNRAR_NAME_SIZE - 1 bytes. Valid until
   * the next RARReadHeaderEx or RARCloseArchive. */
  const char* FullFileName;
  size_t FullFileNameSize;
  const char* FullRedirName;
  size_t FullRedirNameSize;
} RARHeaderDataEx;

void* RAROpenArchiveEx(RAROpenArchiveDataEx* archiveData);
int RARCloseArchive(void* handle);
int RARReadHeaderEx(void* handle, RARHeaderDataEx* headerData);
int RARProcessFile(void* handle, int operation, const char* destPath, const char* destName);
void RARSetCallback(void* handle, UNRARCALLBACK callback, intptr_t userData);

#ifdef __cplusplus
}
#endif

#endif
