// libarchive for the RAR files our own decoders do not read yet: it is asked
// for one file's bytes by name, walking its entries forward (reopening when
// the file lies behind).
#pragma once

#include <functional>
#include <string>
#include <vector>

struct archive;

class RarLibarchiveFallback {
 public:
  using Sink = std::function<bool(const uint8_t* data, size_t size)>;
  explicit RarLibarchiveFallback(std::vector<std::string> volumes) : volumes_(std::move(volumes)) {}
  ~RarLibarchiveFallback();
  // An UNRAR_ result; UNRAR_UNSUPPORTED when libarchive cannot read it either.
  int Unpack(const std::string& name, const Sink& sink);

 private:
  bool Reopen();
  std::vector<std::string> volumes_;
  archive* reader_ = nullptr;
};
