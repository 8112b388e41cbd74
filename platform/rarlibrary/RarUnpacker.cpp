/*
 * Produces a file's unpacked bytes from its packed segments. PackedStream walks the entry's
 * segments across the volumes and decrypts each through a fresh PartCipher from the maker Decode
 * builds for the entry's encryption kind. Decode feeds those bytes either straight to the output
 * (no decoder) or through a RarDecoder kept in decoder_. Every output byte passes through Checksum
 * before the sink. Unpack keeps solid files in order by replaying the earlier files of a solid run
 * with no sink, tracked by decodedUpTo_. UnpackComment borrows Decode with the files' decoder set
 * aside.
 */
#include "RarUnpacker.h"

#include <zlib.h>

#include <cstring>
#include <vector>

#include "Blake2sp.h"
#include "RarOldCiphers.h"
#include "UnRar32.h"

namespace {

// One MiB: the most PackedStream appends per call. Decode also uses it as the read-ahead it keeps
// and as the point at which it compacts its input buffer.
constexpr size_t kReadChunk = 1u << 20;

// Decrypts one part of a file's packed data; each part (one per volume) starts
// its cipher anew, as the archiver wrote it.
class PartCipher {
 public:
  virtual ~PartCipher() = default;
  // The AES block size. Rar15Part overrides it with 1, so any length passes through.
  virtual size_t block() const { return 16; }  // bytes go through in whole blocks
  virtual bool Decrypt(uint8_t* data, size_t size) = 0;
};

class AesPart final : public PartCipher {
 public:
  AesPart(const uint8_t* key, size_t keySize, const uint8_t* iv) : aes_(key, keySize, iv) {}
  bool Decrypt(uint8_t* data, size_t size) override { return aes_.Decrypt(data, size); }

 private:
  RarAesCbc aes_;
};

class Rar20Part final : public PartCipher {
 public:
  explicit Rar20Part(const std::string& password) : cipher_(password) {}
  bool Decrypt(uint8_t* data, size_t size) override {
    cipher_.Decrypt(data, size);
    return true;
  }

 private:
  Rar20Cipher cipher_;
};

class Rar15Part final : public PartCipher {
 public:
  explicit Rar15Part(const std::string& password) : cipher_(password) {}
  size_t block() const override { return 1; }
  bool Decrypt(uint8_t* data, size_t size) override {
    cipher_.Crypt(data, size);
    return true;
  }

 private:
  Rar15Cipher cipher_;
};

using PartCipherMaker = std::function<std::unique_ptr<PartCipher>(const RarSegment&)>;

// The packed bytes of one file over its segments, decrypted when it is encrypted.
class PackedStream {
 public:
  // `newCipher` is empty for a file that is not encrypted.
  PackedStream(RarVolumes& volumes, const RarEntry& entry, PartCipherMaker newCipher)
      : volumes_(volumes), entry_(entry), newCipher_(std::move(newCipher)) {}

  // Appends up to kReadChunk bytes to `out`; false on a read failure.
  bool ReadMore(std::vector<uint8_t>* out, bool* ended) {
    // Skips segments read to their end, zero-sized ones included. Dropping cipher_ makes the next
    // segment build its own cipher.
    while (segment_ < entry_.segments.size() &&
           offset_ == entry_.segments[segment_].size) {
      ++segment_;
      offset_ = 0;
      cipher_.reset();
    }
    if (segment_ == entry_.segments.size()) {
      *ended = true;
      // When the entry is flagged to go on past its last segment, reaching the end counts as a
      // read failure.
      return !entry_.splitAfter;  // a part is missing
    }
    const RarSegment& s = entry_.segments[segment_];
    if (s.volume >= volumes_.size()) return false;
    // n is min(remaining, kReadChunk); 300 bytes left gives 300.
    size_t n = static_cast<size_t>(s.size - offset_ < kReadChunk ? s.size - offset_ : kReadChunk);
    if (newCipher_) {
      if (!cipher_) cipher_ = newCipher_(s);
      // Trimmed to whole cipher blocks. With 300 bytes left and AES, n becomes 288. On the next
      // call 12 bytes are left, n becomes 0, and those 12 are skipped.
      n -= n % cipher_->block();
      if (n == 0) {
        offset_ = s.size;  // a stray tail shorter than a cipher block
        // offset_ == size makes the loop above step to the next segment. The recursion goes at
        // most one level per segment.
        return ReadMore(out, ended);
      }
    }
    const size_t at = out->size();
    out->resize(at + n);
    if (!volumes_[s.volume]->ReadAt(s.offset + offset_, out->data() + at, n)) return false;
    // Decrypted in place. The cipher's state carries over between calls within one segment.
    if (cipher_ && !cipher_->Decrypt(out->data() + at, n)) return false;
    offset_ += n;
    *ended = false;
    return true;
  }

 private:
  RarVolumes& volumes_;
  const RarEntry& entry_;
  PartCipherMaker newCipher_;
  size_t segment_ = 0;
  uint64_t offset_ = 0;
  std::unique_ptr<PartCipher> cipher_;
};

class Checksum {
 public:
  // BLAKE2sp is hashed only when the entry carries a BLAKE digest; the CRC is always kept.
  explicit Checksum(const RarEntry& entry) : blake_(entry.hasBlake) {}
  void Add(const uint8_t* p, size_t n) {
    if (n == 0) return;
    crc_ = static_cast<uint32_t>(crc32(crc_, p, static_cast<uInt>(n)));
    if (blake_) hash_.Update(p, n);
  }
  bool Matches(const RarEntry& entry, const uint8_t* hashKey) {
    if (entry.hasBlake) {
      uint8_t digest[32];
      hash_.Final(digest);
      // With keyed checksums the digest goes through Rar5KeyedBlake with the hash key before the
      // compare. The CRC at 168 is treated the same way.
      if (hashKey) Rar5KeyedBlake(digest, hashKey);
      if (std::memcmp(digest, entry.blake, 32) != 0) return false;
    }
    if (entry.hasCrc) {
      const uint32_t crc = hashKey ? Rar5KeyedCrc(crc_, hashKey) : crc_;
      if (crc != entry.crc) return false;
    }
    return true;
  }

 private:
  uint32_t crc_ = 0;
  bool blake_;
  Blake2sp hash_;
};

// RAR 5 links and file copies carry no data of their own, so they take no
// part in a solid stream; RAR 3 keeps a symlink's target as packed data.
bool NeedsDecoder(const RarEntry& e) {
  // Method 0 data is delivered as read. Folders have no data. RAR 5 redirects (type non-zero)
  // carry no data.
  return e.method != 0 && !e.isDirectory && !(e.version == 50 && e.redirectType != 0);
}

}  // namespace

// Caches by the 16-byte salt plus the kdfLog2 byte, so the costly derivation runs once per
// distinct pair. The returned reference points into a std::map, and later inserts leave it valid.
const Rar5Keys& RarUnpacker::KeysFor(const RarEncryption& e, const std::string& password) {
  const std::string id(reinterpret_cast<const char*>(e.salt), 16);
  const std::string cacheKey = id + static_cast<char>(e.kdfLog2);
  auto found = keys5_.find(cacheKey);
  if (found != keys5_.end()) return found->second;
  Rar5Keys keys;
  DeriveRar5Keys(password, e.salt, e.kdfLog2, &keys);
  return keys5_.emplace(cacheKey, keys).first->second;
}

int RarUnpacker::Decode(const RarEntry& entry, bool solidChain, const std::string* password,
                        const Sink* sink) {
  const bool encrypted = entry.encryption.kind != RarEncryption::Kind::None;
  PartCipherMaker newCipher;
  const uint8_t* hashKey = nullptr;
  if (encrypted) {
    if (password == nullptr) return UNRAR_ENCRYPTED;
    switch (entry.encryption.kind) {
      case RarEncryption::Kind::Rar50: {
        const Rar5Keys& keys = KeysFor(entry.encryption, *password);
        // The check value is compared only when present and when Rar5CheckValueIsSound accepts it.
        // A mismatch returns before any data is read.
        if (entry.encryption.hasCheck && Rar5CheckValueIsSound(entry.encryption.check) &&
            std::memcmp(keys.check, entry.encryption.check, 8) != 0)
          return UNRAR_BAD_PASSWORD;
        if (entry.encryption.keyedChecksums) hashKey = keys.hashKey;
        const uint8_t* key = keys.key;
        // Captures a pointer into keys5_, which lives as long as the unpacker. Each segment gets
        // AES with its own IV.
        newCipher = [key](const RarSegment& s) { return std::make_unique<AesPart>(key, 32, s.iv); };
        break;
      }
      case RarEncryption::Kind::Rar30: {
        // RAR 3 keys are cached by the 8-byte salt, or by the empty string when there is no salt.
        const std::string id = entry.encryption.hasSalt
                                   ? std::string(reinterpret_cast<const char*>(entry.encryption.salt), 8)
                                   : std::string();
        auto found = keys3_.find(id);
        if (found == keys3_.end()) {
          std::array<uint8_t, 16> k{}, v{};
          DeriveRar3Key(*password, entry.encryption.hasSalt ? entry.encryption.salt : nullptr,
                        k.data(), v.data());
          found = keys3_.emplace(id, std::make_pair(k, v)).first;
        }
        const uint8_t* key = found->second.first.data();
        const uint8_t* iv = found->second.second.data();
        // Unlike RAR 5, every segment restarts with the same key and IV.
        newCipher = [key, iv](const RarSegment&) { return std::make_unique<AesPart>(key, 16, iv); };
        break;
      }
      case RarEncryption::Kind::Rar20:
        newCipher = [password](const RarSegment&) { return std::make_unique<Rar20Part>(*password); };
        break;
      case RarEncryption::Kind::Rar15:
        newCipher = [password](const RarSegment&) { return std::make_unique<Rar15Part>(*password); };
        break;
      default:
        return UNRAR_UNSUPPORTED;
    }
  }

  if (NeedsDecoder(entry)) {
    // Decoder state carries over only on a solid chain with a decoder of the same version.
    // Otherwise a new decoder is made with this entry's dictionary size.
    const bool keep = solidChain && decoder_ && decoderVersion_ == entry.version;
    if (!keep) {
      decoder_ = MakeRarDecoder(entry.version, entry.dictionarySize);
      decoderVersion_ = entry.version;
      if (!decoder_) return UNRAR_UNSUPPORTED;
    }
    decoder_->StartFile(entry.sizeUnknown ? RarDecoder::kUnknownSize : entry.unpackedSize, keep);
  }

  PackedStream packed(volumes_, entry, std::move(newCipher));
  Checksum checksum(entry);
  std::vector<uint8_t> pending;
  size_t begin = 0;
  bool ended = false;
  uint64_t produced = 0;
  const uint64_t size = entry.unpackedSize;
  int result = UNRAR_OK;
  // The checksum and the produced count see every byte. A null sink drops the bytes, which is how
  // solid predecessors are replayed.
  const auto deliver = [&](const uint8_t* p, size_t n) {
    checksum.Add(p, n);
    produced += n;
    return sink == nullptr || (*sink)(p, n);
  };

  if (!NeedsDecoder(entry)) {
    while (produced < size || entry.sizeUnknown) {
      pending.clear();
      if (!packed.ReadMore(&pending, &ended)) return UNRAR_BAD_DATA;
      if (ended) break;
      size_t n = pending.size();
      // Bytes past the stated size are dropped: size 10 with a 16-byte chunk delivers 10.
      if (!entry.sizeUnknown && n > size - produced) n = static_cast<size_t>(size - produced);
      if (!deliver(pending.data(), n)) return UNRAR_CANCELLED;
    }
    if (!entry.sizeUnknown && produced != size) result = UNRAR_BAD_DATA;
  } else {
    const size_t margin = decoder_->inputMargin();
    for (;;) {
      // Drops the consumed prefix only once more than a chunk has been consumed, so the erase does
      // not run on every pass.
      if (begin > kReadChunk) {
        pending.erase(pending.begin(), pending.begin() + static_cast<long>(begin));
        begin = 0;
      }
      // Keeps at least margin plus one chunk unread before each Run, unless the stream has ended.
      while (!ended && pending.size() - begin < margin + kReadChunk) {
        if (!packed.ReadMore(&pending, &ended)) {
          decoder_.reset();
          return UNRAR_BAD_DATA;
        }
      }
      size_t consumed = 0;
      const std::span<const uint8_t> input(pending.data() + begin, pending.size() - begin);
      // `ended` tells the decoder that no input follows what it is given.
      const RarDecoder::Status status = decoder_->Run(input, ended, &consumed);
      begin += consumed;
      const auto out = decoder_->output();
      if (!out.empty() && !deliver(out.data(), out.size())) {
        decoder_.reset();
        return UNRAR_CANCELLED;
      }
      if (status == RarDecoder::Status::Done) break;
      if (status == RarDecoder::Status::OutputReady) continue;
      // A decoder that still wants input after the data ended, or that reports bad data, is
      // treated as a wrong password when the file is encrypted. The decoder is dropped so a later
      // solid file rebuilds it.
      if (status == RarDecoder::Status::BadData ||
          (status == RarDecoder::Status::NeedInput && ended)) {
        decoder_.reset();
        return encrypted ? UNRAR_BAD_PASSWORD : UNRAR_BAD_DATA;
      }
      if (status == RarDecoder::Status::Unsupported) {
        decoder_.reset();
        return UNRAR_UNSUPPORTED;
      }
    }
    if (!entry.sizeUnknown && produced != size) result = UNRAR_BAD_DATA;
    // For encrypted data, a decoder that did not end cleanly means the wrong key.
    if (result == UNRAR_OK && encrypted && !decoder_->endWasClean()) result = UNRAR_BAD_PASSWORD;
  }
  // The checksum is tested only when the file ends in this set. A file split past it fails at 316.
  if (result == UNRAR_OK && !entry.splitAfter && !checksum.Matches(entry, hashKey))
    result = UNRAR_BAD_DATA;
  if (result == UNRAR_OK && entry.splitAfter) result = UNRAR_BAD_DATA;
  // Without a check value a wrong password can't be told from damage, so damage in an encrypted
  // file is reported as a bad password.
  if (result == UNRAR_BAD_DATA && encrypted && !(entry.encryption.hasCheck)) result = UNRAR_BAD_PASSWORD;
  // Any failure drops the decoder, so the solid chain restarts from the beginning of its run.
  if (result != UNRAR_OK) decoder_.reset();
  return result;
}

int RarUnpacker::Unpack(size_t index, const std::string* password, const Sink& sink) {
  if (index >= archive_.entries.size()) return UNRAR_BAD_ARCHIVE;
  const RarEntry& entry = archive_.entries[index];
  if (entry.isDirectory) return UNRAR_OK;
  // The file whose decoding a solid file goes on from (folders and links in between have none).
  long previous = static_cast<long>(index) - 1;
  while (previous >= 0 && !NeedsDecoder(archive_.entries[static_cast<size_t>(previous)])) --previous;
  // A solid file needs the decoder state left by `previous`. When decodedUpTo_ is elsewhere, the
  // earlier files are decoded first.
  if (entry.solid && NeedsDecoder(entry) && decodedUpTo_ != previous) {
    // Find where this solid run starts and decode up to the file asked for.
    size_t start = index;
    // Walks back over dataless entries and stops just past the first non-solid file. For entries 0
    // non-solid, 1 solid, 2 folder, 3 solid, index 3 gives start 0.
    while (start > 0) {
      const RarEntry& before = archive_.entries[start - 1];
      if (before.isDirectory || !NeedsDecoder(before)) {
        --start;
        continue;
      }
      --start;
      if (!before.solid) break;
    }
    // Resumes after the last file decoded when it lies inside this run. Otherwise the run is
    // replayed from its start on a new decoder.
    if (decodedUpTo_ >= static_cast<long>(start) && decodedUpTo_ < static_cast<long>(index))
      start = static_cast<size_t>(decodedUpTo_ + 1);
    else
      decoder_.reset();
    for (size_t i = start; i < index; ++i) {
      const RarEntry& e = archive_.entries[i];
      if (e.isDirectory || !NeedsDecoder(e)) continue;
      // Replayed with no sink. The run's first file is not solid, so it starts a new decoder.
      const int rc = Decode(e, e.solid, password, nullptr);
      if (rc != UNRAR_OK) {
        decodedUpTo_ = -1;
        return rc;
      }
      decodedUpTo_ = static_cast<long>(i);
    }
  }
  const bool chain = entry.solid && decodedUpTo_ == previous;
  const int rc = Decode(entry, chain, password, &sink);
  // decodedUpTo_ advances only past files that ran the decoder, and is cleared on failure.
  decodedUpTo_ = rc == UNRAR_OK && NeedsDecoder(entry) ? static_cast<long>(index) : decodedUpTo_;
  if (rc != UNRAR_OK) decodedUpTo_ = -1;
  return rc;
}

int RarUnpacker::UnpackComment(std::string* text) {
  if (!archive_.comment) return UNRAR_OK;
  RarEntry comment = *archive_.comment;
  std::string out;
  const Sink sink = [&](const uint8_t* p, size_t n) {
    // Caps the comment at 1 MiB. Returning false ends Decode with UNRAR_CANCELLED.
    if (out.size() + n > (1u << 20)) return false;
    out.append(reinterpret_cast<const char*>(p), n);
    return true;
  };
  // A comment decodes on a decoder of its own, apart from the files' chain.
  auto saved = std::move(decoder_);
  const unsigned savedVersion = decoderVersion_;
  // No password is passed, so an encrypted comment returns UNRAR_ENCRYPTED.
  const int rc = Decode(comment, false, nullptr, &sink);
  decoder_ = std::move(saved);
  decoderVersion_ = savedVersion;
  if (rc == UNRAR_OK) *text = std::move(out);
  return rc;
}
