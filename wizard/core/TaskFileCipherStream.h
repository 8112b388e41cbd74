// The encrypted task file: a 12-byte header (check value, then the GUID values
// the key and IV are made from) and records, each a 32-bit little-endian length
// and that many bytes of AES-128-CBC ciphertext. The key travels in the header,
// so the form hides the text but proves nothing; the file's permissions protect it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "RijndaelCipher.h"

struct TaskFileGuid {
  uint32_t data1 = 0;
  uint16_t data2 = 0;
  uint16_t data3 = 0;
  uint8_t data4[8] = {};
};
using TaskFileGuidSource = std::function<TaskFileGuid()>;
// A random (version 4) GUID from the kernel's generator.
TaskFileGuid MakeRandomTaskFileGuid();

enum TaskFileStreamResult : int {
  TFS_NOT_OPEN = -1,
  TFS_OK = 0,
  TFS_OPEN_FAILED = 1,  // also: no further record
  TFS_NO_BUFFER = 16,
  TFS_NO_TEXT = 17,
  TFS_KEY_FAILED = 18,
  TFS_RECORD_TOO_LONG = 19,
  TFS_SHORT_RECORD = 20,
  TFS_CHECK_MISMATCH = 21,
};

class TaskFileCipherStream {
 public:
  static constexpr size_t kRecordLimit = 16384;
  static constexpr size_t kHeaderSize = 12;

  explicit TaskFileCipherStream(TaskFileGuidSource guidSource = MakeRandomTaskFileGuid);
  ~TaskFileCipherStream();
  TaskFileCipherStream(const TaskFileCipherStream&) = delete;
  TaskFileCipherStream& operator=(const TaskFileCipherStream&) = delete;

  // Writing creates the file (mode 0600, never through a link).
  int Open(const std::string& path, bool forReading);
  int WriteRecord(const char* text);
  // TFS_OPEN_FAILED at the end of the records; AtEnd() tells a clean end of file
  // from a length no writer makes.
  int ReadRecord(std::string* text);
  bool AtEnd() const { return atEnd_; }
  // 0 when every byte reached the file.
  int Close();

  // The key and IV texts a header's values make (for tests and the header).
  static std::string KeyText(uint32_t a);
  static std::string IvText(uint32_t b, uint8_t c, uint8_t d);

 private:
  int SetUpCipher();

  TaskFileGuidSource guidSource_;
  FILE* file_ = nullptr;
  bool open_ = false;
  bool writing_ = false;
  bool writeFailed_ = false;
  bool atEnd_ = false;
  std::string keyText_;
  std::string ivText_;
  RijndaelCipher cipher_;
};
