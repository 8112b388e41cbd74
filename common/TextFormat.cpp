/*
 * Expands a printf-style format into text by parsing each placeholder itself and handing snprintf
 * only a rebuilt specification: checked flags, capped width and precision, and one conversion
 * letter with a length modifier chosen here. FormatText walks the format left to right, copies
 * plain characters, turns "%%" into '%', and gives each recognised placeholder the next argument
 * in order. Convert then picks the snprintf conversion from the argument's variant type, so the
 * variadic value always matches what the specification expects. Unrecognised sequences are copied
 * as written and use no argument.
 */
#include "TextFormat.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Cap on parsed width and precision: "%99999d" becomes "%1024d", keeping one conversion's output
// near the buffer size; anything longer is cut by snprintf and by the min in `run`.
constexpr size_t kMaxWidth = 1024;

// One conversion of a checked specification; `spec` is built only from parsed
// flags, digits and the conversion letter.
std::string Convert(const std::string& spec, char conversion, const FormatArg* arg) {
  // A placeholder with no argument left yields empty text.
  if (arg == nullptr) return {};
  std::string format = spec;
  std::vector<char> buffer(256 + kMaxWidth);
  auto run = [&](auto value) {
    // snprintf returns the length it wanted, so the copy is limited to what fit, at most the
    // buffer size minus the terminator; a zero or negative result gives empty text.
    const int length = std::snprintf(buffer.data(), buffer.size(), format.c_str(), value);
    return length > 0 ? std::string(buffer.data(), std::min<size_t>(length, buffer.size() - 1))
                      : std::string();
  };
  const auto& value = arg->value();
  switch (conversion) {
    case 'd': case 'i': case 'u': case 'x': case 'X': case 'o': case 'c': {
      const bool isSigned = conversion == 'd' || conversion == 'i';
      // A text under an integer placeholder keeps its flags and width but prints as text: "%5d"
      // becomes "%5s".
      if (const auto* text = std::get_if<std::string_view>(&value)) {
        format.push_back('s');
        return run(std::string(*text).c_str());
      }
      long long number = 0;
      // A double is truncated toward zero by the cast, so 3.9 under "%d" prints 3.
      if (const auto* s = std::get_if<int64_t>(&value)) number = *s;
      else if (const auto* u = std::get_if<uint64_t>(&value)) number = static_cast<long long>(*u);
      else number = static_cast<long long>(std::get<double>(value));
      if (conversion == 'c') {
        format.push_back('c');
        return run(static_cast<int>(number));
      }
      // Length modifiers written in the format were skipped by the parser; "ll" is added to match
      // the long long passed. Unsigned conversions reuse the same bits, so -1 under "%x" prints
      // ffffffffffffffff.
      format += "ll";
      format.push_back(conversion);
      return isSigned ? run(number) : run(static_cast<unsigned long long>(number));
    }
    case 'f': case 'e': case 'g': case 'E': case 'G': {
      double number = 0;
      if (const auto* d = std::get_if<double>(&value)) number = *d;
      else if (const auto* s = std::get_if<int64_t>(&value)) number = static_cast<double>(*s);
      else if (const auto* u = std::get_if<uint64_t>(&value)) number = static_cast<double>(*u);
      else {
        // A text under a floating conversion is printed as text with the same flags, width and
        // precision.
        format.push_back('s');
        return run(std::string(std::get<std::string_view>(value)).c_str());
      }
      format.push_back(conversion);
      return run(number);
    }
    default: {  // 's'
      std::string text;
      if (const auto* t = std::get_if<std::string_view>(&value)) text = *t;
      else if (const auto* s = std::get_if<int64_t>(&value)) text = std::to_string(*s);
      else if (const auto* u = std::get_if<uint64_t>(&value)) text = std::to_string(*u);
      else text = FormatText("%g", {std::get<double>(value)});
      format.push_back('s');
      return run(text.c_str());
    }
  }
}

}  // namespace

std::string FormatText(std::string_view format, std::initializer_list<FormatArg> args) {
  std::string out;
  const FormatArg* next = args.begin();
  size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    if (c != '%') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      i += 2;
      continue;
    }
    // %[flags][width][.precision][length]conversion
    size_t j = i + 1;
    // A '%' at the very end of the format reaches this parse with nothing after it and is copied
    // as written.
    std::string spec = "%";
    while (j < format.size() && std::string_view("-+ #0").find(format[j]) != std::string_view::npos) {
      spec += format[j++];
    }
    size_t width = 0;
    while (j < format.size() && format[j] >= '0' && format[j] <= '9') {
      // Each digit step is clamped, so the width never exceeds kMaxWidth and cannot overflow
      // however many digits follow.
      width = std::min(kMaxWidth, width * 10 + static_cast<size_t>(format[j++] - '0'));
    }
    // A width of 0 is dropped; a leading '0' was already taken as a flag by the loop above.
    if (width > 0) spec += std::to_string(width);
    if (j < format.size() && format[j] == '.') {
      size_t precision = 0;
      ++j;
      while (j < format.size() && format[j] >= '0' && format[j] <= '9') {
        precision = std::min(kMaxWidth, precision * 10 + static_cast<size_t>(format[j++] - '0'));
      }
      // A lone "." is kept as ".0", which is what it means to printf.
      spec += "." + std::to_string(precision);
    }
    // Length modifiers are skipped, not copied; Convert adds the one matching the argument.
    while (j < format.size() && std::string_view("hlLqjzt").find(format[j]) != std::string_view::npos) {
      ++j;
    }
    // The "I64" and "I32" size prefixes are skipped the same way.
    if (format.substr(j, 3) == "I64" || format.substr(j, 3) == "I32") j += 3;
    const char conversion = j < format.size() ? format[j] : '\0';
    if (std::string_view("diuxXocsfeEgG").find(conversion) == std::string_view::npos ||
        conversion == '\0') {
      // Copies from '%' up to the unrecognised character, which the outer loop then handles as
      // plain text: "%5k" gives "%5" then "k".
      out.append(format.substr(i, j - i));  // not a placeholder: kept as written
      i = j;
      continue;
    }
    // Arguments are taken strictly in order; once they run out, each further placeholder becomes
    // empty text.
    const FormatArg* arg = next != args.end() ? next++ : nullptr;
    out += Convert(spec, conversion, arg);
    i = j + 1;
  }
  return out;
}
