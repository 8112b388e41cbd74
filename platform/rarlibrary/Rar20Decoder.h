// The RAR 2.0 decoder (unpack versions 20 and 26): LZSS with Huffman tables,
// and the multimedia mode that predicts audio samples channel by channel.
#pragma once

#include <cstdint>
#include <vector>

#include "RarBitInput.h"
#include "RarDecoder.h"
#include "RarHuffman.h"
#include "RarWindow.h"

class Rar20Decoder final : public RarDecoder {
 public:
  explicit Rar20Decoder(uint64_t dictionarySize);
  void StartFile(uint64_t size, bool solid) override;
  Status Run(std::span<const uint8_t> input, bool inputEnds, size_t* consumed) override;
  std::span<const uint8_t> output() const override { return out_; }
  size_t inputMargin() const override { return kMargin; }

 private:
  // The input margin that inputMargin reports, 4096 bytes, far less than the 0x40000 that
  // Rar3Decoder asks for.
  static constexpr size_t kMargin = 4096;
  static constexpr unsigned kMainSymbols = 298, kDistanceSymbols = 48, kLengthSymbols = 28,
                            kAudioSymbols = 257;
  // Holds the prediction state of one channel in the multimedia mode; audioState_ keeps four of
  // them, matching the four audio_ Huffman tables.
  struct AudioChannel {
    int k[5] = {};
    int d[4] = {};
    int lastDelta = 0;
    unsigned dif[11] = {};
    unsigned byteCount = 0;
    unsigned lastChar = 0;
  };
  bool ReadTables();
  bool DecodeStep();
  uint8_t DecodeAudio(int delta);
  bool Copy(uint32_t length, uint32_t distance);

  uint64_t dictionary_;
  RarWindow window_;
  RarBitInput in_;
  unsigned bitOffset_ = 0;
  RarHuffman main_, distance_, length_;
  RarHuffman audio_[4];
  // Sized for four tables of kAudioSymbols lengths, 1028 bytes, which is more than the 374 lengths
  // of the main, distance and length tables together.
  uint8_t oldTable_[kAudioSymbols * 4] = {};
  bool tablesRead_ = false;
  bool audio_mode_ = false;
  unsigned channels_ = 1, channel_ = 0;
  int channelDelta_ = 0;
  AudioChannel audioState_[4];
  uint32_t oldDist_[4] = {};
  unsigned oldDistAt_ = 0;
  uint32_t lastDist_ = 0, lastLength_ = 0;
  uint64_t fileStart_ = 0, flushed_ = 0, size_ = 0;
  bool needTables_ = true;
  bool done_ = false;
  std::vector<uint8_t> out_;
};
