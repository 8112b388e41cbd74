/*
 * Reads the tips file into a list of short strings, and steps the scrolling of one tip. LoadTips
 * starts the list with the welcome text, then splits each line into pieces cut only at character
 * starts. OnScrollTick moves the tip up a pixel per call and reports when to show the next tip or
 * start a pause; OnPauseEnded ends the pause.
 */
#include "Tips.h"

#include <algorithm>
#include <fstream>
#include <sys/stat.h>

#include "TextCodec.h"

namespace {

// Loading stops before a push that would make 40 entries, so the list holds at most 39.
constexpr size_t kMaxEntries = 40;
constexpr size_t kPieceLength = 259;

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Each byte from 0x80 up becomes two bytes: 0xE9 gives 0xC3 0xA9.
std::string Latin1ToUtf8(const std::string& text) {
  std::string out;
  for (const unsigned char c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

std::vector<std::string> LoadTips(const std::string& path, const std::string& welcome,
                                  const std::vector<std::string>& missing) {
  std::vector<std::string> tips{welcome};
  if (!Exists(path)) {
    tips.insert(tips.end(), missing.begin(), missing.end());
    return tips;
  }
  std::ifstream in(path, std::ios::binary);
  // A path that exists but is no regular file, or cannot be opened, gives the welcome alone.
  if (!IsRegularFile(path) || !in) return tips;
  std::string line;
  while (std::getline(in, line)) {
    // Only a line that getline ended at a newline gets "\n" back; an unterminated last line does
    // not.
    const bool ended = !in.eof();
    std::erase(line, '\r');
    std::string text = IsValidUtf8(line) ? line : Latin1ToUtf8(line);
    if (ended) text += "\n";
    // Pieces as a 260-byte line buffer gives them, never inside a character;
    // the last keeps the line break.
    size_t at = 0;
    do {
      if (tips.size() + 1 >= kMaxEntries) return tips;
      size_t length = std::min(kPieceLength, text.size() - at);
      while (at + length < text.size() && length > 1 && (text[at + length] & 0xC0) == 0x80) --length;
      tips.push_back(text.substr(at, length));
      at += length;
    } while (at < text.size());
  }
  return tips;
}

TipScroll::Tick TipScroll::OnScrollTick() {
  Tick tick;
  // While paused, ticks change nothing until OnPauseEnded.
  if (paused) return tick;
  --offset;
  if (contentHeight + offset < 0) {
    // With wrap, the next tip starts at offset 0 and so pauses on this same tick.
    offset = wrap ? 0 : windowHeight;
    tick.nextTip = true;
  }
  const bool topReached = offset == 0;
  // With content 300 and window 200, the end pause comes at offset -100.
  const bool endReached = contentHeight > windowHeight && offset + contentHeight == windowHeight;
  // No pause at all unless a tick is shorter than the pause; the defaults 80 and 5000 pause.
  if ((topReached || endReached) && scrollInterval < pauseInterval) {
    paused = true;
    tick.startPause = true;
  }
  return tick;
}
