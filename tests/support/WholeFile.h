// A file's bytes, read whole in large blocks: the tests are built unoptimised,
// where a read a character at a time costs about a second for 16 MiB.
// A file that cannot be opened reads as empty, as a stream's read would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

template <typename Bytes>
Bytes WholeFileAs(const std::filesystem::path& path) {
  constexpr size_t kBlock = size_t{1} << 16;
  std::ifstream in(path, std::ios::binary);
  Bytes bytes;
  size_t used = 0;
  while (in) {
    bytes.resize(used + kBlock);
    in.read(reinterpret_cast<char*>(bytes.data()) + used, kBlock);
    used += static_cast<size_t>(in.gcount());
  }
  bytes.resize(used);
  return bytes;
}

inline std::string WholeFile(const std::filesystem::path& path) { return WholeFileAs<std::string>(path); }

inline std::vector<uint8_t> WholeFileBytes(const std::filesystem::path& path) {
  return WholeFileAs<std::vector<uint8_t>>(path);
}
