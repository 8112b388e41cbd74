// Path texts: splitting, joining, quoting and matching names, and the program's
// own files. Texts are UTF-8 and returned as owned strings. Paths are POSIX
// paths; "\" also counts as a separator when splitting, because many callers
// pass names taken from archives.
#pragma once

#include <string>
#include <string_view>

// How names are compared: names inside archives ignore case, host file names do not.
enum class NameCase { Insensitive, Exact };

// The four parts of a path by the splitting rule: folder up to and including the
// last separator, base name up to the last dot after it, extension from that dot.
// A drive is never split off on POSIX.
struct PathParts {
  std::string folder;
  std::string baseName;
  std::string extension;  // with its dot, empty when there is none
};
PathParts SplitPath(std::string_view path);
bool IsPathSeparator(char c);

namespace path_text {

// The folder part with a trailing "/".
std::string GetFolderPart(std::string_view path);
std::string GetFileNamePart(std::string_view path, bool withExtension = true);
std::string GetFileExtension(std::string_view path);
// The path's part below `baseFolder` (a prefix match); the whole path without a
// base; empty when the path does not lie below the base.
std::string GetRelativePath(std::string_view path, std::string_view baseFolder);
void ChangeExtension(std::string& path, std::string_view newExtension);
// Adds "/" when missing; a quoted path gets it inside the quotes.
void EnsureTrailingBackslash(std::string& path);
// Also true when the character stands last inside closing quotes.
bool EndsWithChar(std::string_view text, char c);
std::string CombinePath(std::string_view folder, std::string_view name);

// The program's own files. `moduleAddress` is any address inside a shared
// library to name that library; null names the program.
std::string GetFileBesideModule(std::string_view fileName, const void* moduleAddress = nullptr);
std::string GetModulePath(const void* moduleAddress = nullptr);
// Expands $NAME, ${NAME} and %NAME%, then unquotes; `name` receives the file name.
std::string ExpandEnvironmentPath(std::string_view text, std::string* name = nullptr);

std::string StripQuotes(std::string_view text);
std::string QuoteText(std::string_view text);

// The name parts of file and specification match (DOS wildcards: "*" any run,
// "?" one character, "*.*" every name, "x.*" also x).
bool MatchFileSpec(std::string_view file, std::string_view spec,
                   NameCase nameCase = NameCase::Insensitive);
// Names match and the folders are equal, or with `subFolders` the file's folder
// lies below the specification's.
bool MatchPathSpec(std::string_view file, std::string_view spec, bool subFolders,
                   NameCase nameCase = NameCase::Insensitive);

}  // namespace path_text
