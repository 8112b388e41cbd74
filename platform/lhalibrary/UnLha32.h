/*
 * UnLha32Dll: the LHA/LZH library the engine loads by explicit path.
 *
 * Reading covers what liblhasa decodes (lh0 to lh7, lzs, lz4, lz5, pm0 to
 * pm2; header levels 0 to 3). Writing produces header level 2 members with
 * lh5 (or lh0 when lh5 does not shrink the data). An archive is never changed
 * in place: the new archive is written to a private file beside it, flushed and
 * renamed over the old one, so a failure leaves the old archive as it was (an
 * ARCHIVE that is a symbolic link stays one; the file it leads to is replaced).
 * When the archive read is no longer the one at its path at that point (another
 * program replaced or changed it), the new one is thrown away and the call ends
 * with UNLHA_ERROR_CHANGED. The caller keeps other writers of the suite out.
 * Members that are kept are copied byte for byte, never recompressed.
 *
 * Texts are UTF-8. Member names are reported with "/" as separator; names not
 * stored as UTF-8 are decoded from Shift-JIS (CP932) when they hold a double-byte
 * character, else from CP437.
 *
 * COMMAND LINES
 *
 *   A command string is split into arguments by this library itself; it never
 *   reaches a shell. Blanks and tabs separate arguments. A double quote starts
 *   or ends a quoted run in which blanks are kept; the quotes are removed and a
 *   quoted run may sit inside an argument (a"b c"d is the one argument ab cd).
 *   There is no escape character: a backslash is an ordinary character, and a
 *   name that contains a double quote cannot be written in a command string
 *   (use the vector calls, which take every argument as it is).
 *
 *   An argument that begins with "-" is a switch, until an argument "--"; every
 *   argument after "--" is a name even when it begins with "-". The first
 *   non-switch argument is the archive, the others are names.
 *
 * COMMANDS of Unlha / UnlhaCommandV (the first argument):
 *   a ARCHIVE ITEM...   add. An ITEM naming a file stores it under its file name
 *                       alone. An ITEM naming a folder stores the folder's files
 *                       under the folder's name ("docs/a.txt"); its subfolders
 *                       only with -r. An ITEM whose last part holds "*" or "?"
 *                       (a folder, "/" and "*.*") stores the matching files of
 *                       that folder relative to it; with -r also those of its
 *                       subfolders. A member whose name equals an added name
 *                       (ignoring case) is replaced in its place. A missing
 *                       ARCHIVE is created; an existing file that is not a
 *                       sound LHA archive is left alone (UNLHA_ERROR_NOT_ARCHIVE
 *                       or UNLHA_ERROR_DAMAGED). The archive itself is never
 *                       added. Symbolic links met while walking folders are
 *                       stored as links, never followed. What a member cannot
 *                       hold (a named pipe, socket or device; a link whose name
 *                       or target has "|") is left out and named, "PATH: why"
 *                       a line, in szOutput (cut to its size), and the call
 *                       ends UNLHA_ERROR_LEFT_OUT. A file that changed while
 *                       it was read (it shrank, grew past the size it had
 *                       when opened, or was rewritten) is stored as read and
 *                       named after those, "PATH: shrank|grew|changed while
 *                       it was read: ..."; without files left out the call
 *                       then ends UNLHA_ERROR_SOURCE_CHANGED. A file of 4 GiB or more
 *                       gets its sizes in extended header 0x42 (64-bit), which
 *                       older LHA programs do not read.
 *   d ARCHIVE NAME...   delete. A NAME equal to a member's name (ignoring case,
 *                       "/" and "\" alike, leading separators ignored) selects
 *                       the members of that name; otherwise it is a wildcard
 *                       pattern ("*" any run, "?" one character). With -r a
 *                       NAME also selects everything below the folder it names.
 *                       Nothing selected: UNLHA_ERROR_NO_MATCH, archive untouched.
 *                       When only some NAMEs selected members, those are
 *                       deleted, the others named one a line in szOutput (cut
 *                       to its size), and the call ends UNLHA_NAMES_NOT_MATCHED.
 *                       Deleting every member leaves the end marker alone, an
 *                       archive that "a" adds to again.
 *
 * EXTRACTION COMMAND of UnlhaExtractMem / UnlhaExtractMemV / UnlhaExtractStreamV:
 *   ARCHIVE NAME        takes the first member whose name equals NAME (compared
 *                       as for "d") into the caller's buffer.
 *
 * SWITCHES
 *   -r      a: walk subfolders; d: a name also selects what lies below it.
 *   -d1     a: also store every folder walked as its own member (-lhd-).
 *   -z      a: store without compression (lh0).
 *   -x1     a: an ITEM is stored under its path as given (a relative path keeps
 *           its folders: "docs/a.txt"; leading "/", "." and ".." parts are
 *           dropped), not under its file name alone. -x0: the default.
 *   -wFOLDER   a: relative ITEMs are found in FOLDER instead of the current one.
 *   -iN     extraction: take member number N (from 0, in archive order, as
 *           dwIndex reports it) when its name equals NAME; when it does not
 *           (the archive changed since it was listed) NAME decides.
 *   -p, -p1, -p2   names are always compared with their folder parts; accepted.
 *   -n, -n1, -n2   no progress window (there is none); accepted.
 *   -+      settings from the environment are ignored (none are read); accepted.
 *   Any other switch: UNLHA_ERROR_SYNTAX.
 */
#ifndef BRONTAL_UNLHA32_H
#define BRONTAL_UNLHA32_H

#include <stdint.h>
#include <time.h>

#ifdef __cplusplus
extern "C" {
#endif

#define UNLHA_API __attribute__((visibility("default")))

typedef void* HARC;

/* Results. Find calls also answer UNLHA_END_OF_LIST. */
#define UNLHA_OK 0
#define UNLHA_END_OF_LIST (-1)
#define UNLHA_ERROR_CRC 0x8101            /* data does not match its CRC-16 */
#define UNLHA_ERROR_UNKNOWN_METHOD 0x8102 /* compression method not supported */
#define UNLHA_ERROR_DAMAGED 0x8103        /* a broken header */
#define UNLHA_ERROR_NOT_ARCHIVE 0x8104    /* no LHA header found */
#define UNLHA_ERROR_OPEN 0x8105           /* the archive cannot be opened or read */
#define UNLHA_ERROR_WRITE 0x8106          /* the new archive cannot be written */
#define UNLHA_ERROR_DISK_FULL 0x8107
#define UNLHA_ERROR_SYNTAX 0x8108         /* bad command, switch or argument count */
#define UNLHA_ERROR_NO_MATCH 0x8109       /* no member or file matched */
#define UNLHA_ERROR_BUFFER 0x810A         /* the caller's buffer is too small */
#define UNLHA_ERROR_SOURCE 0x810B         /* a file to add cannot be read */
#define UNLHA_ERROR_HANDLE 0x810D         /* unknown archive handle */
#define UNLHA_ERROR_STOPPED 0x810E        /* the caller's write procedure stopped the call */
#define UNLHA_ERROR_TRUNCATED 0x810F      /* a member's data runs past the end of the file */
#define UNLHA_ERROR_DATA 0x8110           /* compressed data that cannot be decoded */
#define UNLHA_ERROR_CHANGED 0x8111        /* another program changed the archive meanwhile */
#define UNLHA_ERROR_LEFT_OUT 0x8112       /* a: the archive was written without files it cannot
                                             hold; szOutput names each, one a line */
#define UNLHA_ERROR_SOURCE_CHANGED 0x8113 /* a: files that changed while they were read were
                                             stored as read; szOutput names each, one a line */
#define UNLHA_NAMES_NOT_MATCHED 0x8114    /* d: what the other names selected was deleted;
                                             szOutput names those that selected nothing */
/* A system call failed: UNLHA_ERROR_SYSTEM plus the suite's result code (1-255,
 * ResultCodes.h) of its errno, as its one mapping gives it (EIO, EMFILE, EFBIG,
 * ENOSPC, EACCES ...). */
#define UNLHA_ERROR_SYSTEM 0x8200
#define UNLHA_IS_SYSTEM_ERROR(rc) (((rc) & 0xFF00) == UNLHA_ERROR_SYSTEM)

/* Member kinds in INDIVIDUALINFO.dwKind. */
#define UNLHA_KIND_FILE 0
#define UNLHA_KIND_FOLDER 1
#define UNLHA_KIND_SYMLINK 2 /* UnlhaExtractMem yields the link target (at most 4095 bytes) */

/* One member. The first 558 bytes keep the layout callers of this interface
 * know; the fields after them are this library's own. */
typedef struct {
  uint32_t dwOriginalSize;   /* +0 */
  uint32_t dwCompressedSize; /* +4 */
  uint32_t dwCRC;            /* +8  CRC-16 of the data */
  uint32_t uFlag;            /* +12 0 */
  uint32_t uOSType;          /* +16 the header's OS letter ('M', 'U', ...) */
  uint16_t wRatio;           /* +20 compressed * 1000 / original; 1000 for empty data */
  uint16_t wDate;            /* +22 DOS date, local time */
  uint16_t wTime;            /* +24 DOS time */
  char szFileName[513];      /* +26 full name, "/" separators, cut to 512 bytes
                                (UnlhaGetFileName gives it whole) */
  char dummy1[3];            /* +539 */
  char szAttribute[8];       /* +542 "DLAHSR" letters or "-": folder, link, archive,
                                hidden, system, read-only */
  char szMode[8];            /* +550 method, "-lh5-" */
  char reserved[2];          /* +558 */
  uint32_t dwIndex;          /* +560 member number, from 0 */
  uint32_t dwKind;           /* +564 UNLHA_KIND_* */
  uint32_t dwUnixMode;       /* +568 permission bits; 0 when the header has none */
  uint32_t dwHeaderLevel;    /* +572 */
  int64_t llModified;        /* +576 modification time, seconds since 1970 */
  uint64_t llOriginalSize;   /* +584 the sizes in full; the 32-bit fields above */
  uint64_t llCompressedSize; /* +592 hold 0xFFFFFFFF for 4 GiB or more */
} INDIVIDUALINFO;

/* Opens an archive for listing; dwMode is accepted and ignored. Null when the
 * file cannot be read or holds no LHA header. hwnd is ignored. */
UNLHA_API HARC UnlhaOpenArchive(const void* hwnd, const char* szFileName, uint32_t dwMode);
UNLHA_API int UnlhaCloseArchive(HARC harc);

/* szWildName "" or null: every member; else a wildcard pattern on the full
 * name. UNLHA_OK with the member in *info, UNLHA_END_OF_LIST after the last.
 * A listing that stopped at a broken header ends with UNLHA_ERROR_DAMAGED. */
UNLHA_API int UnlhaFindFirst(HARC harc, const char* szWildName, INDIVIDUALINFO* info);
UNLHA_API int UnlhaFindNext(HARC harc, INDIVIDUALINFO* info);

/* The whole name of the member the last find call reported, however long,
 * into lpBuffer (nSize bytes, terminated). UNLHA_ERROR_BUFFER with nothing
 * written when it does not fit; UNLHA_ERROR_NO_MATCH before a member is found. */
UNLHA_API int UnlhaGetFileName(HARC harc, char* lpBuffer, int nSize);

/* Number of members, or -1 when the file is no readable LHA archive. */
UNLHA_API int UnlhaGetFileCount(const char* szArcFile);

/* Runs a command string (see above). szOutput receives a short message
 * (always terminated when dwSize > 0); it may be null. hwnd is ignored. */
UNLHA_API int Unlha(const void* hwnd, const char* szCmdLine, char* szOutput, uint32_t dwSize);
/* The same with the arguments given one by one: argv[0] is the command. */
UNLHA_API int UnlhaCommandV(int argc, const char* const* argv, char* szOutput, uint32_t dwSize);

/* Told, as "a" and "d" write the new archive, the bytes written of about
 * llTotal, every megabyte; a non-zero result stops the call with
 * UNLHA_ERROR_STOPPED and the archive as it was. */
typedef int (*UNLHA_PROGRESS_PROC)(uint64_t llWritten, uint64_t llTotal, void* user);

/* UnlhaCommandV with a progress procedure (lpProgress may be null). */
UNLHA_API int UnlhaCommandProgressV(int argc, const char* const* argv, char* szOutput, uint32_t dwSize,
                                    UNLHA_PROGRESS_PROC lpProgress, void* lpUser);

/* Takes one member into szBuffer (dwSize bytes). The data is checked against
 * its CRC-16 before UNLHA_OK is returned; *lpdwWriteSize gets the byte count,
 * *lpTime the modification time and *lpwAttr the DOS attributes (each may be
 * null). A buffer too small gives UNLHA_ERROR_BUFFER and nothing written. */
UNLHA_API int UnlhaExtractMem(const void* hwnd, const char* szCmdLine, void* szBuffer,
                              uint32_t dwSize, time_t* lpTime, uint16_t* lpwAttr,
                              uint32_t* lpdwWriteSize);
UNLHA_API int UnlhaExtractMemV(int argc, const char* const* argv, void* szBuffer, uint32_t dwSize,
                               time_t* lpTime, uint16_t* lpwAttr, uint32_t* lpdwWriteSize);

/* Receives a member's data block by block; a non-zero result stops the call. */
typedef int (*UNLHA_WRITE_PROC)(const void* data, uint32_t size, void* user);

/* Takes one member out as UnlhaExtractMemV does, but hands its data to lpWrite
 * in blocks of at most 64 KiB, so a member of any size needs little memory. The
 * data is checked against its CRC-16 after the last block: only UNLHA_OK says
 * that what was written is sound. *lpllWriteSize gets the byte count. */
UNLHA_API int UnlhaExtractStreamV(int argc, const char* const* argv, UNLHA_WRITE_PROC lpWrite,
                                  void* lpUser, time_t* lpTime, uint16_t* lpwAttr,
                                  uint64_t* lpllWriteSize);

#ifdef __cplusplus
}
#endif

#endif
