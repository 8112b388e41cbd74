// Where the entries still being written land, with the folders above them, so
// that an entry can tell whether it would meet one of them. One thread's own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

class ZipPathsInFlight {
 public:
  // Paths are relative, their components joined by "/".
  void Add(std::string_view path);
  void Remove(std::string_view path);
  // Whether `path` is one of them, a folder above one, or lies below one.
  bool Touches(std::string_view path) const;
  bool empty() const { return counts_.empty(); }

 private:
  struct Count {
    uint32_t exact = 0;  // entries landing at this path
    uint32_t below = 0;  // entries landing below it
  };
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  Count& At(std::string_view path);
  void Drop(std::string_view path, uint32_t Count::*which);

  std::unordered_map<std::string, Count, Hash, std::equal_to<>> counts_;
};
