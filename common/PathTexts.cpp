// Path texts: splitting, joining, quoting and matching names.
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "PathTexts.h"
#include "Wildcard.h"

namespace {

bool EndsWithSeparator(std::string_view text) {
  return !text.empty() && IsPathSeparator(text.back());
}

std::string WithSeparator(std::string_view folder) {
  std::string out(folder);
  if (!out.empty() && !IsPathSeparator(out.back())) out += '/';
  return out;
}

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Folder part normalised for comparisons: "\" as "/", case folded when asked.
std::string ComparableFolder(std::string_view folder, NameCase nameCase) {
  std::string out(folder);
  std::replace(out.begin(), out.end(), '\\', '/');
  return nameCase == NameCase::Insensitive ? LowerAscii(out) : out;
}

std::string NamePart(const PathParts& parts) { return parts.baseName + parts.extension; }

}  // namespace

bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

PathParts SplitPath(std::string_view path) {
  PathParts parts;
  size_t nameStart = 0;
  for (size_t i = path.size(); i > 0; --i) {
    if (IsPathSeparator(path[i - 1])) {
      nameStart = i;
      break;
    }
  }
  parts.folder.assign(path.substr(0, nameStart));
  const std::string_view name = path.substr(nameStart);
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

std::string GetRelativePath(std::string_view path,
                            std::string_view baseFolder) {
  if (baseFolder.empty()) return std::string(path);
  const std::string base = WithSeparator(baseFolder);
  if (path.size() <= base.size() || path.compare(0, base.size(), base) != 0) return {};
  return std::string(path.substr(base.size()));
}

void ChangeExtension(std::string& path, std::string_view newExtension) {
  const PathParts parts = SplitPath(StripQuotes(path));
  path = parts.folder + parts.baseName;
  if (!newExtension.empty() && newExtension.front() != '.') path += '.';
  path += newExtension;
}

void EnsureTrailingBackslash(std::string& path) {
  if (!path.empty() && path.front() == '"') {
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

std::string GetModulePath(const void* moduleAddress) {
  if (moduleAddress != nullptr) {
    Dl_info info{};
    if (::dladdr(moduleAddress, &info) != 0 && info.dli_fname != nullptr) {
      char resolved[PATH_MAX];
      if (::realpath(info.dli_fname, resolved) != nullptr) return resolved;
      return info.dli_fname;
    }
  }
  char self[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return {};
  return std::string(self, static_cast<size_t>(length));
}

std::string GetFileBesideModule(std::string_view fileName,
                                const void* moduleAddress) {
  const std::string module = GetModulePath(moduleAddress);
  if (fileName.empty()) return module;
  return SplitPath(module).folder + std::string(fileName);
}

std::string ExpandEnvironmentPath(std::string_view text, std::string* name) {
  std::string expanded;
  for (size_t i = 0; i < text.size();) {
    std::string_view variable;
    size_t next = i + 1;
    if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '{') {
      const size_t close = text.find('}', i + 2);
      if (close != std::string_view::npos) {
        variable = text.substr(i + 2, close - i - 2);
        next = close + 1;
      }
    } else if (text[i] == '$') {
      size_t end = i + 1;
      while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) ||
                                   text[end] == '_')) {
        ++end;
      }
      variable = text.substr(i + 1, end - i - 1);
      next = end;
    } else if (text[i] == '%') {
      const size_t close = text.find('%', i + 1);
      if (close != std::string_view::npos && close > i + 1) {
        variable = text.substr(i + 1, close - i - 1);
        next = close + 1;
      }
    }
    const char* value = variable.empty() ? nullptr : std::getenv(std::string(variable).c_str());
    if (value != nullptr) {
      expanded += value;
      i = next;
    } else {
      expanded += text[i];
      ++i;
    }
  }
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

bool MatchFileSpec(std::string_view file, std::string_view spec,
                   NameCase nameCase) {
  return WildcardMatch(NamePart(SplitPath(file)), NamePart(SplitPath(spec)),
                       nameCase == NameCase::Insensitive);
}

bool MatchPathSpec(std::string_view file, std::string_view spec, bool subFolders,
                   NameCase nameCase) {
  const PathParts fileParts = SplitPath(file);
  const PathParts specParts = SplitPath(spec);
  if (!WildcardMatch(NamePart(fileParts), NamePart(specParts), nameCase == NameCase::Insensitive)) {
    return false;
  }
  const std::string fileFolder = ComparableFolder(fileParts.folder, nameCase);
  const std::string specFolder = ComparableFolder(specParts.folder, nameCase);
  if (fileFolder == specFolder) return true;
  return subFolders && fileFolder.size() > specFolder.size() &&
         fileFolder.compare(0, specFolder.size(), specFolder) == 0;
}

}  // namespace path_text
