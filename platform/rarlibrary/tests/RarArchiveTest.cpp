// The container walk: self-extractor prefixes, files split over volumes, and
// headers that need a password.
#include <gtest/gtest.h>

#include <unistd.h>

#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <vector>
#include <fstream>
#include <string>

#include "RarArchive.h"
#include "TestPaths.h"

namespace fs = std::filesystem;

namespace {

const fs::path kFixtures = fs::path(BRONTAL_OUTSIDE_FIXTURES) / "rar-rarfile";

// Takes the set's names from the first name. A later part's name yields only itself, as the naming
// test below shows.
RarVolumes Open(const std::string& first) {
  RarVolumes volumes;
  for (const std::string& name : FindRarVolumeNames((kFixtures / first).string()))
    volumes.push_back(RarFileVolume::Open(name));
  return volumes;
}

// A RAR 1.5-4 block: CRC (low half of the CRC-32 of the rest), type, flags, size.
std::vector<uint8_t> Block(uint8_t type, uint16_t flags, std::vector<uint8_t> rest) {
  // Bytes 5-6 hold the little-endian length of the whole block, header included. The CRC covers
  // everything after itself, so the length must be written before it. An empty body gives a 7-byte
  // block.
  std::vector<uint8_t> b = {0, 0, type, static_cast<uint8_t>(flags), static_cast<uint8_t>(flags >> 8), 0, 0};
  b.insert(b.end(), rest.begin(), rest.end());
  b[5] = static_cast<uint8_t>(b.size());
  b[6] = static_cast<uint8_t>(b.size() >> 8);
  const uLong crc = crc32(0, b.data() + 2, static_cast<uInt>(b.size() - 2));
  b[0] = static_cast<uint8_t>(crc);
  b[1] = static_cast<uint8_t>(crc >> 8);
  return b;
}

// Every writer puts the main header right after the marker: a file with the
// marker and a sound end block but no main header is damage, not an empty archive.
TEST(RarArchive, AMissingMainHeaderIsDamage) {
  const std::vector<uint8_t> marker = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x00};
  // A main header, type 0x73, with a six-byte zero body: 13 bytes in all.
  const std::vector<uint8_t> main = Block(0x73, 0, std::vector<uint8_t>(6, 0));
  const std::vector<uint8_t> end = Block(0x7B, 0x4000, {});
  const struct {
    std::vector<std::vector<uint8_t>> parts;
    RarScanResult expected;
  } cases[] = {
      {{marker, main, end}, RarScanResult::Ok},
      {{marker, end}, RarScanResult::Damaged},
      {{marker}, RarScanResult::Damaged},
  };
  // The three cases are 27, 14 and 7 bytes long. None has a file header, so every case leaves the
  // entries empty.
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes;
    for (const auto& part : c.parts) bytes.insert(bytes.end(), part.begin(), part.end());
    SCOPED_TRACE(bytes.size());
    RarVolumes volumes;
    volumes.push_back(std::make_unique<RarMemoryVolume>(bytes));
    RarArchive archive;
    EXPECT_EQ(ScanRarArchive(volumes, nullptr, &archive), c.expected);
    EXPECT_TRUE(archive.entries.empty());
  }
}

TEST(RarArchive, SelfExtractorsAreReadPastTheirProgram) {
  for (const char* name : {"rar3-seektest.sfx", "rar5-crc.sfx"}) {
    SCOPED_TRACE(name);
    RarVolumes volumes = Open(name);
    bool rar5 = false;
    // The signature sits after the self-extractor's program, so it is found past byte 1000.
    const auto start = FindRarSignature(*volumes[0], &rar5);
    ASSERT_TRUE(start.has_value());
    EXPECT_GT(*start, 1000u);
    RarArchive archive;
    ASSERT_EQ(ScanRarArchive(volumes, nullptr, &archive), RarScanResult::Ok);
    // Only fixtures whose names begin with "rar5" are RAR 5 archives.
    EXPECT_EQ(archive.rar5, std::string(name).find("rar5") == 0);
    EXPECT_FALSE(archive.entries.empty());
  }
}

TEST(RarArchive, SplitFilesJoinTheirParts) {
  for (const char* name : {"rar3-vols.part1.rar", "rar5-vols.part1.rar", "rar3-old.rar"}) {
    SCOPED_TRACE(name);
    RarVolumes volumes = Open(name);
    ASSERT_EQ(volumes.size(), 3u);
    RarArchive archive;
    ASSERT_EQ(ScanRarArchive(volumes, nullptr, &archive), RarScanResult::Ok);
    ASSERT_FALSE(archive.entries.empty());
    const RarEntry& big = archive.entries[0];
    // Across all three volumes the first file has several segments whose sizes add up to its
    // packed size.
    EXPECT_GT(big.segments.size(), 1u);
    EXPECT_FALSE(big.splitAfter);
    uint64_t total = 0;
    for (const RarSegment& s : big.segments) total += s.size;
    EXPECT_EQ(total, big.packedSize);
  }
  // The first volume alone leaves its file incomplete.
  RarVolumes first;
  first.push_back(RarFileVolume::Open((kFixtures / "rar5-vols.part1.rar").string()));
  RarArchive archive;
  // Its result is not checked here; only the dangling split flag of the last entry matters.
  ScanRarArchive(first, nullptr, &archive);
  ASSERT_FALSE(archive.entries.empty());
  EXPECT_TRUE(archive.entries.back().splitAfter);
}

TEST(RarArchive, EncryptedHeadersNeedTheRightPassword) {
  for (const char* name : {"rar3-comment-hpsw.rar", "rar5-hpsw.rar"}) {
    SCOPED_TRACE(name);
    RarVolumes volumes = Open(name);
    RarArchive archive;
    // Without a password the scan still records that the headers are encrypted.
    EXPECT_EQ(ScanRarArchive(volumes, nullptr, &archive), RarScanResult::NeedPassword);
    EXPECT_TRUE(archive.headersEncrypted);
    const std::string wrong = "wrong", right = "password";
    // The same archive object is reused; after a wrong password it must hold no entries.
    EXPECT_EQ(ScanRarArchive(volumes, &wrong, &archive), RarScanResult::BadPassword);
    EXPECT_TRUE(archive.entries.empty());
    ASSERT_EQ(ScanRarArchive(volumes, &right, &archive), RarScanResult::Ok);
    EXPECT_EQ(archive.entries.size(), 2u);
    EXPECT_TRUE(archive.comment.has_value());
  }
}

TEST(RarArchive, VolumeNamesFollowBothSchemes) {
  const auto parts = FindRarVolumeNames((kFixtures / "rar3-vols.part1.rar").string());
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(fs::path(parts[2]).filename(), "rar3-vols.part3.rar");
  const auto old = FindRarVolumeNames((kFixtures / "rar3-old.rar").string());
  ASSERT_EQ(old.size(), 3u);
  EXPECT_EQ(fs::path(old[1]).filename(), "rar3-old.r00");
  // A later part is not the start of a set.
  EXPECT_EQ(FindRarVolumeNames((kFixtures / "rar3-vols.part2.rar").string()).size(), 1u);

  // From a later volume back to the first, by either naming.
  const std::pair<const char*, const char*> firsts[] = {
      {"d/x.part3.rar", "d/x.part1.rar"}, {"x.part012.RAR", "x.part001.RAR"},
      {"x.part1.rar", "x.part1.rar"},     {"x.r04", "x.rar"},
      {"X.R00", "X.RAR"},                 {"x.s01", "x.rar"},
      {"x.rar", "x.rar"},                 {"x.partA.rar", "x.partA.rar"},
      {"x.r0", "x.r0"},                   {"notes.txt", "notes.txt"},
  };
  // Names that fit neither scheme, such as x.partA.rar, x.r0 or notes.txt, come back unchanged,
  // and letter case is kept, as in X.R00 to X.RAR.
  for (const auto& [later, first] : firsts) EXPECT_EQ(FirstRarVolumeName(later), first) << later;

  // A set named in capitals is found in capitals.
  const fs::path upper = fs::temp_directory_path() / ("rar-upper-" + std::to_string(getpid()));
  fs::create_directories(upper);
  // The files hold only "x", so the set is found by file names alone.
  for (const char* name : {"X.RAR", "X.R00", "X.R01"}) std::ofstream(upper / name) << "x";
  const auto set = FindRarVolumeNames((upper / "X.RAR").string());
  // Removed before the asserts, so a failing ASSERT does not leave the directory behind.
  fs::remove_all(upper);
  ASSERT_EQ(set.size(), 3u);
  EXPECT_EQ(fs::path(set[2]).filename(), "X.R01");

  // The headers say which volume is a later one, unless they are encrypted.
  using Place = RarVolumePlace;
  // With encrypted headers the place of a volume cannot be read, so it is reported as Hidden.
  for (const auto& [name, place] : std::initializer_list<std::pair<const char*, Place>>{
           {"rar3-vols.part1.rar", Place::FirstOrAlone}, {"rar3-vols.part2.rar", Place::Later},
           {"rar5-vols.part1.rar", Place::FirstOrAlone}, {"rar5-vols.part3.rar", Place::Later},
           {"rar3-old.r01", Place::Later},                {"rar5-solid.rar", Place::FirstOrAlone},
           {"rar5-hpsw.rar", Place::Hidden}}) {
    auto volume = RarFileVolume::Open((kFixtures / name).string());
    ASSERT_TRUE(volume) << name;
    EXPECT_EQ(PlaceOfRarVolume(*volume), place) << name;
  }
}

}  // namespace
