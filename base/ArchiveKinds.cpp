/*
 * Holds the one table of archive kinds and every lookup over it: by code, by extension, by second
 * extension and by filter index. Each row carries a capability record built by per-family helpers
 * from a read-only base. The table is a function-local static built on first use, so the row
 * pointers and references handed out stay valid for the program's life. Extension lookups
 * lower-case their input before comparing with the lower-case table entries. The filter and
 * desktop-type builders walk the table in order and split its ';'-separated fields.
 */
#include "ArchiveKinds.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>

namespace {

// One bit per encryption kind 1 to 4, giving 0x1E.
constexpr unsigned kAllZipEncryption = (1u << ARCHIVE_ENC_TRADITIONAL) | (1u << ARCHIVE_ENC_AES128) |
                                       (1u << ARCHIVE_ENC_AES192) | (1u << ARCHIVE_ENC_AES256);

ArchiveCapabilities ReadOnly() {
  ArchiveCapabilities caps;
  caps.canList = caps.canTest = caps.canExtract = true;
  return caps;
}

ArchiveCapabilities Zip() {
  ArchiveCapabilities caps = ReadOnly();
  caps.canAdd = caps.canDelete = true;
  caps.canEditComment = caps.canReadComment = true;
  caps.encryptKinds = kAllZipEncryption;
  caps.readsEncrypted = true;
  caps.writesSplit = true;
  caps.storesFolders = true;
  // Only the ZIP family replaces an archive by itself and deletes by entry name.
  caps.replacesByItself = true;
  caps.deletesByEntryName = true;
  caps.methods = {"Store", "Deflate", "Deflate64"};
  // The end-of-central-directory record alone.
  caps.emptyHead = "PK\x05\x06";
  // 22 bytes in all: EmptyArchiveBytes pads the four signature bytes with 18 zeros.
  caps.emptySize = 22;
  return caps;
}

ArchiveCapabilities Tar() {
  ArchiveCapabilities caps = ReadOnly();
  caps.canAdd = caps.canDelete = true;
  caps.storesFolders = true;
  caps.checksEntryData = false;  // a header checksum only
  caps.methods = {"Store"};
  // One empty record of twenty blocks.
  caps.emptySize = 10240;
  // A TAR header holds no version; the suite always showed this one.
  caps.shownVersion = 32;
  return caps;
}

// One member per file; a new member replaces the archive, nothing is deleted.
ArchiveCapabilities Gzip() {
  ArchiveCapabilities caps = ReadOnly();
  caps.canAdd = true;
  caps.holdsOneFile = true;
  caps.canReadComment = true;
  caps.methods = {"Deflate"};
  return caps;
}

// Added to as a TAR and packed again whole; it comes into being with its first files.
ArchiveCapabilities CompressedTar() {
  // Starts from the empty record, not ReadOnly, so canList, canTest and canExtract stay false and
  // the row offers adding only.
  ArchiveCapabilities caps;
  caps.canAdd = true;
  caps.storesFolders = true;
  caps.methods = {"Deflate"};
  return caps;
}

ArchiveCapabilities Lha() {
  ArchiveCapabilities caps = ReadOnly();
  caps.canAdd = caps.canDelete = true;
  caps.methods = {"-lh0-", "-lh5-"};
  return caps;
}

ArchiveCapabilities Arj() {
  ArchiveCapabilities caps = ReadOnly();
  caps.canReadComment = true;
  return caps;
}

ArchiveCapabilities Rar() {
  ArchiveCapabilities caps = ReadOnly();
  caps.canReadComment = true;
  caps.readsEncrypted = true;
  caps.readsSplit = true;
  return caps;
}

// A help file stores no checksum at all.
ArchiveCapabilities Chm() {
  ArchiveCapabilities caps = ReadOnly();
  caps.checksEntryData = false;
  return caps;
}

// A cabinet set is read forward from the part that is opened.
ArchiveCapabilities Cab() {
  ArchiveCapabilities caps = ReadOnly();
  caps.readsSplit = true;
  return caps;
}

// Each byte goes through unsigned char, since passing a negative char to tolower is undefined;
// Upper below does the same.
std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string Upper(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

// The extension runs from the last dot, dot included, only when that dot comes after the last
// slash or backslash: "x.TAR" gives ".TAR", while "a.b/c" and "file" give empty.
std::string_view ExtensionOf(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  const size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return path.substr(dot);
}

}  // namespace

const std::vector<ArchiveTypeRow>& ArchiveTypeTable() {
  // Table order sets the order of the filters, desktop types and open-dialog groups built below.
  static const std::vector<ArchiveTypeRow> table = {
      {.code = ARCHIVE_ZIP, .extension = ".zip", .desktopTypes = "application/zip", .shortName = "ZIP",
       .description = "ZIP Archive", .zipAdapter = true, .alsoReadAs = ".zipx", .openGroup = "ZIP Files",
       .newArchivePlace = 1,
       .inArchiveFilter = true, .capabilities = Zip()},
      {.code = ARCHIVE_JAR, .extension = ".jar", .desktopTypes = "application/x-java-archive", .shortName = "JAR",
       .description = "Java Archive", .zipAdapter = true, .openGroup = "JAR Files", .newArchivePlace = 2,
       .inArchiveFilter = true, .capabilities = Zip()},
      {.code = ARCHIVE_GZ, .extension = ".gz", .desktopTypes = "application/gzip", .shortName = "GZ",
       .description = "GZip Archive", .openGroup = "GZ Files", .newArchivePlace = 3, .inArchiveFilter = true,
       .capabilities = Gzip()},
      {.code = ARCHIVE_LZH, .extension = ".lzh", .desktopTypes = "application/x-lha;application/x-lzh-compressed",
       .shortName = "LZH", .description = "LZHarc Archive", .alsoReadAs = ".lhz", .openGroup = "LZH/LHA Files",
       .newArchivePlace = 4, .inArchiveFilter = true, .capabilities = Lha()},
      {.code = ARCHIVE_LHA, .extension = ".lha", .desktopTypes = "application/x-lha;application/x-lzh-compressed",
       .shortName = "LHA", .description = "LHArc Archive", .openGroup = "LZH/LHA Files", .newArchivePlace = 5,
       .inArchiveFilter = true, .capabilities = Lha()},
      {.code = ARCHIVE_TAR, .extension = ".tar", .desktopTypes = "application/x-tar", .shortName = "TAR",
       .description = "Tape Archiver", .alsoReadAs = ".gtar;.gem", .openGroup = "TAR Files", .newArchivePlace = 6, .inArchiveFilter = true,
       .capabilities = Tar()},
      // Known by name only: no reader here, so the desktop keeps them with the user's program.
      {.code = ARCHIVE_TAZ, .extension = ".taz", .shortName = "TAZ", .description = "TarZ Archive"},
      // Read as GZIP data, by content; written as a TAR packed into GZIP.
      {.code = ARCHIVE_TGZ, .extension = ".tgz", .desktopTypes = "application/x-compressed-tar", .shortName = "TGZ",
       .description = "TarGZip Archive", .openGroup = "GZ Files", .newArchivePlace = 7, .inArchiveFilter = true,
       .capabilities = CompressedTar()},
      {.code = ARCHIVE_ARJ, .extension = ".arj", .desktopTypes = "application/x-arj", .shortName = "ARJ",
       .description = "Arj Archive", .openGroup = "ARJ Files", .capabilities = Arj()},
      {.code = ARCHIVE_Z, .extension = ".z", .shortName = "Z", .description = "Z Archive"},
      {.code = ARCHIVE_ARC, .extension = ".arc", .shortName = "ARC", .description = "Arc Archive"},
      {.code = ARCHIVE_CAB, .extension = ".cab", .desktopTypes = "application/vnd.ms-cab-compressed",
       .shortName = "CAB", .description = "Cab Archive", .openGroup = "CAB Files", .capabilities = Cab()},
      {.code = ARCHIVE_RAR, .extension = ".rar", .desktopTypes = "application/vnd.rar;application/x-rar",
       .shortName = "RAR", .description = "Rar Archive", .openGroup = "RAR Files", .capabilities = Rar()},
      // Opened when asked to; a file that merely ends in .chm is not taken for one.
      {.code = ARCHIVE_CHM, .extension = ".chm", .shortName = "CHM", .description = "Compiled Help",
       .signature = "ITSF", .knownByExtension = false, .openGroup = "CHM Files", .capabilities = Chm()},
  };
  return table;
}

const ArchiveCapabilities& ArchiveCapabilitiesOf(int typeCode) {
  static const ArchiveCapabilities none;
  // The first row with the code answers. Rows without a reader (TAZ, Z, ARC) return their own
  // all-false record, not `none`.
  for (const auto& row : ArchiveTypeTable())
    if (row.code == typeCode) return row.capabilities;
  return none;
}

// True for every row, including the name-only kinds and CHM.
bool IsKnownArchiveType(int code) {
  return std::any_of(ArchiveTypeTable().begin(), ArchiveTypeTable().end(),
                     [&](const ArchiveTypeRow& row) { return row.code == code; });
}

const ArchiveTypeRow* FindArchiveTypeByCode(int code) {
  for (const auto& row : ArchiveTypeTable())
    if (row.code == code && row.knownByExtension) return &row;
  return nullptr;
}

const ArchiveTypeRow* FindArchiveTypeByExtension(std::string_view extensionWithDot) {
  // Lower-cased so ".ZIP" finds the ".zip" row; the argument must carry its dot, as ExtensionOf
  // returns it.
  const std::string ext = Lower(extensionWithDot);
  for (const auto& row : ArchiveTypeTable())
    if (row.knownByExtension && ext == row.extension) return &row;
  return nullptr;
}

std::vector<std::string> AlsoReadAs(const ArchiveTypeRow& row) {
  std::vector<std::string> extensions;
  // A null field reads as no further extensions.
  std::string_view names = row.alsoReadAs != nullptr ? row.alsoReadAs : "";
  while (!names.empty()) {
    // find gives npos when no ';' is left, and the min turns that into the length of the rest.
    const size_t end = std::min(names.find(';'), names.size());
    // Empty pieces are skipped, so ";;" adds nothing and ".gtar;.gem" gives ".gtar" and ".gem".
    if (end > 0) extensions.emplace_back(names.substr(0, end));
    // Drops the piece and its ';'; the min stops at the end when the last piece had no ';' after
    // it.
    names.remove_prefix(std::min(end + 1, names.size()));
  }
  return extensions;
}

namespace {
// Needs an already lower-cased extension. It returns the first row, in table order, whose second
// extensions include it.
const ArchiveTypeRow* FindArchiveTypeAlsoReadAs(const std::string& lowerExtension) {
  for (const auto& row : ArchiveTypeTable())
    for (const std::string& also : AlsoReadAs(row))
      if (lowerExtension == also) return &row;
  return nullptr;
}
}  // namespace

const ArchiveTypeRow* FindArchiveTypeReadAs(std::string_view extensionWithDot) {
  const std::string ext = Lower(extensionWithDot);
  // This loop ignores knownByExtension, unlike FindArchiveTypeByExtension, so ".chm" finds the CHM
  // row here.
  for (const auto& row : ArchiveTypeTable())
    if (ext == row.extension) return &row;
  if (const ArchiveTypeRow* row = FindArchiveTypeAlsoReadAs(ext)) return row;
  // The older naming of RAR volumes after x.rar: x.r00, x.r01 ...; the reader
  // goes back to x.rar and reads the set from there.
  if (ext.size() == 4 && ext[1] == 'r' && std::isdigit(static_cast<unsigned char>(ext[2])) &&
      std::isdigit(static_cast<unsigned char>(ext[3])))
    return FindArchiveTypeByCode(ARCHIVE_RAR);
  return nullptr;
}

bool IsSupportedArchiveExtension(std::string_view path) {
  const auto ext = ExtensionOf(path);
  // A path with no extension is refused. CHM's own extension is not accepted here, and neither are
  // ".r00"-style volume names.
  return !ext.empty() && (FindArchiveTypeByExtension(ext) != nullptr || FindArchiveTypeAlsoReadAs(Lower(ext)) != nullptr);
}

bool IsZipAdapterType(int code) {
  for (const auto& row : ArchiveTypeTable())
    if (row.code == code) return row.zipAdapter;
  return false;
}

int ZipAdapterTypeOfName(std::string_view path) {
  const ArchiveTypeRow* row = FindArchiveTypeByExtension(ExtensionOf(path));
  // "a.jar" gives JAR, while "a.tar", "a.zipx" and a name without an extension all give ZIP.
  return row != nullptr && row->zipAdapter ? row->code : ARCHIVE_ZIP;
}

std::string ArchiveFilterTitle(const ArchiveTypeRow& row) {
  return std::string(row.shortName) + " Files (*" + row.extension + ")";
}

std::string ArchiveFilterText(const std::vector<const ArchiveTypeRow*>& kinds) {
  std::string text;
  // Each kind adds its title and pattern, each followed by '|', and the extra '|' closes the list.
  // ZIP alone gives "ZIP Files (*.zip)|*.zip||"; no kinds at all give "|".
  for (const ArchiveTypeRow* row : kinds) text += ArchiveFilterTitle(*row) + "|*" + row->extension + "|";
  return text + "|";
}

std::vector<std::string> ArchiveDesktopTypes() {
  // Kinds without a reader name none and stay with the user's program.
  std::vector<std::string> types;
  for (const ArchiveTypeRow& row : ArchiveTypeTable()) {
    // CHM is skipped. Rows without a reader keep desktopTypes "" and add nothing.
    if (!row.knownByExtension) continue;
    std::string_view names = row.desktopTypes;
    while (!names.empty()) {
      const size_t end = std::min(names.find(';'), names.size());
      const std::string type(names.substr(0, end));
      names.remove_prefix(std::min(end + 1, names.size()));
      // Only the first appearance is kept: LZH and LHA name the same two types, which are listed
      // once, at LZH's place.
      if (!type.empty() && std::find(types.begin(), types.end(), type) == types.end()) types.push_back(type);
    }
  }
  return types;
}

std::vector<const ArchiveTypeRow*> ArchiveFilterKinds() {
  // In table order these are ZIP, JAR, GZ, LZH, LHA, TAR and TGZ.
  return ArchiveKindsWhere([](const ArchiveTypeRow& row) { return row.inArchiveFilter; });
}

std::string ArchiveFilterText() { return ArchiveFilterText(ArchiveFilterKinds()); }

const ArchiveTypeRow* FindArchiveTypeByFilterIndex(int oneBasedIndex) {
  const auto kinds = ArchiveFilterKinds();
  // Index 1 is ZIP and 7 is TGZ; 0, negatives and indexes past the list give null. The pointer is
  // into the static table, so it outlives `kinds`.
  if (oneBasedIndex < 1 || oneBasedIndex > static_cast<int>(kinds.size())) return nullptr;
  return kinds[oneBasedIndex - 1];
}

std::string OpenArchiveFilterText() {
  // The entries in the order their first kind has in the table.
  std::vector<std::pair<std::string, std::vector<std::string>>> entries;
  for (const ArchiveTypeRow& row : ArchiveTypeTable()) {
    // Rows without an open group (TAZ, Z, ARC) are left out of the dialog.
    if (row.openGroup == nullptr) continue;
    auto entry = std::find_if(entries.begin(), entries.end(),
                              [&](const auto& e) { return e.first == row.openGroup; });
    // A group is created at its first row, and later rows of the same title append to it: TGZ
    // joins "GZ Files" after GZ, and LHA joins after LZH.
    if (entry == entries.end()) entry = entries.insert(entries.end(), {row.openGroup, {}});
    entry->second.push_back(row.extension);
    for (const std::string& also : AlsoReadAs(row)) entry->second.push_back(also);
  }
  auto patterns = [](const std::vector<std::string>& extensions) {
    std::string out;
    for (const std::string& extension : extensions)
      out += (out.empty() ? "*" : ";*") + extension + ";*" + Upper(extension);
    return out;
  };
  std::vector<std::string> all;
  std::string each;
  for (const auto& [title, extensions] : entries) {
    // `all` gathers every group's extensions in group order, for the leading "All Archives" entry.
    all.insert(all.end(), extensions.begin(), extensions.end());
    each += title + "|" + patterns(extensions) + "|";
  }
  // The trailing "All Files|*||" closes the text with the same doubled '|' that ArchiveFilterText
  // uses.
  return "All Archives|" + patterns(all) + "|" + each + "All Files|*||";
}
