/*
 * Tests CCpuInfo against recorded CPUID answers and, in one test, against this machine.
 * RecordedCpuid answers queries from a map: its constructor fills leaf 0 with a vendor text and
 * leaf 1 with a signature and feature bits, and WithExtended adds the extended range and the
 * 48-byte brand text. Any leaf missing from the map makes Query fail. A CCpuInfo reads its source
 * when it is built, so a test that edits leaves afterwards builds a new CCpuInfo to see the
 * change.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>

#include "CpuInfo.h"
#include "CpuSpeed.h"

namespace {

// Register dumps keyed by leaf; a leaf without a dump faults.
class RecordedCpuid : public CpuidSource {
 public:
  // edx1 defaults to bit 4, the time-stamp counter feature flag, which a clock reading needs.
  // Passing 0 gives a processor without it, and GetClockMhz then returns -1.
  RecordedCpuid(const char* vendor, uint32_t signature, uint32_t edx1 = 1u << 4) {
    CpuidRegisters leaf0;
    // The highest basic leaf is 3, so leaf 3 may be asked for the serial number.
    leaf0.eax = 3;
    auto pack = [](const char* four) {
      return uint32_t(uint8_t(four[0])) | uint32_t(uint8_t(four[1])) << 8 |
             uint32_t(uint8_t(four[2])) << 16 | uint32_t(uint8_t(four[3])) << 24;
    };
    // CPUID returns the 12-character vendor text in EBX, EDX, ECX order, four little-endian bytes
    // in each register. That is why vendor+4 goes to EDX.
    leaf0.ebx = pack(vendor);
    leaf0.edx = pack(vendor + 4);
    leaf0.ecx = pack(vendor + 8);
    leaves[0] = leaf0;
    // Leaf 1 carries the signature in EAX and the feature flags in EDX.
    leaves[1] = CpuidRegisters{signature, 0, 0, edx1};
  }
  // Extended leaves up to `highest`, with a brand text for 0x80000002..4.
  RecordedCpuid& WithExtended(uint32_t highest, const std::string& brand = {}) {
    leaves[0x80000000] = CpuidRegisters{highest, 0, 0, 0};
    leaves[0x80000001] = CpuidRegisters{};
    if (!brand.empty()) {
      std::string padded = brand;
      // Zero padding to 48 bytes fills all three brand leaves, so a short brand ends in NUL bytes.
      padded.resize(48, '\0');
      for (int i = 0; i < 3; ++i) {
        uint32_t r[4];
        // Each leaf holds 16 bytes as EAX, EBX, ECX, EDX. For example, i=1 and j=2 copies bytes
        // 24..27 into ECX of leaf 0x80000003.
        for (int j = 0; j < 4; ++j) std::memcpy(&r[j], padded.data() + 16 * i + 4 * j, 4);
        leaves[0x80000002 + i] = CpuidRegisters{r[0], r[1], r[2], r[3]};
      }
    }
    return *this;
  }

  bool Supported() const override { return supported; }
  bool Query(uint32_t leaf, CpuidRegisters* out) const override {
    const auto it = leaves.find(leaf);
    // A leaf that was never recorded fails the query.
    if (it == leaves.end()) return false;
    *out = it->second;
    return true;
  }
  bool SseRuns() const override { return true; }
  // The counts 150,123,456 and 123,456 give 3000 MHz, as ClockFromCycleCounts checks.
  int MeasureClockMhz() const override { return CCpuSpeed::MhzFromCycles(150'123'456, 123'456); }
  int ClockWithoutCpuid() const override { return -1; }

  bool supported = true;
  std::map<uint32_t, CpuidRegisters> leaves;
};

TEST(CpuInfo, VendorTextsPickTheirMakers) {
  const struct {
    const char* vendor;
    const char* maker;
  } cases[] = {
      {"GenuineIntel", "Intel Corporation"},       {"AuthenticAMD", "Advanced Micro Devices"},
      {"AMD ISBETTER", "Advanced Micro Devices"},  {"GenuineTMx86", "Transmeta"},
      {"TransmetaCPU", "Transmeta"},               {"Geode By NSC", "National Semiconductor"},
      {"UMC UMC UMC ", "United Microelectronics Corp."}, {"CentaurHauls", "IDT\\Centaur, Via Inc."},
      {"HygonGenuine", "Unknown Manufacturer"},
  };
  for (const auto& c : cases) {
    // Signature 0x543 is family 5 for every vendor, so only the vendor text varies between cases.
    const RecordedCpuid source(c.vendor, 0x00000543);
    const CCpuInfo cpu(source);
    EXPECT_EQ(cpu.GetVendorName(), c.maker) << c.vendor;
    EXPECT_EQ(cpu.vendorId(), c.vendor);
  }
}

TEST(CpuInfo, SignatureFieldsAndNamesFromTheTable) {
  // Reading from the low bits upward, 0xF29 splits into stepping 9, model 2, family 0xF=15 and
  // type 0.
  const RecordedCpuid p4("GenuineIntel", 0x00000F29);
  const CCpuInfo cpu(p4);
  EXPECT_EQ(cpu.GetTypeText(), "0");
  EXPECT_EQ(cpu.GetFamilyText(), "15");
  EXPECT_EQ(cpu.GetModelText(), "2");
  EXPECT_EQ(cpu.GetSteppingText(), "9");
  EXPECT_EQ(cpu.GetBrandText(), "Pentium® IV (0.13 µm)") << "no brand leaves: the table names it";

  // No brand leaves are recorded here, so each name comes from the built-in table by vendor and
  // signature. A vendor the table does not know gets a generic text.
  const struct {
    const char* vendor;
    uint32_t signature;
    const char* name;
  } cases[] = {
      {"Geode By NSC", 0x00000540, "Cx486SLC \\ DLC \\ Cx486S A-Step"},
      {"Geode By NSC", 0x00000000, "Cx486SLC \\ DLC \\ Cx486S A-Step"},
      {"GenuineIntel", 0x00000584, "P55C (0.25µm)"},
      {"GenuineIntel", 0x000006B1, "Pentium® III (0.13 µm) With 256 Or 512 KB On-Die L2 Cache "},
      {"GenuineIntel", 0x00100F00, "Intel McKinley (IA-64)"},  // extended family 1
      {"GenuineIntel", 0x00200F00, ""},                         // other extended family: no name
      {"AuthenticAMD", 0x00000580, "K6-2"},
      {"CyrixInstead", 0x00000670, "WinChip C5B\\C5C Core"},
      {"GenuineTMx86", 0x00000540, "Crusoe TM3x00 and TM5x00"},
      {"HygonGenuine", 0x00000F00, "Unknown family"},
  };
  for (const auto& c : cases) {
    const RecordedCpuid source(c.vendor, c.signature);
    EXPECT_EQ(CCpuInfo(source).GetBrandText(), c.name) << c.vendor << " " << std::hex << c.signature;
  }
}

// Family and model as shown: the extended family counts from base family 0xF,
// the extended model from base families 6 and 0xF.
TEST(CpuInfo, DisplayFamilyAndModelAddTheExtendedFields) {
  // Worked example: 0x00A20F10 has base family 0xF, so extended family 0xA is added to give 25.
  // Its extended model 2 goes above model 1 for 0x21 = 33. 0x000806F8 has base family 6, so its
  // model becomes 0x8F = 143.
  const struct {
    const char* vendor;
    uint32_t signature;
    const char* brand;  // brand leaves, or null when the processor has none
    const char* family;
    const char* model;
    const char* stepping;
    const char* shown;
  } cases[] = {
      {"AuthenticAMD", 0x00A20F10, "AMD Ryzen 9 5950X 16-Core Processor", "25", "33", "0",
       "AMD Ryzen 9 5950X 16-Core Processor"},
      {"AuthenticAMD", 0x00B00F21, "AMD EPYC 9655 96-Core Processor", "26", "2", "1",
       "AMD EPYC 9655 96-Core Processor"},
      {"AuthenticAMD", 0x00B00F21, nullptr, "26", "2", "1", "Unknown AMD family"},
      {"GenuineIntel", 0x000806F8, "Intel(R) Xeon(R) Platinum 8480+", "6", "143", "8",
       "Intel(R) Xeon(R) Platinum 8480+"},
      {"GenuineIntel", 0x00000683, nullptr, "6", "8", "3",
       "Pentium® III (0.18 µm) With 256 KB On-Die L2 Cache "},
      {"GenuineIntel", 0x00000F29, nullptr, "15", "2", "9", "Pentium® IV (0.13 µm)"},
      {"GenuineIntel", 0x00010F29, nullptr, "15", "18", "9", "Unknown Pentium 4 family"},
      // Family 7 is below 0xF: its extended fields are not added.
      {"AuthenticAMD", 0x00F50710, nullptr, "7", "1", "0", "Unknown AMD family"},
  };
  for (const auto& c : cases) {
    RecordedCpuid source(c.vendor, c.signature);
    // Highest extended leaf 0x80000008 covers the brand leaves, so a recorded brand is what
    // GetBrandText shows.
    if (c.brand) source.WithExtended(0x80000008, c.brand);
    const CCpuInfo cpu(source);
    const std::string where = std::string(c.vendor) + " " + std::to_string(c.signature);
    EXPECT_EQ(cpu.GetFamilyText(), c.family) << where;
    EXPECT_EQ(cpu.GetModelText(), c.model) << where;
    EXPECT_EQ(cpu.GetSteppingText(), c.stepping) << where;
    EXPECT_EQ(cpu.GetBrandText(), c.shown) << where;
  }
}

TEST(CpuInfo, IntelFamilySixAsksTheExtendedLeaves) {
  RecordedCpuid old("GenuineIntel", 0x000006F0);
  // With no leaf 0x80000000 at all, the family-6 name falls back to the table text.
  EXPECT_EQ(CCpuInfo(old).GetBrandText(), "Unknown P6 family") << "no extended leaves at all";
  // An older P6 answers leaf 0x80000000 with basic-leaf data: top bit clear.
  old.leaves[0x80000000] = CpuidRegisters{0x00000002, 0, 0, 0};
  // The brand leaves are therefore not asked, and the table text stays.
  EXPECT_EQ(CCpuInfo(old).GetBrandText(), "Unknown P6 family");

  RecordedCpuid current("GenuineIntel", 0x000906F0);
  current.WithExtended(0x80000008, "      Intel(R) Core(TM) i7 CPU");
  EXPECT_EQ(CCpuInfo(current).GetBrandText(), "Intel(R) Core(TM) i7 CPU")
      << "Intel names lose their leading blanks";

  RecordedCpuid amd("AuthenticAMD", 0x00800F10);
  amd.WithExtended(0x80000008, "  AMD Ryzen 7");
  EXPECT_EQ(CCpuInfo(amd).GetBrandText(), "  AMD Ryzen 7") << "other makers keep them";
}

TEST(CpuInfo, AthlonThoroughbredByMultiprocessorCapability) {
  RecordedCpuid athlon("AuthenticAMD", 0x00000680);
  // Highest extended leaf 0x80000001 leaves out 0x80000002..4, so the name comes from the table
  // and is picked by the leaf 0x80000001 flags.
  athlon.WithExtended(0x80000001);  // no brand leaves
  EXPECT_EQ(CCpuInfo(athlon).GetBrandText(), "Athlon™ XP (Thoroughbred core)");
  // EDX bit 19 of leaf 0x80000001 is the multiprocessor-capable flag. Setting it turns the XP name
  // into MP.
  athlon.leaves[0x80000001].edx = 1u << 19;
  const CCpuInfo mp(athlon);
  EXPECT_EQ(mp.GetBrandText(), "Athlon™ MP (Thoroughbred core)");
  EXPECT_TRUE(mp.multiprocessorCapable());
}

TEST(CpuInfo, SerialNumberClockAndMissingCpuid) {
  // Bit 18 of leaf 1 EDX is the processor serial number flag, and bit 4 is the time-stamp counter.
  RecordedCpuid p3("GenuineIntel", 0x00000672, (1u << 18) | (1u << 4));
  p3.leaves[3] = CpuidRegisters{0, 0x00000678, 0x01ABCDEF, 0x12345678};
  const CCpuInfo cpu(p3);
  // Leaf 3's EBX, ECX and EDX each give two lowercase four-digit groups, so 0x01ABCDEF becomes
  // 01ab-cdef.
  EXPECT_EQ(cpu.serialNumber(), "0000-0678-01ab-cdef-1234-5678");
  EXPECT_EQ(cpu.GetClockMhz(), 3000);

  const RecordedCpuid noTsc("GenuineIntel", 0x00000672, 0);
  EXPECT_EQ(CCpuInfo(noTsc).GetClockMhz(), -1);

  RecordedCpuid none("GenuineIntel", 0x00000672);
  // Without CPUID the brand text is empty and the clock is -1.
  none.supported = false;
  const CCpuInfo without(none);
  EXPECT_FALSE(without.IsCpuidSupported());
  EXPECT_EQ(without.GetBrandText(), "");
  EXPECT_EQ(without.GetClockMhz(), -1);
}

TEST(CpuInfo, ClockFromCycleCounts) {
  EXPECT_EQ(CCpuSpeed::MhzFromCycles(150'123'456, 123'456), 3000);
  EXPECT_EQ(CCpuSpeed::MhzFromCycles(49'999, 0), 0) << "truncating division";
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  // Trailing blanks are dropped first. An all-blank line then has no non-blank start and becomes
  // empty.
  const size_t start = text.find_first_not_of(" \t");
  return start == std::string::npos ? std::string() : text.substr(start);
}

// This machine, against what the kernel derived from the same instruction. A
// hypervisor may set the brand text and the kernel's "model name" apart, so the
// brand is only checked to be text; the signature and vendor it cannot split.
TEST(CpuInfo, TheBuildMachineAgreesWithProcCpuinfo) {
#if !(defined(__x86_64__) || defined(__i386__))
  // GTEST_SKIP returns from the test, so nothing below it runs on other architectures.
  GTEST_SKIP() << "no CPUID on this architecture";
#endif
  std::ifstream in("/proc/cpuinfo");
  if (!in) GTEST_SKIP() << "no /proc/cpuinfo";
  std::map<std::string, std::string> kernel;
  std::string line;
  // The first processor's block ends at the first empty line.
  while (std::getline(in, line) && !Trimmed(line).empty()) {
    const size_t colon = line.find(':');
    // Keys and values are trimmed because /proc/cpuinfo pads its keys with tabs before the colon.
    if (colon != std::string::npos) kernel[Trimmed(line.substr(0, colon))] = Trimmed(line.substr(colon + 1));
  }
  // Built without a source, so its fields are compared with the kernel's view of this machine.
  const CCpuInfo cpu;
  ASSERT_TRUE(cpu.IsCpuidSupported());
  EXPECT_EQ(cpu.vendorId(), kernel["vendor_id"]);
  EXPECT_EQ(cpu.GetFamilyText(), kernel["cpu family"]);
  EXPECT_EQ(cpu.GetModelText(), kernel["model"]);
  EXPECT_EQ(cpu.GetSteppingText(), kernel["stepping"]);
  const std::string brand = cpu.GetBrandText();
  EXPECT_FALSE(Trimmed(brand).empty());
  // Every brand byte must be printable ASCII, so NUL padding from the 48-byte brand must not reach
  // the text.
  for (const char c : brand) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "brand " << brand;
  // A positive clock is expected only when there is a time-stamp counter.
  if (cpu.hasTimeStampCounter()) {
    EXPECT_GT(cpu.GetClockMhz(), 0);
  }
}

}  // namespace
