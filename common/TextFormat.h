// printf-style formatting of the programs' own texts from typed arguments.
// The format is parsed here; arguments never become formats, and a placeholder
// whose argument has another type is filled sensibly ("%d" of a text shows the
// text, "%s" of a number shows its digits). A missing argument leaves nothing.
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

class FormatArg {
 public:
  template <std::signed_integral T>
  FormatArg(T value) : value_(static_cast<int64_t>(value)) {}
  template <std::unsigned_integral T>
  FormatArg(T value) : value_(static_cast<uint64_t>(value)) {}
  FormatArg(double value) : value_(value) {}
  FormatArg(const char* text) : value_(std::string_view(text ? text : "")) {}
  FormatArg(std::string_view text) : value_(text) {}
  FormatArg(const std::string& text) : value_(std::string_view(text)) {}

  const std::variant<int64_t, uint64_t, double, std::string_view>& value() const { return value_; }

 private:
  std::variant<int64_t, uint64_t, double, std::string_view> value_;
};

std::string FormatText(std::string_view format, std::initializer_list<FormatArg> args);

template <typename... Args>
std::string FormatTextOf(std::string_view format, const Args&... args) {
  return FormatText(format, {FormatArg(args)...});
}
