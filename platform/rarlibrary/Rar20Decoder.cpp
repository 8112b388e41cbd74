/*
 * Decodes RAR 2.0 data. ReadTables reads Huffman tables from the stream, which either drive LZ
 * decoding through main, distance and length codes, or switch to an audio mode. In audio mode each
 * of up to four channels has its own code and a linear predictor (DecodeAudio). Run calls
 * ReadTables when tables are due and DecodeStep otherwise, fills a RarWindow, and copies this
 * file's bytes out in batches. StartFile must come before each file; a solid file keeps the
 * window, tables, distances and audio state.
 */
#include "Rar20Decoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Once 4 MiB has been decoded since the last flush, Run copies it out and returns.
constexpr size_t kRar20OutputBatch = 4u << 20;

// Length = base for the slot + that many extra bits + a fixed addend; for example, slot 12 is base
// 16 with 2 extra bits.
const uint8_t kLengthBase[28] = {0,  1,  2,  3,  4,  5,  6,   7,   8,   10,  12,  14,  16,  20,
                                 24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224};
const uint8_t kLengthBits[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                                 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
// Symbols 261-268 use these: distance = base + 1 + extra bits, and the length is always 2.
const uint8_t kShortBase[8] = {0, 4, 8, 16, 32, 64, 128, 192};
const uint8_t kShortBits[8] = {2, 2, 3, 4, 5, 6, 6, 6};

// 48 slots: four with 0 bits, two for each of 1 to 15 bits, then fourteen with 16 bits; each base
// is the previous base plus 2^bits. For example, slot 6 has base 8 and 2 bits, giving distances
// 9-12 after the +1.
struct DistanceTable {
  uint32_t base[48];
  uint8_t bits[48];
  DistanceTable() {
    // Two slots for each bit count up to 15, then 14 slots of 16 bits.
    uint32_t distance = 0;
    unsigned slot = 0;
    for (unsigned b = 0; b < 17 && slot < 48; ++b) {
      const unsigned count = b == 0 ? 4 : b < 16 ? 2 : 14;
      for (unsigned k = 0; k < count && slot < 48; ++k, ++slot, distance += 1u << b) {
        base[slot] = distance;
        bits[slot] = static_cast<uint8_t>(b);
      }
    }
  }
};
const DistanceTable kDistances;

}  // namespace

// The dictionary is clamped to 64 KiB to 4 MiB.
Rar20Decoder::Rar20Decoder(uint64_t dictionarySize)
    : dictionary_(std::min<uint64_t>(std::max<uint64_t>(dictionarySize, 1u << 16), 4u << 20)) {
  window_.Reset(dictionary_);
}

// A non-solid file clears the window, tables, distances and audio predictors. A solid file only
// widens the window, keeping its contents.
void Rar20Decoder::StartFile(uint64_t size, bool solid) {
  if (!solid) {
    window_.Reset(dictionary_);
    tablesRead_ = false;
    audio_mode_ = false;
    channels_ = 1;
    channel_ = 0;
    channelDelta_ = 0;
    for (AudioChannel& a : audioState_) a = AudioChannel{};
    std::memset(oldTable_, 0, sizeof oldTable_);
    std::memset(oldDist_, 0, sizeof oldDist_);
    oldDistAt_ = 0;
    lastDist_ = lastLength_ = 0;
  } else {
    window_.Widen(dictionary_);
  }
  fileStart_ = flushed_ = window_.position();
  size_ = size;
  bitOffset_ = 0;
  // Tables are read first unless this file is solid and the tables left by the previous file are
  // valid.
  needTables_ = !solid || !tablesRead_;
  done_ = false;
}

// Two header bits come first: the audio flag, and whether to keep the old table (when 0 it is
// cleared). Audio adds 2 bits for the channel count, giving 1 to 4 channels.
bool Rar20Decoder::ReadTables() {
  const uint32_t field = in_.Peek16();
  audio_mode_ = (field & 0x8000) != 0;
  // Entries are coded as deltas against oldTable_ modulo 16, so clearing it makes them absolute.
  if (!(field & 0x4000)) std::memset(oldTable_, 0, sizeof oldTable_);
  in_.Skip(2);
  unsigned tableSize;
  if (audio_mode_) {
    channels_ = ((field >> 12) & 3) + 1;
    if (channel_ >= channels_) channel_ = 0;
    in_.Skip(2);
    tableSize = kAudioSymbols * channels_;
  } else {
    tableSize = kMainSymbols + kDistanceSymbols + kLengthSymbols;
  }
  uint8_t bitLengths[19];
  // 19 four-bit lengths build the code that reads the table: 0-15 are deltas, 16 repeats the
  // previous entry 3-6 times, 17 writes 3-10 zeros and 18 writes 11-138 zeros.
  for (unsigned i = 0; i < 19; ++i) bitLengths[i] = static_cast<uint8_t>(in_.Bits(4));
  RarHuffman bitCode;
  bitCode.Build(bitLengths, 19);
  uint8_t table[kAudioSymbols * 4];
  for (unsigned i = 0; i < tableSize;) {
    if (in_.overrun()) return false;
    const uint32_t number = bitCode.Decode(in_);
    if (number < 16) {
      table[i] = static_cast<uint8_t>((number + oldTable_[i]) & 0x0F);
      ++i;
    } else if (number == 16) {
      uint32_t count = in_.Bits(2) + 3;
      // A repeat with no earlier entry to copy is bad data.
      if (i == 0) return false;
      for (; count > 0 && i < tableSize; --count, ++i) table[i] = table[i - 1];
    } else {
      uint32_t count = number == 17 ? in_.Bits(3) + 3 : in_.Bits(7) + 11;
      for (; count > 0 && i < tableSize; --count) table[i++] = 0;
    }
  }
  if (in_.overrun()) return false;
  tablesRead_ = true;
  if (audio_mode_) {
    for (unsigned c = 0; c < channels_; ++c) audio_[c].Build(table + c * kAudioSymbols, kAudioSymbols);
  } else {
    main_.Build(table, kMainSymbols);
    distance_.Build(table + kMainSymbols, kDistanceSymbols);
    length_.Build(table + kMainSymbols + kDistanceSymbols, kLengthSymbols);
  }
  // Saved as the base for the next table's deltas.
  std::memcpy(oldTable_, table, tableSize);
  return true;
}

// Predicts the next byte from the channel's last byte and its recent deltas weighted by k, plus
// the last delta of any channel, and subtracts the coded delta. Every 32 bytes it adjusts one
// weight by 1 toward the term whose summed error was smallest. Weights stay within -17 to 16.
uint8_t Rar20Decoder::DecodeAudio(int delta) {
  AudioChannel& v = audioState_[channel_];
  ++v.byteCount;
  v.d[3] = v.d[2];
  v.d[2] = v.d[1];
  v.d[1] = v.lastDelta - v.d[0];
  v.d[0] = v.lastDelta;
  int predicted = 8 * static_cast<int>(v.lastChar) + v.k[0] * v.d[0] + v.k[1] * v.d[1] +
                  v.k[2] * v.d[2] + v.k[3] * v.d[3] + v.k[4] * channelDelta_;
  // The weights work in eighths, so the sum is divided by 8 and kept to a byte.
  predicted = (predicted >> 3) & 0xFF;
  const unsigned ch = static_cast<unsigned>(predicted - delta);
  const int d = static_cast<int8_t>(delta) * 8;
  v.dif[0] += std::abs(d);
  v.dif[1] += std::abs(d - v.d[0]);
  v.dif[2] += std::abs(d + v.d[0]);
  v.dif[3] += std::abs(d - v.d[1]);
  v.dif[4] += std::abs(d + v.d[1]);
  v.dif[5] += std::abs(d - v.d[2]);
  v.dif[6] += std::abs(d + v.d[2]);
  v.dif[7] += std::abs(d - v.d[3]);
  v.dif[8] += std::abs(d + v.d[3]);
  v.dif[9] += std::abs(d - channelDelta_);
  v.dif[10] += std::abs(d + channelDelta_);
  // channelDelta_ is shared, so each channel's prediction uses the delta of the channel decoded
  // just before.
  channelDelta_ = v.lastDelta = static_cast<int8_t>(ch - v.lastChar);
  v.lastChar = ch & 0xFF;
  if ((v.byteCount & 0x1F) == 0) {
    unsigned minDif = v.dif[0], which = 0;
    v.dif[0] = 0;
    for (unsigned i = 1; i < 11; ++i) {
      if (v.dif[i] < minDif) {
        minDif = v.dif[i];
        which = i;
      }
      v.dif[i] = 0;
    }
    // which 0 (plain delta best) changes nothing. An odd which lowers k[(which-1)/2] and an even
    // one raises it.
    if (which > 0) {
      int& k = v.k[(which - 1) / 2];
      if (which % 2 == 1) {
        if (k >= -16) --k;
      } else if (k < 16) {
        ++k;
      }
    }
  }
  return static_cast<uint8_t>(ch);
}

// Takes length before distance, the reverse of window_.Copy. It records the distance in the ring
// and as the last match.
bool Rar20Decoder::Copy(uint32_t length, uint32_t distance) {
  lastDist_ = oldDist_[oldDistAt_++ & 3] = distance;
  lastLength_ = length;
  return window_.Copy(distance, length);
}

// Symbols below 256 are literals. 256 repeats the last match, 257-260 reuse a stored distance with
// a new length, 261-268 are short distances, 269 reads new tables and 270-297 give a length slot
// and a distance.
bool Rar20Decoder::DecodeStep() {
  if (audio_mode_) {
    const uint32_t number = audio_[channel_].Decode(in_);
    if (number == 256) return ReadTables();
    window_.Put(DecodeAudio(static_cast<int>(number)));
    if (++channel_ == channels_) channel_ = 0;
    return true;
  }
  const uint32_t number = main_.Decode(in_);
  if (number < 256) {
    window_.Put(static_cast<uint8_t>(number));
    return true;
  }
  if (number > 269) {
    const uint32_t slot = number - 270;
    if (slot >= 28) return false;
    uint32_t length = kLengthBase[slot] + 3u + in_.Bits(kLengthBits[slot]);
    const uint32_t distanceSlot = distance_.Decode(in_);
    if (distanceSlot >= kDistanceSymbols) return false;
    const uint32_t distance = kDistances.base[distanceSlot] + 1u + in_.Bits(kDistances.bits[distanceSlot]);
    // Far distances lengthen the match. For example, slot 0 with distance 0x3000 gives 3 + 1 = 4.
    if (distance >= 0x2000) {
      ++length;
      if (distance >= 0x40000) ++length;
    }
    return Copy(length, distance);
  }
  if (number == 269) return ReadTables();
  // With no previous match, 256 copies nothing.
  if (number == 256) return lastLength_ == 0 || Copy(lastLength_, lastDist_);
  if (number < 261) {
    // 257 reuses the newest stored distance and 260 the one four back.
    const uint32_t distance = oldDist_[(oldDistAt_ - (number - 256)) & 3];
    const uint32_t slot = length_.Decode(in_);
    if (slot >= 28) return false;
    uint32_t length = kLengthBase[slot] + 2u + in_.Bits(kLengthBits[slot]);
    if (distance >= 0x101) {
      ++length;
      if (distance >= 0x2000) {
        ++length;
        if (distance >= 0x40000) ++length;
      }
    }
    return Copy(length, distance);
  }
  const uint32_t slot = number - 261;
  // For example, symbol 263 uses base 8 with 3 bits, giving distances 9-16.
  const uint32_t distance = kShortBase[slot] + 1u + in_.Bits(kShortBits[slot]);
  return Copy(2, distance);
}

RarDecoder::Status Rar20Decoder::Run(std::span<const uint8_t> input, bool inputEnds, size_t* consumed) {
  out_.clear();
  *consumed = 0;
  if (done_) return Status::Done;
  in_.Reset(input, bitOffset_);
  Status status = Status::NeedInput;
  for (;;) {
    if (window_.position() >= fileStart_ + size_) {
      // A table switch right after the last byte belongs to the next solid file.
      if (in_.bitPosition() + 16 <= input.size() * 8) {
        RarBitInput peek = in_;
        const uint32_t number = audio_mode_ ? audio_[channel_].Decode(peek) : main_.Decode(peek);
        if (number == (audio_mode_ ? 256u : 269u)) {
          in_ = peek;
          // On failure, tablesRead_ is cleared so the next solid file reads tables again.
          if (!ReadTables()) tablesRead_ = false;
        }
      }
      status = Status::Done;
      break;
    }
    // Without final input, Run stops while fewer than kMargin bytes remain past the read position.
    if (!inputEnds && in_.bytePosition() + kMargin > input.size()) break;
    if (window_.position() - flushed_ >= kRar20OutputBatch || window_.RoomAfter(flushed_) < 0x1000) {
      const uint64_t end = std::min(window_.position(), fileStart_ + size_);
      window_.CopyOut(flushed_, end, &out_);
      flushed_ = end;
      break;
    }
    // Reading past the end of the final input is bad data.
    if (inputEnds && in_.bitPosition() > input.size() * 8) return Status::BadData;
    bool ok;
    if (needTables_) {
      needTables_ = false;
      ok = ReadTables();
    } else {
      ok = DecodeStep();
    }
    if (!ok || (in_.overrun() && inputEnds)) return Status::BadData;
  }
  const uint64_t end = std::min(window_.position(), fileStart_ + size_);
  window_.CopyOut(flushed_, end, &out_);
  flushed_ = end;
  if (status == Status::Done) done_ = true;
  *consumed = std::min(in_.bytePosition(), input.size());
  bitOffset_ = in_.bitInByte();
  if (status == Status::NeedInput && !out_.empty()) return Status::OutputReady;
  return status;
}
