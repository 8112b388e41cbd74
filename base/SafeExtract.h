// The one way every format writes extracted entries to disk.
//
// Confinement: an entry name is bytes with a length. One that holds a byte no
// file name here can hold (a NUL, which the system would read as the name's
// end) is damage: refused with AR_BAD_STRUCTURE before anything else looks at
// it, and so is such a link target. Otherwise the name is mapped below the
// chosen folder; absolute names, drive prefixes, "." and ".." parts are
// dropped, and "\" counts as a separator unless the format's host says it is a
// character of the name (KeepBackslashInNames: names from Unix hosts).
// A name shortened so is reported to the host as a warning with where it went.
// Folders on the way are opened without following symlinks, so an existing
// symlink cannot redirect a write. A new file is created in place (exclusively,
// so nothing existing is touched) and removed again when its entry fails; a file
// that replaces an existing one is written to a private temporary name and
// renamed over the target only when complete, so a failed entry never replaces
// what was there. Symlink entries are made last, once every file and folder of
// the run stands (as GNU tar delays its links), and only when their target,
// resolved through what really stands on disk, stays inside the folder: each
// part of the way a real folder (a ".." goes up from it), a link only as the
// last part (itself leading inside). Anything else (the way out, or on through
// a link, which a later entry could turn elsewhere) is refused as
// AR_LINK_OUTSIDE, and the kernel checks the link made (openat2 beneath the
// folder) before it takes its name.
//
// Overwrite protocol (modes 0 ask, 2 skip all, 3 overwrite all): in ask mode the
// host is asked through the callback; answers cancel (2), all (5), yes (6, with
// a new name in strA: write under that name instead) and no (7). A rename answer
// is limited to one name component.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "EngineHostCallback.h"
#include "EntryTime.h"
#include "FolderStamps.h"
#include "ResultCodes.h"

// Whether a file system here can take the name's bytes as they are: false when
// it holds a NUL, where a C string would end.
bool NameFitsPlatform(std::string_view entryName);

// Maps an archive entry name to a relative path that stays inside any folder.
// Returns an empty string when nothing usable is left (also for a name that
// does not fit the platform).
// `backslashSeparates` false: "\" is a character of the name (names from Unix hosts).
std::string SanitizeEntryPath(std::string_view entryName, bool backslashSeparates = true);

class ExtractedFile;
struct SafeFolder;

class SafeExtractor {
 public:
  enum class Question {
    Overwrite289,  // engine readers: code 289 with the target path as text
    Rename272,     // zip adapter: code 272 with an OverwriteQueryInfo
  };
  // When BeginFile makes a file that replaces another (under its temporary
  // name): at once, or on the file's first Create, Write, Hole or Commit, which
  // may run on another thread so the thread that asks the questions does only
  // what must stay in entry order. A new file is made in place: at once, or on
  // first use likewise (then a file that appears there meanwhile is not
  // replaced: making the file fails).
  enum class Creation { Now, OnFirstUse };
  // How stored permission bits are restored, for the same user as the tool
  // users compare with: less the umask, without set-id bits (and a folder
  // stays open to its owner); as unzip does (no umask, no set-id bits); as
  // GNU tar does (less the umask without set-id bits, but exactly, set-id bits
  // included, for root).
  enum class Modes { LessUmask, AsUnzip, AsTar };

  SafeExtractor(std::string destination, int overwriteMode, EngineHostCallback callback,
                bool useFolderNames = true, Question question = Question::Overwrite289);
  ~SafeExtractor();
  SafeExtractor(const SafeExtractor&) = delete;
  SafeExtractor& operator=(const SafeExtractor&) = delete;

  // Opens the destination folder (created when missing). Every other call needs it.
  int Open();
  void SetModes(Modes modes) { modes_ = modes; }

  // Starts a file entry. Results: AR_OK with `file` ready for writing;
  // AR_SKIPPED when the user (or skip-all mode) chose to skip it, which is not
  // a failure; AR_CANCELLED when the host stopped the operation; AR_BAD_STRUCTURE
  // when the name leaves nothing usable or holds a NUL; another code when the
  // target cannot be made.
  // With Creation::OnFirstUse a failure to make the file comes from that first
  // use instead, with the same codes.
  int BeginFile(std::string_view entryName, ExtractedFile& file, uint64_t entrySize = 0,
                int64_t entryTime = 0, Creation creation = Creation::Now);

  // Creates the folder of a folder entry (no-op without folder names). Its time
  // and bits are set when the extractor is done, after everything inside it.
  int MakeFolder(std::string_view entryName, std::optional<EntryTime> mtime = {},
                 std::optional<mode_t> mode = {});

  // A symlink entry, put off until MakeDelayedLinks; AR_BAD_STRUCTURE at once
  // for a name or target that cannot be one.
  int MakeSymlink(std::string_view entryName, std::string_view linkTarget,
                  std::optional<EntryTime> mtime = {});
  // Makes the symlinks put off so far, in entry order, each where its target
  // stays inside the folder; every one not made goes to `told` with its entry's
  // name and reason. Returns the worst result. Links of a run that ends before
  // this call are never made.
  int MakeDelayedLinks(const std::function<void(const std::string& entryName, int rc)>& told);

  // A hard link entry pointing at an entry already extracted (AR_LINK_OUTSIDE
  // for a target named outside the folder or reached through a link,
  // AR_HARDLINK_TO_FOLDER for a folder). One to a symlink is a symlink entry.
  int MakeHardlink(std::string_view entryName, std::string_view targetEntryName);
  // Whether a symlink stands at the entry name's place (none followed on the way).
  bool LinkStandsAt(std::string_view entryName);

  // A named pipe entry (FIFO), made with its bits and time, as GNU tar makes one.
  int MakeFifo(std::string_view entryName, std::optional<EntryTime> mtime = {},
               std::optional<mode_t> mode = {});

  // Where a file entry lands, relative to the destination (folder names dropped
  // when they are not used); empty when nothing usable is left.
  std::string RelativeTarget(std::string_view entryName) const;

  // Whether the name points outside any folder it is written to (an absolute
  // name, a drive prefix, a ".." part): written inside under a shorter name,
  // or, as a hard link's target, refused.
  bool LeavesItsFolder(std::string_view name) const;

  // Entry names whose "\" is a character of the name, not a separator (those
  // of a format that marks its folders with "/" alone).
  void KeepBackslashInNames() { backslashSeparates_ = false; }

  int overwriteMode() const { return overwriteMode_; }
  const std::string& destination() const { return destination_; }
  // Full path where the last started entry lands (after any rename answer).
  const std::string& lastTargetPath() const { return lastTarget_; }

 private:
  friend class ExtractedFile;
  int BeginFileInside(std::string_view entryName, ExtractedFile& file, uint64_t entrySize,
                      int64_t entryTime, Creation creation);
  // A name that pointed outside (LeavesItsFolder) is written inside under its
  // shortened name: the host is told which and where (EHC_ITEM_WARNING).
  void ReportShortened(std::string_view entryName, const std::string& relative) const;
  int OpenParent(std::string_view relative, std::shared_ptr<const SafeFolder>* folder,
                 std::string* leaf);
  int OpenFolder(const std::string& path, std::shared_ptr<const SafeFolder>* folder);
  // Takes `deepest`; returns the length of `walked` still standing.
  size_t RemoveMadeChain(int deepest, const std::string& walked, size_t firstMade,
                         const std::function<bool()>& keepGoing = {});
  // Whether the host, told `status`, asks to stop (Stop, or a request to end).
  bool AskToStop(const char* status) const;
  // The folders one walk made: its path (each component followed by "/") and
  // where the ones it made begin.
  struct MadeChain {
    std::string path;
    size_t firstMade = std::string::npos;
  };
  // Folders made for an entry that then failed; any thread.
  void NoteFailedChain(MadeChain chain);
  // Removes those left empty, deepest first, once every entry is done; the
  // host's Stop leaves the rest, told as a warning naming each.
  void RemoveFailedChains();
  // A folder an entry names is the archive's own: never removed as made for nothing.
  void KeepNamedFolder(const std::string& relative);
  struct DelayedLink {
    std::string entryName;
    std::string placed;  // relative to the destination
    std::string target;
    std::optional<EntryTime> mtime;
  };
  // `judged`: the way the kernel judged once it stood, to judge again.
  int MakeLink(const DelayedLink& link, std::string* judged);
  // AR_OK when `target`, read from the folder `folder` (relative, each part
  // followed by "/"), leads inside as the class comment says; `fromRoot`: an
  // absolute target's place below the destination ("." and its parts).
  int JudgeLinkTarget(const std::string& folder, std::string_view target, std::string* fromRoot) const;
  void DropDelayedLinksAt(const std::string& placed);
  int OpenStanding(const std::string& relative, int* parentFd, std::string* leaf) const;
  // Places a link or special file at `placed`: opens its folder, asks about what
  // is there, lets `make` make it under a temporary name and renames that into
  // place, so nothing half made ever has the entry's name. The folders the
  // walk made (from lastWalkMade_, which the caller clears) go again on failure.
  int PlaceByRename(std::string_view entryName, const std::string& placed,
                    const std::function<int(int parentFd, const std::string& temp)>& make,
                    std::optional<EntryTime> mtime);
  // *existed (when given) tells whether a file was found, asked about or not.
  int AskAboutExisting(std::string_view entryName, int parentFd, std::string* leaf,
                       uint64_t entrySize, int64_t entryTime, bool* existed = nullptr);
  // Names given out in `folder` when this run made it; null for any other folder.
  std::unordered_set<std::string>* MadeNames(const SafeFolder* folder);
  void NoteMade(const SafeFolder* folder, const std::string& leaf);

  std::string destination_;
  int overwriteMode_;
  EngineHostCallback callback_;
  bool useFolderNames_;
  Question question_;
  bool backslashSeparates_ = true;
  Modes modes_ = Modes::LessUmask;
  FolderStamps stamps_;
  int rootFd_ = -1;
  std::shared_ptr<const SafeFolder> rootFolder_;
  // A few folders reached (without links) so far, by relative path with each
  // component followed by "/": most entries land where an earlier one did.
  std::unordered_map<std::string, std::shared_ptr<const SafeFolder>> folders_;
  // Of those, the ones this run made, with every name it gave out in them: a
  // new target there needs no look, since nothing else was there to find (on
  // file systems that compare names byte for byte). A folder that appears here
  // no more is looked in again.
  std::unordered_map<const SafeFolder*, std::unordered_set<std::string>> made_;
  std::string lastTarget_;
  MadeChain lastWalkMade_;  // what the last walk made, for the entry it was made for
  std::vector<DelayedLink> delayedLinks_;
  std::unordered_set<std::string> delayedPlaces_;  // where they go
  std::string realDestination_;  // the destination's path without links; empty when unknown
  std::mutex failedMutex_;
  std::vector<MadeChain> failedChains_;
};

// A file being extracted: a new file written in place, or one replacing an
// existing file written to a temporary name that Commit renames over the target.
// Close restores its time and permission bits. Destroyed uncommitted, it leaves
// nothing behind. Once begun, it may be finished on another thread than
// its extractor's.
class ExtractedFile {
 public:
  ExtractedFile() = default;
  ~ExtractedFile();
  ExtractedFile(const ExtractedFile&) = delete;
  ExtractedFile& operator=(const ExtractedFile&) = delete;

  // Makes the temporary file of a file begun with Creation::OnFirstUse (AR_OK
  // when it is there already). AR_OK or the destination's reason (AR_DISK_FULL,
  // AR_PERMISSION_DENIED, AR_NAME_IN_THE_WAY, AR_CANNOT_CREATE_OUTPUT...), given
  // again by every later call once it failed.
  // `mode`: the archive's permission bits, when known already, as Close will
  // be given them: a new file is then made with them where the folder keeps them.
  int Create(std::optional<mode_t> mode = {});
  // AR_OK or the destination's reason, as Create.
  int Write(const void* data, size_t size);
  // `size` bytes of the file `source` from `offset` on, copied by the kernel where
  // it can (not through this process). Same results as Write; AR_UNEXPECTED_EOF
  // when `source` ends first; AR_CANCELLED once `keepGoing` (asked every few
  // megabytes, on the thread that copies) says no. `copied`, when given, counts
  // the bytes as they are copied, for another thread to read.
  int CopyFrom(int source, uint64_t offset, uint64_t size, const std::function<bool()>& keepGoing = {},
               std::atomic<uint64_t>* copied = nullptr);
  // `size` zero bytes left as a hole: they take no disk space where the file
  // system keeps sparse files. Same results as Write.
  int Hole(uint64_t size);
  // Ends the writing: sets the time and permission bits and closes the file,
  // which is not yet kept until Commit. mode: the archive's permission bits,
  // restored as the extractor's Modes say; without them the file gets 0666
  // less the umask.
  int Close(std::optional<EntryTime> mtime = {}, std::optional<mode_t> mode = {});
  // Closes the file when Close was not called, then keeps it (a replacing file is
  // renamed over the target).
  int Commit(std::optional<EntryTime> mtime = {}, std::optional<mode_t> mode = {});
  void Discard();
  bool isOpen() const { return fd_ >= 0 || createLater_; }
  const std::string& targetPath() const { return fullPath_; }

 private:
  friend class SafeExtractor;
  int fd_ = -1;
  bool createLater_ = false;
  int createFailure_ = AR_CANNOT_CREATE_OUTPUT;  // until Create says why
  bool closed_ = false;
  bool newTarget_ = false;  // nothing was there: made in place, not replaced
  bool inPlace_ = false;    // made under its own name, which is removed when it fails
  SafeExtractor::Modes modes_ = SafeExtractor::Modes::LessUmask;
  std::optional<mode_t> createdBits_;  // made with these, which it keeps
  // Folders made for this file alone: the extractor removes them if it fails.
  SafeExtractor* madeBy_ = nullptr;
  SafeExtractor::MadeChain madeFolders_;
  std::shared_ptr<const SafeFolder> folder_;
  std::string tempName_;
  std::string leaf_;
  std::string fullPath_;
};
