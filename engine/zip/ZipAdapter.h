// The zip adapter: the only road by which the suite reads and writes ZIP and JAR
// archives. Each entry point runs one command of the zip kit and returns its
// result (0 success, -1 a missing archive path, otherwise a code of the
// extraction error table). The first two arguments are the calling program's
// module instance and a value the adapter ignores.
#pragma once

#include <string>
#include <vector>

#include "ArchiveRecords.h"
#include "EngineHostCallback.h"

int ZipCountEntries(void* instance, void* ignored, const char* archivePath, int* count);
// The archive's comment (UTF-8), without reading its entries.
int ZipReadComment(void* instance, void* ignored, const char* archivePath, std::string* comment);
int ZipListEntries(void* instance, void* ignored, const char* archivePath,
                   std::vector<ArchiveItem>* items, unsigned* count, EngineHostCallback callback);
// The same listing, each entry handed to `sink` as it is read.
int ZipListEntriesTo(void* instance, void* ignored, const char* archivePath, const ArchiveItemSink& sink,
                     unsigned* count, EngineHostCallback callback);
// overwriteMode: 0 ask, 2 skip all, 3 overwrite all. A non-empty filter list
// replaces the file specification.
int ZipExtractFiles(void* instance, void* ignored, const char* archivePath, const char* fileSpec,
                    const char* destination, const char* filterList, const char* password,
                    int recurse, int ignored2, int useFolderNames, int overwriteMode,
                    EngineHostCallback callback);
int ZipTestArchive(void* instance, void* ignored, const char* archivePath, const char* password,
                   EngineHostCallback callback);
// fileList: one path each, a folder's contents as "folder/*.*"; relativeList:
// the items relative to baseFolder (relative mode: pathMode 0 with a base
// folder). Lists stay lists, so any character of a name is kept. encryptionKind 0 none, 1 traditional, 2/3/4 AES
// 128/192/256. addAction 1 freshen, 3 update, anything else add. pathMode 0
// relative, 1 full, 2 names only. A volume size asks for a split set (add only).
// replaceArchive: an existing file of that name is not added to but replaced
// by the new archive, once that is complete.
int ZipAddFiles(void* instance, void* ignored, const char* archivePath,
                const std::vector<std::string>& fileList,
                const std::vector<std::string>& relativeList, const char* comment, const char* password,
                int encryptionKind, const char* baseFolder, const char* volumeSize, int addAction,
                int pathMode, int level, int recurse, int boost, EngineHostCallback callback,
                bool replaceArchive = false);
// fileSpec: blank-separated patterns with wildcards, double quotes allowed.
int ZipDeleteEntries(void* instance, void* ignored, const char* archivePath, const char* fileSpec,
                     int ignored2, EngineHostCallback callback);
// The entries of exactly these names (as listed), no wildcards.
int ZipDeleteEntryNames(void* instance, void* ignored, const char* archivePath,
                        const std::vector<std::string>& entryNames, EngineHostCallback callback);
// An empty comment removes the archive's comment.
int ZipSetComment(void* instance, void* ignored, const char* archivePath, const char* comment);

// Counts and totals of the given archive, and its comment.
int ZipGetArchiveInfo(void* instance, void* ignored, const char* archivePath, ArchiveTotals* totals);
// 1 when the given archive holds encrypted entries.
int ZipHasEncryptedEntries(void* instance, void* ignored, const char* archivePath);
