/*
 * This file turns sitemap text into a flat list of contents items, each with a depth, a name and a
 * local page. ParseHelpContents walks tag by tag, from each '<' to the next '>'. It counts <ul>
 * nesting, starts an item at <object>, fills it from <param> tags and keeps it at </object> when
 * it has a name. Values pass through DecodeHtmlEntities, which writes named and numeric entities
 * as UTF-8.
 */
#include "HelpContents.h"

#include <cctype>
#include <cstdlib>

namespace {

bool StartsWithNoCase(std::string_view text, size_t at, std::string_view word) {
  // Only the text side is lowered, so `word` must be given in lower case.
  if (at + word.size() > text.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[at + i])) != word[i]) return false;
  return true;
}

// The value="..." of the <param ...> tag starting at `at`.
std::string AttributeValue(std::string_view tag, std::string_view attribute) {
  for (size_t i = 0; i < tag.size(); ++i) {
    if (!StartsWithNoCase(tag, i, attribute)) continue;
    size_t at = i + attribute.size();
    while (at < tag.size() && (tag[at] == ' ' || tag[at] == '=')) ++at;
    if (at >= tag.size()) return {};
    // A quoted value ends at its matching quote, an unquoted one at a blank or '>'; for example,
    // value=intro.htm> gives "intro.htm".
    const char quote = tag[at] == '"' || tag[at] == '\'' ? tag[at++] : ' ';
    const size_t end = tag.find_first_of(quote == ' ' ? std::string_view(" >") : std::string_view(&quote, 1), at);
    return std::string(tag.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
  }
  return {};
}

void AppendUtf8(char32_t c, std::string& out) {
  // For example, 0xE9 takes the two-byte branch: 0xC0|3 gives 0xC3, and 0x80|0x29 gives 0xA9.
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The character an entity's body ("amp", "#233", "#xE9") stands for; 0 when unknown.
char32_t EntityCharacter(std::string_view body) {
  static const struct { const char* name; char32_t c; } kNamed[] = {
      {"amp", '&'},     {"lt", '<'},        {"gt", '>'},        {"quot", '"'},
      {"apos", '\''},   {"nbsp", 0xA0},     {"ndash", 0x2013},  {"mdash", 0x2014},
      {"hellip", 0x2026}, {"copy", 0xA9},   {"reg", 0xAE},      {"trade", 0x2122}};
  // "#233" is decimal and "#xE9" is hex; both give 0xE9.
  if (body.size() > 1 && body[0] == '#') {
    const bool hex = body[1] == 'x' || body[1] == 'X';
    const std::string digits(body.substr(hex ? 2 : 1));
    if (digits.empty() || digits.size() > 8) return 0;
    char* end = nullptr;
    const unsigned long value = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
    // Trailing non-digits, zero, values above 0x10FFFF and surrogates give 0, so the text is kept
    // as written.
    if (*end != '\0' || value == 0 || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000)) return 0;
    return static_cast<char32_t>(value);
  }
  for (const auto& named : kNamed)
    if (body == named.name) return named.c;
  return 0;
}

}  // namespace

std::string DecodeHtmlEntities(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      const size_t semicolon = text.find(';', i + 1);
      // The ';' must lie within 12 characters of the '&'. An unknown entity copies the '&'
      // literally and goes on with the next character.
      if (semicolon != std::string_view::npos && semicolon - i <= 12) {
        if (const char32_t c = EntityCharacter(text.substr(i + 1, semicolon - i - 1))) {
          AppendUtf8(c, out);
          i = semicolon;
          continue;
        }
      }
    }
    out += text[i];
  }
  return out;
}

std::vector<HelpContentsItem> ParseHelpContents(std::string_view sitemap) {
  std::vector<HelpContentsItem> items;
  // Depth starts at -1, so the first <ul> gives 0. Objects outside any list are clamped to 0.
  int depth = -1;
  HelpContentsItem current;
  bool inObject = false;
  for (size_t i = 0; i < sitemap.size(); ++i) {
    if (sitemap[i] != '<') continue;
    const size_t close = sitemap.find('>', i);
    // An unterminated tag ends parsing; the items found so far are returned.
    if (close == std::string_view::npos) break;
    const std::string_view tag = sitemap.substr(i, close - i + 1);
    if (StartsWithNoCase(tag, 1, "ul")) {
      ++depth;
    } else if (StartsWithNoCase(tag, 1, "/ul")) {
      --depth;
    } else if (StartsWithNoCase(tag, 1, "object")) {
      inObject = true;
      current = {};
      current.depth = depth < 0 ? 0 : depth;
    } else if (StartsWithNoCase(tag, 1, "/object")) {
      // Objects without a name are dropped.
      if (inObject && !current.name.empty()) items.push_back(current);
      inObject = false;
    } else if (inObject && StartsWithNoCase(tag, 1, "param")) {
      const std::string name = AttributeValue(tag, "name");
      const std::string value = AttributeValue(tag, "value");
      // Sitemaps are HTML: their values carry entities ("&amp;").
      if (name == "Name" || name == "name") current.name = DecodeHtmlEntities(value);
      else if (name == "Local" || name == "local") current.local = DecodeHtmlEntities(value);
    }
    // Parsing resumes after the tag's '>'.
    i = close;
  }
  return items;
}
