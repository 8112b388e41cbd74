// A temporary file without a name, in the folder given (so on the archive's
// file system): nothing is left behind whatever happens to the process.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>

// Its descriptor, read-write; -1 with errno set when none can be made. Where
// the file system has no nameless files, one is named after `stem` and
// unlinked at once.
inline int OpenNamelessFile(const std::string& folder, const char* stem) {
  const int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string name = folder + "/." + stem + "-XXXXXX";
  const int named = mkostemp(name.data(), O_CLOEXEC);
  if (named >= 0) unlink(name.c_str());
  return named;
}
