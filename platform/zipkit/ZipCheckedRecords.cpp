/*
 * Keeps one process-wide slot, guarded by a mutex, holding the checked directory totals of the
 * last single-disk archive together with its volume set's stamp. A lookup returns those totals
 * only while the stamp still matches.
 */
#include "ZipCheckedRecords.h"

#include <mutex>

#include "ZipCentralDirectory.h"
#include "ZipVolumeSet.h"

namespace {

struct Remembered {
  ZipVolumeSet::Stamp stamp;
  ZipCheckedRecords records;
};

std::mutex mutex;
std::optional<Remembered> remembered;

}  // namespace

void RememberCheckedRecords(const ZipVolumeSet& volumes, const ZipDirectory& directory) {
  if (volumes.diskCount() != 1) return;
  const ZipCheckedRecords records{directory.count, directory.unpackedTotal, directory.needsLibcrypto,
                                  directory.directoryOffset, directory.directorySize};
  std::lock_guard<std::mutex> lock(mutex);
  remembered = Remembered{volumes.stamp(), records};
}

std::optional<ZipCheckedRecords> CheckedRecordsOf(const ZipVolumeSet& volumes) {
  if (volumes.diskCount() != 1) return std::nullopt;
  std::lock_guard<std::mutex> lock(mutex);
  // A newer RememberCheckedRecords replaces the one slot, so only the latest archive is answered;
  // any stamp that differs gives nothing.
  if (!remembered || !(remembered->stamp == volumes.stamp())) return std::nullopt;
  return remembered->records;
}
