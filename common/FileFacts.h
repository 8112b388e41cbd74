// What the file system says about a path: whether it is there, its kind, size
// and modification time.
#pragma once

#include <cstdint>
#include <string_view>

// Kinds of a path as ClassifyPath reports them.
enum PathKind : int {
  PATH_FOLDER = 16,
  PATH_FILE = 17,
  PATH_DRIVE_ROOT = 18,
  PATH_NOT_FOUND = 19,
};

namespace file_facts {

bool FileExists(std::string_view path);
// A folder we could change into: it exists and may be searched.
bool FolderExists(std::string_view path);
// The kind of the path, or of its folder when the base name holds "*" or "?".
int ClassifyPath(std::string_view path);
// The same, with "/" as PATH_DRIVE_ROOT.
int ClassifyPathWithRoot(std::string_view path);
// The size of a regular file; 0 for anything else.
int64_t GetFileSize(std::string_view path);
bool GetFileModifiedTime(std::string_view path, int64_t& seconds);

}  // namespace file_facts
