// The wizard's string table, and its titles.
#pragma once

#include "StringTable.h"
#include "SuiteKeys.h"

extern const CStringTable kWizardStringTable;

// The program title; it also names the wizard's settings key.
inline constexpr const char* kWizardTitle = suite_keys::kWizard;
// The product title the about box shows.
inline constexpr char kWizardProductTitle[] = "Brontal Explorer v2.5";
