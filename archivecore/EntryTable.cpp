/*
 * Holds an archive listing compactly. Add writes one 32-byte Record into a page of 4096 records.
 * It appends the entry's name, date and CRC as length-prefixed texts to the current text page. It
 * also reduces method, ratio, attributes and encryption to interned strings, grouped under a Style
 * id. Fill reverses this: it decodes the texts found through a Record's packed page and offset,
 * and looks up the style's shared strings. Item copies the result into a full ArchiveItem. Once
 * the table holds kRegionsFrom entries, pages are carved from aligned 2 MiB regions, and the next
 * region is mapped ahead on another thread. EndFilling or Clear gives back a region mapped ahead.
 */
#include "EntryTable.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <type_traits>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// Writes `text` with its length in front; returns the byte after it.
char* PutText(char* out, std::string_view text) {
  // The length is a base-128 varint: low 7 bits first, high bit set while more bytes follow. For
  // example, size 300 writes 0xAC (0x2C|0x80), then 0x02, then the 300 bytes.
  for (uint64_t size = text.size();; size >>= 7) {
    *out++ = static_cast<char>((size & 0x7F) | (size >= 0x80 ? 0x80 : 0));
    if (size < 0x80) break;
  }
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

size_t StoredSize(std::string_view text) {
  size_t bytes = 1;
  // Counts exactly the bytes PutText writes: one length byte for each 7 bits. A length of 127
  // takes 1+127 bytes, and 128 takes 2+128.
  for (uint64_t size = text.size(); size >= 0x80; size >>= 7) ++bytes;
  return bytes + text.size();
}

// Reads the text at `at` and moves `at` past it.
std::string_view TakeText(const char*& at) {
  uint64_t size = 0;
  // Decodes PutText's varint, low 7 bits first; the loop ends at the first byte whose high bit is
  // clear.
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<uint8_t>(*at++);
    size |= static_cast<uint64_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) break;
  }
  // The view points into a text page, so it stays valid only while that page lives, that is, until
  // Clear or destruction.
  const std::string_view text(at, static_cast<size_t>(size));
  at += size;
  return text;
}

}  // namespace

void EntryTable::PageUnmap::operator()(void* page) const { munmap(page, size); }

char* EntryTable::MapRegion() {
  // Mapped twice as large, so that an aligned region lies inside, and trimmed to it.
  void* map = mmap(nullptr, 2 * kRegion, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // Throws std::bad_alloc as MapPage does, which Drop relies on catching.
  if (map == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<uintptr_t>(map);
  // Rounds up to the next multiple of kRegion, a power of two. For example, start 0x7f0000301000
  // gives region 0x7f0000400000.
  const uintptr_t region = (start + kRegion - 1) & ~uintptr_t{kRegion - 1};
  if (region > start) munmap(map, region - start);
  // The tail is start + 2*kRegion - (region + kRegion). It is never empty, because region is
  // always below start + kRegion.
  munmap(reinterpret_cast<void*>(region + kRegion), start + kRegion - region);
  auto* at = reinterpret_cast<char*>(region);
  // The result of madvise is ignored; huge pages and pre-faulting are only requests.
  madvise(at, kRegion, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
  // In place at once, as the other pages are; a kernel without it faults them in as they fill.
  madvise(at, kRegion, MADV_POPULATE_WRITE);
#endif
  return at;
}

EntryTable::RegionAhead& EntryTable::RegionAhead::operator=(RegionAhead&& other) noexcept {
  // A region this object still holds is unmapped before the other's future replaces it; otherwise
  // it would be lost unmapped-never.
  Drop();
  region_ = std::move(other.region_);
  return *this;
}

void EntryTable::RegionAhead::Start() {
  Drop();
  // Without a thread to spare it is mapped when taken.
  region_ = std::async(std::launch::async | std::launch::deferred, &EntryTable::MapRegion);
}

char* EntryTable::RegionAhead::Take() {
  // When no region was started, as for a table's first region, the region is mapped synchronously.
  if (!region_.valid()) return MapRegion();
  return region_.get();
}

void EntryTable::RegionAhead::Drop() noexcept {
  if (!region_.valid()) return;
  // A deferred future has never run, so resetting it discards the call without mapping anything.
  if (region_.wait_for(std::chrono::seconds(0)) == std::future_status::deferred) {
    region_ = {};  // never mapped
    return;
  }
  try {
    // get() waits for the mapping thread. If MapRegion threw, get() rethrows, and there is nothing
    // to unmap.
    munmap(region_.get(), kRegion);
  } catch (const std::bad_alloc&) {
    // It was never mapped.
  }
}

char* EntryTable::TakeFromRegion(size_t size) {
  // Whole system pages: each taken page is unmapped on its own, and records need their alignment.
  static const size_t systemPage = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // Rounds up to whole pages. With 4 KiB pages, a 5000-byte request takes 8192 bytes, while the
  // 128 KiB record pages and the 256 KiB text pages stay as they are.
  size = (size + systemPage - 1) / systemPage * systemPage;
  // If the leftover cannot hold the request, it is unmapped and a fresh region is taken. Every
  // page therefore lies inside one region.
  if (!regionRest_ || regionRest_.get_deleter().size < size) {
    regionRest_.reset();
    regionRest_ = Page<char>(regionAhead_.Take(), PageUnmap{kRegion});
    // Putting a region's pages in place costs more than filling them: the next
    // one is made ready while this one fills.
    regionAhead_.Start();
  }
  const size_t rest = regionRest_.get_deleter().size - size;
  char* page = regionRest_.release();
  // The front of the leftover is handed out and the rest stays owned. For example, a 128 KiB
  // record page taken from a fresh 2 MiB region leaves 1920 KiB. On an exact fit, regionRest_ is
  // left empty, so the next call takes a new region.
  if (rest > 0) regionRest_ = Page<char>(page + size, PageUnmap{rest});
  return page;
}

template <typename T>
EntryTable::Page<T> EntryTable::MapPage(size_t count) {
  static_assert(std::is_trivially_copyable_v<T>);
  const size_t size = count * sizeof(T);
  // The threshold counts entries already in the table, not bytes. Only pages no larger than a
  // region come from regions.
  if (size_ >= kRegionsFrom && size <= kRegion)
    return Page<T>(reinterpret_cast<T*>(TakeFromRegion(size)), PageUnmap{size});
  // MAP_POPULATE faults every page in at once, instead of page by page as the page fills.
  void* page = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE,
                    -1, 0);
  if (page == MAP_FAILED) throw std::bad_alloc();
  return Page<T>(static_cast<T*>(page), PageUnmap{size});
}

EntryTable::EntryTable(const std::vector<ArchiveItem>& items) {
  // Reserve sizes only the vector of record-page pointers; the pages themselves are mapped as Add
  // reaches them.
  Reserve(items.size());
  for (const ArchiveItem& item : items) Add(item);
}

void EntryTable::Reserve(size_t count) {
  // Rounds up: 10000 entries need 3 pages of 4096.
  recordPages_.reserve((count + kRecordsPerPage - 1) / kRecordsPerPage);
}

void EntryTable::EndFilling() {
  // Only the region mapped ahead is released. The unused rest of the current region stays until
  // Clear or destruction.
  regionAhead_.Drop();
}

void EntryTable::Clear() {
  regionAhead_.Drop();
  regionRest_.reset();
  // Swapping with an empty vector frees the capacity as well as the pages.
  std::vector<Page<Record>>().swap(recordPages_);
  size_ = 0;
  std::vector<Page<char>>().swap(textPages_);
  textUsed_ = textRoom_ = 0;
  sharedIds_.clear();
  shared_.clear();
  styleIds_.clear();
  styles_.clear();
  lastStyle_ = 0;
}

size_t EntryTable::StyleHash::operator()(const Style& s) const {
  // The method id seeds the hash, and each further field is mixed in with a multiply and an add.
  // `reserved` passes through uint32_t, so a negative value widens without sign extension.
  uint64_t h = s.method;
  for (const uint64_t part : {uint64_t{s.ratio}, uint64_t{s.attributes}, uint64_t{s.encryption},
                              uint64_t{static_cast<uint32_t>(s.reserved)}, uint64_t{s.strippedFlag}})
    h = h * 0x9E3779B97F4A7C15ull + part;
  return std::hash<uint64_t>()(h);
}

uint64_t EntryTable::PutTexts(const ArchiveItem& item) {
  // All three texts go into one page so that a single offset finds them. A new page is mapped
  // whenever the space left cannot hold all three.
  const size_t needed = StoredSize(item.name) + StoredSize(item.date) + StoredSize(item.crc);
  if (textPages_.empty() || textRoom_ - textUsed_ < needed) {
    // An entry larger than kTextPage gets a page of exactly its size. For example, 300000 bytes
    // take a 300000-byte page, which the next entry then finds full.
    textRoom_ = std::max(kTextPage, needed);
    textPages_.push_back(MapPage<char>(textRoom_));
    textUsed_ = 0;
  }
  // The page index sits in the upper 32 bits and the offset in the lower 32. For example, page 2
  // at offset 1000 gives 0x00000002000003E8.
  const uint64_t at = (static_cast<uint64_t>(textPages_.size() - 1) << 32) | textUsed_;
  char* out = textPages_.back().get() + textUsed_;
  out = PutText(out, item.name);
  out = PutText(out, item.date);
  PutText(out, item.crc);
  textUsed_ += needed;
  return at;
}

const char* EntryTable::TextsAt(uint64_t at) const {
  return textPages_[at >> 32].get() + (at & 0xFFFFFFFFu);
}

uint32_t EntryTable::Share(const std::string& text) {
  // try_emplace inserts only a new text, under the next id. A duplicate text returns its existing
  // id.
  const auto [it, added] = sharedIds_.try_emplace(text, static_cast<uint32_t>(shared_.size()));
  // The pointer to the key stays valid because unordered_map nodes do not move when the map
  // rehashes.
  if (added) shared_.push_back(&it->first);
  return it->second;
}

uint32_t EntryTable::StyleOf(const ArchiveItem& item) {
  // Neighbouring entries mostly share their style: comparing with the last one
  // spares hashing four texts an entry.
  if (!styles_.empty()) {
    const Style& last = styles_[lastStyle_];
    // The integer fields are compared first, so most mismatches are found before any string
    // comparison.
    if (item.reserved == last.reserved && item.strippedFlag == last.strippedFlag &&
        item.method == *shared_[last.method] && item.ratio == *shared_[last.ratio] &&
        item.attributes == *shared_[last.attributes] && item.encryption == *shared_[last.encryption])
      return lastStyle_;
  }
  const Style style{Share(item.method), Share(item.ratio), Share(item.attributes),
                    Share(item.encryption), item.reserved, item.strippedFlag};
  // Styles are interned the same way as texts, so equal combinations share one id.
  const auto [it, added] = styleIds_.try_emplace(style, static_cast<uint32_t>(styles_.size()));
  if (added) styles_.push_back(style);
  lastStyle_ = it->second;
  return lastStyle_;
}

void EntryTable::Add(const ArchiveItem& item) {
  // A new record page is mapped on every 4096th entry, including the first.
  if (size_ % kRecordsPerPage == 0)
    recordPages_.push_back(MapPage<Record>(kRecordsPerPage));
  Record& r = recordPages_.back()[size_ % kRecordsPerPage];
  r.texts = PutTexts(item);
  r.originalSize = item.originalSize;
  r.packedSize = item.packedSize;
  r.index = item.index;
  // Style ids must stay below kFolderBit, because the top bit marks a folder.
  r.style = StyleOf(item) | (item.isFolder ? kFolderBit : 0);
  ++size_;
}

std::string_view EntryTable::name(size_t i) const {
  const char* at = TextsAt(RecordAt(i).texts);
  return TakeText(at);
}

void EntryTable::Fill(const Record& r, EntryView* v) const {
  const char* at = TextsAt(r.texts);
  v->name = TakeText(at);
  v->date = TakeText(at);
  v->crc = TakeText(at);
  // Masking out the folder bit recovers the style id.
  const Style& style = styles_[r.style & ~kFolderBit];
  v->method = *shared_[style.method];
  v->ratio = *shared_[style.ratio];
  v->attributes = *shared_[style.attributes];
  v->encryption = *shared_[style.encryption];
  v->originalSize = r.originalSize;
  v->packedSize = r.packedSize;
  v->index = r.index;
  v->isFolder = (r.style & kFolderBit) != 0;
}

// Unlike View, which returns views into the table, Item copies every text into strings the item
// owns.
ArchiveItem EntryTable::Item(size_t i) const {
  const Record& r = RecordAt(i);
  EntryView v;
  Fill(r, &v);
  const Style& style = styles_[r.style & ~kFolderBit];
  ArchiveItem item;
  item.name = v.name;
  item.date = v.date;
  item.crc = v.crc;
  item.method = v.method;
  item.ratio = v.ratio;
  item.attributes = v.attributes;
  item.encryption = v.encryption;
  item.originalSize = v.originalSize;
  item.packedSize = v.packedSize;
  item.index = v.index;
  item.reserved = style.reserved;
  item.strippedFlag = style.strippedFlag;
  item.isFolder = v.isFolder ? 1 : 0;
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
  v.isFolder = item.isFolder != 0;
  // Only views made from items carry isUpItem. A Record has no room for it, so View leaves it
  // false.
  v.isUpItem = item.isUpItem;
  return v;
}

EntryView EntryTable::View(size_t i) const {
  EntryView v;
  Fill(RecordAt(i), &v);
  return v;
}

std::vector<ArchiveItem> EntryTable::Items() const {
  std::vector<ArchiveItem> items;
  items.reserve(size());
  // Rebuilds and copies every entry, so this costs what the compact table saves.
  for (size_t i = 0; i < size(); ++i) items.push_back(Item(i));
  return items;
}
