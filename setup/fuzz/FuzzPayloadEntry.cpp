/*
 * Copies the input into an anonymous memory file and opens it through its /proc/self/fd path,
 * because the archive reader takes a path. For each entry it then fetches the header, looks that
 * name up, asks whether the entry is a folder, and reads the entry's data.
 */
#include "FuzzPayloadEntry.h"

#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "PayloadArchive.h"

void FuzzPayloadArchiveOnce(const uint8_t* data, size_t size) {
  const int fd = memfd_create("payload", 0);
  if (fd < 0) return;
  if (write(fd, data, size) != static_cast<ssize_t>(size)) {
    close(fd);
    return;
  }
  CPayloadArchive archive;
  archive.SetPassword("fuzz");
  if (archive.Open("/proc/self/fd/" + std::to_string(fd)) == 0) {
    std::vector<uint8_t> buffer(16384);
    for (int i = 0; i < archive.GetCount(); ++i) {
      CEntryHeader header;
      archive.GetFileInfo(header, i);
      archive.FindFile(header.fileName, header);
      archive.IsFileDirectory(i);
      if (archive.OpenFile(i) != 0) continue;
      // Any read shorter than the full 16384-byte buffer ends the entry.
      while (archive.ReadFile(buffer.data(), buffer.size()) == buffer.size()) {
      }
      archive.CloseFile();
    }
    archive.Close();
  }
  close(fd);
}
