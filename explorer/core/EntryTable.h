// The listing of an open archive, kept compactly: one fixed record per entry,
// its texts in one shared buffer, and the short texts that repeat from entry to
// entry (method, ratio, attributes, encryption) stored once. An entry's item is
// rebuilt when asked for, so a million entries stay cheap to hold.
#pragma once

#include <cstdint>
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
  void Clear();

  size_t size() const { return records_.size(); }
  bool empty() const { return records_.empty(); }
  std::string_view name(size_t i) const { return TextAt(records_[i].name); }
  bool isFolder(size_t i) const { return records_[i].isFolder != 0; }
  ArchiveItem Item(size_t i) const;
  EntryView View(size_t i) const;
  std::vector<ArchiveItem> Items() const;

 private:
  struct Record {
    uint64_t name;  // offsets into texts_
    uint64_t date;
    uint64_t crc;
    uint32_t method;  // ids into shared_
    uint32_t ratio;
    uint32_t attributes;
    uint32_t encryption;
    uint64_t originalSize;
    uint64_t packedSize;
    int32_t index;
    int32_t reserved;
    uint8_t strippedFlag;
    uint8_t isFolder;
  };

  uint64_t Put(std::string_view text);
  uint32_t Share(const std::string& text);
  std::string_view TextAt(uint64_t at) const;

  std::vector<char> texts_;  // each text: its length (7 bits a byte), then its bytes
  std::vector<Record> records_;
  std::unordered_map<std::string, uint32_t> sharedIds_;
  std::vector<const std::string*> shared_;  // the map's keys, which never move
};
