// The check a damaged installer fails before its first page: which part is
// named, and that a sound payload passes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "PayloadMaker.h"
#include "PayloadVerification.h"

namespace fs = std::filesystem;

// The damaged copies are taken from one sound layout, so each case differs from the sound payload
// by a single change, and the report has to name the part that change hit.
TEST(PayloadVerification, NamesTheDamagedOrMissingPart) {
  const std::vector<PayloadEntrySpec> entries = {{.name = "BrontalExplorer", .data = std::string(5000, 'e')},
                                                 {.name = "notes.txt", .data = "short notes"}};
  const PayloadLayout sound = PayloadMaker::Make(entries, 64);
  PayloadLayout flipped = sound;
  // XOR with 0x5A changes the fourth byte of the first entry's data but not its length, so only
  // the content check can catch it, and the entry named BrontalExplorer must be reported.
  flipped.bytes[flipped.dataOffsets[0] + 3] ^= 0x5A;
  PayloadLayout cut = sound;
  // Truncating at centralOffset drops the directory and everything after it. With no directory no
  // entry can be named, so the entry stays empty and the text must name the installer path
  // instead.
  cut.bytes.resize(sound.centralOffset);
  struct Case {
    const char* name;
    // A reference into the layouts above, which outlive the cases array and the loop.
    const std::vector<uint8_t>& bytes;
    std::vector<std::string> required;
    bool damaged;
    std::string entry;
  };
  const Case cases[] = {
      {"sound", sound.bytes, {"BrontalExplorer"}, false, ""},
      {"a needed part missing", sound.bytes, {"BrontalExplorer", "BrontalSearchZips"}, true, "BrontalSearchZips"},
      {"a byte changed", flipped.bytes, {"BrontalExplorer"}, true, "BrontalExplorer"},
      {"cut before its directory", cut.bytes, {"BrontalExplorer"}, true, ""},
  };
  // One file per process id, rewritten for each case and removed after the loop.
  const fs::path file = fs::temp_directory_path() / ("verify-" + std::to_string(getpid()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
    const PayloadDamage damage = VerifyPayload(file.string(), "/home/u/BrontalInstaller", c.required);
    EXPECT_EQ(damage.damaged, c.damaged) << damage.text;
    EXPECT_EQ(damage.entry, c.entry);
    // For a damaged payload the text must contain the entry's name or, when no entry is named, the
    // installer path given as the second argument to VerifyPayload.
    if (c.damaged) {
      EXPECT_NE(damage.text.find(c.entry.empty() ? "/home/u/BrontalInstaller" : c.entry), std::string::npos)
        << damage.text;
    }
  }
  fs::remove(file);
}
