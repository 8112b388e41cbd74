// The setup program's texts, keyed by their numbers.
#pragma once

#include "StringTable.h"

extern const CStringTable kSetupStringTable;

// The product title the texts are formatted with.
inline constexpr char kSetupProductTitle[] = "Brontal Explorer v2.5";
