#include "ShellItemIdList.h"

#include "TextCodec.h"

namespace {

// Drops trailing slashes but keeps a lone one: "/a//" gives "/a", and "/" or "//" gives "/".
std::string Trimmed(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~' || c == '/';
}

}  // namespace

CShellItemIdList::CShellItemIdList(const std::string& path) {
  const std::string trimmed = Trimmed(path);
  // The root has no name: folder_ is "/" and relative_ stays empty, so GetAbsolute returns "/".
  if (trimmed == "/") {
    folder_.assign(1, '/');
    return;
  }
  const size_t slash = trimmed.rfind('/');
  // A path without "/" is taken whole as the name, with an empty folder; an empty path gives an
  // empty item.
  if (slash == std::string::npos) {
    relative_ = trimmed;
    return;
  }
  // Example: "/home/u/a.zip" gives folder "/home/u/" and name "a.zip".
  folder_ = trimmed.substr(0, slash + 1);
  relative_ = trimmed.substr(slash + 1);
}

CShellItemIdList::CShellItemIdList(const std::string& name, const CShellItemIdList& folder) {
  folder_ = folder.GetAbsolute();
  if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
  // Leading slashes are skipped so the name stays under the folder: "//a/" in folder "/x" gives
  // "/x/a".
  size_t start = 0;
  while (start < name.size() && name[start] == '/') ++start;
  relative_ = Trimmed(name.substr(start));
  if (relative_ == "/") relative_.clear();
}

std::string CShellItemIdList::GetAbsolute() const { return folder_ + relative_; }

std::string CShellItemIdList::GetUri() const { return FileUri(GetAbsolute()); }

CShellItemIdList CShellItemIdList::CopyParentList() const {
  const std::string absolute = GetAbsolute();
  const size_t slash = absolute.rfind('/');
  if (slash == std::string::npos) return {};
  // "/a" gives "/", "/a/b" gives "/a", and "/" gives "/" again, so the root is its own parent.
  return CShellItemIdList(slash == 0 ? std::string("/") : absolute.substr(0, slash));
}

std::string CShellItemIdList::CopyLastItem() const {
  // Takes only what follows the last "/" in relative_, since a name given with its folder may hold
  // slashes.
  const size_t slash = relative_.rfind('/');
  return slash == std::string::npos ? relative_ : relative_.substr(slash + 1);
}

std::string CShellItemIdList::GetDisplayName() const {
  if (IsValidUtf8(relative_)) return relative_;
  std::string shown;
  // Valid runs are kept; each byte that breaks the encoding shows as U+FFFD.
  size_t i = 0;
  while (i < relative_.size()) {
    size_t length = 1;
    const auto c = static_cast<unsigned char>(relative_[i]);
    // The lead byte sets the length to try: 0xF0 and up 4, 0xE0 and up 3, 0xC0 and up 2; any other
    // byte from 0x80 up is tried alone.
    if (c >= 0xF0) length = 4;
    else if (c >= 0xE0) length = 3;
    else if (c >= 0xC0) length = 2;
    if (c < 0x80 || (i + length <= relative_.size() && IsValidUtf8(std::string_view(relative_).substr(i, length)))) {
      shown.append(relative_, i, c < 0x80 ? 1 : length);
      i += c < 0x80 ? 1 : length;
    } else {
      // One replacement per bad byte, then the scan resumes at the next byte, so ASCII after a
      // cut-short sequence is still kept.
      shown += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return shown;
}

std::string FileUri(const std::string& absolutePath) {
  // Any byte outside A–Z, a–z, 0–9 and "-._~/" becomes "%" and two uppercase hex digits: a space
  // gives "%20", and a two-byte UTF-8 character gives two escapes.
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (const char byte : absolutePath) {
    const auto c = static_cast<unsigned char>(byte);
    if (Unreserved(c)) {
      uri += byte;
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

std::string WriteUriList(const std::vector<CShellItemIdList>& items) {
  std::string list;
  for (const CShellItemIdList& item : items) list += item.GetUri() + "\r\n";
  return list;
}
