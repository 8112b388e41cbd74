/*
 * Reads the processor's identity through a CpuidSource. HostCpuidSource runs the real CPUID
 * instruction on x86 and falls back to /proc/cpuinfo for the clock elsewhere. CCpuInfo's
 * constructor runs the probes once, and the accessors only read the fields they fill.
 * ProbeSignature must run first, because the vendor index, family and model it sets decide which
 * extended leaves SupportsExtendedLeaf allows and which row NameFromTable picks. Caches come from
 * the extended leaves or else the leaf-2 descriptors, and the name from the brand leaves or else
 * the CpuNames table.
 */
#include "CpuInfo.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "CpuNames.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define BRONTAL_HAS_CPUID 1
#endif

namespace {

// Extended leaves start here; asking for this leaf returns the highest extended leaf in eax, with
// this top bit set.
constexpr uint32_t kExtendedBase = 0x80000000u;

bool Bit(uint32_t value, int bit) { return ((value >> bit) & 1u) != 0; }

// "cpu MHz" of /proc/cpuinfo, truncated; -1 when the file or the line is missing.
int ClockFromProcCpuinfo() {
  // Only the first "cpu MHz" line counts: a value such as "2893.204" yields 2893, and a line
  // without a colon ends the search with -1.
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("cpu MHz", 0) != 0) continue;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) return -1;
    return static_cast<int>(std::strtod(line.c_str() + colon + 1, nullptr));
  }
  return -1;
}

class HostCpuidSource : public CpuidSource {
 public:
  bool Supported() const override {
#ifdef BRONTAL_HAS_CPUID
    // __get_cpuid_max reports 0 when the processor has no CPUID instruction.
    return __get_cpuid_max(0, nullptr) != 0;
#else
    return false;
#endif
  }
  bool Query(uint32_t leaf, CpuidRegisters* out) const override {
#ifdef BRONTAL_HAS_CPUID
    // CPUID does not fault on a leaf it lacks: like the hardware, the answer is
    // whatever the processor returns, and the callers' checks decide.
    __cpuid_count(leaf, 0, out->eax, out->ebx, out->ecx, out->edx);
    return true;
#else
    (void)leaf;
    (void)out;
    return false;
#endif
  }
  bool SseRuns() const override {
#if defined(__x86_64__)
    return true;  // part of the architecture
#elif defined(__i386__)
    // On 32-bit x86 SSE is optional, so the compiler's runtime check decides.
    return __builtin_cpu_supports("sse");
#else
    return false;
#endif
  }
  int MeasureClockMhz() const override { return CCpuSpeed().mhz(); }
  int ClockWithoutCpuid() const override { return ClockFromProcCpuinfo(); }
};

struct VendorRow {
  const char* text;
  int index;
};
// Leaf-0 vendor texts, each exactly 12 characters; two texts can map to the same maker, as with
// AMD and Transmeta.
constexpr VendorRow kVendors[] = {
    {"GenuineIntel", CPU_INTEL},   {"UMC UMC UMC ", CPU_UMC},     {"AuthenticAMD", CPU_AMD},
    {"AMD ISBETTER", CPU_AMD},     {"CyrixInstead", CPU_CYRIX},   {"NexGenDriven", CPU_NEXGEN},
    {"CentaurHauls", CPU_CENTAUR}, {"RiseRiseRise", CPU_RISE},    {"GenuineTMx86", CPU_TRANSMETA},
    {"TransmetaCPU", CPU_TRANSMETA}, {"Geode By NSC", CPU_NSC},
};

// Registers carry their text low byte first, so 0x44434241 appends "ABCD".
void AppendRegister(std::string* text, uint32_t value) {
  for (int i = 0; i < 4; ++i) text->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Intel's leaf-2 descriptors that name a cache size: level (0 instruction,
// 1 data, 2 unified level 2, 3 level 3) and kilobytes.
struct CacheDescriptor {
  uint8_t code;
  uint8_t level;
  int kb;
};
enum { L1_CODE = 0, L1_DATA = 1, L2 = 2, L3 = 3 };
constexpr CacheDescriptor kCacheDescriptors[] = {
    {0x06, L1_CODE, 8},    {0x08, L1_CODE, 16},   {0x09, L1_CODE, 32},   {0x0A, L1_DATA, 8},
    {0x0C, L1_DATA, 16},   {0x0D, L1_DATA, 16},   {0x0E, L1_DATA, 24},   {0x10, L1_DATA, 16},
    {0x15, L1_CODE, 16},   {0x1D, L2, 128},
    {0x21, L2, 256},       {0x22, L3, 512},       {0x23, L3, 1024},      {0x24, L2, 1024},
    {0x25, L3, 2048},      {0x29, L3, 4096},      {0x2C, L1_DATA, 32},   {0x30, L1_CODE, 32},
    {0x39, L2, 128},       {0x3A, L2, 192},       {0x3B, L2, 128},       {0x3C, L2, 256},
    {0x3D, L2, 384},       {0x3E, L2, 512},       {0x41, L2, 128},       {0x42, L2, 256},
    {0x43, L2, 512},       {0x44, L2, 1024},      {0x45, L2, 2048},      {0x46, L3, 4096},
    {0x47, L3, 8192},      {0x48, L2, 3072},      {0x49, L2, 4096},      {0x4A, L3, 6144},
    {0x4B, L3, 8192},      {0x4C, L3, 12288},     {0x4D, L3, 16384},     {0x4E, L2, 6144},
    {0x60, L1_DATA, 16},   {0x66, L1_DATA, 8},    {0x67, L1_DATA, 16},   {0x68, L1_DATA, 32},
    {0x78, L2, 1024},      {0x79, L2, 128},       {0x7A, L2, 256},       {0x7B, L2, 512},
    {0x7C, L2, 1024},      {0x7D, L2, 2048},      {0x7F, L2, 512},       {0x80, L2, 512},
    {0x82, L2, 256},       {0x83, L2, 512},       {0x84, L2, 1024},      {0x85, L2, 2048},
    {0x86, L2, 512},       {0x87, L2, 1024},      {0xD0, L3, 512},       {0xD1, L3, 1024},
    {0xD2, L3, 2048},      {0xD6, L3, 1024},      {0xD7, L3, 2048},      {0xD8, L3, 4096},
    {0xDC, L3, 1536},      {0xDD, L3, 3072},      {0xDE, L3, 6144},      {0xE2, L3, 2048},
    {0xE3, L3, 4096},      {0xE4, L3, 8192},      {0xEA, L3, 12288},     {0xEB, L3, 18432},
    {0xEC, L3, 24576},
};

}  // namespace

const CpuidSource& ProcessorCpuidSource() {
  static const HostCpuidSource source;
  return source;
}

int CCpuInfo::VendorIndexOf(const std::string& vendorText) {
  for (const VendorRow& row : kVendors)
    if (vendorText == row.text) return row.index;
  return CPU_UNKNOWN;
}

CCpuInfo::CCpuInfo() : CCpuInfo(ProcessorCpuidSource()) {}

// Probe order matters: ProbeFeatures reads vendorIndex_, the clock needs tsc_, and the cache,
// brand and extended probes call SupportsExtendedLeaf, which needs vendor, family and model.
CCpuInfo::CCpuInfo(const CpuidSource& source) : source_(source) {
  supported_ = source_.Supported();
  if (!supported_) {
    const int mhz = source_.ClockWithoutCpuid();
    // A non-positive clock leaves clock_ empty, so GetClockMhz returns -1.
    if (mhz > 0) clock_ = std::make_unique<CCpuSpeed>(mhz);
    return;
  }
  ProbeSignature();
  ProbeFeatures();
  if (tsc_) clock_ = std::make_unique<CCpuSpeed>(source_.MeasureClockMhz());
  ProbeCaches();
  ProbeBrand();
  ProbeExtendedFeatures();
  ProbeSerialNumber();
}

void CCpuInfo::ProbeSignature() {
  CpuidRegisters leaf0, leaf1;
  // If either leaf cannot be read, the signature fields keep their defaults.
  if (!source_.Query(0, &leaf0) || !source_.Query(1, &leaf1)) return;
  vendorId_.clear();
  // The vendor text is ebx, edx, ecx in that order, 12 bytes in all.
  AppendRegister(&vendorId_, leaf0.ebx);
  AppendRegister(&vendorId_, leaf0.edx);
  AppendRegister(&vendorId_, leaf0.ecx);
  vendorIndex_ = VendorIndexOf(vendorId_);
  type_ = static_cast<int>((leaf1.eax & 0xF000) >> 12);
  const int baseFamily = static_cast<int>((leaf1.eax >> 8) & 0xF);
  const int baseModel = static_cast<int>((leaf1.eax >> 4) & 0xF);
  stepping_ = static_cast<int>(leaf1.eax & 0xF);
  extendedFamily_ = static_cast<int>((leaf1.eax >> 20) & 0xFF);
  extendedModel_ = static_cast<int>((leaf1.eax >> 16) & 0xF);
  // The display values the makers and the kernel use: the 4-bit fields alone
  // stop at family 15 and model 15, which every processor since 2011 exceeds.
  family_ = baseFamily == 0xF ? baseFamily + extendedFamily_ : baseFamily;
  model_ = baseFamily == 0x6 || baseFamily == 0xF ? baseModel + (extendedModel_ << 4) : baseModel;
}

void CCpuInfo::ProbeFeatures() {
  CpuidRegisters r;
  if (!source_.Query(1, &r)) return;
  fpu_ = Bit(r.edx, 0);
  tsc_ = Bit(r.edx, 4);
  mmx_ = Bit(r.edx, 23);
  sse_ = Bit(r.edx, 25);
  sse2_ = Bit(r.edx, 26);
  ia64_ = Bit(r.edx, 30);
  apic_ = Bit(r.edx, 9);
  cmov_ = Bit(r.edx, 15);
  mtrr_ = Bit(r.edx, 12);
  acpi_ = Bit(r.edx, 22);
  serial_ = Bit(r.edx, 18);
  thermal_ = Bit(r.edx, 29);
  // sseUsable_ stays false unless the feature bit is set and the source confirms that SSE runs.
  if (sse_) sseUsable_ = source_.SseRuns();
  if (vendorIndex_ == CPU_INTEL) {
    hyperThreading_ = Bit(r.edx, 28);
    // Bits 16-23 of ebx are taken as the logical processor count only when bit 28 is set;
    // otherwise one is assumed, and only Intel gets either.
    logicalProcessors_ = hyperThreading_ ? static_cast<int>((r.ebx >> 16) & 0xFF) : 1;
    if (hyperThreading_ && apic_) apicId_ = static_cast<int>((r.ebx >> 24) & 0xFF);
  }
}

bool CCpuInfo::SupportsExtendedLeaf(uint32_t leaf) const {
  // Makers with a known minimum family and model are refused below it; other makers, unknown ones
  // included, go straight to asking the processor.
  switch (vendorIndex_) {
    case CPU_AMD:
      if (family_ < 5 || (family_ == 5 && model_ < 6)) return false;
      break;
    case CPU_CYRIX:
      if (family_ < 5 || (family_ == 5 && model_ < 4) || (family_ == 6 && model_ < 5)) return false;
      break;
    case CPU_CENTAUR:
      if (family_ < 5 || (family_ == 5 && model_ < 8)) return false;
      break;
    case CPU_TRANSMETA:
      if (family_ < 5) return false;
      break;
    case CPU_INTEL:
      // Family 6 covers everything from the Pentium Pro to today's cores; the
      // extended leaves exist on the later ones and the leaf itself tells.
      if (family_ < 6) return false;
      break;
    default:
      break;
  }
  CpuidRegisters r;
  if (!source_.Query(kExtendedBase, &r)) return false;
  // A processor without extended leaves answers with basic-leaf data, whose top
  // bit is clear.
  if ((r.eax & kExtendedBase) == 0) return false;
  // Compares the low 31 bits: with eax 0x80000008, leaf 0x80000006 gives 6 <= 8 and is allowed,
  // while leaf 0x80000009 is not.
  return static_cast<int32_t>(leaf & 0x7FFFFFFF) <= static_cast<int32_t>(r.eax & 0x7FFFFFFF);
}

void CCpuInfo::ProbeCaches() {
  // -1 marks a size as unknown.
  cacheL1_ = cacheL2_ = cacheL3_ = -1;
  bool faulted = false;
  CpuidRegisters r;
  if (SupportsExtendedLeaf(0x80000005)) {
    // The top bytes of ecx and edx hold the level-1 data and instruction sizes in KB, summed here.
    if (source_.Query(0x80000005, &r)) cacheL1_ = static_cast<int>((r.ecx >> 24) + (r.edx >> 24));
    else faulted = true;
  }
  if (!faulted && SupportsExtendedLeaf(0x80000006)) {
    // Bits 16-31 of ecx hold the level-2 size in KB.
    if (source_.Query(0x80000006, &r)) cacheL2_ = static_cast<int>(r.ecx >> 16);
    else faulted = true;
  }
  // Falls back to leaf 2 when a read failed or neither extended leaf gave a size; the reset
  // discards any partial extended result.
  if (faulted || (cacheL1_ == -1 && cacheL2_ == -1)) {
    cacheL1_ = cacheL2_ = cacheL3_ = -1;
    DecodeCacheDescriptors();
  }
}

void CCpuInfo::DecodeCacheDescriptors() {
  int sizes[4] = {-1, -1, -1, -1};
  CpuidRegisters r;
  if (!source_.Query(2, &r)) return;
  // The low byte of eax says how many reads of leaf 2 yield every descriptor; at most 16 reads are
  // made.
  const int rounds = static_cast<int>(r.eax & 0xFF);
  for (int round = 0; round < rounds && round < 16; ++round) {
    if (round > 0 && !source_.Query(2, &r)) break;
    // That count byte is not a descriptor, so it is masked out of eax.
    const uint32_t registers[4] = {r.eax & 0xFFFFFF00u, r.ebx, r.ecx, r.edx};
    for (uint32_t value : registers) {
      if (Bit(value, 31)) continue;  // no descriptors in this register
      for (int b = 0; b < 4; ++b) {
        const uint8_t code = static_cast<uint8_t>((value >> (8 * b)) & 0xFF);
        for (const CacheDescriptor& d : kCacheDescriptors)
          if (d.code == code) sizes[d.level] = d.kb;
      }
    }
  }
  // Example: 32 KB instruction and 32 KB data give 64; if only one is known it stands alone, and
  // if neither is known the result is -1.
  if (sizes[L1_CODE] != -1 && sizes[L1_DATA] != -1) cacheL1_ = sizes[L1_CODE] + sizes[L1_DATA];
  else cacheL1_ = sizes[L1_CODE] != -1 ? sizes[L1_CODE] : sizes[L1_DATA];
  cacheL2_ = sizes[L2];
  cacheL3_ = sizes[L3];
}

void CCpuInfo::ProbeBrand() {
  std::string raw;
  bool complete = true;
  // Leaves 0x80000002 to 0x80000004 give 16 bytes each, 48 in all; one refused or failed leaf
  // drops the whole text in favour of the table name.
  for (uint32_t leaf = 0x80000002; leaf <= 0x80000004 && complete; ++leaf) {
    CpuidRegisters r;
    if (!SupportsExtendedLeaf(leaf) || !source_.Query(leaf, &r)) {
      complete = false;
      break;
    }
    AppendRegister(&raw, r.eax);
    AppendRegister(&raw, r.ebx);
    AppendRegister(&raw, r.ecx);
    AppendRegister(&raw, r.edx);
  }
  if (!complete) {
    brand_ = NameFromTable();
    return;
  }
  size_t start = 0;
  // Leading spaces and zero bytes are trimmed only for Intel.
  if (vendorIndex_ == CPU_INTEL)
    while (start < raw.size() && (raw[start] == ' ' || raw[start] == '\0')) ++start;
  brand_ = raw.substr(start);
  // The name ends at its first zero byte.
  brand_.resize(std::strlen(brand_.c_str()));
}

std::string CCpuInfo::NameFromTable() const {
  const CpuNameRow& row = FindCpuName(vendorIndex_, family_, model_);
  // Only rows that carry a multiprocessor name need the extended leaf.
  if (row.multiprocessorName == nullptr) return row.name;
  CpuidRegisters r;
  const bool mp = SupportsExtendedLeaf(0x80000001) && source_.Query(0x80000001, &r) &&
                  Bit(r.edx, 19);
  return mp ? row.multiprocessorName : row.name;
}

void CCpuInfo::ProbeExtendedFeatures() {
  // Intel processors skip these flags, so mpCapable_ and the rest stay false for them.
  if (vendorIndex_ == CPU_INTEL || !SupportsExtendedLeaf(0x80000001)) return;
  CpuidRegisters r;
  if (!source_.Query(0x80000001, &r)) return;
  ext31_ = Bit(r.edx, 31);
  ext30_ = Bit(r.edx, 30);
  mpCapable_ = Bit(r.edx, 19);
  // Cyrix keeps its MMX extension flag in bit 24, the other makers in bit 22.
  mmxExtension_ = Bit(r.edx, vendorIndex_ == CPU_CYRIX ? 24 : 22);
  ext22_ = Bit(r.edx, 22);
}

void CCpuInfo::ProbeSerialNumber() {
  // Only processors whose feature bit 18 was set are asked for leaf 3.
  if (!serial_) return;
  CpuidRegisters r;
  if (!source_.Query(3, &r)) return;
  char text[32];
  const uint32_t v[3] = {r.ebx, r.ecx, r.edx};
  // Each register becomes four two-digit hex bytes, high byte first, with a dash after every two
  // bytes: ebx 0x00010203 starts the text "0001-0203".
  std::snprintf(text, sizeof text, "%.2x%.2x-%.2x%.2x-%.2x%.2x-%.2x%.2x-%.2x%.2x-%.2x%.2x",
                v[0] >> 24, (v[0] >> 16) & 0xFF, (v[0] >> 8) & 0xFF, v[0] & 0xFF, v[1] >> 24,
                (v[1] >> 16) & 0xFF, (v[1] >> 8) & 0xFF, v[1] & 0xFF, v[2] >> 24,
                (v[2] >> 16) & 0xFF, (v[2] >> 8) & 0xFF, v[2] & 0xFF);
  serialNumber_ = text;
}

std::string CCpuInfo::GetVendorName() const {
  switch (vendorIndex_) {
    case CPU_AMD: return "Advanced Micro Devices";
    case CPU_INTEL: return "Intel Corporation";
    case CPU_NSC: return "National Semiconductor";
    case CPU_UMC: return "United Microelectronics Corp.";
    case CPU_CYRIX: return "Cyrix Corp., VIA Inc.";
    case CPU_NEXGEN: return "NexGen Inc., Advanced Micro Devices";
    case CPU_CENTAUR: return "IDT\\Centaur, Via Inc.";
    case CPU_RISE: return "Rise";
    case CPU_TRANSMETA: return "Transmeta";
    default: return "Unknown Manufacturer";
  }
}
