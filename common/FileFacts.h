// What the file system says about a path: whether it is there, its kind, size
// and modification time; the free space and kind of the file system under it;
// the first sub-folder or matching file of a folder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// Kinds of a path as ClassifyPath reports them.
enum PathKind : int {
  PATH_FOLDER = 16,
  PATH_FILE = 17,
  PATH_DRIVE_ROOT = 18,
  PATH_NOT_FOUND = 19,
};

// Kinds of mounted file systems as FindFirstDriveOfType takes them.
enum DriveType : int {
  DRIVE_UNKNOWN = 0,
  DRIVE_REMOVABLE = 2,  // mounted by the desktop under /media or /run/media
  DRIVE_FIXED = 3,      // a local disk, and the root file system
  DRIVE_REMOTE = 4,     // a network share
  DRIVE_CDROM = 5,      // an optical disc's file system
  DRIVE_RAMDISK = 6,    // memory-backed
};

// Attribute bits FindFirstFileWithAttributes tests.
enum FileAttributeBits : uint32_t {
  FILE_ATTRIBUTE_READONLY = 0x01,  // we may not write it
  FILE_ATTRIBUTE_DIRECTORY = 0x10,
};

namespace file_facts {

bool FileExists(std::string_view path);
// A relative path is taken from the file system's root, as the root of the
// current folder's drive.
bool FileExistsInCurrentDir(std::string_view path);
// A folder we could change into: it exists and may be searched.
bool FolderExists(std::string_view path);
// Whether the base name holds "*" or "?".
bool HasWildcardName(std::string_view path);
// The path without such a base name.
std::string StripWildcardName(std::string_view path);
// The kind of the path, or of its folder when the base name holds "*" or "?".
int ClassifyPath(std::string_view path);
// The same, with "/" as PATH_DRIVE_ROOT.
int ClassifyPathWithRoot(std::string_view path);
// The size of a regular file; 0 for anything else.
int64_t GetFileSize(std::string_view path);
bool GetFileModifiedTime(std::string_view path, int64_t& seconds);

// Appends all of `source` to the end of `target`, closing both when `close`;
// false on a read or write error or a missing stream.
bool AppendFileContents(FILE* target, FILE* source, bool close);
// Free space for us on the file system holding `path`; the texts are the free
// block count, the block size and "1" (blocks per block). False when the file
// system cannot be read.
bool GetDiskFreeSpaceInfo(std::string_view path, uint64_t& freeBytes, std::string* freeBlocks,
                          std::string* bytesPerBlock, std::string* blocksPerCluster);
// The kind of one mount of the table (device, mount point, file system type);
// DRIVE_UNKNOWN for the system's pseudo file systems.
int DriveTypeOfMount(std::string_view device, std::string_view point, std::string_view type);
// The mount point (with "/") of the first mount of that kind in the table text
// (the form of /proc/self/mounts), or of this machine's table; false, `root`
// empty, when there is none.
bool FindFirstDriveOfType(int driveType, std::string& root, std::string_view mounts);
bool FindFirstDriveOfType(int driveType, std::string& root);
// Whether the folder (with `subPath` below it) has a sub-folder. A folder text
// holding "*.*" counts as none given.
bool FindFirstSubfolder(std::string_view folder, std::string_view subPath = {});
// The path of the first entry in name order that matches the DOS pattern (with
// the host's case), has every bit of the mask and does not begin with a dot;
// empty when none has.
std::string FindFirstFileWithAttributes(std::string_view pattern, std::string_view folder,
                                        uint32_t attributeMask);

}  // namespace file_facts
