/*
 * Decodes RAR 5 compressed data into a sliding window. Run drives the loop: it reads a block
 * header whenever the current block's bits are used up, and otherwise calls DecodeStep for one
 * literal, match, repeat or filter record. StartFile must come before Run for each file. A
 * non-solid start clears the window, tables and distance history, while a solid one keeps them.
 * Filters are queued by absolute window position, and Flush applies them as bytes leave the window
 * into out_, which Run clears on each call. The bit position carries across calls through
 * bitOffset_ and blockEndBit_, and both are rebased by the bytes consumed.
 */
#include "Rar5Decoder.h"

#include <algorithm>
#include <cstring>

#include "LittleEndian.h"

namespace {

constexpr unsigned kMainSymbols = 306;
constexpr unsigned kDistanceSymbols = 64;
constexpr unsigned kLowDistanceSymbols = 16;
constexpr unsigned kLengthSymbols = 44;
constexpr unsigned kTableSize = kMainSymbols + kDistanceSymbols + kLowDistanceSymbols + kLengthSymbols;
constexpr uint32_t kMaxFilterBlock = 0x400000;
constexpr size_t kMaxFilters = 8192;
constexpr size_t kRar5OutputBatch = 4u << 20;

}  // namespace

// The dictionary is clamped to between 1 << 17 bytes and kMaxDictionary, so a stated 64 KiB
// becomes 128 KiB.
Rar5Decoder::Rar5Decoder(uint64_t dictionarySize)
    : dictionary_(std::min(std::max<uint64_t>(dictionarySize, 1u << 17), kMaxDictionary)) {
  // Room for a whole filter block beyond the dictionary.
  window_.Reset(dictionary_ + kMaxFilterBlock);
}

void Rar5Decoder::StartFile(uint64_t size, bool solid) {
  if (!solid) {
    window_.Reset(dictionary_ + kMaxFilterBlock);
    tablesRead_ = false;
    std::memset(oldDist_, 0, sizeof oldDist_);
    lastLength_ = 0;
    flushed_ = 0;
  } else {
    window_.Widen(dictionary_ + kMaxFilterBlock);
  }
  filters_.clear();
  // Positions are absolute, so a solid file starts where the previous one ended, and nothing
  // before fileStart_ is ever output for this file.
  fileStart_ = window_.position();
  flushed_ = fileStart_;
  size_ = size;
  // Each file's compressed data starts on a byte boundary of the next input span.
  bitOffset_ = 0;
  blockStarted_ = false;
  lastBlock_ = false;
  done_ = false;
}

bool Rar5Decoder::ReadBlockHeader() {
  in_.AlignToByte();
  const uint32_t flags = in_.Bits(8);
  const uint32_t check = in_.Bits(8);
  // The header is a flags byte and a check byte, then 1 to 3 little-endian size bytes. Flag bits
  // 3-4 hold the count minus one, so a value of 3 (four bytes) is rejected.
  const unsigned sizeBytes = ((flags >> 3) & 3) + 1;
  if (sizeBytes == 4) return false;
  uint32_t blockSize = 0;
  for (unsigned i = 0; i < sizeBytes; ++i) blockSize |= in_.Bits(8) << (8 * i);
  // The check byte must equal the seed XOR flags XOR every size byte.
  uint32_t sum = 0x5A ^ flags;
  for (unsigned i = 0; i < sizeBytes; ++i) sum ^= (blockSize >> (8 * i)) & 0xFF;
  if ((sum & 0xFF) != check) return false;
  blockEndBit_ = in_.bitPosition() + static_cast<size_t>(blockSize) * 8;
  // The block's last byte may be partly used. Flag bits 0-2 hold the count of used bits minus one,
  // so a value of 2 means three bits are used and five are cut from the end.
  if (blockSize > 0) blockEndBit_ -= 8 - ((flags & 7) + 1);
  lastBlock_ = (flags & 0x40) != 0;
  blockStarted_ = true;
  // Bit 7 means new tables follow. Otherwise the block reuses earlier tables, and it fails if none
  // were read yet.
  if (flags & 0x80) return ReadTables();
  return tablesRead_;
}

bool Rar5Decoder::ReadTables() {
  uint8_t table[kTableSize];
  // One code-length stream covers all four tables in order: main, distance, low distance, then
  // length.
  if (!ReadRarCodeLengths(in_, table, kTableSize, nullptr)) return false;
  main_.Build(table, kMainSymbols);
  distance_.Build(table + kMainSymbols, kDistanceSymbols);
  lowDistance_.Build(table + kMainSymbols + kDistanceSymbols, kLowDistanceSymbols);
  length_.Build(table + kMainSymbols + kDistanceSymbols + kLowDistanceSymbols, kLengthSymbols);
  tablesRead_ = true;
  return true;
}

uint32_t Rar5Decoder::SlotToLength(uint32_t slot) {
  // Slots 0-7 give lengths 2-9 directly. Larger slots add slot/4-1 raw bits to a base: slot 8 has
  // 1 bit and base 2+(4<<1)=10, so it gives 10 or 11.
  if (slot < 8) return 2 + slot;
  const unsigned bits = slot / 4 - 1;
  return 2 + ((4 | (slot & 3)) << bits) + in_.Bits(bits);
}

bool Rar5Decoder::ReadFilter() {
  const auto number = [&] {
    // Start and length are each 1-4 little-endian bytes, with the byte count taken from two bits.
    const unsigned bytes = in_.Bits(2) + 1;
    uint32_t v = 0;
    for (unsigned i = 0; i < bytes; ++i) v |= in_.Bits(8) << (8 * i);
    return v;
  };
  const uint32_t start = number();
  const uint32_t length = number();
  const uint32_t type = in_.Bits(3);
  // Start is relative to the current window position. Type 0 is Delta with 1-32 channels, types
  // 1-3 map onto E8, E8E9 and Arm by enum order, and types 4-7 fail.
  PendingFilter f{window_.position() + start, length, Filter::Delta, 0};
  if (type == 0) {
    f.channels = static_cast<uint8_t>(in_.Bits(5) + 1);
  } else if (type <= 3) {
    f.type = static_cast<Filter>(type);
  } else {
    return false;
  }
  if (length == 0 || length > kMaxFilterBlock || filters_.size() >= kMaxFilters) return false;
  filters_.push_back(f);
  return true;
}

bool Rar5Decoder::DecodeStep() {
  const uint32_t symbol = main_.Decode(in_);
  if (symbol < 256) {
    window_.Put(static_cast<uint8_t>(symbol));
    return true;
  }
  if (symbol >= 262) {
    uint32_t length = SlotToLength(symbol - 262);
    const uint32_t slot = distance_.Decode(in_);
    uint64_t distance = 1;
    unsigned bits = 0;
    // Slots 0-3 give distances 1-4. A slot s of 4 or more has base 1+((2|(s&1))<<(s/2-1)) plus
    // s/2-1 extra bits, so slot 10 has 4 bits and base 33.
    if (slot < 4) {
      distance += slot;
    } else {
      bits = slot / 2 - 1;
      distance += uint64_t{2 | (slot & 1)} << bits;
    }
    if (bits > 0) {
      // With four or more extra bits, the low four come from the low-distance table and any
      // remaining higher bits are read raw.
      if (bits >= 4) {
        if (bits > 4) {
          // Peek32 yields the next 32 bits high-aligned, and shifting by 36-bits keeps the top
          // bits-4 of them.
          distance += uint64_t{in_.Peek32() >> (36 - bits)} << 4;
          in_.Skip(bits - 4);
        }
        distance += lowDistance_.Decode(in_);
      } else {
        distance += in_.Bits(bits);
      }
    }
    // Far distances lengthen the match: by 1 past 0x100, by 2 past 0x2000, and by 3 past 0x40000.
    if (distance > 0x100) {
      ++length;
      if (distance > 0x2000) {
        ++length;
        if (distance > 0x40000) ++length;
      }
    }
    oldDist_[3] = oldDist_[2];
    oldDist_[2] = oldDist_[1];
    oldDist_[1] = oldDist_[0];
    oldDist_[0] = distance;
    lastLength_ = length;
    return window_.Copy(distance, length);
  }
  if (symbol == 256) return ReadFilter();
  if (symbol == 257) {
    // Symbol 257 repeats the last match, and emits nothing when no match has been seen yet.
    if (lastLength_ == 0) return true;
    return window_.Copy(oldDist_[0], lastLength_);
  }
  // The chosen old distance moves to the front and those before it shift back, so for index 2,
  // [a,b,c,d] becomes [c,a,b,d].
  const unsigned index = symbol - 258;
  const uint64_t distance = oldDist_[index];
  for (unsigned i = index; i > 0; --i) oldDist_[i] = oldDist_[i - 1];
  oldDist_[0] = distance;
  const uint32_t length = SlotToLength(length_.Decode(in_));
  lastLength_ = length;
  return window_.Copy(distance, length);
}

void Rar5Decoder::ApplyFilter(const PendingFilter& f, uint8_t* data) const {
  const uint32_t n = f.length;
  // This is the block's offset from the file start, cut to 32 bits, which the address filters use
  // as the code position.
  const uint32_t fileOffset = static_cast<uint32_t>(f.start - fileStart_);
  switch (f.type) {
    case Filter::Delta: {
      // The filtered data holds each channel's bytes contiguously. They are interleaved back with
      // stride channels, and each output byte is the channel's previous byte minus the next source
      // byte.
      std::vector<uint8_t> source(data, data + n);
      size_t from = 0;
      for (unsigned channel = 0; channel < f.channels; ++channel) {
        uint8_t previous = 0;
        for (size_t to = channel; to < n; to += f.channels) {
          previous = static_cast<uint8_t>(previous - source[from++]);
          data[to] = previous;
        }
      }
      break;
    }
    case Filter::E8:
    case Filter::E8E9: {
      constexpr uint32_t kFileSize = 0x1000000;
      const uint8_t second = f.type == Filter::E8E9 ? 0xE9 : 0xE8;
      // After each 0xE8 byte (or 0xE9 as well for E8E9), the next four bytes are an address
      // converted back using the position modulo kFileSize. The four bytes are skipped whether or
      // not they change, and at+4 < n keeps them inside the block.
      for (uint32_t at = 0; at + 4 < n;) {
        const uint8_t byte = data[at++];
        if (byte != 0xE8 && byte != second) continue;
        const uint32_t offset = (at + fileOffset) % kFileSize;
        uint32_t address = GetLe32(data + at);
        bool write = false;
        if (address & 0x80000000u) {
          if (((address + offset) & 0x80000000u) == 0) {
            address += kFileSize;
            write = true;
          }
        } else if (((address - kFileSize) & 0x80000000u) != 0) {
          address -= offset;
          write = true;
        }
        if (write) {
          data[at] = static_cast<uint8_t>(address);
          data[at + 1] = static_cast<uint8_t>(address >> 8);
          data[at + 2] = static_cast<uint8_t>(address >> 16);
          data[at + 3] = static_cast<uint8_t>(address >> 24);
        }
        at += 4;
      }
      break;
    }
    case Filter::Arm:
      // Each aligned word whose top byte is 0xEB has its low 24 bits reduced by the word's index
      // counted from the file start.
      for (uint32_t at = 0; at + 3 < n; at += 4) {
        uint8_t* d = data + at;
        if (d[3] != 0xEB) continue;
        uint32_t offset = d[0] | d[1] << 8 | d[2] << 16;
        offset -= (fileOffset + at) / 4;
        d[0] = static_cast<uint8_t>(offset);
        d[1] = static_cast<uint8_t>(offset >> 8);
        d[2] = static_cast<uint8_t>(offset >> 16);
      }
      break;
  }
}

void Rar5Decoder::Flush(bool all) {
  // The end is capped at the file's stated size, so bytes decoded past it are never output.
  const uint64_t end = size_ == kUnknownSize ? window_.position()
                                             : std::min(window_.position(), fileStart_ + size_);
  size_t next = 0;
  while (flushed_ < end) {
    // Filters that start before what is written are damaged; they are dropped.
    while (next < filters_.size() && filters_[next].start < flushed_) ++next;
    if (next == filters_.size()) {
      window_.CopyOut(flushed_, end, &out_);
      flushed_ = end;
      break;
    }
    const PendingFilter& f = filters_[next];
    if (f.start >= end) {
      window_.CopyOut(flushed_, end, &out_);
      flushed_ = end;
      break;
    }
    window_.CopyOut(flushed_, f.start, &out_);
    flushed_ = f.start;
    const uint64_t blockEnd = f.start + f.length;
    // Without all, a filter block reaching past the decoded data waits for a later call. With all,
    // its missing tail is zero-filled.
    if (blockEnd > window_.position() && !all) break;  // the block is not all there yet
    const uint64_t stop = std::min(blockEnd, end);
    const size_t at = out_.size();
    // The block is filtered at its full length with zero padding, then trimmed back to stop, so
    // bytes past the file end are dropped.
    window_.CopyOut(f.start, std::min(blockEnd, window_.position()), &out_);
    out_.resize(at + f.length, 0);
    ApplyFilter(f, out_.data() + at);
    out_.resize(at + static_cast<size_t>(stop - f.start));
    flushed_ = stop;
    ++next;
  }
  // Applied and skipped filters are removed, and the rest wait for the next call.
  filters_.erase(filters_.begin(), filters_.begin() + static_cast<long>(next));
}

// consumed counts the whole input bytes used, and the next call's input is taken to begin at that
// byte, with bitOffset_ giving the bit within it.
RarDecoder::Status Rar5Decoder::Run(std::span<const uint8_t> input, bool inputEnds, size_t* consumed) {
  out_.clear();
  *consumed = 0;
  if (done_) return Status::Done;
  in_.Reset(input, bitOffset_);
  const size_t limitBit = input.size() * 8;
  Status status = Status::NeedInput;
  for (;;) {
    if (size_ != kUnknownSize && window_.position() >= fileStart_ + size_) {
      status = Status::Done;
      break;
    }
    // Unless input is known to end, decoding stops once fewer than kMargin bytes lie beyond the
    // read position.
    if (!inputEnds && in_.bytePosition() + kMargin > input.size()) break;
    // Output is flushed every kRar5OutputBatch bytes, or early when the room after flushed_ cannot
    // hold a filter block. If no output results and under 0x1000 bytes of room remain, the data is
    // rejected.
    if (window_.position() - flushed_ >= kRar5OutputBatch ||
        window_.RoomAfter(flushed_) < kMaxFilterBlock + 0x1000) {
      Flush(false);
      if (!out_.empty()) break;
      if (window_.RoomAfter(flushed_) < 0x1000) return Status::BadData;
    }
    if (!blockStarted_ || in_.bitPosition() >= blockEndBit_) {
      if (blockStarted_ && lastBlock_) {
        // Ending the last block before the stated size is damage, while with an unknown size it
        // ends the file.
        status = size_ == kUnknownSize ? Status::Done : Status::BadData;
        break;
      }
      if (inputEnds && in_.bitPosition() >= limitBit) {
        status = Status::BadData;
        break;
      }
      if (!ReadBlockHeader() || in_.overrun()) return Status::BadData;
      continue;
    }
    if (!DecodeStep() || in_.overrun()) return Status::BadData;
  }
  if (status == Status::Done) {
    Flush(true);
    done_ = true;
  } else {
    Flush(false);
  }
  *consumed = in_.bytePosition() <= input.size() ? in_.bytePosition() : input.size();
  bitOffset_ = in_.bitInByte();
  // blockEndBit_ counts from the span start, so it moves back by the bytes the caller will drop.
  if (blockStarted_) blockEndBit_ -= *consumed * 8;
  if (status == Status::NeedInput && !out_.empty()) return Status::OutputReady;
  return status;
}
