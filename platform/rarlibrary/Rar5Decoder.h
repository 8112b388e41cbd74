// The RAR 5 decoder: LZSS with Huffman-coded blocks and the Delta, E8, E8E9
// and ARM filters.
#pragma once

#include <cstdint>
#include <vector>

#include "RarBitInput.h"
#include "RarDecoder.h"
#include "RarHuffman.h"
#include "RarWindow.h"

class Rar5Decoder final : public RarDecoder {
 public:
  explicit Rar5Decoder(uint64_t dictionarySize);
  void StartFile(uint64_t size, bool solid) override;
  Status Run(std::span<const uint8_t> input, bool inputEnds, size_t* consumed) override;
  std::span<const uint8_t> output() const override { return out_; }
  size_t inputMargin() const override { return kMargin; }

  // The largest dictionary a RAR 5 header may state.
  static constexpr uint64_t kMaxDictionary = uint64_t{1} << 32;

 private:
  static constexpr size_t kMargin = 4096;
  enum class Filter : uint8_t { Delta, E8, E8E9, Arm };
  struct PendingFilter {
    uint64_t start;   // absolute window position
    uint32_t length;
    Filter type;
    uint8_t channels;
  };
  bool ReadBlockHeader();
  bool ReadTables();
  bool ReadFilter();
  uint32_t SlotToLength(uint32_t slot);
  bool DecodeStep();
  // Moves finished bytes (filtered where a filter covers them) to out_.
  void Flush(bool all);
  void ApplyFilter(const PendingFilter& f, uint8_t* data) const;

  uint64_t dictionary_;
  RarWindow window_;
  RarBitInput in_;
  unsigned bitOffset_ = 0;
  RarHuffman main_, distance_, lowDistance_, length_;
  bool tablesRead_ = false;
  bool blockStarted_ = false;
  bool lastBlock_ = false;
  size_t blockEndBit_ = 0;  // within the current input span
  uint64_t oldDist_[4] = {};
  uint32_t lastLength_ = 0;
  std::vector<PendingFilter> filters_;
  uint64_t fileStart_ = 0;   // window position of the file's first byte
  uint64_t flushed_ = 0;     // window position up to which output was given
  uint64_t size_ = 0;
  bool done_ = false;
  std::vector<uint8_t> out_;
};
