// Path texts: splitting, joining, quoting and matching names.
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "FileFacts.h"
#include "PathTexts.h"
#include "Wildcard.h"

namespace {

bool EndsWithSeparator(std::string_view text) {
  return !text.empty() && IsPathSeparator(text.back());
}

std::string WithSeparator(std::string_view folder) {
  std::string out(folder);
  // An empty folder stays empty instead of becoming "/", so combining it with a name keeps a
  // relative name relative.
  if (!out.empty() && !IsPathSeparator(out.back())) out += '/';
  return out;
}

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Only ASCII letters are folded; bytes of UTF-8 sequences are left as they are.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Folder part normalised for comparisons: "\" as "/", case folded when asked.
std::string ComparableFolder(std::string_view folder, NameCase nameCase) {
  std::string out(folder);
  // Backslashes become "/", so archive names written with either separator compare equal.
  std::replace(out.begin(), out.end(), '\\', '/');
  return nameCase == NameCase::Insensitive ? LowerAscii(out) : out;
}

std::string NamePart(const PathParts& parts) { return parts.baseName + parts.extension; }

}  // namespace

bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

PathParts SplitPath(std::string_view path) {
  PathParts parts;
  size_t nameStart = 0;
  // Scans from the end for the last separator; nameStart stays 0 when there is none, which leaves
  // the folder empty.
  for (size_t i = path.size(); i > 0; --i) {
    if (IsPathSeparator(path[i - 1])) {
      nameStart = i;
      break;
    }
  }
  parts.folder.assign(path.substr(0, nameStart));
  const std::string_view name = path.substr(nameStart);
  // The dot is searched only in the name, so a dot in a folder never starts an extension:
  // "a.d/b.tar.gz" gives folder "a.d/", base "b.tar" and extension ".gz"; ".bashrc" gives an empty
  // base and the extension ".bashrc".
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) {
    parts.baseName.assign(name);
  } else {
    parts.baseName.assign(name.substr(0, dot));
    parts.extension.assign(name.substr(dot));
  }
  return parts;
}

namespace path_text {

std::string GetFolderPart(std::string_view path) {
  return WithSeparator(SplitPath(path).folder);
}

std::string GetFileNamePart(std::string_view path, bool withExtension) {
  PathParts parts = SplitPath(path);
  return withExtension ? NamePart(parts) : parts.baseName;
}

std::string GetFileExtension(std::string_view path) {
  return SplitPath(path).extension;
}

std::string GetDrivePart(std::string_view) { return {}; }

std::string GetPathWithoutDrive(std::string_view path) {
  size_t start = 0;
  while (start < path.size() && IsPathSeparator(path[start])) ++start;
  return std::string(path.substr(start));
}

size_t GetFolderPartLength(std::string_view path, bool wanted) {
  return wanted ? SplitPath(path).folder.size() : 0;
}

std::string GetNameAfterFolder(std::string_view path) {
  const size_t folderLength = SplitPath(path).folder.size();
  // The folder is a prefix of the path, so its length indexes straight into it: "a/b.txt" gives
  // "b.txt".
  if (folderLength == 0) return {};
  return std::string(path.substr(folderLength));
}

std::string GetRelativePath(std::string_view path,
                            std::string_view baseFolder) {
  if (baseFolder.empty()) return std::string(path);
  const std::string base = WithSeparator(baseFolder);
  // The separator added to the base stops "/home/u" from matching "/home/user2/x"; a path equal to
  // or shorter than the base gives an empty result.
  if (path.size() <= base.size() || path.compare(0, base.size(), base) != 0) return {};
  return std::string(path.substr(base.size()));
}

void SplitLastPathComponent(std::string& name, std::string& folderPath) {
  std::string_view path = folderPath;
  // Only one trailing separator is dropped: "a/b/c/" gives name "c" and folderPath "a/b/"; "c"
  // gives name "c" and an empty folderPath.
  if (EndsWithSeparator(path)) path.remove_suffix(1);
  size_t start = 0;
  for (size_t i = path.size(); i > 0; --i) {
    if (IsPathSeparator(path[i - 1])) {
      start = i;
      break;
    }
  }
  name.assign(path.substr(start));
  folderPath.resize(start);
}

bool SplitFirstPathComponent(std::string_view path, std::string& first, std::string& rest,
                             bool trailingSeparator) {
  const auto separator = std::find_if(path.begin(), path.end(), IsPathSeparator);
  first.assign(path.begin(), separator);
  // Without a separator the whole path goes to `first` and `rest` is empty; "a/b/c" gives "a" and
  // "b/c".
  rest.assign(separator == path.end() ? path.end() : separator + 1, path.end());
  // Empty parts stay empty in both modes, because WithSeparator leaves an empty text alone; the
  // function always returns true.
  for (std::string* part : {&first, &rest}) {
    if (trailingSeparator) {
      *part = WithSeparator(*part);
    } else if (EndsWithSeparator(*part)) {
      part->pop_back();
    }
  }
  return true;
}

std::string MakeExeFileName(std::string_view path, bool keepFolder) {
  const PathParts parts = SplitPath(path);
  // The extension is dropped: "bin/tool.sh" gives "bin/tool", or "tool" without the folder.
  return keepFolder ? parts.folder + parts.baseName : parts.baseName;
}

void ChangeExtension(std::string& path, std::string_view newExtension) {
  // Quotes are removed first and not put back, so a quoted path comes back unquoted.
  const PathParts parts = SplitPath(StripQuotes(path));
  path = parts.folder + parts.baseName;
  // "zip" and ".zip" both turn "a/b.txt" into "a/b.zip"; an empty extension only removes the old
  // one.
  if (!newExtension.empty() && newExtension.front() != '.') path += '.';
  path += newExtension;
}

void EnsureTrailingBackslash(std::string& path) {
  if (!path.empty() && path.front() == '"') {
    // Unquotes, adds the separator and quotes again so the separator lands inside: "\"a b\""
    // becomes "\"a b/\"".
    path = QuoteText(WithSeparator(StripQuotes(path)));
  } else {
    path = WithSeparator(path);
  }
}

bool EndsWithChar(std::string_view text, char c) {
  if (text.empty()) return false;
  if (text.back() == c) return true;
  return text.size() > 2 && text.front() == '"' && text.back() == '"' &&
         text[text.size() - 2] == c;
}

std::string CombinePath(std::string_view folder, std::string_view name) {
  return WithSeparator(folder) + std::string(name);
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  return CombinePath(folder, name);
}

bool JoinPathAndCheckFree(std::string_view name, std::string_view folder, std::string& out) {
  if (name.empty()) return true;
  if (folder.empty()) {
    out += name;
  } else {
    out = CombinePath(folder, name);
  }
  return !file_facts::FileExists(out);
}

std::string MakeAbsolutePath(std::string_view path) {
  // Only a leading "/" counts as absolute; "." and ".." parts are not resolved, and a failing
  // getcwd returns the path unchanged.
  if (!path.empty() && path.front() == '/') return std::string(path);
  char cwd[PATH_MAX];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return std::string(path);
  return CombinePath(cwd, path);
}

std::string GetModulePath(const void* moduleAddress) {
  if (moduleAddress != nullptr) {
    Dl_info info{};
    // dladdr names the loaded object that contains the address; realpath resolves its symbolic
    // links, and the name as dladdr reports it is used when that fails.
    if (::dladdr(moduleAddress, &info) != 0 && info.dli_fname != nullptr) {
      char resolved[PATH_MAX];
      if (::realpath(info.dli_fname, resolved) != nullptr) return resolved;
      return info.dli_fname;
    }
  }
  char self[PATH_MAX];
  // readlink adds no terminator, so the returned length bounds the string; one byte of the buffer
  // is kept spare. A failure gives an empty path.
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return {};
  return std::string(self, static_cast<size_t>(length));
}

std::string GetFileBesideModule(std::string_view fileName,
                                const void* moduleAddress) {
  const std::string module = GetModulePath(moduleAddress);
  if (fileName.empty()) return module;
  // The folder part keeps its trailing separator, so the name is appended directly; an empty
  // module path gives the bare file name.
  return SplitPath(module).folder + std::string(fileName);
}

std::string ExpandEnvironmentPath(std::string_view text, std::string* name) {
  std::string expanded;
  for (size_t i = 0; i < text.size();) {
    std::string_view variable;
    size_t next = i + 1;
    // The ${...} form takes everything up to the next "}", blanks included; without a closing
    // brace no variable is read.
    if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '{') {
      const size_t close = text.find('}', i + 2);
      if (close != std::string_view::npos) {
        variable = text.substr(i + 2, close - i - 2);
        next = close + 1;
      }
    } else if (text[i] == '$') {
      size_t end = i + 1;
      // A bare $ takes the longest run of letters, digits and underscores after it: "$HOME/x"
      // reads HOME.
      while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) ||
                                   text[end] == '_')) {
        ++end;
      }
      variable = text.substr(i + 1, end - i - 1);
      next = end;
    } else if (text[i] == '%') {
      const size_t close = text.find('%', i + 1);
      // %NAME% needs a non-empty name between the signs, so "%%" stays literal.
      if (close != std::string_view::npos && close > i + 1) {
        variable = text.substr(i + 1, close - i - 1);
        next = close + 1;
      }
    }
    // With no name, or an unset variable, only the current character is copied and scanning
    // resumes after it; a variable set to an empty value removes the reference. With HOME=/home/u,
    // "${HOME}/x" gives "/home/u/x".
    const char* value = variable.empty() ? nullptr : std::getenv(std::string(variable).c_str());
    if (value != nullptr) {
      expanded += value;
      i = next;
    } else {
      expanded += text[i];
      ++i;
    }
  }
  // Quotes are stripped after expansion, so quotes that come from a variable's value are removed
  // too.
  std::string result = StripQuotes(expanded);
  if (name != nullptr) *name = GetFileNamePart(result, true);
  return result;
}

std::string StripQuotes(std::string_view text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    return std::string(text.substr(1, text.size() - 2));
  }
  return std::string(text);
}

std::string QuoteText(std::string_view text) {
  if (!text.empty() && text.front() == '"') return std::string(text);
  return "\"" + std::string(text) + "\"";
}

bool SplitFolderList(std::string_view listText, std::vector<std::string>& folders) {
  const size_t before = folders.size();
  size_t start = 0;
  // The `<=` also handles the piece after the last ';' and, for an empty text, one empty piece
  // that is then skipped: "a;;\"b c\"" adds "a/" and "b c/".
  while (start <= listText.size()) {
    size_t end = listText.find(';', start);
    if (end == std::string_view::npos) end = listText.size();
    const std::string folder = StripQuotes(listText.substr(start, end - start));
    if (!folder.empty()) folders.push_back(WithSeparator(folder));
    start = end + 1;
  }
  // Counts only folders added by this call, not ones already in the vector.
  return folders.size() > before;
}

bool SplitFileList(std::string_view buffer, std::string_view separator,
                   std::vector<std::string>* files, std::string_view baseFolder) {
  // An empty separator would never advance `start`, so the function returns at once without
  // touching the list.
  if (separator.empty()) return true;
  bool any = false;
  size_t start = 0;
  while (start <= buffer.size()) {
    size_t end = buffer.find(separator, start);
    if (end == std::string_view::npos) end = buffer.size();
    std::string_view element = buffer.substr(start, end - start);
    start = end + separator.size();
    // Each element may carry its own quotes (and a comma after the closing one).
    if (!element.empty() && element.front() == '"') element.remove_prefix(1);
    if (element.size() >= 2 && element.substr(element.size() - 2) == "\",") {
      element.remove_suffix(1);
    }
    if (!element.empty() && element.back() == '"') element.remove_suffix(1);
    if (element.size() >= 4 && element.substr(element.size() - 3) == "*.*" &&
        IsPathSeparator(element[element.size() - 4])) {
      element.remove_suffix(4);
    }
    // Elements of only blanks and tabs are skipped; other elements are not trimmed.
    if (element.find_first_not_of(" \t") == std::string_view::npos) continue;
    any = true;
    if (files != nullptr) {
      files->push_back(baseFolder.empty() ? std::string(element) : CombinePath(baseFolder, element));
    }
  }
  // With no list to fill, the result is true whatever the buffer holds.
  return files == nullptr || any;
}

bool IsExtensionInList(std::string_view path, std::string_view extensionList) {
  const std::string extension = LowerAscii(GetFileExtension(path));
  // The extension includes its dot, so a size below 2 means there is none, or only a lone ".".
  if (extension.size() < 2) return false;
  size_t start = 0;
  while (start < extensionList.size()) {
    size_t end = extensionList.find_first_of("; ,\t", start);
    if (end == std::string_view::npos) end = extensionList.size();
    std::string_view item = extensionList.substr(start, end - start);
    start = end + 1;
    const size_t dot = item.rfind('.');
    // Each item is cut to the text after its last dot, so "*.zip", ".zip" and "zip" all match a
    // path ending in ".ZIP"; runs of separators give empty items, which are skipped.
    if (dot != std::string_view::npos) item = item.substr(dot + 1);
    if (!item.empty() && LowerAscii(item) == extension.substr(1)) return true;
  }
  return false;
}

bool MatchNamePattern(std::string_view name, std::string_view pattern, NameCase nameCase) {
  return WildcardMatch(name, pattern, nameCase == NameCase::Insensitive);
}

bool MatchFileSpec(std::string_view file, std::string_view spec,
                   NameCase nameCase) {
  // The folders of both are ignored; only the name with its extension is matched.
  return MatchNamePattern(NamePart(SplitPath(file)), NamePart(SplitPath(spec)), nameCase);
}

bool MatchPathSpec(std::string_view file, std::string_view spec, bool subFolders,
                   NameCase nameCase) {
  const PathParts fileParts = SplitPath(file);
  const PathParts specParts = SplitPath(spec);
  if (!MatchNamePattern(NamePart(fileParts), NamePart(specParts), nameCase)) return false;
  const std::string fileFolder = ComparableFolder(fileParts.folder, nameCase);
  const std::string specFolder = ComparableFolder(specParts.folder, nameCase);
  if (fileFolder == specFolder) return true;
  return subFolders && fileFolder.size() > specFolder.size() &&
         fileFolder.compare(0, specFolder.size(), specFolder) == 0;
}

std::string ShortenPathText(std::string_view text, size_t length, bool withSeparator) {
  if (text.size() <= length) return std::string(text);
  // `length` counts bytes, and start moves forward past continuation bytes, so the tail may be a
  // few bytes shorter than asked: "abcdef" with 3 gives "...def".
  size_t start = text.size() - length;
  // Never start inside a UTF-8 sequence.
  while (start < text.size() && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) ++start;
  return (withSeparator ? ".../" : "...") + std::string(text.substr(start));
}

}  // namespace path_text
