// Archives made by the archiver itself for other projects' test suites, each
// file checked against what other readers extract from it. Between them they
// use the standard filters well past a file's first block: E8E9 and Delta in a
// program (RAR 3), E8 in a program that starts inside a solid stream (RAR 3),
// Delta over many blocks with a 4 MB dictionary (RAR 3), E8, E8E9 and Delta in
// programs split over eight volumes (RAR 5), and ARM on a program at the end
// of a solid stream split over four volumes (RAR 5).
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "RarArchive.h"
#include "RarUnpacker.h"
#include "TestPaths.h"

namespace fs = std::filesystem;

namespace {

struct Expected {
  uint64_t size = 0;
  uint32_t crc = 0;
};

// archive -> name -> what the other readers extracted.
std::map<std::string, std::map<std::string, Expected>> ReadExpectations() {
  std::ifstream in(fs::path(BRONTAL_SOURCE_ROOT) / "platform/rarlibrary/tests/fixtures/outside-expected.tsv");
  std::map<std::string, std::map<std::string, Expected>> all;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string archive, name, size, crc;
    std::getline(fields, archive, '\t');
    std::getline(fields, name, '\t');
    std::getline(fields, size, '\t');
    std::getline(fields, crc, '\t');
    all[archive][name] = {std::stoull(size), static_cast<uint32_t>(std::stoul(crc, nullptr, 16))};
  }
  return all;
}

std::string Hex(uint32_t crc) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", crc);
  return text;
}

TEST(RarOutsideArchives, FilteredFilesMatchOtherReaders) {
  const auto expectations = ReadExpectations();
  ASSERT_EQ(expectations.size(), 5u);
  for (const auto& [archiveName, files] : expectations) {
    SCOPED_TRACE(archiveName);
    RarVolumes volumes;
    const fs::path first = fs::path(BRONTAL_OUTSIDE_FIXTURES) / archiveName;
    for (const std::string& name : FindRarVolumeNames(first.string()))
      volumes.push_back(RarFileVolume::Open(name));
    RarArchive archive;
    ASSERT_EQ(ScanRarArchive(volumes, nullptr, &archive), RarScanResult::Ok);
    RarUnpacker unpacker(volumes, archive);
    size_t checked = 0;
    // In stored order, as a solid stream is decoded.
    for (size_t i = 0; i < archive.entries.size(); ++i) {
      const RarEntry& entry = archive.entries[i];
      if (entry.isDirectory) continue;
      SCOPED_TRACE(entry.name);
      const auto wanted = files.find(entry.name);
      ASSERT_NE(wanted, files.end()) << "no other reader extracted it";
      uLong crc = crc32(0, nullptr, 0);
      uint64_t size = 0;
      const int rc = unpacker.Unpack(i, nullptr, [&](const uint8_t* p, size_t n) {
        crc = crc32(crc, p, static_cast<uInt>(n));
        size += n;
        return true;
      });
      EXPECT_EQ(rc, 0);
      EXPECT_EQ(size, wanted->second.size);
      EXPECT_EQ(Hex(static_cast<uint32_t>(crc)), Hex(wanted->second.crc));
      ++checked;
    }
    EXPECT_EQ(checked, files.size());
  }
}

}  // namespace
