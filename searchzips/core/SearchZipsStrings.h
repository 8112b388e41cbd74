// The search program's texts, keyed by their numbers.
#pragma once

#include "StringTable.h"

extern const CStringTable kSearchZipsStringTable;

#include <cstdint>
#include <string>

// 449/450 when the search ended, 451/452 when it was stopped.
std::string SearchEndStatus(bool stopped, uint64_t found);
// 453/454 while the walk lists `folder`.
std::string SearchProgressStatus(const std::string& folder, uint64_t found);
