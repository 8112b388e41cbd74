// The setup program's reader of the suite it carries: a ZIP archive appended to
// the program's own file, read in place. Only what the payload writer produces is
// read: stored and deflated entries, optionally with traditional encryption, in
// one file. Spanned sets, ZIP64, strong ciphers and other methods fail.
//
// Nothing here shows a window: every failure is a code and a text the caller
// can show (LastError, LastErrorText).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Callback codes. The reader asks with 1282 and 1283; the installer reports its
// extraction progress with 1284 (start), 1281 (after each entry) and 1285 (end).
enum PayloadCallbackCode : int {
  PAYLOAD_ENTRY_DONE = 1281,
  PAYLOAD_QUERY_OVERWRITE = 1282,  // text = target; first = size; second = date * 65536 + time
  PAYLOAD_QUERY_PASSWORD = 1283,   // buffer (1024 bytes) receives the password
  PAYLOAD_EXTRACT_BEGIN = 1284,
  PAYLOAD_EXTRACT_END = 1285,
};

// Answers to 1282: 2 skip this file, 3 overwrite all, 4 stop, others overwrite.
enum PayloadOverwriteAnswer : int { PAYLOAD_SKIP = 2, PAYLOAD_OVERWRITE_ALL = 3, PAYLOAD_STOP = 4 };

constexpr size_t kPayloadPasswordBufferSize = 1024;

// code, text, buffer, first value (low, high), second value (low, high), owner.
using PayloadCallback = int (*)(int code, const char* text, char* buffer, uint32_t firstLow,
                                uint32_t firstHigh, uint32_t secondLow, uint32_t secondHigh,
                                void* owner);

// One entry's central directory record.
struct CEntryHeader {
  uint32_t signature = 0x02014B50;
  uint16_t versionMadeBy = 0;
  uint16_t versionNeeded = 0;
  uint16_t flags = 0;
  uint16_t method = 8;
  uint16_t modTime = 0;
  uint16_t modDate = 0;
  uint32_t crc = 0;
  uint32_t compressedSize = 0;
  uint32_t uncompressedSize = 0;
  uint16_t diskStart = 0;
  uint16_t internalAttributes = 0;
  uint32_t externalAttributes = 32;  // archive
  uint32_t localHeaderOffset = 0;
  std::string extraField;
  std::string fileName;  // as stored
  std::string comment;

  bool IsEncrypted() const { return (flags & 1) != 0; }
};

class CPayloadArchive {
 public:
  enum OpenMode { kOpenExisting = 1 };

  CPayloadArchive();
  ~CPayloadArchive();
  CPayloadArchive(const CPayloadArchive&) = delete;
  CPayloadArchive& operator=(const CPayloadArchive&) = delete;

  // The running program's own file. Read through the process, it still reads
  // when the file was deleted or replaced since the program started.
  static std::string OwnImagePath() { return "/proc/self/exe"; }

  // 0 success, 1 failure. Only mode 1 (read an existing archive); the file is
  // never created or changed. `volumeSize` is unused when reading.
  int Open(const std::string& path, int mode = kOpenExisting, int volumeSize = 0);
  // The name failure texts give the archive in place of the path it is read
  // through (the program's own file is read through /proc, which tells a user
  // nothing).
  void SetShownName(std::string name) { shownName_ = std::move(name); }
  void Close();
  bool IsOpen() const;

  int GetCount() const;
  bool GetFileInfo(CEntryHeader& header, int index) const;
  // -1 closed, 0 not found, else GetFileInfo's result. Names compare exactly.
  int FindFile(const std::string& name, CEntryHeader& header) const;
  int FindFileIndex(const std::string& name) const;  // -1 when absent
  bool IsFileDirectory(int index) const;
  bool IsFileSymlink(int index) const;

  void SetCallback(PayloadCallback callback, void* owner = nullptr);
  // A password given beforehand; without one the callback is asked (1283).
  void SetPassword(const std::string& password);

  // 1 success (also a file the user chose to skip), 0 or negative failure
  // (-1 stopped by the user, -2 the entry cannot be read). The target lands in
  // `destination`, confined there; with `keepFolderNames` false only the file's
  // own name is kept. `newName` replaces the entry's name when not empty.
  int ExtractFile(int index, const std::string& destination, bool keepFolderNames = true,
                  bool overwriteWithoutAsking = true, const std::string& newName = {},
                  int reserved = 0, size_t bufferSize = 65535);

  // 0 success, -2 failure.
  int OpenFile(int index);
  // Bytes produced; 0 at the end or on a failure (LastError tells which).
  size_t ReadFile(void* buffer, size_t size);
  // 1 success; -1 data left unread or damaged (size or CRC-32 wrong); 0 when no
  // entry was open.
  int CloseFile();

  // Code of the last failure (the shared archive result codes) and its text.
  int LastError() const { return lastError_; }
  const std::string& LastErrorText() const { return lastErrorText_; }

 private:
  struct State;
  int Fail(int code, std::string text);
  std::unique_ptr<State> state_;
  PayloadCallback callback_ = nullptr;
  void* owner_ = nullptr;
  std::string password_;
  std::string shownName_;
  int lastAnswer_ = 0;
  int lastError_ = 0;
  std::string lastErrorText_;
};
