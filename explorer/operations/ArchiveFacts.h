// The facts of a whole archive as the information views show them, from its
// totals record.
#pragma once

#include <string>

#include "ArchiveRecords.h"

// Packed per mille of original, 0..1000.
int RatioPerMille(const ArchiveTotals& totals);
// "45.6%" for 456; "05.0%" for 50.
std::string RatioText(int perMille);
// The version needed to extract, "2.0", "4.5"; TAR archives show 3.2.
std::string VersionNeededText(const ArchiveTotals& totals);
bool HasComment(const ArchiveTotals& totals);
bool HasEncryptedEntries(const ArchiveTotals& totals);

// The text of the information tip: a title and the body lines.
struct ArchiveSummary {
  std::string title;
  std::string body;
};
ArchiveSummary SummarizeArchive(const ArchiveTotals& totals, const std::string& archivePath);
// The title shown while no archive is open.
std::string NoArchiveSummaryTitle();
