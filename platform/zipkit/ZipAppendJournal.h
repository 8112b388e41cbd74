// The rollback journal of an append in place. Before the first byte of the old
// end is overwritten, ".NAME.brontal-journal" beside the archive records what
// a roll-back needs and what proves it right: the bytes the append overwrites
// and where they lay, the archive's old length, checksums of the old data's
// first and last bytes before them, and the new length with a checksum of
// every 512-byte piece the append is about to write. It is written nameless,
// synced, and only then linked under its name, so a file at that name is
// either a complete journal or not the suite's at all.
//
// The writer (and its keeper, which shares the open file) holds an flock on
// the journal for as long as it lives, so a journal whose lock can be taken at
// once was left by a writer that is gone. The next look rolls back only an
// archive whose bytes are the old archive's followed, piece by piece, by what
// this append wrote or the old bytes it overwrote: a roll-back can only take
// away bytes this append put there. Any other archive (one restored over the
// name, appended to by another program, rewritten) is left as it is and the
// journal set aside under a name that says so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

std::string ZipAppendJournalPath(const std::string& archivePath);

// Whether anything stands at the journal's name (a journal, or a file, link,
// pipe or folder of someone else's): an append in place must not start then.
bool ZipAppendJournalNameTaken(const std::string& archivePath);

// Hands `sink` every byte an append writes from where it begins, in order:
// 0, or the first nonzero value `sink` or the source returned.
using ZipAppendBytes = std::function<int(const std::function<int(const uint8_t*, size_t)>& sink)>;

class ZipAppendJournal {
 public:
  ZipAppendJournal() = default;
  // Closes the journal (its lock goes with it) but leaves the file.
  ~ZipAppendJournal();
  ZipAppendJournal(const ZipAppendJournal&) = delete;
  ZipAppendJournal& operator=(const ZipAppendJournal&) = delete;

  // Saves bytes [from, oldEnd) of `archiveFd`, and the checksums of what
  // `written` will write from `from` on, synced with its folder under the
  // journal's name, and holds its lock. 0 or the errno (EEXIST: the name is
  // taken); nothing is left when it fails.
  int Write(const std::string& archivePath, int archiveFd, uint64_t from, uint64_t oldEnd,
            const ZipAppendBytes& written, char* buffer, size_t bufferSize);
  // The saved bytes, from offset 0.
  int fd() const { return fd_; }
  // The checksum (CRC-32) of everything `written` gave, and its length.
  uint32_t writtenCrc() const { return writtenCrc_; }
  uint64_t writtenSize() const { return writtenSize_; }
  // Removes the journal and syncs its folder. Only system calls on what Write
  // kept: a keeper may call it after the fork.
  void Remove() const;

 private:
  int fd_ = -1;
  int folderFd_ = -1;
  std::string path_;
  uint32_t writtenCrc_ = 0;
  uint64_t writtenSize_ = 0;
};

// What the suite's look at an archive found of an append's journal.
enum class ZipJournalLook {
  kNone,        // none, or its writer still runs, or not the suite's
  kRolledBack,  // the archive is as it was before the add
  kPending,     // the archive is half-changed, and cannot be put right now
  kSetAside,    // the archive is not the one the journal was written for
};

// Looks at the journal beside `archivePath`, when its writer is gone, and
// acts on it: rolls the archive back, or sets a journal of another archive
// aside, or names one it cannot apply now; each in one line on standard
// error and to the note sink below. The archive's write lock is taken here at
// once, or, with `lockHeld`, is held by the caller already.
ZipJournalLook LookAtZipAppendJournal(const std::string& archivePath, bool lockHeld = false);
// True when the archive was rolled back.
inline bool RollBackAbandonedZipAppend(const std::string& archivePath, bool lockHeld = false) {
  return LookAtZipAppendJournal(archivePath, lockHeld) == ZipJournalLook::kRolledBack;
}

// Where a window shows the lines above as well (called on the thread that
// looked); none by default.
void SetZipJournalNoteSink(std::function<void(const std::string&)> sink);
