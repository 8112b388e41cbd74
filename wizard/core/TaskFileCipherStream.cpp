/*
 * Puts RijndaelCipher into the encrypted task-file format. Opening for writing takes a GUID, makes
 * the key and IV texts from it, writes the 12-byte header and keys the cipher; opening for reading
 * rebuilds the same texts from the header, compares the stored check value and keys the cipher.
 * Records use CBC whose chaining runs on from record to record, so they must be read in the order
 * written, from the first. Close flushes and syncs a written file and reports any earlier write
 * failure.
 */
#include "TaskFileCipherStream.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <openssl/crypto.h>

#include "CrcHex.h"
#include "LittleEndian.h"

namespace {

// The low half of the text's CRC-32.
uint16_t CheckValueOf(const std::string& ivText) {
  uint16_t check = 0;
  CCrc32(true).ComputeCrc32Low16(ivText.data(), ivText.size(), check);
  return check;
}

// A text at the start of a 16-byte area that is otherwise zero.
void FillArea(uint8_t* area, const std::string& text) {
  // Both texts are eight characters, so each 16-byte area is that text followed by eight zero
  // bytes.
  std::memset(area, 0, RijndaelCipher::kBlock);
  std::memcpy(area, text.data(), std::min(text.size(), RijndaelCipher::kBlock));
}

}  // namespace

TaskFileGuid MakeRandomTaskFileGuid() {
  uint8_t bytes[16];
  size_t got = 0;
  while (got < sizeof bytes) {
    // Interrupted calls are retried until all 16 bytes are filled.
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    got += static_cast<size_t>(n);
  }
  // Sets the version 4 and variant bits of the UUID layout.
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
  TaskFileGuid guid;
  guid.data1 = GetLe32(bytes);
  guid.data2 = GetLe16(bytes + 4);
  guid.data3 = GetLe16(bytes + 6);
  std::memcpy(guid.data4, bytes + 8, 8);
  return guid;
}

TaskFileCipherStream::TaskFileCipherStream(TaskFileGuidSource guidSource)
    : guidSource_(std::move(guidSource)) {}

TaskFileCipherStream::~TaskFileCipherStream() { Close(); }

std::string TaskFileCipherStream::KeyText(uint32_t a) {
  char text[16];
  // a = 0x1234abcd gives "1234abcd".
  std::snprintf(text, sizeof text, "%08x", a);
  return text;
}

std::string TaskFileCipherStream::IvText(uint32_t b, uint8_t c, uint8_t d) {
  char text[16];
  // c, then the high 16 bits of b, then d: c = 0x0a, b = 0x41230000, d = 0xff gives "0a4123ff";
  // the low half of b does not enter the text.
  std::snprintf(text, sizeof text, "%02x%04x%02x", c, b >> 16, d);
  return text;
}

int TaskFileCipherStream::SetUpCipher() {
  uint8_t key[RijndaelCipher::kBlock];
  uint8_t iv[RijndaelCipher::kBlock];
  FillArea(key, keyText_);
  FillArea(iv, ivText_);
  const int rc = cipher_.MakeKey(key, iv, sizeof key, RijndaelCipher::kBlock);
  // The key and IV bytes are wiped once the cipher is keyed.
  OPENSSL_cleanse(key, sizeof key);
  OPENSSL_cleanse(iv, sizeof iv);
  if (rc != 0) {
    Close();
    return TFS_KEY_FAILED;
  }
  return TFS_OK;
}

int TaskFileCipherStream::Open(const std::string& path, bool forReading) {
  Close();
  if (path.empty()) return TFS_OPEN_FAILED;
  // The flags are reset before any failure return so a reused stream carries nothing from its last
  // file.
  writing_ = !forReading;
  writeFailed_ = false;
  atEnd_ = false;
  if (forReading) {
    file_ = std::fopen(path.c_str(), "rb");
    if (file_ == nullptr) return TFS_OPEN_FAILED;
    uint8_t header[kHeaderSize];
    if (std::fread(header, 1, sizeof header, file_) != sizeof header) {
      Close();
      return TFS_OPEN_FAILED;
    }
    const uint16_t stored = GetLe16(header);
    const uint32_t a = GetLe32(header + 2);
    const uint32_t b = GetLe32(header + 6);
    keyText_ = KeyText(a);
    ivText_ = IvText(b, header[10], header[11]);
    // A mismatch is reported as TFS_CHECK_MISMATCH rather than as a file that cannot be opened.
    if (CheckValueOf(ivText_) != stored) {
      Close();
      return TFS_CHECK_MISMATCH;
    }
    open_ = true;
    return SetUpCipher();
  }

  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return TFS_OPEN_FAILED;
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    ::close(fd);
    return TFS_OPEN_FAILED;
  }
  open_ = true;
  const TaskFileGuid guid = guidSource_ ? guidSource_() : MakeRandomTaskFileGuid();
  const uint32_t a = guid.data1;
  // data3 in the high half is what IvText's b >> 16 takes; data2 is only stored in the header.
  const uint32_t b = (static_cast<uint32_t>(guid.data3) << 16) | guid.data2;
  const uint8_t c = guid.data4[0];
  const uint8_t d = guid.data4[1];
  keyText_ = KeyText(a);
  ivText_ = IvText(b, c, d);
  uint8_t header[kHeaderSize];
  const uint16_t check = CheckValueOf(ivText_);
  header[0] = static_cast<uint8_t>(check);
  header[1] = static_cast<uint8_t>(check >> 8);
  PutLe(header + 2, a, 4);
  PutLe(header + 6, b, 4);
  header[10] = c;
  header[11] = d;
  // A failed header write is only remembered; Close reports it.
  if (std::fwrite(header, 1, sizeof header, file_) != sizeof header) writeFailed_ = true;
  return SetUpCipher();
}

int TaskFileCipherStream::WriteRecord(const char* text) {
  if (!open_ || !writing_) return TFS_NOT_OPEN;
  if (text == nullptr) return TFS_NO_TEXT;
  const size_t length = std::strlen(text);
  // An empty text writes nothing, so it cannot be told apart from an absent record when reading.
  if (length == 0) return TFS_OK;
  if (length >= kRecordLimit) return TFS_RECORD_TOO_LONG;
  // The text is padded with zeros to whole blocks, 20 bytes to 32; on reading, the first zero byte
  // marks the end of the text.
  const size_t padded = (length + RijndaelCipher::kBlock - 1) / RijndaelCipher::kBlock *
                        RijndaelCipher::kBlock;
  std::vector<uint8_t> block(padded, 0);
  std::memcpy(block.data(), text, length);
  if (cipher_.Encrypt(block.data(), block.data(), padded, RijndaelCipher::CBC) != 0)
    return TFS_RECORD_TOO_LONG;
  uint8_t prefix[4];
  PutLe(prefix, static_cast<uint32_t>(padded), 4);
  if (std::fwrite(prefix, 1, 4, file_) != 4 ||
      std::fwrite(block.data(), 1, padded, file_) != padded)
    writeFailed_ = true;
  return TFS_OK;
}

int TaskFileCipherStream::ReadRecord(std::string* text) {
  if (!open_ || writing_) return TFS_NOT_OPEN;
  if (text == nullptr) return TFS_NO_BUFFER;
  uint8_t prefix[4];
  const size_t got = std::fread(prefix, 1, 4, file_);
  if (got != 4) {
    atEnd_ = got == 0 && std::feof(file_);
    return TFS_OPEN_FAILED;
  }
  const uint32_t length = GetLe32(prefix);
  // A length of 0, kRecordLimit or more, or not a multiple of 16 is refused before any body is
  // read.
  if (length == 0 || length >= kRecordLimit || length % RijndaelCipher::kBlock != 0)
    return TFS_OPEN_FAILED;
  std::vector<uint8_t> block(length);
  if (std::fread(block.data(), 1, length, file_) != length) return TFS_SHORT_RECORD;
  if (cipher_.Decrypt(block.data(), block.data(), length, RijndaelCipher::CBC) != 0)
    return TFS_SHORT_RECORD;
  const auto zero = std::find(block.begin(), block.end(), uint8_t{0});
  text->assign(block.begin(), zero);
  OPENSSL_cleanse(block.data(), block.size());
  return TFS_OK;
}

int TaskFileCipherStream::Close() {
  int rc = 0;
  if (file_ != nullptr) {
    // Only a written file is synced, and failures from sync or fclose reach the result as
    // writeFailed_.
    if (writing_ && (std::fflush(file_) != 0 || ::fsync(::fileno(file_)) != 0)) writeFailed_ = true;
    if (std::fclose(file_) != 0) writeFailed_ = true;
    file_ = nullptr;
  }
  // A read stream always returns 0.
  if (writing_ && writeFailed_) rc = 1;
  open_ = false;
  return rc;
}
