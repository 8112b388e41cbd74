#include "RarHeaderWalk.h"

#include <cstring>
#include <utility>

namespace rar_headers {
namespace {

constexpr size_t kMaxEntries = 1u << 20;

}  // namespace

bool EntryList::Add(RarEntry entry, bool continuesPrevious) {
  if (continuesPrevious) {
    if (!out_->entries.empty() && out_->entries.back().splitAfter &&
        out_->entries.back().name == entry.name) {
      RarEntry& whole = out_->entries.back();
      whole.packedSize += entry.packedSize;
      whole.segments.insert(whole.segments.end(), entry.segments.begin(), entry.segments.end());
      // The last part carries the whole file's checksums.
      whole.crc = entry.crc;
      whole.hasCrc = entry.hasCrc;
      whole.hasBlake = entry.hasBlake;
      std::memcpy(whole.blake, entry.blake, sizeof whole.blake);
      whole.splitAfter = entry.splitAfter;
      return true;
    }
    // A part without its start: in the first volume read, its volume is missing.
    if (volumeIndex_ == 0) out_->missingFirstVolume = true;
    return true;
  }
  if (out_->entries.size() >= kMaxEntries) return false;
  out_->entries.push_back(std::move(entry));
  return true;
}

}  // namespace rar_headers
