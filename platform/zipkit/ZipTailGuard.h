// Keeps an archive changed in place restorable. The bytes from where the change
// begins to the old end of the file are saved in a journal beside it, synced
// before the first write (ZipAppendJournal.h), and a small keeper process,
// forked before the first write in a session of its own (a signal to the
// writer's process group does not reach it), waits on a socket: if the writer
// dies (a kill, a crash) before it says the change is complete, the keeper puts
// the saved bytes back, cuts the file to its old length and removes the
// journal. The keeper also holds the writer's lock descriptors, so no other
// writer of the suite comes in before the archive is whole again. When both
// die, the journal stays for the suite's next look at the archive.
#pragma once

#include <sys/types.h>

#include <ctime>

#include <cstdint>
#include <memory>
#include <string>

#include "ZipAppendJournal.h"

class ZipTailGuard {
 public:
  ZipTailGuard() = default;
  // Restores the archive unless Commit was called.
  ~ZipTailGuard();
  ZipTailGuard(const ZipTailGuard&) = delete;
  ZipTailGuard& operator=(const ZipTailGuard&) = delete;

  // Saves bytes [from, oldEnd) of `archivePath`, open read-write as
  // `archiveFd`, in its journal with the checksums of what `written` gives
  // (what the change will write from `from` on), and starts the keeper;
  // `leftover` is a file of the run the keeper removes too when the writer
  // dies. Kit codes; ZK_NAME_IN_THE_WAY when something else has the
  // journal's name.
  int Begin(int archiveFd, uint64_t from, uint64_t oldEnd, const std::string& archivePath,
            const std::string& leftover, const ZipAppendBytes& written);
  // The archive is complete in its new form, and synced: the keeper ends
  // without touching it and the journal goes.
  void Commit();
  // Puts the saved bytes back and cuts the file to its old length. Kit codes.
  int Restore();
  // The saved bytes, from offset 0.
  int savedFd() const { return journal_.fd(); }
  // The checksum of what `written` gave Begin.
  uint32_t writtenCrc() const { return journal_.writtenCrc(); }

 private:
  void EndKeeper();

  int archiveFd_ = -1;
  ZipAppendJournal journal_;
  uint64_t from_ = 0;
  uint64_t oldEnd_ = 0;
  struct timespec modified_ {};  // the archive's time before the change
  std::string leftover_;
  std::unique_ptr<char[]> buffer_;  // allocated before the fork: the keeper may not allocate
  pid_t keeper_ = -1;
  int socketFd_ = -1;  // the writer's end; closed without a word, it tells the keeper to restore
  bool active_ = false;
};
