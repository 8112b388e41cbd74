/*
 * Fills and reads the compact entry table. Add appends one Record per item: the name, date and CRC
 * go into the shared text buffer as length-prefixed runs, and the method, ratio, attributes and
 * encryption become ids of texts stored once. Item rebuilds an entry as an ArchiveItem with its
 * own copies. View only points into the buffer and the shared texts, so its name, date and CRC
 * stay valid only until the table is next added to or cleared. Items rebuilds every entry in
 * order.
 */
#include "EntryTable.h"

EntryTable::EntryTable(const std::vector<ArchiveItem>& items) {
  Reserve(items.size());
  for (const ArchiveItem& item : items) Add(item);
}

void EntryTable::Reserve(size_t count) {
  records_.reserve(count);
  // This only reserves room; a longer text simply grows the buffer.
  texts_.reserve(count * 64);  // a typical name, date and CRC
}

void EntryTable::Clear() {
  // Swapping with an empty vector frees the memory, which clear() would keep.
  std::vector<char>().swap(texts_);
  std::vector<Record>().swap(records_);
  sharedIds_.clear();
  shared_.clear();
}

uint64_t EntryTable::Put(std::string_view text) {
  const uint64_t at = texts_.size();
  // The length is written 7 bits per byte, low bits first, with the high bit set on every byte but
  // the last: 300 becomes 0xAC then 0x02, and a length below 128 takes one byte.
  for (uint64_t size = text.size();; size >>= 7) {
    texts_.push_back(static_cast<char>((size & 0x7F) | (size >= 0x80 ? 0x80 : 0)));
    if (size < 0x80) break;
  }
  texts_.insert(texts_.end(), text.begin(), text.end());
  return at;
}

std::string_view EntryTable::TextAt(uint64_t at) const {
  uint64_t size = 0;
  // This reverses Put: 0xAC, 0x02 gives 0x2C | (2 << 7) = 300, and the view starts just past the
  // prefix.
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<uint8_t>(texts_[at++]);
    size |= static_cast<uint64_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) break;
  }
  return {texts_.data() + at, static_cast<size_t>(size)};
}

uint32_t EntryTable::Share(const std::string& text) {
  // A new text gets the next id, equal to shared_'s size; a repeated text returns its earlier id
  // and adds nothing. The key's address stays valid because unordered_map nodes do not move on
  // rehash.
  const auto [it, added] = sharedIds_.try_emplace(text, static_cast<uint32_t>(shared_.size()));
  if (added) shared_.push_back(&it->first);
  return it->second;
}

void EntryTable::Add(const ArchiveItem& item) {
  Record r{};
  r.name = Put(item.name);
  r.date = Put(item.date);
  r.crc = Put(item.crc);
  r.method = Share(item.method);
  r.ratio = Share(item.ratio);
  r.attributes = Share(item.attributes);
  r.encryption = Share(item.encryption);
  r.originalSize = item.originalSize;
  r.packedSize = item.packedSize;
  r.index = item.index;
  r.reserved = item.reserved;
  r.strippedFlag = item.strippedFlag;
  r.isFolder = item.isFolder;
  records_.push_back(r);
}

ArchiveItem EntryTable::Item(size_t i) const {
  const Record& r = records_[i];
  ArchiveItem item;
  item.name = TextAt(r.name);
  item.date = TextAt(r.date);
  item.crc = TextAt(r.crc);
  // Every id comes from Share, so it always indexes shared_.
  item.method = *shared_[r.method];
  item.ratio = *shared_[r.ratio];
  item.attributes = *shared_[r.attributes];
  item.encryption = *shared_[r.encryption];
  item.originalSize = r.originalSize;
  item.packedSize = r.packedSize;
  item.index = r.index;
  item.reserved = r.reserved;
  item.strippedFlag = r.strippedFlag;
  item.isFolder = r.isFolder;
  return item;
}

EntryView ViewOf(const ArchiveItem& item) {
  EntryView v;
  v.name = item.name;
  v.date = item.date;
  v.crc = item.crc;
  v.method = item.method;
  v.ratio = item.ratio;
  v.attributes = item.attributes;
  v.encryption = item.encryption;
  v.originalSize = item.originalSize;
  v.packedSize = item.packedSize;
  v.index = item.index;
  // A table view never sets isUpItem because Record has no such field; only ViewOf carries it from
  // an item.
  v.isFolder = item.isFolder != 0;
  v.isUpItem = item.isUpItem;
  return v;
}

EntryView EntryTable::View(size_t i) const {
  const Record& r = records_[i];
  EntryView v;
  v.name = TextAt(r.name);
  v.date = TextAt(r.date);
  v.crc = TextAt(r.crc);
  v.method = *shared_[r.method];
  v.ratio = *shared_[r.ratio];
  v.attributes = *shared_[r.attributes];
  v.encryption = *shared_[r.encryption];
  v.originalSize = r.originalSize;
  v.packedSize = r.packedSize;
  v.index = r.index;
  v.isFolder = r.isFolder != 0;
  return v;
}

std::vector<ArchiveItem> EntryTable::Items() const {
  std::vector<ArchiveItem> items;
  items.reserve(size());
  for (size_t i = 0; i < size(); ++i) items.push_back(Item(i));
  return items;
}
