// LZX as compiled help files carry it: verbatim, aligned and uncompressed blocks,
// three repeated offsets and the Intel E8 call translation, in 32 KiB frames.
// Takes spans and sizes only (no file, no callback), so it can be fuzzed alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class LzxDecoder {
 public:
  enum Result : int {
    kOk = 0,
    kBadWindow = 1,  // Init: window bits outside 15..21
    kBadData = 2,
    kNoMemory = 3,
  };
  static constexpr size_t kFrameSize = 32768;

  // Sets up a window of 2^windowBits bytes and resets the stream state.
  int Init(unsigned windowBits);

  // Decodes one reset interval: `input` is its whole compressed data, starting
  // with the stream header; it fills exactly output.size() bytes. Nothing before
  // a reset point is referenced, so intervals decode in any order.
  // `outputPosition` is where the interval starts in the whole uncompressed
  // stream, a multiple of the frame size; the E8 translation counts from it.
  int DecodeInterval(std::span<const uint8_t> input, std::span<uint8_t> output,
                     uint64_t outputPosition);

  size_t windowSize() const { return windowSize_; }

 private:
  static constexpr unsigned kMainTableBits = 12;
  static constexpr unsigned kLengthTableBits = 12;
  static constexpr unsigned kAlignedTableBits = 7;
  static constexpr unsigned kPreTableBits = 6;
  static constexpr unsigned kMaxMainSymbols = 256 + 50 * 8;
  static constexpr unsigned kLengthSymbols = 249;
  static constexpr unsigned kAlignedSymbols = 8;
  static constexpr unsigned kPreSymbols = 20;

  class BitReader;
  struct HuffmanTable {
    std::vector<uint16_t> entries;
    std::vector<uint8_t> codeLengths;
    std::vector<uint16_t> sorted;  // symbols by code length, while building
    unsigned bits = 0;
    unsigned symbols = 0;
    bool empty = true;  // built from lengths that are all 0
    void Setup(unsigned tableBits, unsigned maxSymbols);
    bool Build(const uint8_t* lengths, unsigned count);
    int Decode(BitReader& in) const;  // -1 on bad data
  };

  void ResetState(uint64_t outputPosition);
  int DecodeFrame(BitReader& in, size_t frameSize);
  int ReadBlockHeader(BitReader& in);
  bool ReadLengths(BitReader& in, uint8_t* lengths, unsigned first, unsigned last);
  int DecodeCompressedRun(BitReader& in, size_t want, bool aligned, size_t& made);
  int CopyStoredRun(BitReader& in, size_t want, size_t& made);
  void TranslateE8(std::span<uint8_t> frame);

  std::vector<uint8_t> window_;
  size_t windowSize_ = 0;
  size_t windowPos_ = 0;
  size_t carry_ = 0;  // bytes the last match wrote beyond its frame
  unsigned mainSymbols_ = 0;

  uint32_t r0_ = 1, r1_ = 1, r2_ = 1;
  bool headerRead_ = false;
  int blockType_ = 0;  // 0 none, 1 verbatim, 2 aligned, 3 uncompressed
  size_t blockLength_ = 0;
  size_t blockRemaining_ = 0;

  uint32_t intelFileSize_ = 0;
  bool intelStarted_ = false;
  uint64_t outputPos_ = 0;  // position of the next frame in the whole stream
  uint64_t frames_ = 0;

  uint8_t mainLengths_[kMaxMainSymbols] = {};
  uint8_t lengthLengths_[kLengthSymbols] = {};
  HuffmanTable main_, length_, aligned_, pre_;
};
