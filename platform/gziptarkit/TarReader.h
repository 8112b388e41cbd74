// Reads a plain tar file (ustar, GNU, pax, v7) entry by entry through libarchive.
#pragma once

#include <archive.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_set>
#include <string>
#include <string_view>
#include <vector>

#include "LegacyNameDecoder.h"
#include "TarHeaderWalker.h"

struct archive_entry;

namespace gtkit {

class TarReader {
 public:
  TarReader() = default;
  ~TarReader();
  TarReader(const TarReader&) = delete;
  TarReader& operator=(const TarReader&) = delete;

  // AR_OK or AR_CANNOT_OPEN_ARCHIVE. A reader for headers only reads little after
  // entry data it passed over: the data between headers is not read. A reader for a
  // listing gives entries through NextListed alone.
  enum class Reading { Data, HeadersOnly, Listing };
  int Open(const std::string& path, Reading reading = Reading::Data);
  // The next entry as a listing shows it: AR_OK, kEnd or the error's code, as Next.
  // For a listing our header walker reads the headers it fully knows; from the first
  // it does not, libarchive reads the archive again and goes on past the entries
  // already given. Other readers list through libarchive alone.
  int NextListed(TarListedEntry* listed);
  // AR_OK with `entry` set, kEnd after the last entry, or the error's code.
  // A damaged header is passed over to the next sound one and remembered.
  static constexpr int kEnd = -2;
  int Next(archive_entry** entry);
  // A header was passed over: the archive is not sound, whatever else was read.
  bool damaged() const { return damaged_; }
  // Reads the current entry's data in blocks; AR_OK at its end.
  int ReadData(const void** data, size_t* size, int64_t* offset);

  // Where the current entry's data lies as one run of the file, when it does (not
  // sparse, wholly inside the file): it can then be copied without reading it here.
  bool DataRun(archive_entry* entry, uint64_t* offset, uint64_t* size);
  int fd() const { return fd_; }

  struct archive* handle() {
    return archive_;
  }
  uint64_t fileSize() const { return fileSize_; }
  // Bytes of the file consumed so far.
  uint64_t position();
  // The checksum field of the current entry's header block.
  uint32_t HeaderChecksum();

  // The entry's name in UTF-8, as stored (a folder ends in "/"). Names that
  // are not UTF-8 (or read as UTF-8 only as unlikely characters) are read in
  // the one encoding decided for the archive from all of its such names (Unix
  // candidates first); "/" alone separates. Where that reading is another
  // stored name, its bytes beyond UTF-8 are shown as GNU tar lists them
  // ("caf\351.txt"), so two members never share a name; every backslash of
  // the archive's names is then shown doubled ("caf\\351.txt" is the member
  // stored under those bytes), so escapes read one way.
  std::string EntryName(archive_entry* entry);
  // How a UTF-8 name stored in this archive (an added one) would be shown.
  std::string ShownAs(std::string_view stored);
  static bool IsFolder(archive_entry* entry);
  // The name a hard link entry points at, in UTF-8.
  std::string HardlinkTarget(archive_entry* entry);
  // The current entry's name and link targets whole: libarchive hands them out
  // cut at a NUL, which a pax record may hold (damage the extraction refuses).
  std::string WholeName(archive_entry* entry);
  // A symbolic link's target is read as the names are, so that it names the
  // entry it points at as that entry is extracted.
  std::string WholeSymlinkTarget(archive_entry* entry);
  std::string WholeHardlinkTarget(archive_entry* entry);

  // Why libarchive's last call failed: a failed read of the archive file for
  // the system's reason, a cut or damaged archive, memory.
  int ErrorCode();

 private:
  // libarchive reads from the start and passes over the entries the walker gave.
  int TakeOverFromWalker();
  // Reads on with a fresh libarchive reader from `offset` of the file.
  int StartAt(uint64_t offset);
  // Makes sure the next header is read where the last entry ends.
  int FinishEntry();
  int EndOfArchive();
  // libarchive refused the extended header at `at` as too large: true when it
  // holds no record that names, sizes or places the entry, with the next header's offset.
  bool OversizedHeaderSkippable(uint64_t at, uint64_t* next);
  // libarchive refused the header chain at `at` for a long-name or pax block over its
  // limit: true when the chain is otherwise sound, with the offset after the entry's data.
  bool OversizedChainEnd(uint64_t at, uint64_t* next);
  // Where the first tar header lies: 0, or past junk blocks (then the archive is damaged).
  uint64_t FirstHeaderOffset();
  bool ZerosFrom(uint64_t offset);
  // An archive without entries holds at most pax global headers and volume
  // labels, then zeros to the end.
  bool OnlyLabelsFrom(uint64_t offset);
  // False when a raw size field of the current entry's header blocks is no number
  // GNU tar reads (libarchive would misread it as 0). Notes where a sparse pax
  // member's data ends.
  bool ReadHeaderChain(archive_entry* entry);
  // libarchive ends the whole program when converting a name finds no memory:
  // the entry's names are converted here, right after room for them was found
  // free. False when there is no such room (the memory code, not an exit).
  bool NamesConverted(archive_entry* entry) const;
  // The same before libarchive reads the header chain at `at`, which converts
  // its names on the way: false when the room its extensions need is not free.
  bool RoomForChainAt(uint64_t at);
  uint64_t extensionBytes_ = 0;  // the long-name and pax blocks before the current header
  int readError_ = 0;            // the errno of a read of the archive file that failed
  // The path and linkpath records of the current entry's pax header, kept only
  // when they hold a NUL.
  std::optional<std::string> paxPathWithNul_;
  std::optional<std::string> paxLinkWithNul_;
  // The 512-byte block at `offset`, through a read-ahead window: headers are
  // read one after another, and a read per header would cost a system call each.
  bool ReadBlock(uint64_t offset, unsigned char* block);
  static constexpr size_t kAhead = 64 * 1024;
  // After a jump past the window (big entries) a read-ahead this small suffices.
  static constexpr size_t kAheadAfterJump = 4 * 1024;

  // libarchive reads the file through these, by offset: our buffer is the file
  // from bufferAt_, so header blocks are taken from it, and a skip is no system call.
  static la_ssize_t ReadCallback(struct archive* archive, void* self, const void** buffer);
  static la_int64_t SkipCallback(struct archive* archive, void* self, la_int64_t request);

  // A stored name as UTF-8: kept when it is, else through the archive's decoder.
  std::string NameText(std::string_view raw);
  // `raw` as the decoder reads it; false when it stays as stored.
  bool ReadsAsLegacy(std::string_view raw, std::string* text);
  // A legacy reading that is the stored UTF-8 name of another entry.
  bool TakenByUtf8Name(std::string_view text) const;
  // Gives the decoder the archive's names that are not UTF-8 and notes its
  // UTF-8 ones (a header pass of its own, made once and only for an archive
  // that has a name the decoder reads).
  void GatherLegacyNames();
  // Sets up the decoder (once) and learns whether any name is shown escaped.
  void LearnNames();
  // Whether any stored name reads as another's UTF-8 name (a header pass).
  bool AnyNameEscaped();
  bool quotesNames_ = false;

  std::string path_;
  std::unique_ptr<LegacyNameDecoder> names_;
  // Keys of the archive's stored names that are UTF-8 beyond ASCII.
  std::unordered_set<uint64_t> utf8Names_;
  struct archive* archive_ = nullptr;
  int fd_ = -1;
  uint64_t fileSize_ = 0;
  uint64_t firstHeader_ = 0;  // bytes of junk before the first header
  uint64_t base_ = 0;         // where libarchive's reading started
  bool atEnd_ = false;
  bool entryOpen_ = false;  // libarchive is in an entry's data
  uint64_t entryEnd_ = 0;  // where the current sparse member's data ends, when known
  bool damaged_ = false;
  bool anyEntry_ = false;
  std::unique_ptr<TarHeaderWalker> walker_;
  uint64_t walked_ = 0;  // entries the walker gave
  static constexpr size_t kBlockSize = 64 * 1024;  // libarchive's reads
  bool headersOnly_ = false;
  std::vector<unsigned char> buffer_;
  uint64_t bufferAt_ = 0;
  size_t filled_ = 0;
  uint64_t readAt_ = 0;  // where libarchive's next read starts
  // The checksum field of the header block the size check read last, and where
  // that block starts (libarchive's header position): one read serves both.
  std::vector<unsigned char> ahead_;
  uint64_t aheadAt_ = 0;
  char checksumField_[8] = {};
  int64_t checksumAt_ = -1;
};

}  // namespace gtkit
