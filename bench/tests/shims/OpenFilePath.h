// What the preloaded test shims ask of a descriptor: its path as the kernel
// knows it, and whether that path names a given file.
#pragma once

#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

// The path of `fd` into `path` (PATH_MAX bytes); its length, or 0 when unknown.
inline size_t OpenFilePath(int fd, char* path) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = ::readlink(link, path, PATH_MAX - 1);
  if (n <= 0) return 0;
  path[n] = '\0';
  return static_cast<size_t>(n);
}

// Whether the path of `length` bytes ends with "/" and `name`.
inline bool PathEndsWithName(const char* path, size_t length, const char* name) {
  const size_t size = std::strlen(name);
  return length > size && path[length - size - 1] == '/' && std::strcmp(path + length - size, name) == 0;
}
