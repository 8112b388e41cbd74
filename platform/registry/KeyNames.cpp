// Key and value names: one name whatever its letter case or trailing separator.
#include <clocale>
#include <cwctype>
#include <locale.h>

#include "Hive.h"
#include "Registry.h"

namespace registry {
namespace {

// Built once. C.UTF-8 lets towlower_l map non-ASCII letters; the "C" fallback maps only ASCII.
locale_t FoldingLocale() {
  static const locale_t locale = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return l ? l : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
  }();
  return locale;
}

// Decodes one UTF-8 sequence at `i`; -1 for a malformed one (the byte is kept as is).
long DecodeUtf8(std::string_view text, size_t& i) {
  // Example: C3 A9 has lead C3, so length is 2 and the mask 0x7F >> 2 leaves 0x03; then (0x03 <<
  // 6) | 0x29 gives 0xE9. Leads 0x80 to 0xC1 give length 0, and so do 0xF5 and above, which the
  // first test would otherwise count as 3. On failure i is not moved.
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return text[i++], lead;
  int length = lead >= 0xF0 && lead < 0xF5 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
  if (lead >= 0xF5) length = 0;
  if (length == 0 || i + length > text.size()) return -1;
  long code = lead & (0x7F >> length);
  for (int k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return -1;
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  i += length;
  return code;
}

void EncodeUtf8(long code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

// Bytes that do not decode are copied unchanged and the scan goes on, so folding never fails.
// "Brontal\\" folds to "brontal".
std::string FoldName(std::string_view name) {
  while (!name.empty() && name.back() == '\\') name.remove_suffix(1);
  std::string folded;
  folded.reserve(name.size());
  for (size_t i = 0; i < name.size();) {
    const size_t start = i;
    const long code = DecodeUtf8(name, i);
    if (code < 0) {
      folded += name[start];
      ++i;
      continue;
    }
    EncodeUtf8(static_cast<long>(towlower_l(static_cast<wint_t>(code), FoldingLocale())), folded);
  }
  return folded;
}

std::string_view TrimName(std::string_view name) {
  while (!name.empty() && name.back() == '\\') name.remove_suffix(1);
  return name;
}

bool SameName(std::string_view a, std::string_view b) { return FoldName(a) == FoldName(b); }

// The loop runs up to start == size, so the last part is taken. "Software\\\\Brontal\\" gives
// "Software" and "Brontal"; an empty path gives none.
std::vector<std::string_view> SplitKeyPath(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

}  // namespace registry
