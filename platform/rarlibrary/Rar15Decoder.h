// The RAR 1.5 decoder: LZ77 whose codes adapt as they are used (moving
// character sets instead of stored Huffman tables).
#pragma once

#include <cstdint>
#include <vector>

#include "RarBitInput.h"
#include "RarDecoder.h"
#include "RarWindow.h"

// For each file, call StartFile and then Run until Done; output() holds only the bytes produced by
// the latest Run.
class Rar15Decoder final : public RarDecoder {
 public:
  Rar15Decoder();
  void StartFile(uint64_t size, bool solid) override;
  Status Run(std::span<const uint8_t> input, bool inputEnds, size_t* consumed) override;
  std::span<const uint8_t> output() const override { return out_; }
  size_t inputMargin() const override { return kMargin; }

 private:
  // Run stops early while fewer than this many input bytes remain before a non-final end;
  // inputMargin() reports the value to the caller.
  static constexpr size_t kMargin = 4096;
  uint32_t DecodeNumber(uint32_t startPos, const uint32_t* decode, const uint32_t* position);
  void InitHuffman();
  static void Correct(uint16_t* set, uint8_t* numberToPlace);
  void GetFlags();
  bool ShortLz();
  bool LongLz();
  bool HuffDecode();
  bool Copy(uint32_t distance, uint32_t length);
  bool Step();

  RarWindow window_;
  RarBitInput in_;
  // Bit position, within the first input byte of the next Run, at which decoding resumes.
  unsigned bitOffset_ = 0;
  // Each entry keeps a value in its high byte and a use count in its low byte. The matching nToPl
  // array, indexed by count, gives the slot that a used entry swaps into.
  uint16_t chSet_[256], chSetA_[256], chSetB_[256], chSetC_[256];
  uint8_t nToPl_[256], nToPlB_[256], nToPlC_[256];
  // Running averages of places and lengths; they pick DecodeNumber tables and length coding.
  uint32_t avrPlc_ = 0, avrPlcB_ = 0, avrLn1_ = 0, avrLn2_ = 0, avrLn3_ = 0;
  uint32_t numHuf_ = 0, buf60_ = 0, maxDist3_ = 0, nhfb_ = 0, nlzb_ = 0;
  int flagsCount_ = 0;
  uint32_t flagBuf_ = 0;
  bool stMode_ = false;
  uint32_t lCount_ = 0;
  // Ring of the last four distances; oldDistAt_ counts writes, and & 3 selects the slot.
  uint32_t oldDist_[4] = {};
  unsigned oldDistAt_ = 0;
  uint32_t lastDist_ = 0, lastLength_ = 0;
  // Window positions: where this file starts, and how far bytes have been copied out.
  uint64_t fileStart_ = 0, flushed_ = 0, size_ = 0;
  // Makes the first file reset the state even when it is flagged solid.
  bool started_ = false;
  bool done_ = false;
  std::vector<uint8_t> out_;
};
