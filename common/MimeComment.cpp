/*
 * Finds the readable description of a MIME type in the shared MIME database. It searches the XDG
 * data folders in order, the user's first, for mime/<type>.xml. It returns the first untranslated
 * comment it finds, with its XML entities decoded.
 */
#include "MimeComment.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

std::string Unescape(const std::string& text) {
  static const struct { const char* entity; char c; } kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  for (size_t i = 0; i < text.size();) {
    bool replaced = false;
    // Only the five predefined XML entities are decoded; anything else, numeric references
    // included, is kept as written.
    if (text[i] == '&')
      for (const auto& e : kEntities) {
        const std::string entity = e.entity;
        if (text.compare(i, entity.size(), entity) == 0) {
          out += e.c;
          i += entity.size();
          replaced = true;
          break;
        }
      }
    if (!replaced) out += text[i++];
  }
  return out;
}

std::vector<std::string> DefaultDataDirs() {
  std::vector<std::string> dirs;
  const char* home = std::getenv("XDG_DATA_HOME");
  // The user's data folder comes first, then the system ones, following the XDG base directory
  // rules; their defaults apply when a variable is unset or empty.
  if (home != nullptr && *home != '\0') dirs.push_back(home);
  else if (const char* h = std::getenv("HOME")) dirs.push_back(std::string(h) + "/.local/share");
  const char* list = std::getenv("XDG_DATA_DIRS");
  std::string all = list != nullptr && *list != '\0' ? list : "/usr/local/share:/usr/share";
  std::stringstream stream(all);
  for (std::string dir; std::getline(stream, dir, ':');)
    if (!dir.empty()) dirs.push_back(dir);
  return dirs;
}

}  // namespace

std::string ParseMimeComment(const std::string& xml) {
  for (size_t at = xml.find("<comment"); at != std::string::npos;
       at = xml.find("<comment", at + 1)) {
    const size_t close = xml.find('>', at);
    if (close == std::string::npos) break;
    const std::string attributes = xml.substr(at + 8, close - at - 8);
    // The tag name must end right after "comment", so "<commentary" is skipped while "<comment>"
    // and "<comment xml:lang=...>" are not.
    if (!attributes.empty() && attributes[0] != ' ' && attributes[0] != '\t') continue;
    // A comment that carries xml:lang is a translation, so the first one without it is returned.
    if (attributes.find("xml:lang") != std::string::npos) continue;
    const size_t end = xml.find("</comment>", close);
    if (end == std::string::npos) break;
    return Unescape(xml.substr(close + 1, end - close - 1));
  }
  return {};
}

std::string MimeTypeComment(const std::string& mimeType, const std::vector<std::string>& dataDirs) {
  // A type is "media/subtype"; anything else could name a file outside the database.
  const size_t slash = mimeType.find('/');
  // The type needs exactly one slash, not at the start, and no "..": "text/plain" passes, but
  // "../x" and "a/b/c" do not.
  if (slash == std::string::npos || slash == 0 || mimeType.find('/', slash + 1) != std::string::npos ||
      mimeType.find("..") != std::string::npos)
    return {};
  for (const std::string& dir : dataDirs) {
    std::ifstream file(dir + "/mime/" + mimeType + ".xml");
    if (!file) continue;
    std::stringstream content;
    content << file.rdbuf();
    const std::string comment = ParseMimeComment(content.str());
    if (!comment.empty()) return comment;
  }
  return {};
}

std::string MimeTypeComment(const std::string& mimeType) {
  // The folder list is read from the environment on the first call only; later changes are not
  // seen.
  static const std::vector<std::string> dirs = DefaultDataDirs();
  return MimeTypeComment(mimeType, dirs);
}
