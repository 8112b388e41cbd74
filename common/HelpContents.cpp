#include "HelpContents.h"

#include <cctype>

namespace {

bool StartsWithNoCase(std::string_view text, size_t at, std::string_view word) {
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
    const char quote = tag[at] == '"' || tag[at] == '\'' ? tag[at++] : ' ';
    const size_t end = tag.find_first_of(quote == ' ' ? std::string_view(" >") : std::string_view(&quote, 1), at);
    return std::string(tag.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
  }
  return {};
}

}  // namespace

std::vector<HelpContentsItem> ParseHelpContents(std::string_view sitemap) {
  std::vector<HelpContentsItem> items;
  int depth = -1;
  HelpContentsItem current;
  bool inObject = false;
  for (size_t i = 0; i < sitemap.size(); ++i) {
    if (sitemap[i] != '<') continue;
    const size_t close = sitemap.find('>', i);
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
      if (inObject && !current.name.empty()) items.push_back(current);
      inObject = false;
    } else if (inObject && StartsWithNoCase(tag, 1, "param")) {
      const std::string name = AttributeValue(tag, "name");
      const std::string value = AttributeValue(tag, "value");
      if (name == "Name" || name == "name") current.name = value;
      else if (name == "Local" || name == "local") current.local = value;
    }
    i = close;
  }
  return items;
}
