// Processor names by maker, family and model, for processors that do not report
// a brand text of their own.
#pragma once

struct CpuNameRow {
  int vendor;  // CpuVendor
  int familyFrom, familyTo;
  int model;  // kAnyCpuModel matches every model
  const char* name;
  // The name instead when the processor reports multiprocessor capability.
  const char* multiprocessorName = nullptr;
};

constexpr int kAnyCpuModel = -1;

// The first row of the table that matches; never null (the last row matches
// every processor).
const CpuNameRow& FindCpuName(int vendor, int family, int model);
