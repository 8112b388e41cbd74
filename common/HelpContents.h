// The contents (.hhc) and index (.hhk) of a compiled help file: sitemap lists
// of named topics, nested by <UL>.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct HelpContentsItem {
  std::string name;
  std::string local;  // the topic, relative to the help file's root
  int depth = 0;      // 0 for the outermost list
};

std::vector<HelpContentsItem> ParseHelpContents(std::string_view sitemap);
// HTML text with its character entities ("&amp;", "&#233;", "&#xE9;") as UTF-8;
// an unknown entity stays as written.
std::string DecodeHtmlEntities(std::string_view text);
