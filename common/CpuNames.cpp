// The name table: within a maker, rows for one model come before the row for
// the rest of their family, which comes before the maker's catch-all row.
#include "CpuNames.h"

#include <climits>

#include "CpuInfo.h"

namespace {

// The model wildcard shared with the header, so table rows and callers agree.
constexpr int kAny = kAnyCpuModel;
// The upper family bound for rows that cover every family from their start upward.
constexpr int kAnyFamily = INT_MAX;

// FindCpuName takes the first matching row, so order decides the result. AMD family 6 model 8 hits
// the Athlon XP row, model 5 falls to "Unknown K7 family", and family 7 reaches "Unknown AMD
// family". Intel family 16 is 0xF plus extended family 1, and families 17 and up hit the row with
// an empty name. That leaves only Intel families 0-2 and 8-14 for "Unknown Intel family". A row
// placed after a maker's catch-all is never reached.
constexpr CpuNameRow kCpuNames[] = {
    {CPU_AMD, 4, 4, 3, "80486DX2"},
    {CPU_AMD, 4, 4, 7, "80486DX2 WriteBack"},
    {CPU_AMD, 4, 4, 8, "80486DX4"},
    {CPU_AMD, 4, 4, 9, "80486DX4 WriteBack"},
    {CPU_AMD, 4, 4, 14, "5x86"},
    {CPU_AMD, 4, 4, 15, "5x86WB"},
    {CPU_AMD, 4, 4, kAny, "Unknown 80486 family"},
    {CPU_AMD, 5, 5, 0, "SSA5 (PR75, PR90, PR100)"},
    {CPU_AMD, 5, 5, 1, "5k86 (PR120, PR133)"},
    {CPU_AMD, 5, 5, 2, "5k86 (PR166)"},
    {CPU_AMD, 5, 5, 3, "5k86 (PR200)"},
    {CPU_AMD, 5, 5, 6, "K6 (0.30 µm)"},
    {CPU_AMD, 5, 5, 7, "K6 (0.25 µm)"},
    {CPU_AMD, 5, 5, 8, "K6-2"},
    {CPU_AMD, 5, 5, 9, "K6-III"},
    {CPU_AMD, 5, 5, 13, "K6-2+ or K6-III+ (0.18 µm)"},
    {CPU_AMD, 5, 5, kAny, "Unknown 80586 family"},
    {CPU_AMD, 6, 6, 1, "Athlon™ (0.25 µm)"},
    {CPU_AMD, 6, 6, 2, "Athlon™ (0.18 µm)"},
    {CPU_AMD, 6, 6, 3, "Duron™ (SF core)"},
    {CPU_AMD, 6, 6, 4, "Athlon™ (Thunderbird core)"},
    {CPU_AMD, 6, 6, 6, "Athlon™ (Palomino core)"},
    {CPU_AMD, 6, 6, 7, "Duron™ (Morgan core)"},
    {CPU_AMD, 6, 6, 8, "Athlon™ XP (Thoroughbred core)", "Athlon™ MP (Thoroughbred core)"},
    {CPU_AMD, 6, 6, kAny, "Unknown K7 family"},
    {CPU_AMD, 0, kAnyFamily, kAny, "Unknown AMD family"},

    {CPU_INTEL, 3, 3, kAny, "Newer i80386 family"},
    {CPU_INTEL, 4, 4, 0, "i80486DX-25/33"},
    {CPU_INTEL, 4, 4, 1, "i80486DX-50"},
    {CPU_INTEL, 4, 4, 2, "i80486SX"},
    {CPU_INTEL, 4, 4, 3, "i80486DX2"},
    {CPU_INTEL, 4, 4, 4, "i80486SL"},
    {CPU_INTEL, 4, 4, 5, "i80486SX2"},
    {CPU_INTEL, 4, 4, 7, "i80486DX2 WriteBack"},
    {CPU_INTEL, 4, 4, 8, "i80486DX4"},
    {CPU_INTEL, 4, 4, 9, "i80486DX4 WriteBack"},
    {CPU_INTEL, 4, 4, kAny, "Unknown 80486 family"},
    {CPU_INTEL, 5, 5, 0, "P5 A-Step"},
    {CPU_INTEL, 5, 5, 1, "P5"},
    {CPU_INTEL, 5, 5, 2, "P54C"},
    {CPU_INTEL, 5, 5, 3, "P24T OverDrive"},
    {CPU_INTEL, 5, 5, 4, "P55C"},
    {CPU_INTEL, 5, 5, 7, "P54C"},
    {CPU_INTEL, 5, 5, 8, "P55C (0.25µm)"},
    {CPU_INTEL, 5, 5, kAny, "Unknown Pentium® family"},
    {CPU_INTEL, 6, 6, 0, "P6 A-Step"},
    {CPU_INTEL, 6, 6, 1, "P6"},
    {CPU_INTEL, 6, 6, 3, "Pentium® II (0.28 µm)"},
    {CPU_INTEL, 6, 6, 5, "Pentium® II (0.25 µm)"},
    {CPU_INTEL, 6, 6, 6, "Pentium® II With On-Die L2 Cache"},
    {CPU_INTEL, 6, 6, 7, "Pentium® III (0.25 µm)"},
    {CPU_INTEL, 6, 6, 8, "Pentium® III (0.18 µm) With 256 KB On-Die L2 Cache "},
    {CPU_INTEL, 6, 6, 10, "Pentium® III (0.18 µm) With 1 Or 2 MB On-Die L2 Cache "},
    {CPU_INTEL, 6, 6, 11, "Pentium® III (0.13 µm) With 256 Or 512 KB On-Die L2 Cache "},
    {CPU_INTEL, 6, 6, kAny, "Unknown P6 family"},
    {CPU_INTEL, 7, 7, kAny, "Intel Merced (IA-64)"},
    {CPU_INTEL, 15, 15, 0, "Pentium® IV (0.18 µm)"},
    {CPU_INTEL, 15, 15, 1, "Pentium® IV (0.18 µm)"},
    {CPU_INTEL, 15, 15, 2, "Pentium® IV (0.13 µm)"},
    {CPU_INTEL, 15, 15, kAny, "Unknown Pentium 4 family"},
    {CPU_INTEL, 16, 16, kAny, "Intel McKinley (IA-64)"},  // family 0xF, extended family 1
    {CPU_INTEL, 17, kAnyFamily, kAny, ""},                // later extended families: no name
    {CPU_INTEL, 0, kAnyFamily, kAny, "Unknown Intel family"},

    {CPU_NSC, 0, kAnyFamily, kAny, "Cx486SLC \\ DLC \\ Cx486S A-Step"},

    {CPU_UMC, 4, 4, 1, "U5D"},
    {CPU_UMC, 4, 4, 2, "U5S"},
    {CPU_UMC, 0, kAnyFamily, kAny, "Unknown UMC family"},

    {CPU_CYRIX, 4, 4, 4, "MediaGX GX, GXm"},
    {CPU_CYRIX, 4, 4, 9, "5x86"},
    {CPU_CYRIX, 4, 4, kAny, "Unknown Cx5x86 family"},
    {CPU_CYRIX, 5, 5, 2, "Cx6x86"},
    {CPU_CYRIX, 5, 5, 4, "MediaGX GXm"},
    {CPU_CYRIX, 5, 5, kAny, "Unknown Cx6x86 family"},
    {CPU_CYRIX, 6, 6, 0, "6x86MX"},
    {CPU_CYRIX, 6, 6, 5, "Cyrix M2 Core"},
    {CPU_CYRIX, 6, 6, 6, "WinChip C5A Core"},
    {CPU_CYRIX, 6, 6, 7, "WinChip C5B\\C5C Core"},
    {CPU_CYRIX, 6, 6, 8, "WinChip C5C-T Core"},
    {CPU_CYRIX, 6, 6, kAny, "Unknown 6x86MX\\Cyrix III family"},
    {CPU_CYRIX, 0, kAnyFamily, kAny, "Unknown Cyrix family"},

    {CPU_NEXGEN, 5, 5, 0, "Nx586 or Nx586FPU"},
    {CPU_NEXGEN, 0, kAnyFamily, kAny, "Unknown NexGen family"},

    {CPU_CENTAUR, 5, 5, 4, "C6"},
    {CPU_CENTAUR, 5, 5, 8, "C2"},
    {CPU_CENTAUR, 5, 5, 9, "C3"},
    {CPU_CENTAUR, 6, 6, 6, "VIA Cyrix III - Samuel"},
    {CPU_CENTAUR, 0, kAnyFamily, kAny, "Unknown IDT\\Centaur family"},

    {CPU_RISE, 5, 5, 0, "mP6 (0.25 µm)"},
    {CPU_RISE, 5, 5, 2, "mP6 (0.18 µm)"},
    {CPU_RISE, 0, kAnyFamily, kAny, "Unknown Rise family"},

    {CPU_TRANSMETA, 5, 5, 4, "Crusoe TM3x00 and TM5x00"},
    {CPU_TRANSMETA, 5, 5, kAny, "Unknown Crusoe family"},
    {CPU_TRANSMETA, 0, kAnyFamily, kAny, "Unknown Transmeta family"},
};

// Returned when no row matches. CPU_UNKNOWN has no rows of its own, so every lookup for it ends
// here; this row sits outside the table and is never matched itself.
constexpr CpuNameRow kUnknownFamily{CPU_UNKNOWN, 0, kAnyFamily, kAny, "Unknown family"};

// Both family bounds are inclusive; the model must be equal unless the row takes any model.
bool Matches(const CpuNameRow& row, int vendor, int family, int model) {
  return row.vendor == vendor && family >= row.familyFrom && family <= row.familyTo &&
         (row.model == kAny || row.model == model);
}

}  // namespace

// A linear scan in table order that returns a reference into static storage, valid for the whole
// program. Example: CPU_NSC matches its single row for every family and model.
const CpuNameRow& FindCpuName(int vendor, int family, int model) {
  for (const CpuNameRow& row : kCpuNames) {
    if (Matches(row, vendor, family, model)) return row;
  }
  return kUnknownFamily;
}
