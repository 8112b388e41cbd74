/*
 * Copies field by field, so a field added to ArchiveTotals stays uncopied until it is listed here
 * too.
 */
#include "ArchiveRecords.h"

void CopyArchiveCounts(const ArchiveTotals& from, ArchiveTotals* to) {
  to->madeByVersion = from.madeByVersion;
  to->neededVersion = from.neededVersion;
  to->files = from.files;
  to->folders = from.folders;
  to->originalTotal = from.originalTotal;
  to->packedTotal = from.packedTotal;
  to->encrypted = from.encrypted;
}
