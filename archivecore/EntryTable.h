// The listing of an open archive, kept compactly: one fixed record per entry,
// its own texts (name, date, CRC) side by side in pages of text, and the fields
// that repeat from entry to entry (method, ratio, attributes, encryption) stored
// once. An entry's item is rebuilt when asked for, so a million entries stay
// cheap to hold.
#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ArchiveRecords.h"

// One entry's fields as the list shows and sorts them, pointing into an item
// or a table: no copies.
struct EntryView {
  std::string_view name, date, crc, method, ratio, attributes, encryption;
  uint64_t originalSize = 0;
  uint64_t packedSize = 0;
  int32_t index = -1;
  bool isFolder = false;
  bool isUpItem = false;
};
EntryView ViewOf(const ArchiveItem& item);

class EntryTable {
 public:
  EntryTable() = default;
  explicit EntryTable(const std::vector<ArchiveItem>& items);

  void Reserve(size_t count);
  void Add(const ArchiveItem& item);
  // No more entries come: room prepared for them goes back.
  void EndFilling();
  void Clear();

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::string_view name(size_t i) const;
  bool isFolder(size_t i) const { return (RecordAt(i).style & kFolderBit) != 0; }
  ArchiveItem Item(size_t i) const;
  EntryView View(size_t i) const;
  std::vector<ArchiveItem> Items() const;

 private:
  // 32 bytes an entry. Records and texts are kept in pages that never move, so
  // the table grows without copying and without the slack of a doubling buffer.
  struct Record {
    uint64_t texts;  // page and offset of the name, date and CRC, one after another
    uint64_t originalSize;
    uint64_t packedSize;
    int32_t index;
    uint32_t style;  // id into styles_; kFolderBit marks a folder
  };
  // The fields that repeat from entry to entry, stored once for all that share them.
  struct Style {
    uint32_t method, ratio, attributes, encryption;  // ids into shared_
    int32_t reserved;
    uint8_t strippedFlag;
    bool operator==(const Style&) const = default;
  };
  struct StyleHash {
    size_t operator()(const Style& s) const;
  };
  static constexpr uint32_t kFolderBit = 0x80000000u;
  static constexpr size_t kRecordsPerPage = 4096;
  static constexpr size_t kTextPage = 256 * 1024;
  // A long table takes its pages from 2 MiB regions backed by huge pages:
  // mapped 4 KiB at a time, a million entries cost more to map than to fill,
  // and beside such a table the unused end of one region is nothing.
  static constexpr size_t kRegion = 2 * 1024 * 1024;
  static constexpr size_t kRegionsFrom = 128 * 1024;  // entries

  const Record& RecordAt(size_t i) const {
    return recordPages_[i / kRecordsPerPage][i % kRecordsPerPage];
  }
  uint64_t PutTexts(const ArchiveItem& item);
  const char* TextsAt(uint64_t at) const;
  uint32_t Share(const std::string& text);
  uint32_t StyleOf(const ArchiveItem& item);
  void Fill(const Record& r, EntryView* view) const;

  // Pages are mapped with their memory in place: a fault for every 4 KiB of a
  // long listing cost more than filling it.
  struct PageUnmap {
    size_t size;
    void operator()(void* page) const;
  };
  template <typename T>
  using Page = std::unique_ptr<T[], PageUnmap>;
  template <typename T>
  Page<T> MapPage(size_t count);
  char* TakeFromRegion(size_t size);
  static char* MapRegion();

  // The region after the current one, mapped and put in place on another thread
  // while the current one fills; unmapped when not taken.
  class RegionAhead {
   public:
    RegionAhead() = default;
    RegionAhead(RegionAhead&&) = default;
    RegionAhead& operator=(RegionAhead&& other) noexcept;
    ~RegionAhead() { Drop(); }
    void Start();
    // The region started, or one mapped now when none was.
    char* Take();
    void Drop() noexcept;

   private:
    std::future<char*> region_;
  };

  Page<char> regionRest_;  // the part of the last region no page has taken yet
  RegionAhead regionAhead_;
  std::vector<Page<Record>> recordPages_;
  size_t size_ = 0;
  // Each text: its length (7 bits a byte), then its bytes. A page holds whole
  // entries; an entry longer than a page has a page of its own.
  std::vector<Page<char>> textPages_;
  size_t textUsed_ = 0;  // in the last page
  size_t textRoom_ = 0;  // size of the last page
  std::unordered_map<std::string, uint32_t> sharedIds_;
  std::vector<const std::string*> shared_;  // the map's keys, which never move
  std::unordered_map<Style, uint32_t, StyleHash> styleIds_;
  std::vector<Style> styles_;
  uint32_t lastStyle_ = 0;  // the style the last entry added took
};
