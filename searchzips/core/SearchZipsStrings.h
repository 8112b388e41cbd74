// The search program's texts, keyed by their numbers.
#pragma once

#include "StringTable.h"

extern const CStringTable kSearchZipsStringTable;

#include <cstdint>
#include <string>
#include <vector>

// 449/450 when the search ended, 451/452 when it was stopped.
std::string SearchEndStatus(bool stopped, uint64_t found);
// " N damaged ZIP file(s) could not be read: <the first three paths>[, ...]",
// or nothing when there were none.
std::string DamagedArchivesNote(uint64_t count, const std::vector<std::string>& paths);
// 453/454 while the walk lists `folder`.
std::string SearchProgressStatus(const std::string& folder, uint64_t found);
