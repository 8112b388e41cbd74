// The totals the zip listing walk counts in, kept for the process until the next walk.
#pragma once

#include "ArchiveRecords.h"

ArchiveTotals& ZipWalkTotals();
void ResetZipWalkTotals();
