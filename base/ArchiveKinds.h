// The one table of archive kinds: each row a type code, its names and
// extensions, where the dialogs offer it, and its capability record. Every
// program and dialog that lists kinds or decides by extension reads this table,
// so a new format is one row here plus its handler.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ArchiveCapabilities.h"

enum ArchiveTypeCode : int {
  ARCHIVE_NONE = 0,
  ARCHIVE_ZIP = 0x1000,
  ARCHIVE_ARJ = 0x1001,
  ARCHIVE_JAR = 0x1002,
  ARCHIVE_LHA = 0x1003,
  ARCHIVE_LZH = 0x1004,
  ARCHIVE_TAR = 0x1005,
  ARCHIVE_TGZ = 0x1006,
  ARCHIVE_TAZ = 0x1007,
  ARCHIVE_GZ = 0x1008,
  ARCHIVE_Z = 0x1009,
  ARCHIVE_ARC = 0x1010,
  ARCHIVE_CAB = 0x1011,
  ARCHIVE_RAR = 0x1012,
  ARCHIVE_CHM = 0x1013,
};

struct ArchiveTypeRow {
  int code = ARCHIVE_NONE;
  const char* extension = "";       // its own, lower case, with its dot
  const char* desktopTypes = "";    // its shared-mime-info names, ';' between them; "" claims none
  const char* shortName = "";       // "ZIP"; dialogs show it as "ZIP Files (*.zip)"
  const char* description = "";
  bool zipAdapter = false;          // read and written by the zip adapter, not the engine
  // More extensions read as this kind, ';'-separated (".lhz"; ".gtar;.gem", which
  // the desktop's MIME database gives the types this kind claims).
  const char* alsoReadAs = nullptr;
  const char* signature = nullptr;  // what the file must start with where the name is not enough
  // False for CHM: a help file is opened as an archive only when asked to, and
  // the suite does not claim the type on the desktop.
  bool knownByExtension = true;
  const char* openGroup = nullptr;  // the open dialog's entry it shows under; null: not offered
  int newArchivePlace = 0;          // 1-based place in the new-archive dialog; 0: not offered
  bool inArchiveFilter = false;     // offered where a dialog picks an existing archive by kind
  ArchiveCapabilities capabilities{};  // the empty record: no reader
};

// Every kind, in table order.
const std::vector<ArchiveTypeRow>& ArchiveTypeTable();
// Whether the code is a row of the table.
bool IsKnownArchiveType(int code);
// Among the kinds known by extension.
const ArchiveTypeRow* FindArchiveTypeByCode(int code);
// The kind a file of this extension is taken for (drops, the command line, file
// types); CHM and second extensions are not.
const ArchiveTypeRow* FindArchiveTypeByExtension(std::string_view extensionWithDot);
// The kind a reader tries for a file of this extension, second extensions and CHM included.
const ArchiveTypeRow* FindArchiveTypeReadAs(std::string_view extensionWithDot);
// The row's further extensions read as its kind (".gtar", ".gem"), lower case.
std::vector<std::string> AlsoReadAs(const ArchiveTypeRow& row);
// Whether a dropped or given file of this name is opened as an archive: its
// kind's own extension or a second one (the desktop hands those over too).
bool IsSupportedArchiveExtension(std::string_view path);
bool IsZipAdapterType(int code);
// The zip adapter's kind for a file name: its own when the extension names one
// (".jar"), ZIP otherwise.
int ZipAdapterTypeOfName(std::string_view path);

// "ZIP Files (*.zip)".
std::string ArchiveFilterTitle(const ArchiveTypeRow& row);
// "ZIP Files (*.zip)|*.zip|...||": one entry per kind, for a file dialog.
std::string ArchiveFilterText(const std::vector<const ArchiveTypeRow*>& kinds);
// The rows `wanted` keeps, in table order.
template <typename Predicate>
std::vector<const ArchiveTypeRow*> ArchiveKindsWhere(Predicate wanted) {
  std::vector<const ArchiveTypeRow*> kinds;
  for (const ArchiveTypeRow& row : ArchiveTypeTable())
    if (wanted(row)) kinds.push_back(&row);
  return kinds;
}

// The desktop's names (shared-mime-info types) of the kinds the suite reads,
// each once, in table order: what the explorer and the installer claim.
std::vector<std::string> ArchiveDesktopTypes();

// The kinds a dialog that picks an existing archive by kind offers, its filter
// text, and the kind of its 1-based filter index (null outside it).
std::vector<const ArchiveTypeRow*> ArchiveFilterKinds();
std::string ArchiveFilterText();
const ArchiveTypeRow* FindArchiveTypeByFilterIndex(int oneBasedIndex);

// The open dialog's filter: every kind the suite opens all at once first, then
// each entry of kinds, then every file. Names on the desktop may be in capitals,
// so each extension is offered both ways.
std::string OpenArchiveFilterText();
