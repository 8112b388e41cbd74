// The RAR 2.9/3.x decoder: LZSS with Huffman tables, PPMd blocks, and the
// standard filters recognised by fingerprint.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Rar3Filters.h"
#include "RarBitInput.h"
#include "RarDecoder.h"
#include "RarHuffman.h"
#include "RarPpmd.h"
#include "RarWindow.h"

class Rar3Decoder final : public RarDecoder {
 public:
  explicit Rar3Decoder(uint64_t dictionarySize);
  void StartFile(uint64_t size, bool solid) override;
  Status Run(std::span<const uint8_t> input, bool inputEnds, size_t* consumed) override;
  std::span<const uint8_t> output() const override { return out_; }
  size_t inputMargin() const override { return kMargin; }
  bool endWasClean() const override { return endWasClean_; }

 private:
  // A filter program's code is at most 64 KiB; PPMd may need a few bytes per symbol.
  static constexpr size_t kMargin = 0x40000;
  // These are the code-length counts of the four LZ tables, in the order ReadTables cuts them from
  // one array: 299 + 60 + 17 + 28 gives the 404 lengths of kTableSize.
  static constexpr unsigned kMainSymbols = 299, kDistanceSymbols = 60, kLowSymbols = 17,
                            kLengthSymbols = 28;
  static constexpr unsigned kTableSize = kMainSymbols + kDistanceSymbols + kLowSymbols + kLengthSymbols;

  // A filter program seen in the stream. Its type is set once, when the program is first defined,
  // and lastLength serves any later filter of it that gives no length.
  struct FilterProgram {
    Rar3FilterType type = Rar3FilterType::Unknown;
    uint32_t lastLength = 0;
  };
  // A filter waiting for Flush. start is an absolute window position, program is an index into
  // programs_, and registers[4] is the length unless the register mask replaced it.
  struct PendingFilter {
    uint64_t start;
    uint32_t length;
    size_t program;
    uint32_t registers[7];
  };

  enum class Step { Go, EndOfFile, Bad, Unsupported };
  Step ReadTables();
  Step DecodeLz();
  Step DecodePpm();
  Step ReadEndOfBlock();
  Step AddFilter(const std::vector<uint8_t>& code);
  Step ReadFilterFromLz();
  Step ReadFilterFromPpm();
  bool Copy(uint32_t length, uint64_t distance);
  void Flush(bool all, bool* bad);

  uint64_t dictionary_;
  RarWindow window_;
  RarBitInput in_;
  unsigned bitOffset_ = 0;
  RarHuffman main_, distance_, low_, length_;
  uint8_t oldTable_[kTableSize] = {};
  bool tablesRead_ = false;
  bool ppmBlock_ = false;
  RarPpmd ppmd_;
  int escapeChar_ = 2;
  uint64_t oldDist_[4] = {};
  uint32_t lastLength_ = 0;
  // Counts how many more long distances take previousLowDist_ as their low four bits without
  // reading low_.
  uint32_t lowDistRepeat_ = 0;
  uint32_t previousLowDist_ = 0;
  std::vector<FilterProgram> programs_;
  size_t lastProgram_ = 0;
  std::vector<PendingFilter> filters_;
  uint64_t fileStart_ = 0;
  // The window position up to which bytes have gone to out_, filtered where a filter applies.
  uint64_t flushed_ = 0;
  uint64_t size_ = 0;
  bool fileEnded_ = false;
  bool endWasClean_ = true;
  bool done_ = false;
  bool needTables_ = true;
  std::vector<uint8_t> out_;
  std::vector<uint8_t> block_;
};
