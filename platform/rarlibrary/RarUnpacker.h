// Gets a file's bytes out of an archive: reads its packed data over the
// volumes, decrypts it, runs the decoder its version needs and checks its
// checksum. Solid files are decoded in order; one asked for after a gap has
// the files before it decoded first, without their bytes going anywhere.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "RarArchive.h"
#include "RarCrypto.h"
#include "RarDecoder.h"

class RarUnpacker {
 public:
  // Takes the unpacked bytes; false stops the unpacking (UNRAR_CANCELLED).
  using Sink = std::function<bool(const uint8_t* data, size_t size)>;

  RarUnpacker(RarVolumes& volumes, const RarArchive& archive)
      : volumes_(volumes), archive_(archive) {}

  // An UNRAR_ result. `password` is null when none was given.
  int Unpack(size_t index, const std::string* password, const Sink& sink);

  // An UNRAR_ result for the packed comment's text.
  int UnpackComment(std::string* text);

 private:
  int Decode(const RarEntry& entry, bool solidChain, const std::string* password, const Sink* sink);
  const Rar5Keys& KeysFor(const RarEncryption& e, const std::string& password);

  RarVolumes& volumes_;
  const RarArchive& archive_;
  std::unique_ptr<RarDecoder> decoder_;
  unsigned decoderVersion_ = 0;
  long decodedUpTo_ = -1;  // the last file whose decoding left the decoder's state sound
  std::map<std::string, Rar5Keys> keys5_;
  std::map<std::string, std::pair<std::array<uint8_t, 16>, std::array<uint8_t, 16>>> keys3_;
};
