/*
 * Checks the archive type table and the functions built on it. The tests look kinds up by
 * extension, by read-as suffix, by code and by filter index, and check that rows are unique and
 * consistent. They compare desktop MIME types against the system's shared-mime-info database and
 * pin the bytes of empty archives, the filter strings and the damage texts.
 */
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "ArchiveRecords.h"
#include "ResultCodes.h"
#include "SystemMimeDatabase.h"

// Names decide kinds in three ways: what a file is taken for (drops, the command
// line, the desktop's file types), what a reader tries, and the zip adapter's kind.
TEST(ArchiveKinds, ExtensionsDecideKindsAsBefore) {
  const struct {
    const char* extension;
    int byExtension;  // 0: not taken for an archive by its name
    // The kind a reader tries for that suffix; 0 for none.
    int readAs;
  } cases[] = {
      {".zip", ARCHIVE_ZIP, ARCHIVE_ZIP}, {".JAR", ARCHIVE_JAR, ARCHIVE_JAR}, {".Lzh", ARCHIVE_LZH, ARCHIVE_LZH},
      {".lhz", 0, ARCHIVE_LZH},           {".chm", 0, ARCHIVE_CHM},           {".taz", ARCHIVE_TAZ, ARCHIVE_TAZ},
      {".txt", 0, 0},                     {"", 0, 0},
      {".r00", 0, ARCHIVE_RAR},           {".R17", 0, ARCHIVE_RAR},           {".r0", 0, 0},
      {".rar", ARCHIVE_RAR, ARCHIVE_RAR}, {".rxx", 0, 0},
  };
  // Lookups ignore case (".JAR", ".Lzh"). Some suffixes are read without being taken for an
  // archive by name, such as ".lhz" and numbered RAR volumes: ".r00" and ".R17" count, but ".r0"
  // and ".rxx" do not.
  for (const auto& c : cases) {
    const ArchiveTypeRow* byExtension = FindArchiveTypeByExtension(c.extension);
    const ArchiveTypeRow* readAs = FindArchiveTypeReadAs(c.extension);
    EXPECT_EQ(byExtension ? byExtension->code : 0, c.byExtension) << c.extension;
    EXPECT_EQ(readAs ? readAs->code : 0, c.readAs) << c.extension;
  }
  // Only the last name's suffix counts, so "/a.zip/b" is no archive; ".chm" is read but not
  // offered by name.
  EXPECT_TRUE(IsSupportedArchiveExtension("/a/b.TGZ"));
  EXPECT_FALSE(IsSupportedArchiveExtension("/a.zip/b"));
  EXPECT_FALSE(IsSupportedArchiveExtension("/help/manual.chm"));
  // CHM has no row, so it is read yet has no lookup by code.
  EXPECT_EQ(FindArchiveTypeByCode(ARCHIVE_CHM), nullptr) << "CHM is the engine's alone";
  // The zip adapter's kind comes from the last suffix only, and any name outside its own kinds
  // falls back to ZIP, as ".tar" shows.
  EXPECT_EQ(ZipAdapterTypeOfName("/d/lib.Jar"), ARCHIVE_JAR);
  EXPECT_EQ(ZipAdapterTypeOfName("/d/x.jar.zip"), ARCHIVE_ZIP);
  EXPECT_EQ(ZipAdapterTypeOfName("/d.jar/notes"), ARCHIVE_ZIP);
  EXPECT_EQ(ZipAdapterTypeOfName("/d/data.tar"), ARCHIVE_ZIP) << "only the zip adapter's kinds";
  EXPECT_TRUE(IsZipAdapterType(ARCHIVE_JAR));
  EXPECT_FALSE(IsZipAdapterType(ARCHIVE_TAR));
  EXPECT_FALSE(IsZipAdapterType(0x1020));
}

TEST(ArchiveKinds, RowsAreConsistent) {
  std::set<int> codes, places;
  std::set<std::string> extensions;
  for (const ArchiveTypeRow& row : ArchiveTypeTable()) {
    // Codes must be unique, and so must every extension across all rows, AlsoReadAs ones included.
    EXPECT_TRUE(codes.insert(row.code).second) << row.shortName;
    EXPECT_TRUE(extensions.insert(row.extension).second) << row.extension;
    for (const std::string& also : AlsoReadAs(row)) EXPECT_TRUE(extensions.insert(also).second) << also;
    // A row offered for new archives must be writable, and a row that can be empty must be
    // offered.
    if (row.newArchivePlace != 0) {
      EXPECT_TRUE(places.insert(row.newArchivePlace).second) << row.shortName;
      EXPECT_TRUE(row.capabilities.canAdd) << row.shortName << " is offered for new archives but cannot be written";
    }
    if (row.capabilities.CanBeEmpty()) {
      EXPECT_NE(row.newArchivePlace, 0) << row.shortName;
    }
    // Capabilities come back as a reference to the row's own field.
    EXPECT_EQ(&ArchiveCapabilitiesOf(row.code), &row.capabilities);
  }
  EXPECT_FALSE(ArchiveCapabilitiesOf(0x1020).canList);
  // Unique places whose largest equals their count fill 1 to that count, provided none is below 1.
  EXPECT_EQ(*places.rbegin(), static_cast<int>(places.size())) << "places run 1, 2, ... without gaps";
}

// The names the desktop is given are the system's own: every type exists in
// shared-mime-info, and the system takes each kind's extension for one of them.
TEST(ArchiveKinds, DesktopNamesAreTheSystemMimeDatabases) {
  const SystemMimeDatabase mime;
  ASSERT_TRUE(mime.loaded()) << "no MIME database (shared-mime-info)";
  for (const ArchiveTypeRow& row : ArchiveTypeTable()) {
    SCOPED_TRACE(row.shortName);
    // What the open dialog offers is what the suite reads (TGZ as GZIP data).
    const bool claimed = row.knownByExtension && row.openGroup != nullptr;
    std::set<std::string> canonical;
    std::stringstream names(row.desktopTypes);
    for (std::string type; std::getline(names, type, ';');) {
      EXPECT_TRUE(mime.Knows(type)) << type << " is no type of the MIME database";
      // Aliases are reduced to canonical names before they are compared.
      canonical.insert(mime.Canonical(type));
    }
    if (!claimed) {
      EXPECT_TRUE(canonical.empty()) << "a kind the suite does not open by name claims a type";
      continue;
    }
    const std::string system = mime.TypeOfExtension(row.extension);
    // The type the system gives the row's extension must be among the row's own types.
    EXPECT_TRUE(canonical.count(mime.Canonical(system)))
        << "the system takes *" << row.extension << " for " << system << ", not named here";
  }
  // Those names are what the explorer and the installer claim, and only those.
  std::set<std::string> all;
  for (const ArchiveTypeRow& row : ArchiveTypeTable()) {
    std::stringstream names(row.desktopTypes);
    for (std::string type; std::getline(names, type, ';');) all.insert(type);
  }
  const std::vector<std::string> claimed = ArchiveDesktopTypes();
  // ArchiveDesktopTypes must equal the union of every row's types, with each listed once.
  EXPECT_EQ(std::set<std::string>(claimed.begin(), claimed.end()), all);
  EXPECT_EQ(std::set<std::string>(claimed.begin(), claimed.end()).size(), claimed.size()) << "each once";
  // A file the desktop hands over for a claimed type opens as that type: every
  // name the system gives such a type (*.gtar is a tar, *.zipx a ZIP) is read.
  for (const std::string& type : claimed) {
    for (const std::string& extension : mime.ExtensionsOf(type)) {
      SCOPED_TRACE(type + " *" + extension);
      const std::string name = "x" + extension;
      EXPECT_TRUE(IsSupportedArchiveExtension(name)) << "claimed, but not opened as an archive";
      // The row is found by the part after the last dot only, so ".tar.gz" would be looked up as
      // ".gz".
      const ArchiveTypeRow* row = FindArchiveTypeReadAs(extension.substr(extension.rfind('.')));
      ASSERT_NE(row, nullptr);
      std::set<std::string> types;
      std::stringstream names(row->desktopTypes);
      for (std::string t; std::getline(names, t, ';');) types.insert(mime.Canonical(t));
      // A suffix read by the GZ row is accepted whatever type claimed it.
      EXPECT_TRUE(types.count(mime.Canonical(type)) || row->code == ARCHIVE_GZ)
          << "read as " << row->shortName;
    }
  }
}

TEST(ArchiveKinds, RecordsSayWhatAnEmptyArchiveIs) {
  // An empty ZIP-family archive is the end-of-central-directory record alone, 22 bytes; an empty
  // tar is 10240 zero bytes, twenty 512-byte blocks.
  EXPECT_EQ(ArchiveCapabilitiesOf(ARCHIVE_JAR).EmptyArchiveBytes(), std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  EXPECT_EQ(ArchiveCapabilitiesOf(ARCHIVE_TAR).EmptyArchiveBytes(), std::string(10240, '\0'));
  EXPECT_FALSE(ArchiveCapabilitiesOf(ARCHIVE_GZ).CanBeEmpty()) << "a GZIP file holds one file";
  EXPECT_EQ(ArchiveCapabilitiesOf(ARCHIVE_TAR).shownVersion, 32);
  EXPECT_EQ(ArchiveCapabilitiesOf(ARCHIVE_ZIP).shownVersion, 0);
}

TEST(ArchiveKinds, FiltersListTheTableKinds) {
  // Labels and patterns alternate and end with an empty pair. Filter indices count the pairs from
  // 1, so TGZ, the seventh, is 7, and 0 and 8 find nothing.
  EXPECT_EQ(ArchiveFilterText(),
            "ZIP Files (*.zip)|*.zip|JAR Files (*.jar)|*.jar|GZ Files (*.gz)|*.gz|LZH Files (*.lzh)|*.lzh|"
            "LHA Files (*.lha)|*.lha|TAR Files (*.tar)|*.tar|TGZ Files (*.tgz)|*.tgz||");
  ASSERT_NE(FindArchiveTypeByFilterIndex(7), nullptr);
  EXPECT_EQ(FindArchiveTypeByFilterIndex(7)->code, ARCHIVE_TGZ);
  EXPECT_EQ(FindArchiveTypeByFilterIndex(8), nullptr);
  EXPECT_EQ(FindArchiveTypeByFilterIndex(0), nullptr);
  // The open filter lists each pattern in lower and upper case, with all archives first and all
  // files last.
  EXPECT_EQ(OpenArchiveFilterText(),
            "All Archives|*.zip;*.ZIP;*.zipx;*.ZIPX;*.jar;*.JAR;*.gz;*.GZ;*.tgz;*.TGZ;*.lzh;*.LZH;*.lhz;*.LHZ;"
            "*.lha;*.LHA;*.tar;*.TAR;*.gtar;*.GTAR;*.gem;*.GEM;*.arj;*.ARJ;*.cab;*.CAB;*.rar;*.RAR;*.chm;*.CHM|"
            "ZIP Files|*.zip;*.ZIP;*.zipx;*.ZIPX|JAR Files|*.jar;*.JAR|GZ Files|*.gz;*.GZ;*.tgz;*.TGZ|"
            "LZH/LHA Files|*.lzh;*.LZH;*.lhz;*.LHZ;*.lha;*.LHA|TAR Files|*.tar;*.TAR;*.gtar;*.GTAR;*.gem;*.GEM|"
            "ARJ Files|*.arj;*.ARJ|CAB Files|*.cab;*.CAB|RAR Files|*.rar;*.RAR|CHM Files|*.chm;*.CHM|All Files|*||");
}

TEST(ArchiveResultText, DamageTextsNameTheArchivesOwnKind) {
  struct Case {
    int code;
    int type;
    const char* text;
  } const cases[] = {
      {AR_UNEXPECTED_EOF, ARCHIVE_TAR, "Unexpected end of TAR archive"},
      {AR_BAD_STRUCTURE, ARCHIVE_CAB, "CAB archive structure invalid"},
      // A help file is opened only when asked to, and is still no zip file.
      {AR_UNEXPECTED_EOF, ARCHIVE_CHM, "Unexpected end of CHM archive"},
      {AR_BAD_STRUCTURE, ARCHIVE_ZIP, "Zip file structure invalid"},
      {AR_BAD_CRC, ARCHIVE_LHA, "Bad CRC"},
      {AR_NAME_TOO_LONG, ARCHIVE_TAR,
       "File name too long: the destination's file system does not take a name or path this long"},
  };
  // A damage text names the archive's own kind, ZIP reads "Zip file", and a CRC error names no
  // kind.
  for (const Case& c : cases) EXPECT_EQ(ArchiveResultText(c.code, c.type), c.text) << c.code;
}
