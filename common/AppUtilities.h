// The utility object every program embeds: paths and texts, numbers and dates,
// file information, CRC-32 and hex, temporary files and folder trees, and the
// shell, help, mail and message-box operations.
//
// Texts are UTF-8; results are returned as owned strings, never cut to a fixed
// length. Paths are POSIX paths; "\" also counts as a separator when splitting,
// because many callers pass names taken from archives.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "TempFileList.h"

class CStringTable;
class wxWindow;

// Kinds of a path as ClassifyPath reports them.
enum PathKind : int {
  PATH_FOLDER = 16,
  PATH_FILE = 17,
  PATH_DRIVE_ROOT = 18,
  PATH_NOT_FOUND = 19,
};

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

class CAppUtilities {
 public:
  CAppUtilities();
  // Non-zero: the CRC-32 table is built at once.
  explicit CAppUtilities(int crcTableRequest);
  // Temporary files and folders are recorded in `shared`, which outlives this object.
  explicit CAppUtilities(CTempFileList* shared);
  ~CAppUtilities();
  CAppUtilities(const CAppUtilities&) = delete;
  CAppUtilities& operator=(const CAppUtilities&) = delete;

  // --- Temporary files, path kinds, folder trees ---------------------------------
  // A new private folder (mode 0700) under the system temporary folder, with a
  // trailing "/", recorded for deletion. It is always created: a unique name is
  // only reserved by creating it. Empty when it cannot be made.
  std::string CreateTempFolder(bool create = true);
  // Creates a new empty file (mode 0600) in `folder`, or in a new temporary folder
  // when none is given, and returns its path; empty on failure. The file is
  // recorded for deletion.
  std::string MakeTempFileName(std::string_view folder = {}, std::string_view suffix = "_");
  CTempFileList& TempFiles() { return sharedTempFiles ? *sharedTempFiles : tempFiles; }

  int ClassifyPath(std::string_view path) const;
  int ClassifyPathWithRoot(std::string_view path) const;
  // The path without a base name that holds "*" or "?".
  std::string StripWildcardName(std::string_view path) const;
  bool HasWildcardName(std::string_view path) const;
  bool FileExists(std::string_view path) const;
  bool FolderExists(std::string_view path) const;
  // A relative path is taken from the file system root.
  bool FileExistsInCurrentDir(std::string_view path) const;

  // Creates every missing folder along the path (mode 0777 less the umask).
  bool CreateFolderTree(std::string_view path) const;
  // Deletes the folder's files and, with `subFolders`, everything below it, then the
  // folder itself. Symlinks are removed, never followed. Refuses "/", the home
  // folder and its ancestors, and a folder that is itself a symlink. True when the
  // folder could be listed.
  bool DeleteFolderTree(std::string_view folder, bool subFolders = true) const;

  // --- Paths and texts -----------------------------------------------------------
  std::string GetFolderPart(std::string_view path, bool withDrive = true) const;
  std::string GetFileNamePart(std::string_view path, bool withExtension = true) const;
  std::string GetFileExtension(std::string_view path) const;
  std::string GetDrivePart(std::string_view path) const;
  std::string GetPathWithoutDrive(std::string_view path) const;
  size_t GetFolderPartLength(std::string_view path, bool wanted = true) const;
  std::string GetNameAfterFolder(std::string_view path) const;
  // The path's part below `baseFolder` (a prefix match); the whole path without a
  // base; empty when the path does not lie below the base.
  std::string GetRelativePath(std::string_view path, std::string_view baseFolder) const;
  // Moves the last name of `folderPath` into `name` and leaves its parent (with its
  // trailing separator) in `folderPath`; a trailing separator is optional.
  void SplitLastPathComponent(std::string& name, std::string& folderPath) const;
  bool SplitFirstPathComponent(std::string_view path, std::string& first, std::string& rest,
                               bool trailingSeparator) const;
  bool ChangeExtension(std::string& path, std::string_view newExtension) const;
  // The base name; with `keepFolder` the folder stays in front. Programs carry no
  // extension here.
  std::string MakeExeFileName(std::string_view path, bool keepFolder) const;
  // Adds "/" when missing; a quoted path gets it inside the quotes.
  void EnsureTrailingBackslash(std::string& path) const;
  bool EndsWithChar(std::string_view text, char c) const;
  std::string CombinePath(std::string_view folder, std::string_view name) const;
  std::string JoinPath(std::string_view folder, std::string_view name) const;
  // Writes folder + name into `out` (without a folder, appends the name to `out`);
  // true when that path does not exist.
  bool JoinPathAndCheckFree(std::string_view name, std::string_view folder,
                            std::string& out) const;
  std::string MakeAbsolutePath(std::string_view path) const;

  // The program's own files. `moduleAddress` is any address inside a shared
  // library to name that library; null names the program.
  std::string GetFileBesideModule(std::string_view fileName,
                                  const void* moduleAddress = nullptr) const;
  std::string GetModulePath(const void* moduleAddress = nullptr) const;
  // Expands $NAME, ${NAME} and %NAME%, then unquotes; `name` receives the file name.
  std::string ExpandEnvironmentPath(std::string_view text, std::string* name = nullptr) const;

  std::string StripQuotes(std::string_view text) const;
  std::string QuoteText(std::string_view text) const;

  // Splits "a;b;c" into folders (unquoted, with a trailing "/"); true when any.
  bool SplitFolderList(std::string_view listText, std::vector<std::string>& folders) const;
  // Splits `buffer` at every `separator` into unquoted paths, each below
  // `baseFolder` when one is given; empty elements are skipped. False when a list
  // was given and stays empty.
  bool SplitFileList(std::string_view buffer, std::string_view separator,
                     std::vector<std::string>* files, std::string_view baseFolder = {}) const;
  // True when the path's extension is one of the list's ("*.zip;*.jar" or ".zip .jar").
  bool IsExtensionInList(std::string_view path, std::string_view extensionList) const;

  // DOS wildcards: "*" any run, "?" one character, "*.*" every name, "x.*" also x.
  bool MatchNamePattern(std::string_view name, std::string_view pattern,
                        NameCase nameCase = NameCase::Insensitive) const;
  // The name parts of file and specification match.
  bool MatchFileSpec(std::string_view file, std::string_view spec,
                     NameCase nameCase = NameCase::Insensitive) const;
  // Names match and the folders are equal, or with `subFolders` the file's folder
  // lies below the specification's.
  bool MatchPathSpec(std::string_view file, std::string_view spec, int unused, bool subFolders,
                     NameCase nameCase = NameCase::Insensitive) const;
  std::string ShortenPathText(std::string_view text, size_t length, bool withSeparator) const;

  // --- Numbers, dates, file information ------------------------------------------
  std::string FormatNumberWithSeparators(int64_t value) const;
  std::string FormatInteger(int64_t value) const;
  int64_t ComputeRatioPerMille(int64_t part, int64_t whole) const;
  std::string FormatDosDateTime(uint32_t dosDateTime, bool numeric) const;
  std::string FormatFileModifiedDate(std::string_view path) const;
  std::string GetCurrentTimeText() const;
  std::string GetCurrentDateText() const;
  bool GetFileModifiedTime(std::string_view path, int64_t& seconds) const;
  int64_t GetFileSize(std::string_view path) const;
  // Appends all of `source` to `target`; false on a read or write error.
  bool AppendFileContents(FILE* target, FILE* source, bool close) const;
  // Free space of the file system holding `path`; the three texts are the free
  // block count, the block size and "1". False when the file system cannot be read.
  bool GetDiskFreeSpaceInfo(std::string_view path, uint64_t& freeBytes, std::string* freeBlocks,
                            std::string* bytesPerBlock, std::string* blocksPerCluster) const;
  bool FindFirstSubfolder(std::string_view folder, std::string_view subPath = {}) const;
  // Attribute bits: 0x01 read-only, 0x10 folder. Dot names are never returned.
  std::string FindFirstFileWithAttributes(std::string_view pattern, std::string_view folder,
                                          uint32_t attributeMask) const;

  // --- CRC-32 and hex ------------------------------------------------------------
  int AllocateCrcTable();
  static void BuildCrcTable(uint32_t* table);
  void FreeCrcTable();
  // The byte loop from `crc`, then complemented into `crc`. False when no table.
  bool UpdateCrc32(const void* data, size_t length, uint32_t& crc);
  bool ComputeCrc32(const void* data, size_t length, uint32_t& crc);
  bool ComputeCrc32Low16(const void* data, size_t length, uint16_t& crc);
  std::string ByteToHex(uint8_t byte) const;
  std::string BytesToHex(const void* data, size_t count) const;
  // Upper-case digits only; stops at the first other character.
  void HexToByte(const char* twoChars, uint8_t& byte) const;
  size_t HexToBytes(std::string_view text, uint8_t* out, size_t count) const;
  bool HasCrcTable() const { return crcTable != nullptr; }

  // --- Shell, help, mail and message boxes ----------------------------------------
  // Opens a document, folder or address, or starts a program ("open"/"explore").
  // A value of 32 or less is a failure, shown in a message box.
  int ShellExecuteWithMessages(std::string_view verb, std::string_view file,
                               std::string_view parameters);
  bool OpenPath(std::string_view path, bool explore = false);
  // Starts `program` with the blank-separated parameters and the extra argument as
  // one more argument of its own; a document or folder is opened with its program.
  // Without arguments an executable file is run only when it lies beside this
  // program; any other file is opened as a document, never run.
  bool OpenWithParameters(std::string_view program, std::string_view parameters = {},
                          std::string_view extraArgument = {});
  // Opens `topic` ("page.html#anchor", or the start page when empty) of the
  // compiled help file in the help viewer. Without the file nothing opens; with
  // `reportMissing` the user is told it is missing and where it was looked for.
  // False without a help file name or when the topic could not be shown.
  bool ShowHelpTopic(std::string_view helpFile, std::string_view topic, bool reportMissing);
  // The same for the suite's help file beside this program.
  bool ShowHelpTopic(std::string_view topic);
  // 0 when the mail program took the message, 1 without a file, another value
  // when it failed; 0 also when no mail program exists (after telling the user).
  int SendFileByMail(wxWindow* owner, std::string_view filePath, std::string_view subject,
                     std::string_view missingText, std::string_view missingCaption);
  // A .desktop launcher for `target`; 0 (S_OK) or an error code.
  long CreateShellLink(std::string_view target, std::string_view linkFile,
                       std::string_view description);
  bool GetWindowsFolderFile(std::string_view name, std::string* out) const;
  bool GetDesktopFile(std::string_view name, std::string* out) const;
  bool GetStartMenuFile(std::string_view name, std::string* out) const;
  bool GetQuickLaunchFile(std::string_view name, std::string* out) const;

  int MessageBoxFromIds(unsigned titleId, unsigned textId, unsigned type);
  int MessageBoxFromIdsOwned(wxWindow* owner, unsigned titleId, unsigned textId, unsigned type);
  int MessageBoxFormatText(wxWindow* owner, std::string_view text, unsigned titleId,
                           unsigned formatId, unsigned type);
  int MessageBoxFormatNumber(wxWindow* owner, int64_t number, unsigned titleId, unsigned formatId,
                             unsigned type);
  // The string table the message boxes load from; null means the program's own.
  const CStringTable* GetResourceModule() const { return resourceModule; }
  void SetResourceModule(const CStringTable* table) { resourceModule = table; }

  bool IsWinMeOrNt5OrLater() const { return true; }
  bool IsWindowsNt4OrOlder() const { return false; }

 private:
  void RecordTemp(const std::string& path, int kind);
  std::string LoadResourceString(unsigned id) const;

  uint32_t crcTableRequested = 0;
  CTempFileList* sharedTempFiles = nullptr;
  CTempFileList tempFiles;
  std::unique_ptr<uint32_t[]> crcTable;
  const CStringTable* resourceModule = nullptr;
};

// The suite's compiled help, installed beside the programs.
extern const char* const kHelpFileName;
