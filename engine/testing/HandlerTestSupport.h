// Helpers for the tests of format handlers: a private temporary folder, a host
// callback that records messages and answers from a script, and file digests.
// Header-only; the tests that use Md5OfFile link OpenSSL::Crypto.
#pragma once

#include <openssl/evp.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "EngineHostCallback.h"
#include "WholeFile.h"

namespace handler_test {

inline std::string Md5OfFile(const std::filesystem::path& path) {
  const std::string data = WholeFile(path);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr);
  std::string hex;
  char buf[3];
  for (unsigned i = 0; i < length; ++i) {
    std::snprintf(buf, sizeof buf, "%02x", digest[i]);
    hex += buf;
  }
  return hex;
}

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "handlertest-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The callback is a plain function, so the host in use is a process-wide pointer.
struct RecordingHost {
  struct Message {
    int code;
    std::string text;
    int percent = 0;
    int totalPercent = 0;
  };
  std::vector<Message> messages;
  // Answers a message: may set strA (a new name or a password) and the reply;
  // a non-zero result stops the operation.
  std::function<int(int code, std::string* strA, int* reply)> answer;

  static RecordingHost*& Current() {
    static RecordingHost* current = nullptr;
    return current;
  }
  static int Callback(int code, const char* text, int percent, void*, OverwriteQueryInfo*, int,
                      int totalPercent, std::string* strA, std::string*, int* reply) {
    RecordingHost* host = Current();
    host->messages.push_back({code, text ? text : "", percent, totalPercent});
    return host->answer ? host->answer(code, strA, reply) : 0;
  }
  int Count(int code) const {
    int n = 0;
    for (const auto& m : messages) n += m.code == code;
    return n;
  }
  bool Saw(const std::string& part) const {
    for (const auto& m : messages)
      if (m.text.find(part) != std::string::npos) return true;
    return false;
  }
};

// Damaged copies of an archive in `folder`: `count` truncations at evenly spaced
// lengths and `count` copies with one byte inverted at evenly spaced offsets.
inline std::vector<std::filesystem::path> MakeDamagedCopies(const std::filesystem::path& source,
                                                            const std::filesystem::path& folder,
                                                            size_t count) {
  const std::string data = WholeFile(source);
  std::vector<std::filesystem::path> copies;
  const std::string extension = source.extension().string();
  for (size_t i = 0; i < count && !data.empty(); ++i) {
    const size_t at = data.size() * i / count;
    const auto cut = folder / ("cut" + std::to_string(i) + extension);
    std::ofstream(cut, std::ios::binary).write(data.data(), static_cast<std::streamsize>(at));
    std::string flipped = data;
    flipped[at] = static_cast<char>(~flipped[at]);
    const auto flip = folder / ("flip" + std::to_string(i) + extension);
    std::ofstream(flip, std::ios::binary).write(flipped.data(), static_cast<std::streamsize>(flipped.size()));
    copies.push_back(cut);
    copies.push_back(flip);
  }
  return copies;
}

}  // namespace handler_test
