/*
 * Turns an archive's totals record into the texts of the information views: the ratio, the version
 * needed and the tip's title and body. RatioPerMille feeds both RatioText and the body's ratio
 * line, which use the same format.
 */
#include "ArchiveFacts.h"

#include <algorithm>

#include "NumberTexts.h"
#include "PathTexts.h"
#include "StringTable.h"
#include "TextFormat.h"

int RatioPerMille(const ArchiveTotals& totals) {
  // Whatever the computed value, the result is clamped to 0..1000, so the ratio text never shows
  // more than "100.0%".
  const int64_t ratio = number_text::ComputeRatioPerMille(totals.packedTotal, totals.originalTotal);
  return static_cast<int>(std::clamp<int64_t>(ratio, 0, 1000));
}

std::string RatioText(int perMille) {
  // Tenths of a percent: 1000 gives "100" and "0", so "100.0%"; %02d pads 7 to "07".
  return FormatTextOf("%02d.%d%%", perMille / 10, perMille % 10);
}

std::string VersionNeededText(const ArchiveTotals& totals) {
  const int shown = ArchiveCapabilitiesOf(totals.type).shownVersion;
  // A fixed version shown for the type wins over the record's; otherwise a negative needed version
  // shows as "0.0", and 45 gives "4.5".
  const int version = shown != 0 ? shown : std::max(0, totals.neededVersion);
  return FormatTextOf("%d.%d", version / 10, version % 10);
}

bool HasComment(const ArchiveTotals& totals) { return !totals.comment.empty(); }
bool HasEncryptedEntries(const ArchiveTotals& totals) { return totals.encrypted != 0; }

std::string NoArchiveSummaryTitle() { return LoadString(552) + "  "; }

ArchiveSummary SummarizeArchive(const ArchiveTotals& totals, const std::string& archivePath) {
  ArchiveSummary summary;
  // The title is the archive's file name formatted by string 680, ending in two spaces like the
  // no-archive title.
  summary.title = FormatString(680, path_text::GetFileNamePart(archivePath, true)) + "  ";
  const auto number = [&](int64_t n) { return number_text::FormatNumberWithSeparators(n); };
  std::string& body = summary.body;
  body += FormatTextOf("Files in ZIP: %s\n", number(totals.files));
  body += FormatTextOf("Folders in ZIP: %s\n", number(totals.folders));
  body += totals.encrypted != 0 ? FormatTextOf("Files Encrypted: %s", number(totals.encrypted))
                                : std::string("Files Encrypted: None");
  // Only whether a comment exists is shown, as one of two string-table texts; the comment itself
  // is not included.
  body += "\nZIP Comment: " + LoadString(HasComment(totals) ? 174 : 166);
  body += FormatTextOf("\nZIP Original Size: %s bytes  ", number(totals.originalTotal));
  body += FormatTextOf("\nZIP Compressed Size: %s bytes  ", number(totals.packedTotal));
  const int ratio = RatioPerMille(totals);
  // The same ratio format as RatioText, followed by the blank line that ends the body.
  body += FormatTextOf("\nZIP Ratio: %02d.%d%%\n\n", ratio / 10, ratio % 10);
  return summary;
}
