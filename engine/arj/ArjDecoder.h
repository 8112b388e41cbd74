// Turns the packed data of one ARJ entry (methods 1 to 4) into its bytes.
//
// The decoder knows nothing of files: the caller hands it spans of packed bytes
// and takes the decoded bytes from its window after every call, so it can run on
// any source and be fuzzed alone. It stops at symbol boundaries when fewer than
// kInputMargin packed bytes are left and more are to come; no symbol or block
// header needs more. Damaged data (impossible code lengths, a distance beyond the
// window, a match past the stated size, reading far past the packed data) ends
// the entry with BadData instead of reading or writing outside its tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

class ArjDecoder {
 public:
  enum class Status {
    NeedInput,  // hand in the unconsumed rest plus more packed bytes
    Output,     // the window is full: take output(), then call again
    Done,       // every byte of the entry was produced; output() holds the last ones
    BadData,    // the packed data is damaged; nothing more comes
  };

  static constexpr size_t kWindowSize = 26624;
  static constexpr size_t kInputMargin = 4096;

  // method 1, 2, 3 (Huffman-coded LZ77) or 4 (fixed codes).
  ArjDecoder(int method, uint64_t originalSize);
  ~ArjDecoder();
  ArjDecoder(const ArjDecoder&) = delete;
  ArjDecoder& operator=(const ArjDecoder&) = delete;

  static bool SupportsMethod(int method) { return method >= 1 && method <= 4; }

  // Decodes from `input`; *consumed gets how many of its bytes were used (the rest
  // must be handed in again). `inputEnds`: no packed bytes follow `input`; reads
  // past them give zeros.
  Status Run(std::span<const uint8_t> input, bool inputEnds, size_t* consumed);

  // The bytes produced by the last Run call, valid until the next one.
  std::span<const uint8_t> output() const;

 private:
  // Bit input: the next bits of the stream, left-aligned.
  void Refill();
  uint32_t Peek16();
  void Skip(int n);
  uint32_t Get(int n);

  // Methods 1-3.
  Status RunHuffman();
  enum class Stretch { None, Some, Bad };
  Stretch RunHuffmanStretch();
  bool ReadBlockTables();
  bool ReadShortLengths(int count, int countBits, int special);
  bool ReadCharLengths();
  int DecodeChar();
  int DecodeShort(int count);
  // Method 4.
  Status RunFixed();
  uint32_t ReadUnaryWidth(int maxOnes);

  // Symbols and matches common to both.
  bool ReadyForSymbol(Status* status);
  void PutLiteral(uint8_t byte);
  bool StartMatch(uint32_t length, uint32_t distance);
  void CopyPending();

  const int method_;
  const uint64_t originalSize_;
  uint64_t produced_ = 0;
  Status final_ = Status::NeedInput;  // Done or BadData once reached

  const uint8_t* in_ = nullptr;
  const uint8_t* inEnd_ = nullptr;
  bool inputEnds_ = false;
  uint64_t acc_ = 0;
  int bits_ = 0;
  uint64_t paddingBytes_ = 0;  // zeros supplied past the packed data

  std::unique_ptr<uint8_t[]> window_;
  size_t pos_ = 0;
  size_t outStart_ = 0;
  uint32_t pendingLength_ = 0;
  size_t pendingSource_ = 0;

  uint16_t blockLeft_ = 0;
  struct Tables;
  std::unique_ptr<Tables> tables_;
};
