// Identifies the processor through CPUID: maker, signature, name and clock. All
// the work is done in the constructor, in a fixed order of probes; afterwards the
// object only answers. Family and model are the display values (the extended
// fields added, as the makers and the kernel count them). The instruction source
// is injectable, so the tables and rules can be checked with recorded values.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "CpuSpeed.h"

struct CpuidRegisters {
  uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

// Where CPUID answers come from.
class CpuidSource {
 public:
  virtual ~CpuidSource() = default;
  virtual bool Supported() const = 0;
  // False when the leaf cannot be read (the probe then reports failure).
  virtual bool Query(uint32_t leaf, CpuidRegisters* out) const = 0;
  // Whether an SSE instruction runs.
  virtual bool SseRuns() const = 0;
  // The measured clock in MHz (the processor has a time-stamp counter).
  virtual int MeasureClockMhz() const = 0;
  // The clock where there is no CPUID at all, or -1.
  virtual int ClockWithoutCpuid() const = 0;
};

// The processor the program runs on: <cpuid.h> on x86 and x86-64, elsewhere no
// CPUID and the clock of /proc/cpuinfo.
const CpuidSource& ProcessorCpuidSource();

enum CpuVendor : int {
  CPU_AMD = 0,
  CPU_INTEL = 1,
  CPU_NSC = 2,
  CPU_UMC = 3,
  CPU_CYRIX = 4,
  CPU_NEXGEN = 5,
  CPU_CENTAUR = 6,
  CPU_RISE = 7,
  CPU_TRANSMETA = 8,
  CPU_UNKNOWN = 9,
};

class CCpuInfo {
 public:
  CCpuInfo();
  explicit CCpuInfo(const CpuidSource& source);

  bool IsCpuidSupported() const { return supported_; }
  std::string GetVendorName() const;
  std::string GetTypeText() const { return std::to_string(type_); }
  std::string GetFamilyText() const { return std::to_string(family_); }
  std::string GetModelText() const { return std::to_string(model_); }
  std::string GetSteppingText() const { return std::to_string(stepping_); }
  const std::string& GetBrandText() const { return brand_; }
  int GetClockMhz() const { return clock_ ? clock_->mhz() : -1; }

  int vendorIndex() const { return vendorIndex_; }
  const std::string& vendorId() const { return vendorId_; }
  const std::string& serialNumber() const { return serialNumber_; }
  int level1CacheKb() const { return cacheL1_; }
  int level2CacheKb() const { return cacheL2_; }
  int level3CacheKb() const { return cacheL3_; }
  bool hasTimeStampCounter() const { return tsc_; }
  bool sseUsable() const { return sseUsable_; }
  bool multiprocessorCapable() const { return mpCapable_; }
  bool hyperThreading() const { return hyperThreading_; }
  int logicalProcessors() const { return logicalProcessors_; }

  // Vendor index of a leaf-0 vendor text (CPU_UNKNOWN when none matches).
  static int VendorIndexOf(const std::string& vendorText);

 private:
  void ProbeSignature();
  void ProbeFeatures();
  void ProbeCaches();
  void ProbeBrand();
  void ProbeExtendedFeatures();
  void ProbeSerialNumber();
  bool SupportsExtendedLeaf(uint32_t leaf) const;
  std::string NameFromTable() const;
  void DecodeCacheDescriptors();

  const CpuidSource& source_;
  bool supported_ = false;
  int vendorIndex_ = 0;
  bool fpu_ = false, tsc_ = false, mmx_ = false, sse_ = false, sseUsable_ = false, sse2_ = false;
  bool ia64_ = false, apic_ = false, cmov_ = false, mtrr_ = false, acpi_ = false;
  bool serial_ = false, thermal_ = false;
  int cacheL1_ = 0, cacheL2_ = 0, cacheL3_ = 0;
  bool ext31_ = false, ext30_ = false, mpCapable_ = false, mmxExtension_ = false, ext22_ = false;
  bool hyperThreading_ = false;
  int logicalProcessors_ = 0, apicId_ = 0;
  std::unique_ptr<CCpuSpeed> clock_;
  int type_ = 0, family_ = 0, model_ = 0, stepping_ = 0, extendedFamily_ = 0, extendedModel_ = 0;
  std::string brand_;
  std::string vendorId_;
  std::string serialNumber_;
};
