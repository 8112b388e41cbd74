// What no archive can be, put where an archive should be, with the words every
// program must then give: the tests of each road share them.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>

struct NonFileArchivePath {
  const char* kind;
  const char* reason;  // the start of the text the refusal shows
};

inline constexpr NonFileArchivePath kNonFileArchivePaths[] = {
    {"folder", "The archive's name is that of a folder"},
    {"pipe", "The archive's name is that of a named pipe (FIFO)"},
};

// Replaces whatever is at `path` with a folder or a named pipe; false when it cannot.
inline bool MakeNonFileAt(const std::string& path, const NonFileArchivePath& what) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
  if (std::string(what.kind) == "folder") return std::filesystem::create_directory(path, ec);
  return mkfifo(path.c_str(), 0600) == 0;
}
