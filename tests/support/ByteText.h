// Test data of many megabytes made a piece at a time: text and decimal numbers
// are appended without a string made for each piece. The tests are built
// unoptimised, where such data made a byte or a string at a time took seconds
// (under the sanitizers, tens of seconds) of a test's run.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

// `Bytes`: a std::vector<uint8_t> or a std::string.
template <typename Bytes>
class ByteText {
 public:
  explicit ByteText(Bytes& out) : out_(out) {}

  ByteText& operator<<(std::string_view text) {
    const size_t at = out_.size();
    out_.resize(at + text.size());
    std::memcpy(out_.data() + at, text.data(), text.size());
    return *this;
  }
  ByteText& operator<<(uint64_t number) {
    char digits[20];
    const char* const end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    return *this << std::string_view(digits, static_cast<size_t>(end - digits));
  }

 private:
  Bytes& out_;
};

// Random bytes Deflate cannot shrink, written over `out` from `from` to its end,
// from the generator `seed` carries on.
template <typename Bytes>
void FillNoise(Bytes& out, size_t from, uint32_t& seed) {
  for (auto* at = out.data() + from; at != out.data() + out.size(); ++at) {
    seed = seed * 1103515245u + 12345u;
    *at = static_cast<typename Bytes::value_type>(seed >> 23);
  }
}

// `text` bytes of lines naming entries and folders, then `noise` random bytes.
template <typename Bytes = std::vector<uint8_t>>
Bytes EntryLinesThenNoise(size_t text, size_t noise, uint32_t seed) {
  Bytes out;
  out.reserve(text + noise + 64);
  ByteText lines(out);
  while (out.size() < text) {
    seed = seed * 1103515245u + 12345u;
    lines << "entry " << seed % 50000 << " of folder " << seed % 97 << "\n";
  }
  out.resize(text + noise);
  FillNoise(out, text, seed);
  return out;
}
