// The list file that hands several selected paths from the context-menu
// launcher to the in-place program and the explorer: int32 LE kind, int32 LE
// count, then per path an int32 LE length and that many bytes.
//
// Each invocation writes its own list, created exclusively (0600) in the user's
// private runtime folder as "_brontal_inplace_list-XXXXXX.ctx". A path counts as
// a list only when it is such a regular file of ours there; the reader deletes
// the list it read, so parallel runs never touch each other's lists.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct InPlaceList {
  int32_t kind = 0;  // 0: the program asks first, 1: it runs at once
  std::vector<std::string> paths;  // absolute
};

namespace inplace_list {

inline constexpr size_t kMaxPathLength = 4095;

std::vector<uint8_t> Encode(const InPlaceList& list);
// Nothing for damage: no paths, a length of 0 or past kMaxPathLength, a record
// cut short or missing, bytes after the last record, a relative path or a NUL.
std::optional<InPlaceList> Decode(std::span<const uint8_t> bytes);

// The folder lists are written to; created when `create` is set. Empty when the
// user has no private folder.
std::string ListFolder(bool create);

// True when `path` names a list file: a regular file of ours, not a link, with
// the list's name, directly in the list folder.
bool IsListFile(const std::string& path);

// Writes a new list; its path, or empty when it could not be written (nothing
// is left behind then).
std::string Write(const InPlaceList& list);

enum class ReadResult { kRead, kNotAList, kDamaged };
// Reads and deletes the list `path` names. kNotAList leaves the file alone.
ReadResult ReadAndDelete(const std::string& path, InPlaceList* list);

}  // namespace inplace_list
