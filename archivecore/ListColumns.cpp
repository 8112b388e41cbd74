/*
 * Turns an archive entry into the text of each list column, orders entries for the list, and packs
 * column records for storage. ColumnText and CompareEntries work on one EntryView at a time.
 * SortFileRows instead takes each row's key once and sorts the keys together with their rows. Both
 * build their keys through the same helpers here (DateKey, RatioKey, CompareLowered, FolderPart).
 * The column table and the sort state are single program-wide objects, and SelectionTotals gathers
 * a selection's counts for the status text.
 */
#include "ListColumns.h"

#include "LittleEndian.h"
#include "MimeComment.h"
#include "NumberTexts.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string_view>

namespace {

// A special file by the first letter of a mode shown as `ls -l` shows it
// ("prw-r--r--"): its MIME type; null for a file.
const char* SpecialFileType(std::string_view attributes) {
  // Only a ten-character mode is read, so any other attribute text marks a plain file.
  if (attributes.size() != 10) return nullptr;
  switch (attributes[0]) {
    case 'l': return "inode/symlink";
    case 'p': return "inode/fifo";
    case 'c': return "inode/chardevice";
    case 'b': return "inode/blockdevice";
    case 's': return "inode/socket";
    default: return nullptr;
  }
}

// The type a file row shows: a special file's kind as the MIME database names
// it, else the type of its name.
std::string EntryTypeName(std::string_view name, std::string_view attributes, const TypeNameFn& typeName) {
  if (const char* special = SpecialFileType(attributes)) {
    static std::map<std::string, std::string> comments;  // the window thread's alone
    auto found = comments.find(special);
    // Each kind's MIME comment is looked up once and kept with its first letter raised to upper
    // case; a kind with no comment shows its MIME name instead.
    if (found == comments.end()) {
      std::string comment = MimeTypeComment(special);
      if (!comment.empty()) comment[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(comment[0])));
      found = comments.emplace(special, comment.empty() ? std::string(special) : comment).first;
    }
    return found->second;
  }
  // With no type function, a plain file's type column is empty.
  return typeName ? typeName(std::string(name)) : std::string();
}

std::string Lower(std::string_view text) {
  std::string s(text);
  // Only ASCII A to Z change; every other byte, including those of multibyte characters, stays as
  // it is.
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

unsigned RatioKey(std::string_view ratio) {
  // The whole number at the start of the first three characters; an estimate's
  // mark ("~") does not count.
  if (ratio.starts_with('~')) ratio.remove_prefix(1);
  // "~45%" drops the mark and reads "45%" as 45, "100%" reads as 100, and text with no leading
  // digits gives 0.
  const std::string head(ratio.substr(0, 3));
  const long value = std::strtol(head.c_str(), nullptr, 10);
  return static_cast<unsigned>(value);
}

// A listing's date ("MM/DD/YYYY  hh:mm:ss") as "YYYYMMDDhhmmss", which sorts in
// time order; any other text as it is.
std::string DateKey(std::string_view date) {
  // The two spaces put the time at characters 12, 15 and 18. The key takes the year from 6 to 9,
  // then month 0-1 and day 3-4, so it sorts by year before month.
  if (date.size() != 20 || date[2] != '/' || date[5] != '/') return std::string(date);
  std::string key;
  key.reserve(14);
  key.append(date.substr(6, 4)).append(date.substr(0, 2)).append(date.substr(3, 2));
  key.append(date.substr(12, 2)).append(date.substr(15, 2)).append(date.substr(18, 2));
  return key;
}

// Listed names separate folders with "/" alone: a "\" is part of a name.
std::string_view FileNamePart(std::string_view name) {
  const size_t slash = name.find_last_of('/');
  // A name ending in "/" gives an empty file name.
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

std::string_view FolderPart(std::string_view name) {
  const size_t slash = name.find_last_of('/');
  // The folder part keeps its trailing "/": "a/b/c" gives "a/b/", and a name with no "/" gives "".
  return slash == std::string_view::npos ? std::string_view() : name.substr(0, slash + 1);
}

int CompareLowered(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char ca = static_cast<unsigned char>(a[i]);
    unsigned char cb = static_cast<unsigned char>(b[i]);
    if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca - 'A' + 'a');
    if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb - 'A' + 'a');
    // Bytes compare as unsigned after ASCII lowering, so "abc" against "ABD" gives -1.
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  // When one name is a prefix of the other, the shorter one sorts first.
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::string Grouped(int64_t value) {
  return number_text::FormatNumberWithSeparators(value);
}

}  // namespace

ColumnTable DefaultColumnTable() {
  // Fields follow ListColumn's order. Every column starts visible, with its header index equal to
  // its kind, and only the name and path columns are left-aligned.
  return {{
      {167, 396, 0, 0, 100, 1, 0, 1330},
      {175, 398, 1, 2, 70, 1, 1, 1333},
      {180, 399, 2, 2, 70, 1, 2, 1335},
      {186, 397, 3, 2, 70, 1, 3, 1332},
      {192, 400, 4, 2, 75, 1, 4, 1331},
      {403, 402, 5, 1, 50, 1, 5, 1334},
      {404, 405, 6, 2, 50, 1, 6, 1336},
      {597, 598, 7, 2, 50, 1, 7, 1338},
      {631, 632, 8, 2, 50, 1, 8, 1370},
      {406, 407, 9, 2, 50, 1, 9, 1337},
      {600, 601, 10, 0, 200, 1, 10, 1339},
  }};
}

ColumnTable& ListViewColumnTable() {
  // Built from the defaults on the first call and then shared: a change made through the returned
  // reference is seen by every caller.
  static ColumnTable table = DefaultColumnTable();
  return table;
}

SortState& ListSortState() {
  // Starts on column 0, descending, and is shared the same way.
  static SortState state;
  return state;
}

std::string ColumnText(int kind, const EntryView& entry, const TypeNameFn& typeName,
                       const EntryTable* allEntries) {
  const bool folder = entry.isFolder;
  switch (kind) {
    case COL_NAME: return std::string(FileNamePart(entry.name));
    case COL_ORIGINAL: return folder ? "Folder" : number_text::GroupDigits(entry.originalSize);
    case COL_COMPRESSED:
      if (folder) return "N/A";
      // A ratio marked as an estimate comes from an estimated packed size.
      return (entry.ratio.starts_with('~') ? "~" : "") + number_text::GroupDigits(entry.packedSize);
    case COL_MODIFIED: return std::string(entry.date);
    case COL_TYPE:
      return folder ? "File Folder" : EntryTypeName(entry.name, entry.attributes, typeName);
    case COL_RATIO: return std::string(entry.ratio);
    case COL_CRC: return std::string(entry.crc);
    case COL_METHOD: return std::string(entry.method);
    case COL_ENCRYPTION: return std::string(entry.encryption);
    case COL_ATTRIBUTE: return std::string(entry.attributes);
    case COL_PATH: {
      // In flat view the entry's own name holds its folder, so "a/b/c.txt" gives "a/b/".
      if (allEntries == nullptr) return std::string(FolderPart(entry.name));
      // The up item and an index outside the table have no path.
      if (entry.isUpItem || entry.index < 0 ||
          static_cast<size_t>(entry.index) >= allEntries->size())
        return {};
      // In folder view the item's name is one component; its path is what precedes it.
      const std::string_view full = allEntries->name(static_cast<size_t>(entry.index));
      const std::string needle = folder ? std::string(entry.name) + "/" : std::string(entry.name);
      const std::string_view normalized = full;
      // A file is matched at its last occurrence: "c.txt" in "a/b/c.txt" is found at 4, giving
      // "a/b/".
      size_t pos = normalized.rfind(needle);
      if (folder) {
        // A folder item stands for the first entry below it: find the component itself.
        pos = std::string::npos;
        // The first match that starts a component wins. For "b" in "ab/b/x", the "b/" at 1 follows
        // an "a" and is skipped, so the one at 3 is taken, giving "ab/".
        for (size_t at = normalized.find(needle); at != std::string::npos;
             at = normalized.find(needle, at + 1)) {
          if (at == 0 || normalized[at - 1] == '/') {
            pos = at;
            break;
          }
        }
      }
      // A match at 0 means a top-level item, whose path is empty.
      if (pos == std::string::npos || pos == 0) return {};
      return std::string(full.substr(0, pos));
    }
    default: return {};
  }
}

bool CompareEntries(const EntryView& a, const EntryView& b, const SortState& sort,
                    const ColumnTable& columns, const TypeNameFn& typeName) {
  // The up item sorts before anything else, whatever the column or direction.
  if (a.isUpItem != b.isUpItem) return a.isUpItem;
  const bool fa = a.isFolder;
  const bool fb = b.isFolder;
  auto ordered = [&](const auto& ka, const auto& kb) {
    return sort.ascending ? ka < kb : kb < ka;
  };
  // Names compare lower-cased without copying: this runs for every pair of a big sort.
  auto byName = [&] {
    const int c = CompareLowered(FileNamePart(a.name), FileNamePart(b.name));
    return sort.ascending ? c < 0 : c > 0;
  };
  // When the column is out of range or hidden, folders keep name order and files compare equal.
  const bool sortable = sort.column >= 0 && sort.column < COL_COUNT && columns[sort.column].visible;
  if (fa && fb) {
    // Folders keep name order, except by date: a folder's own date sorts it then.
    if (!sortable || sort.column != COL_MODIFIED) return byName();
    const std::string da = DateKey(a.date), db = DateKey(b.date);
    if (da != db) return ordered(da, db);
    // Folders with equal dates fall back to name order in the same direction.
    return byName();
  }
  // Folders come before files in either direction.
  if (fa != fb) return fa;
  if (!sortable) return false;
  switch (sort.column) {
    case COL_NAME: return byName();
    case COL_ORIGINAL: return ordered(a.originalSize, b.originalSize);
    case COL_COMPRESSED: return ordered(a.packedSize, b.packedSize);
    case COL_MODIFIED: return ordered(DateKey(a.date), DateKey(b.date));
    case COL_TYPE: {
      // Types are looked up from lower-cased names, so names that differ only in ASCII case look
      // up alike.
      const std::string ta = EntryTypeName(Lower(a.name), a.attributes, typeName);
      const std::string tb = EntryTypeName(Lower(b.name), b.attributes, typeName);
      return ordered(ta, tb);
    }
    case COL_RATIO: return ordered(RatioKey(a.ratio), RatioKey(b.ratio));
    case COL_CRC: return ordered(a.crc, b.crc);
    case COL_METHOD: return ordered(a.method, b.method);
    case COL_ENCRYPTION: return ordered(a.encryption, b.encryption);
    case COL_ATTRIBUTE: return ordered(a.attributes, b.attributes);
    case COL_PATH: {
      // Folder parts compare byte by byte after lowering, trailing "/" included.
      const std::string la = Lower(a.name), lb = Lower(b.name);
      return ordered(FolderPart(la), FolderPart(lb));
    }
    default: return false;
  }
}

void SortFileRows(std::vector<uint32_t>& rows, const EntryTable& entries, const SortState& sort,
                  const ColumnTable& columns, const TypeNameFn& typeName) {
  const int column = sort.column;
  // An unknown or hidden column gives no order: the rows stay as listed.
  if (column < 0 || column >= COL_COUNT || !columns[column].visible) return;
  // Each key with its row; the row breaks ties, so equal keys keep their order.
  auto sortBy = [&](auto keyOf, auto compare) {
    using Key = decltype(keyOf(entries.View(0)));
    std::vector<std::pair<Key, uint32_t>> keyed;
    keyed.reserve(rows.size());
    for (const uint32_t row : rows) keyed.emplace_back(keyOf(entries.View(row)), row);
    std::sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
      const int c = compare(a.first, b.first);
      // Descending flips only the key order; equal keys still keep ascending row order.
      if (c != 0) return sort.ascending ? c < 0 : c > 0;
      return a.second < b.second;
    });
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = keyed[i].second;
  };
  // plain turns < into -1, 0 or 1 for the number keys, and text uses the key type's own compare.
  auto plain = [](auto a, auto b) { return a < b ? -1 : (b < a ? 1 : 0); };
  auto text = [](const auto& a, const auto& b) { return a.compare(b); };
  switch (column) {
    // Same key as byName in CompareEntries: the last component, compared lower-cased without a
    // copy.
    case COL_NAME: return sortBy([](const EntryView& e) { return FileNamePart(e.name); }, CompareLowered);
    case COL_ORIGINAL: return sortBy([](const EntryView& e) { return e.originalSize; }, plain);
    case COL_COMPRESSED: return sortBy([](const EntryView& e) { return e.packedSize; }, plain);
    case COL_MODIFIED: return sortBy([](const EntryView& e) { return DateKey(e.date); }, text);
    case COL_TYPE:
      return sortBy([&](const EntryView& e) { return EntryTypeName(Lower(e.name), e.attributes, typeName); },
                    text);
    case COL_RATIO: return sortBy([](const EntryView& e) { return RatioKey(e.ratio); }, plain);
    case COL_CRC: return sortBy([](const EntryView& e) { return e.crc; }, text);
    case COL_METHOD: return sortBy([](const EntryView& e) { return e.method; }, text);
    case COL_ENCRYPTION: return sortBy([](const EntryView& e) { return e.encryption; }, text);
    case COL_ATTRIBUTE: return sortBy([](const EntryView& e) { return e.attributes; }, text);
    case COL_PATH: return sortBy([](const EntryView& e) { return FolderPart(e.name); }, CompareLowered);
    default: return;
  }
}

std::optional<std::array<int32_t, 4>> DecodeColumnRecord(const std::vector<uint8_t>& bytes) {
  if (bytes.size() != 16) return std::nullopt;
  std::array<int32_t, 4> out{};
  // Each group of four bytes is read least significant first, giving alignment, title id, width
  // and command id, the order EncodeColumnRecord writes.
  for (size_t i = 0; i < 4; ++i) out[i] = static_cast<int32_t>(GetLe32(&bytes[i * 4]));
  return out;
}

std::vector<uint8_t> EncodeColumnRecord(const ListColumn& column) {
  const int32_t fields[4] = {column.alignment, column.titleId, column.width, column.commandId};
  std::vector<uint8_t> bytes;
  for (const int32_t field : fields)
    for (int k = 0; k < 4; ++k)
      bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(field) >> (8 * k)));
  return bytes;
}

bool IsValidHeaderOrder(const std::array<int, COL_COUNT>& order) {
  std::array<bool, COL_COUNT> seen{};
  for (const int v : order) {
    // With every value in range and none repeated, each kind appears exactly once; {0, 0, 2, ...}
    // fails at the second 0.
    if (v < 0 || v >= COL_COUNT || seen[v]) return false;
    seen[v] = true;
  }
  return true;
}

void SelectionTotals::Add(const ArchiveItem& item) {
  // The up item counts as neither a file nor a folder.
  if (item.isUpItem) return;
  if (item.isFolder) ++folders;
  else ++files;
  // A folder item adds its own sizes here as well as its count.
  original += static_cast<int64_t>(item.originalSize);
  compressed += static_cast<int64_t>(item.packedSize);
}

std::string SelectionSummaryText(const SelectionTotals& t, bool archiveOpen) {
  char buf[512];
  if (t.files > 0) {
    // The ratio text needs both totals to be positive; otherwise only the counts show.
    if (t.original > 0 && t.compressed > 0) {
      // Per mille of packed against original in full width, rounded, shown to a tenth.
      const int64_t ratio = std::min<int64_t>(number_text::ComputeRatioPerMille(t.compressed, t.original), 1000);
      // A selection that also holds folders names both counts; 725 per mille prints as "72.5%".
      if (t.folders > 0)
        std::snprintf(buf, sizeof buf,
                      "%s file(s), %s folder(s) in selection [Original %s bytes, Compressed %s, "
                      "Ratio: %d.%d%%].",
                      Grouped(t.files).c_str(), Grouped(t.folders).c_str(),
                      Grouped(t.original).c_str(), Grouped(t.compressed).c_str(),
                      static_cast<int>(ratio / 10), static_cast<int>(ratio % 10));
      else
        std::snprintf(buf, sizeof buf,
                      "%s files selected [Original: %s bytes, Compressed: %s, Ratio: %d.%d%%].",
                      Grouped(t.files).c_str(), Grouped(t.original).c_str(),
                      Grouped(t.compressed).c_str(), static_cast<int>(ratio / 10),
                      static_cast<int>(ratio % 10));
      // snprintf cuts any text past 511 characters and keeps buf terminated.
      return buf;
    }
    std::snprintf(buf, sizeof buf, "%s files, %s folders in selection.", Grouped(t.files).c_str(),
                  Grouped(t.folders).c_str());
    return buf;
  }
  // Folders alone get a count without sizes.
  if (t.folders > 0) {
    std::snprintf(buf, sizeof buf, "%s folders selected.", Grouped(t.folders).c_str());
    return buf;
  }
  // With nothing selected, the text depends on whether an archive is open.
  return archiveOpen ? "No Items Selected" : "Ready. No ZIP File Loaded...";
}
