// Path texts: splitting, joining, quoting and matching names, and the program's
// own files. Texts are UTF-8 and returned as owned strings. Paths are POSIX
// paths; "\" also counts as a separator when splitting, because many callers
// pass names taken from archives.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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
// Paths have no drive part here: always empty.
std::string GetDrivePart(std::string_view path);
// The path without its leading separators.
std::string GetPathWithoutDrive(std::string_view path);
// The length of the folder part when `wanted`, else 0.
size_t GetFolderPartLength(std::string_view path, bool wanted = true);
// The text after the folder part; empty when there is no folder part.
std::string GetNameAfterFolder(std::string_view path);
// The path's part below `baseFolder` (a prefix match); the whole path without a
// base; empty when the path does not lie below the base.
std::string GetRelativePath(std::string_view path, std::string_view baseFolder);
// Moves the last name of `folderPath` into `name` and leaves its parent (with
// its trailing separator, empty when it has none) in `folderPath`. The trailing
// separator is optional.
void SplitLastPathComponent(std::string& name, std::string& folderPath);
// `first` gets the text before the first separator, `rest` the text after it.
// With `trailingSeparator` each non-empty part ends in "/", else neither ends in one.
bool SplitFirstPathComponent(std::string_view path, std::string& first, std::string& rest,
                             bool trailingSeparator);
void ChangeExtension(std::string& path, std::string_view newExtension);
// The program file of that name: the base name, with its folder when
// `keepFolder`. Programs carry no extension here.
std::string MakeExeFileName(std::string_view path, bool keepFolder);
// Adds "/" when missing; a quoted path gets it inside the quotes.
void EnsureTrailingBackslash(std::string& path);
// Also true when the character stands last inside closing quotes.
bool EndsWithChar(std::string_view text, char c);
std::string CombinePath(std::string_view folder, std::string_view name);
std::string JoinPath(std::string_view folder, std::string_view name);
// Writes folder + name into `out` (without a folder, appends the name to `out`);
// true when that path does not exist yet. An empty name gives true, `out` untouched.
bool JoinPathAndCheckFree(std::string_view name, std::string_view folder, std::string& out);
// A relative path taken from the current folder; an absolute one unchanged.
std::string MakeAbsolutePath(std::string_view path);

// The program's own files. `moduleAddress` is any address inside a shared
// library to name that library; null names the program.
std::string GetFileBesideModule(std::string_view fileName, const void* moduleAddress = nullptr);
std::string GetModulePath(const void* moduleAddress = nullptr);
// Expands $NAME, ${NAME} and %NAME%, then unquotes; `name` receives the file name.
std::string ExpandEnvironmentPath(std::string_view text, std::string* name = nullptr);

std::string StripQuotes(std::string_view text);
std::string QuoteText(std::string_view text);

// Splits "a;b;c" into its folders, in order, unquoted and each with a trailing
// "/"; true when any was found.
bool SplitFolderList(std::string_view listText, std::vector<std::string>& folders);
// Splits `buffer` at every `separator` into unquoted paths (a "folder/*.*"
// element names its folder), each below `baseFolder` when one is given; empty
// elements are skipped. False when a list was given and stays empty.
bool SplitFileList(std::string_view buffer, std::string_view separator,
                   std::vector<std::string>* files, std::string_view baseFolder = {});
// True when the path's extension is an item of the list ("*.zip;*.jar" or
// ".zip .jar"), compared without case.
bool IsExtensionInList(std::string_view path, std::string_view extensionList);

// One name against one pattern by the DOS rules of MatchFileSpec.
bool MatchNamePattern(std::string_view name, std::string_view pattern,
                      NameCase nameCase = NameCase::Insensitive);

// The name parts of file and specification match (DOS wildcards: "*" any run,
// "?" one character, "*.*" every name, "x.*" also x).
bool MatchFileSpec(std::string_view file, std::string_view spec,
                   NameCase nameCase = NameCase::Insensitive);
// Names match and the folders are equal, or with `subFolders` the file's folder
// lies below the specification's.
bool MatchPathSpec(std::string_view file, std::string_view spec, bool subFolders,
                   NameCase nameCase = NameCase::Insensitive);

// The text, or "..." (".../" with `withSeparator`) and its last `length`
// characters when it is longer.
std::string ShortenPathText(std::string_view text, size_t length, bool withSeparator);

}  // namespace path_text
