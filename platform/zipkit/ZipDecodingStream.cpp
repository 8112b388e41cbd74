#include "ZipDecodingStream.h"

#include <bzlib.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "RawInflater.h"
#include "SmallInflate.h"
#include "ZipKit.h"

namespace {

enum Method : uint16_t {
  kStore = 0,
  kShrink = 1,
  kReduce1 = 2,
  kReduce4 = 5,
  kImplode = 6,
  kDeflate = 8,
  kDeflate64 = 9,
  kBzip2 = 12,
};

// Deflate entries up to this size, stored as they are, are decoded in one call.
constexpr uint64_t kWholeLimit = 1 << 20;
// Up to this size the table-building of the decoder made for them outweighs
// the decoding itself (many small files).
constexpr uint64_t kSmallLimit = 1024;

libdeflate_decompressor* ThreadDecompressor() {
  struct Holder {
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    ~Holder() {
      if (decompressor != nullptr) libdeflate_free_decompressor(decompressor);
    }
  };
  static thread_local Holder holder;
  return holder.decompressor;
}

// Bytes already read from a stream, given out again, then how that stream ended.
class ReplayStream : public ZipEntryStream {
 public:
  ReplayStream(std::vector<uint8_t> data, int end) : data_(std::move(data)), end_(end) {}
  int Read(void* buffer, size_t size, size_t* got) override {
    *got = std::min(size, data_.size() - pos_);
    if (*got == 0) return end_;
    std::memcpy(buffer, data_.data() + pos_, *got);
    pos_ += *got;
    return ZK_OK;
  }

 private:
  std::vector<uint8_t> data_;
  size_t pos_ = 0;
  int end_;
};

class StoreDecoder : public ZipRawDecoder {
 public:
  int Decode(const uint8_t** in, const uint8_t* inEnd, uint8_t* out, size_t outSize,
             size_t* produced, bool* finished) override {
    *produced = std::min<size_t>(outSize, static_cast<size_t>(inEnd - *in));
    std::memcpy(out, *in, *produced);
    *in += *produced;
    *finished = inEnd == *in && *produced == 0;
    return ZK_OK;
  }
};

class InflateDecoder : public ZipRawDecoder {
 public:
  InflateDecoder() { ok_ = inflateInit2(&z_, -MAX_WBITS) == Z_OK; }
  ~InflateDecoder() override {
    if (ok_) inflateEnd(&z_);
  }
  int Decode(const uint8_t** in, const uint8_t* inEnd, uint8_t* out, size_t outSize,
             size_t* produced, bool* finished) override {
    if (!ok_) return ZK_OUT_OF_MEMORY;
    z_.next_in = const_cast<Bytef*>(*in);
    z_.avail_in = static_cast<uInt>(inEnd - *in);
    z_.next_out = out;
    z_.avail_out = static_cast<uInt>(outSize);
    const int rc = inflate(&z_, Z_NO_FLUSH);
    *produced = outSize - z_.avail_out;
    *in = z_.next_in;
    *finished = rc == Z_STREAM_END;
    if (rc == Z_OK || rc == Z_STREAM_END || rc == Z_BUF_ERROR) return ZK_OK;
    return rc == Z_MEM_ERROR ? ZK_OUT_OF_MEMORY : ZK_BAD_STRUCTURE;
  }

 private:
  z_stream z_{};
  bool ok_ = false;
};

// The inflater of the other kits (ISA-L's where the build has it, about twice
// zlib's speed), for the entries that are decoded as a stream: the big ones.
class FastInflateDecoder : public ZipRawDecoder {
 public:
  int Decode(const uint8_t** in, const uint8_t* inEnd, uint8_t* out, size_t outSize,
             size_t* produced, bool* finished) override {
    if (!inflater_.ready()) return ZK_OUT_OF_MEMORY;
    *produced = 0;
    *finished = ended_;
    if (ended_) return ZK_OK;
    std::ptrdiff_t used = 0;
    const RawInflater::Status status =
        inflater_.Step(*in, static_cast<size_t>(inEnd - *in), &used, out, outSize, produced);
    if (status == RawInflater::kBadData) return ZK_BAD_STRUCTURE;
    if (status == RawInflater::kNoMemory) return ZK_OUT_OF_MEMORY;
    // At the end, bytes read ahead past the data are given back; what follows
    // the data is no concern of the decoder.
    *in += std::max<std::ptrdiff_t>(used, 0);
    ended_ = status == RawInflater::kEnd;
    *finished = ended_;
    return ZK_OK;
  }

 private:
  RawInflater inflater_;
  bool ended_ = false;
};

class Bzip2Decoder : public ZipRawDecoder {
 public:
  Bzip2Decoder() { ok_ = BZ2_bzDecompressInit(&bz_, 0, 0) == BZ_OK; }
  ~Bzip2Decoder() override {
    if (ok_) BZ2_bzDecompressEnd(&bz_);
  }
  int Decode(const uint8_t** in, const uint8_t* inEnd, uint8_t* out, size_t outSize,
             size_t* produced, bool* finished) override {
    if (!ok_) return ZK_OUT_OF_MEMORY;
    if (ended_) {
      *produced = 0;
      *finished = true;
      return ZK_OK;
    }
    bz_.next_in = reinterpret_cast<char*>(const_cast<uint8_t*>(*in));
    bz_.avail_in = static_cast<unsigned>(inEnd - *in);
    bz_.next_out = reinterpret_cast<char*>(out);
    bz_.avail_out = static_cast<unsigned>(outSize);
    const int rc = BZ2_bzDecompress(&bz_);
    *produced = outSize - bz_.avail_out;
    *in = reinterpret_cast<const uint8_t*>(bz_.next_in);
    ended_ = rc == BZ_STREAM_END;
    *finished = ended_;
    if (rc == BZ_OK || rc == BZ_STREAM_END) return ZK_OK;
    return rc == BZ_MEM_ERROR ? ZK_OUT_OF_MEMORY : ZK_BAD_STRUCTURE;
  }

 private:
  bz_stream bz_{};
  bool ok_ = false;
  bool ended_ = false;
};

class DecodingStream : public ZipEntryStream {
 public:
  DecodingStream(std::unique_ptr<ZipEntryStream> raw, std::unique_ptr<ZipRawDecoder> decoder,
                 const ZipMethodSpec& spec, uint32_t crc, bool checkCrc)
      : raw_(std::move(raw)), decoder_(std::move(decoder)), spec_(spec), size_(spec.unpackedSize),
        crc_(crc), checkCrc_(checkCrc) {}
  DecodingStream(std::shared_ptr<const uint8_t> stored, size_t storedSize, const ZipMethodSpec& spec,
                 uint32_t crc, bool checkCrc)
      : stored_(std::move(stored)), storedLeft_(storedSize), spec_(spec), size_(spec.unpackedSize),
        crc_(crc), checkCrc_(checkCrc) {}

  int Read(void* buffer, size_t size, size_t* got) override {
    *got = 0;
    if (size == 0) return ZK_OK;
    if (!triedWhole_) {
      triedWhole_ = true;
      // A caller's buffer that holds the whole entry is decoded into at once;
      // otherwise whole_ holds the data until it is read.
      if (DecodeWhole(size >= size_ ? static_cast<uint8_t*>(buffer) : nullptr)) {
        *got = static_cast<size_t>(size_);
        return ZK_OK;
      }
    }
    if (wholeDone_) {
      *got = std::min(size, whole_.size() - served_);
      if (*got != 0) std::memcpy(buffer, whole_.data() + served_, *got);
      served_ += *got;
      return ZK_OK;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    while (*got == 0 && !finished_) {
      if (done_ == size_) {
        // The declared size is reached: whatever else the data holds is an error.
        uint8_t extra = 0;
        size_t more = 0;
        const int rc = Step(&extra, 1, &more);
        if (rc != ZK_OK) return rc;
        if (more != 0) return ZK_BAD_CRC;
        continue;
      }
      const int rc = Step(out, static_cast<size_t>(std::min<uint64_t>(size, size_ - done_)), got);
      if (rc != ZK_OK) return rc;
    }
    done_ += *got;
    crcValue_ = libdeflate_crc32(crcValue_, out, *got);
    if (*got == 0 && finished_) {
      // Data that ends before its declared size is damaged data, as unzip
      // reports it (a bad CRC): the layout around it is sound.
      if (done_ != size_) return ZK_BAD_CRC;
      // The raw stream is read to its end: only there is an AES entry's
      // authentication code checked.
      while (!rawDone_) {
        size_t n = 0;
        const int rc = ReadRaw(Input(), kInputSize, &n);
        if (rc != ZK_OK) return rc;
        rawDone_ = n == 0;
      }
      if (checkCrc_ && crcValue_ != crc_) return ZK_BAD_CRC;
    }
    return ZK_OK;
  }

 private:
  // A small deflate entry stored as it is decodes in one call, several times
  // faster than by stream. Anything not plainly right (damage, a size or CRC
  // that disagrees, a read that failed) is left to the stream, over the same
  // bytes read in the same steps, so it ends with the error it always gave.
  // With `into`, the data goes there (true when it was whole and right), else
  // into whole_ to be served from.
  bool DecodeWhole(uint8_t* into = nullptr) {
    if (spec_.method != kDeflate || spec_.wholeInput == 0 || spec_.wholeInput > kWholeLimit ||
        size_ == 0 || size_ > kWholeLimit || decoder_)
      return false;
    if (stored_) return Inflate(stored_.get(), storedLeft_, into) && into != nullptr;
    // Read straight into place: a tiny entry then costs no 64 KiB input buffer.
    // The byte past the stored size is room for the read that finds the end.
    std::vector<uint8_t> input;
    input.reserve(spec_.wholeInput + 1);
    int end = ZK_OK;
    for (;;) {
      const size_t have = input.size();
      const size_t room = have < spec_.wholeInput
                              ? std::min<size_t>(kInputSize, static_cast<size_t>(spec_.wholeInput) - have)
                              : have == spec_.wholeInput ? 1 : kInputSize;
      input.resize(have + room);
      size_t n = 0;
      end = raw_->Read(input.data() + have, room, &n);
      input.resize(have + n);
      if (end != ZK_OK || n == 0) break;
    }
    if (end == ZK_OK && Inflate(input.data(), input.size(), into)) return into != nullptr;
    raw_ = std::make_unique<ReplayStream>(std::move(input), end);
    return false;
  }

  // True when `input` decoded whole and right, into `into` or else whole_; the
  // bytes the stream reads are left as they were.
  bool Inflate(const uint8_t* input, size_t inputSize, uint8_t* into) {
    std::vector<uint8_t> output;
    if (into == nullptr) output.resize(size_);
    uint8_t* const out = into != nullptr ? into : output.data();
    const size_t outSize = static_cast<size_t>(size_);
    bool decoded = size_ <= kSmallLimit && InflateSmall(input, inputSize, out, outSize);
    if (!decoded) {
      libdeflate_decompressor* decompressor = ThreadDecompressor();
      size_t produced = 0;
      decoded = decompressor != nullptr &&
                libdeflate_deflate_decompress_ex(decompressor, input, inputSize, out, outSize, nullptr,
                                                 &produced) == LIBDEFLATE_SUCCESS &&
                produced == size_;
    }
    if (!decoded || (checkCrc_ && libdeflate_crc32(0, out, outSize) != crc_)) return false;
    whole_ = std::move(output);
    wholeDone_ = true;
    return true;
  }

  // The stored bytes: from the raw stream, or from memory already read.
  int ReadRaw(void* buffer, size_t size, size_t* got) {
    if (!stored_) return raw_->Read(buffer, size, got);
    *got = std::min(size, storedLeft_);
    std::memcpy(buffer, stored_.get() + storedAt_, *got);
    storedAt_ += *got;
    storedLeft_ -= *got;
    return ZK_OK;
  }

  int Step(uint8_t* out, size_t outSize, size_t* produced) {
    if (!decoder_) {
      decoder_ = CreateZipDecoder(spec_);
      if (!decoder_) return ZK_UNKNOWN_METHOD;
    }
    if (next_ == end_ && !rawDone_) {
      size_t n = 0;
      const int rc = ReadRaw(Input(), kInputSize, &n);
      if (rc != ZK_OK) return rc;
      next_ = Input();
      end_ = next_ + n;
      rawDone_ = n == 0;
    }
    const uint8_t* in = next_;
    const int rc = decoder_->Decode(&in, end_, out, outSize, produced, &finished_);
    // Data a decoder cannot follow is damaged data, as a bad CRC is: the
    // archive's layout around it is sound.
    if (rc == ZK_BAD_STRUCTURE) return ZK_BAD_CRC;
    if (rc != ZK_OK) return rc;
    const bool progressed = *produced > 0 || in != next_;
    next_ = in;
    if (!progressed && !finished_ && (rawDone_ || next_ != end_))
      return rawDone_ ? ZK_UNEXPECTED_EOF : ZK_BAD_STRUCTURE;
    return ZK_OK;
  }

  std::unique_ptr<ZipEntryStream> raw_;  // unless the stored bytes are in memory:
  std::shared_ptr<const uint8_t> stored_;
  size_t storedAt_ = 0;
  size_t storedLeft_ = 0;
  std::unique_ptr<ZipRawDecoder> decoder_;  // made from spec_ when null
  ZipMethodSpec spec_;
  uint64_t size_;
  uint32_t crc_;
  bool checkCrc_;
  // Made on first use, on the thread that decodes, and never cleared: many
  // entries are opened and each only once read.
  static constexpr size_t kInputSize = 64 * 1024;
  uint8_t* Input() {
    if (!input_) input_.reset(new uint8_t[kInputSize]);
    return input_.get();
  }
  std::unique_ptr<uint8_t[]> input_;
  bool triedWhole_ = false;
  bool wholeDone_ = false;
  std::vector<uint8_t> whole_;
  size_t served_ = 0;
  const uint8_t* next_ = nullptr;
  const uint8_t* end_ = nullptr;
  bool rawDone_ = false;
  bool finished_ = false;
  uint64_t done_ = 0;
  uint32_t crcValue_ = 0;
};

}  // namespace

std::unique_ptr<ZipRawDecoder> CreateStoreDecoder() { return std::make_unique<StoreDecoder>(); }
std::unique_ptr<ZipRawDecoder> CreateInflateDecoder() { return std::make_unique<InflateDecoder>(); }
std::unique_ptr<ZipRawDecoder> CreateBzip2Decoder() { return std::make_unique<Bzip2Decoder>(); }

std::unique_ptr<ZipEntryStream> CreateDecodingStream(std::unique_ptr<ZipEntryStream> raw,
                                                     std::unique_ptr<ZipRawDecoder> decoder,
                                                     uint64_t unpackedSize, uint32_t crc,
                                                     bool checkCrc) {
  if (!decoder) return nullptr;
  ZipMethodSpec spec;
  spec.unpackedSize = unpackedSize;
  return std::make_unique<DecodingStream>(std::move(raw), std::move(decoder), spec, crc, checkCrc);
}

bool ZipMethodKnown(uint16_t method) {
  return method <= kImplode || method == kDeflate || method == kDeflate64 || method == kBzip2;
}

std::unique_ptr<ZipRawDecoder> CreateZipDecoder(const ZipMethodSpec& spec) {
  const uint64_t size = spec.unpackedSize;
  switch (spec.method) {
    case kStore: return CreateStoreDecoder();
    case kShrink: return CreateShrinkDecoder(size);
    case kImplode: return CreateImplodeDecoder(spec.generalFlags, size);
    case kDeflate: return std::make_unique<FastInflateDecoder>();
    case kDeflate64: return CreateDeflate64Decoder();
    case kBzip2: return CreateBzip2Decoder();
    default:
      if (spec.method >= kReduce1 && spec.method <= kReduce4)
        return CreateReduceDecoder(spec.method - kReduce1 + 1, size);
      return nullptr;
  }
}

std::unique_ptr<ZipEntryStream> CreateDecodingStream(std::unique_ptr<ZipEntryStream> raw,
                                                     const ZipMethodSpec& spec, uint32_t crc,
                                                     bool checkCrc) {
  return std::make_unique<DecodingStream>(std::move(raw), nullptr, spec, crc, checkCrc);
}

std::unique_ptr<ZipEntryStream> CreateDecodingStream(std::shared_ptr<const uint8_t> stored,
                                                     size_t storedSize, const ZipMethodSpec& spec,
                                                     uint32_t crc, bool checkCrc) {
  return std::make_unique<DecodingStream>(std::move(stored), storedSize, spec, crc, checkCrc);
}

std::unique_ptr<ZipEntryStream> ZipEntrySource::Open() {
  if (stream_) return std::move(stream_);
  if (!stored_) return nullptr;
  return CreateDecodingStream(std::move(stored_), storedSize_, spec_, crc_, true);
}
