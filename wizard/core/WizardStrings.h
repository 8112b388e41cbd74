// The wizard's string table, and its titles.
#pragma once

#include "StringTable.h"

extern const CStringTable kWizardStringTable;

// The program title; it also names the wizard's settings key.
inline constexpr char kWizardTitle[] = "Brontal Explorer Wizard v2.5";
// The product title the about box shows.
inline constexpr char kWizardProductTitle[] = "Brontal Explorer v2.5";
