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
