/*
 * Decodes RAR 2.9/3.x data into window_ and hands it out through out_, running recognised filters
 * on the way. StartFile must come before Run for each file; a solid file keeps the window, tables,
 * PPMd model, old distances and filter programs of the file before. Run takes one step at a time:
 * ReadTables when needTables_ is set, otherwise DecodePpm or DecodeLz as ppmBlock_ says. Both
 * steps write to window_ and may queue filters in filters_ through AddFilter. Flush copies bytes
 * from flushed_ on, passing each whole filter block through RunRar3Filter first, and bitOffset_
 * carries the bit position from one Run call to the next.
 */
#include "Rar3Decoder.h"

#include <algorithm>
#include <cstring>

namespace {

// Run flushes once this many decoded bytes wait behind flushed_, so output leaves in batches of
// about 4 MiB.
constexpr size_t kRar3OutputBatch = 4u << 20;
constexpr size_t kMaxPrograms = 1024;
constexpr size_t kMaxPending = 8192;

// A new match's length is base + 3 + the extra bits of slot symbol - 271, and a repeated
// distance's length is base + 2; slot 9 gives 13 or 14, before any distance bonus.
const uint8_t kRar3LengthBase[28] = {0,  1,  2,  3,  4,  5,  6,   7,   8,   10,  12,  14,  16,  20,
                                 24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224};
const uint8_t kRar3LengthBits[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                                 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
// Symbols 263 to 270 give distance base + 1 + extra bits: symbol 265 is slot 2, base 8 with 3
// bits, so 9 to 16.
const uint8_t kRar3ShortBase[8] = {0, 4, 8, 16, 32, 64, 128, 192};
const uint8_t kRar3ShortBits[8] = {2, 2, 3, 4, 5, 6, 6, 6};

// kCounts[b] consecutive slots take b extra bits, with bases growing by 1 << b: slots 0-3 get
// bases 0-3, slots 4-5 get 4 and 6, and slots 6-7 get 8 and 12, for 60 slots in all.
struct Rar3DistanceTable {
  uint32_t base[60];
  uint8_t bits[60];
  Rar3DistanceTable() {
    static const uint8_t kCounts[19] = {4, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 14, 0, 12};
    uint32_t distance = 0;
    unsigned slot = 0;
    for (unsigned b = 0; b < 19; ++b)
      for (unsigned k = 0; k < kCounts[b]; ++k, ++slot, distance += 1u << b) {
        base[slot] = distance;
        bits[slot] = static_cast<uint8_t>(b);
      }
  }
};
const Rar3DistanceTable kRar3Distances;

// A number of the filter code's own bit stream.
uint32_t ReadFilterNumber(RarBitInput& in) {
  const uint32_t field = in.Peek16();
  // The top two bits pick the form. 00 keeps the next four bits and reads 6. 01 keeps eight bits
  // and reads 10, or, when its next four bits are zero, gives 0xFFFFFF00 plus eight bits and reads
  // 14. 10 gives sixteen bits and 11 gives thirty-two. For example, 0x2C00 is form 00 and gives
  // 11.
  switch (field & 0xC000) {
    case 0:
      in.Skip(6);
      return (field >> 10) & 0x0F;
    case 0x4000:
      if ((field & 0x3C00) == 0) {
        in.Skip(14);
        return 0xFFFFFF00u | ((field >> 2) & 0xFF);
      }
      in.Skip(10);
      return (field >> 6) & 0xFF;
    case 0x8000: {
      in.Skip(2);
      const uint32_t v = in.Peek16();
      in.Skip(16);
      return v;
    }
    default: {
      in.Skip(2);
      uint32_t v = in.Peek16() << 16;
      in.Skip(16);
      v |= in.Peek16();
      in.Skip(16);
      return v;
    }
  }
}

}  // namespace

// The dictionary is held between 64 KiB and 4 MiB; the window adds twice the largest filter block,
// which is the room Run keeps free after flushed_.
Rar3Decoder::Rar3Decoder(uint64_t dictionarySize)
    : dictionary_(std::min<uint64_t>(std::max<uint64_t>(dictionarySize, 1u << 16), 4u << 20)) {
  window_.Reset(dictionary_ + 2 * kRar3MaxFilterBlock);
}

void Rar3Decoder::StartFile(uint64_t size, bool solid) {
  // A non-solid file drops the window, tables, distances, PPMd model and filter programs of the
  // file before; a solid one keeps them and only widens the window.
  if (!solid) {
    window_.Reset(dictionary_ + 2 * kRar3MaxFilterBlock);
    tablesRead_ = false;
    std::memset(oldTable_, 0, sizeof oldTable_);
    std::memset(oldDist_, 0, sizeof oldDist_);
    lastLength_ = 0;
    escapeChar_ = 2;
    ppmBlock_ = false;
    programs_.clear();
    lastProgram_ = 0;
    ppmd_.Forget();
  } else {
    window_.Widen(dictionary_ + 2 * kRar3MaxFilterBlock);
  }
  filters_.clear();
  fileStart_ = window_.position();
  flushed_ = fileStart_;
  size_ = size;
  bitOffset_ = 0;
  fileEnded_ = false;
  endWasClean_ = true;
  done_ = false;
  // Tables are read first unless the file is solid and LZ tables are still in force from the file
  // before.
  needTables_ = !solid || !tablesRead_;
}

Rar3Decoder::Step Rar3Decoder::ReadTables() {
  // Tables start on a byte boundary. Bit 15 chooses a PPMd block; otherwise a clear bit 14 zeroes
  // oldTable_ before ReadRarCodeLengths is given it.
  in_.AlignToByte();
  const uint32_t field = in_.Peek16();
  if (field & 0x8000) {
    ppmBlock_ = true;
    // Only LZ tables count as read: a solid file after PPM data starts its own block.
    if (!ppmd_.StartBlock(in_, &escapeChar_)) return Step::Bad;
    return Step::Go;
  }
  ppmBlock_ = false;
  previousLowDist_ = 0;
  lowDistRepeat_ = 0;
  if (!(field & 0x4000)) std::memset(oldTable_, 0, sizeof oldTable_);
  in_.Skip(2);
  // One array of 404 lengths is cut into the main, distance, low and length tables in that order,
  // then kept in oldTable_ for the next read.
  uint8_t table[kTableSize];
  if (!ReadRarCodeLengths(in_, table, kTableSize, oldTable_)) return Step::Bad;
  main_.Build(table, kMainSymbols);
  distance_.Build(table + kMainSymbols, kDistanceSymbols);
  low_.Build(table + kMainSymbols + kDistanceSymbols, kLowSymbols);
  length_.Build(table + kMainSymbols + kDistanceSymbols + kLowSymbols, kLengthSymbols);
  std::memcpy(oldTable_, table, sizeof oldTable_);
  tablesRead_ = true;
  return Step::Go;
}

bool Rar3Decoder::Copy(uint32_t length, uint64_t distance) {
  return window_.Copy(distance, length);
}

Rar3Decoder::Step Rar3Decoder::ReadEndOfBlock() {
  // After symbol 256, a set top bit (one bit read) means new tables follow in the same file.
  // Otherwise two bits are read, the file ends, and bit 14 says whether the next solid file starts
  // with new tables. Clearing tablesRead_ is what makes StartFile ask for them.
  const uint32_t field = in_.Peek16();
  bool newTable;
  bool newFile = false;
  if (field & 0x8000) {
    newTable = true;
    in_.Skip(1);
  } else {
    newFile = true;
    newTable = (field & 0x4000) != 0;
    in_.Skip(2);
  }
  tablesRead_ = !newTable;
  if (newFile) return Step::EndOfFile;
  return newTable ? ReadTables() : Step::Go;
}

Rar3Decoder::Step Rar3Decoder::AddFilter(const std::vector<uint8_t>& code) {
  // code[0] holds the flags: 0x80 a program number (0 clears every program), 0x40 adds 258 to the
  // start, 0x20 an explicit length, 0x10 a register mask. A number equal to programs_.size()
  // defines a new program whose code follows.
  RarBitInput in;
  in.Reset(code, 0);
  const uint8_t first = code[0];
  in.Skip(8);
  size_t program = lastProgram_;
  if (first & 0x80) {
    const uint32_t number = ReadFilterNumber(in);
    if (number == 0) {
      programs_.clear();
      program = 0;
    } else {
      program = number - 1;
    }
  }
  if (program > programs_.size() || program > kMaxPrograms) return Step::Bad;
  lastProgram_ = program;
  const bool isNew = program == programs_.size();
  if (isNew) programs_.push_back({});
  if (filters_.size() >= kMaxPending) return Step::Bad;

  PendingFilter f{};
  uint32_t start = ReadFilterNumber(in);
  if (first & 0x40) start += 258;
  // start counts from the current window position: number 5 with flag 0x40 puts the block 263
  // bytes ahead.
  f.start = window_.position() + start;
  f.program = program;
  if (first & 0x20) {
    f.length = ReadFilterNumber(in);
    programs_[program].lastLength = f.length;
  } else {
    f.length = programs_[program].lastLength;
  }
  std::memset(f.registers, 0, sizeof f.registers);
  // Register 4 holds the length unless the mask below sets it as well.
  f.registers[4] = f.length;
  if (first & 0x10) {
    const uint32_t mask = in.Bits(7);
    for (unsigned i = 0; i < 7; ++i)
      if (mask & (1u << i)) f.registers[i] = ReadFilterNumber(in);
  }
  if (isNew) {
    const uint32_t codeSize = ReadFilterNumber(in);
    if (codeSize == 0 || codeSize >= 0x10000 || in.bytePosition() + codeSize > code.size())
      return Step::Bad;
    std::vector<uint8_t> program_code(codeSize);
    for (uint32_t i = 0; i < codeSize; ++i) program_code[i] = static_cast<uint8_t>(in.Bits(8));
    programs_[program].type = RecogniseRar3Filter(program_code.data(), program_code.size());
  }
  if (in.overrun()) return Step::Bad;
  // Global data for the program is of no use to the standard filters.
  if (programs_[program].type == Rar3FilterType::Unknown) return Step::Unsupported;
  if (f.length > kRar3MaxFilterBlock) return Step::Bad;
  filters_.push_back(f);
  return Step::Go;
}

Rar3Decoder::Step Rar3Decoder::ReadFilterFromLz() {
  const uint32_t first = in_.Bits(8);
  // The low three bits of the flags byte give 1 to 6 code bytes; 7 means the next byte plus 7, and
  // 8 means a 16-bit count. For example, flags 0x86 give the next byte + 7.
  uint32_t length = (first & 7) + 1;
  if (length == 7) length = in_.Bits(8) + 7;
  else if (length == 8) length = in_.Bits(16);
  if (length == 0) return Step::Bad;
  std::vector<uint8_t> code(length);
  code[0] = static_cast<uint8_t>(first);
  // The code bytes follow the flags byte; the program's own numbers start after it.
  std::vector<uint8_t> whole(length + 1);
  whole[0] = static_cast<uint8_t>(first);
  for (uint32_t i = 0; i < length; ++i) whole[i + 1] = static_cast<uint8_t>(in_.Bits(8));
  if (in_.overrun()) return Step::Bad;
  return AddFilter(whole);
}

Rar3Decoder::Step Rar3Decoder::ReadFilterFromPpm() {
  // Uses the same length coding as ReadFilterFromLz, but every byte comes from the PPMd model, and
  // a 16-bit count arrives high byte first.
  const int first = ppmd_.DecodeChar(in_);
  if (first < 0) return Step::Bad;
  uint32_t length = (first & 7) + 1;
  if (length == 7) {
    const int b = ppmd_.DecodeChar(in_);
    if (b < 0) return Step::Bad;
    length = static_cast<uint32_t>(b) + 7;
  } else if (length == 8) {
    const int b1 = ppmd_.DecodeChar(in_);
    const int b2 = ppmd_.DecodeChar(in_);
    if (b1 < 0 || b2 < 0) return Step::Bad;
    length = static_cast<uint32_t>(b1) * 256 + static_cast<uint32_t>(b2);
  }
  if (length == 0) return Step::Bad;
  std::vector<uint8_t> whole(length + 1);
  whole[0] = static_cast<uint8_t>(first);
  for (uint32_t i = 0; i < length; ++i) {
    const int c = ppmd_.DecodeChar(in_);
    if (c < 0 || in_.overrun()) return Step::Bad;
    whole[i + 1] = static_cast<uint8_t>(c);
  }
  return AddFilter(whole);
}

Rar3Decoder::Step Rar3Decoder::DecodeLz() {
  // Main symbols below 256 are literals. 256 ends the block, 257 is a filter, 258 repeats the last
  // match, 259-262 reuse an old distance, 263-270 are short length-2 matches, and 271-298 are new
  // matches.
  const uint32_t symbol = main_.Decode(in_);
  if (symbol < 256) {
    window_.Put(static_cast<uint8_t>(symbol));
    return Step::Go;
  }
  if (symbol >= 271) {
    const uint32_t slot = symbol - 271;
    uint32_t length = kRar3LengthBase[slot] + 3u + in_.Bits(kRar3LengthBits[slot]);
    const uint32_t distanceSlot = distance_.Decode(in_);
    if (distanceSlot >= kDistanceSymbols) return Step::Bad;
    uint64_t distance = kRar3Distances.base[distanceSlot] + 1u;
    const unsigned bits = kRar3Distances.bits[distanceSlot];
    if (bits > 0) {
      // Slots above 9 read their extra bits above the low four straight from the stream, shifted
      // left by 4, and take the low four from low_. Slots 10 and 11, with four bits, read only
      // low_.
      if (distanceSlot > 9) {
        if (bits > 4) {
          distance += uint64_t{in_.Peek16() >> (20 - bits)} << 4;
          in_.Skip(bits - 4);
        }
        if (lowDistRepeat_ > 0) {
          --lowDistRepeat_;
          distance += previousLowDist_;
        } else {
          const uint32_t low = low_.Decode(in_);
          // Low symbol 16 reuses the previous low value now and for the next 15 distances that
          // need one.
          if (low == 16) {
            lowDistRepeat_ = 15;
            distance += previousLowDist_;
          } else {
            distance += low;
            previousLowDist_ = low;
          }
        }
      } else {
        distance += in_.Bits(bits);
      }
    }
    // Far matches are one byte longer from 0x2000 and two bytes longer from 0x40000: slot 0 with
    // distance 0x50000 copies 5 bytes.
    if (distance >= 0x2000) {
      ++length;
      if (distance >= 0x40000) ++length;
    }
    oldDist_[3] = oldDist_[2];
    oldDist_[2] = oldDist_[1];
    oldDist_[1] = oldDist_[0];
    oldDist_[0] = distance;
    lastLength_ = length;
    return Copy(length, distance) ? Step::Go : Step::Bad;
  }
  if (symbol == 256) return ReadEndOfBlock();
  if (symbol == 257) return ReadFilterFromLz();
  if (symbol == 258) {
    if (lastLength_ == 0) return Step::Go;
    return Copy(lastLength_, oldDist_[0]) ? Step::Go : Step::Bad;
  }
  if (symbol < 263) {
    // The chosen old distance moves to the front: symbol 261 turns [a, b, c, d] into [c, a, b, d].
    const unsigned index = symbol - 259;
    const uint64_t distance = oldDist_[index];
    for (unsigned i = index; i > 0; --i) oldDist_[i] = oldDist_[i - 1];
    oldDist_[0] = distance;
    const uint32_t slot = length_.Decode(in_);
    if (slot >= kLengthSymbols) return Step::Bad;
    const uint32_t length = kRar3LengthBase[slot] + 2u + in_.Bits(kRar3LengthBits[slot]);
    lastLength_ = length;
    return Copy(length, distance) ? Step::Go : Step::Bad;
  }
  const uint32_t slot = symbol - 263;
  const uint64_t distance = kRar3ShortBase[slot] + 1u + in_.Bits(kRar3ShortBits[slot]);
  oldDist_[3] = oldDist_[2];
  oldDist_[2] = oldDist_[1];
  oldDist_[1] = oldDist_[0];
  oldDist_[0] = distance;
  lastLength_ = 2;
  return Copy(2, distance) ? Step::Go : Step::Bad;
}

Rar3Decoder::Step Rar3Decoder::DecodePpm() {
  // The escape character opens a command: 0 new tables, 2 end of file, 3 a filter, 4 a match, 5 a
  // run. Any other follower, 1 among them, puts the escape character itself.
  const int c = ppmd_.DecodeChar(in_);
  if (c < 0) return Step::Bad;
  if (c != escapeChar_) {
    window_.Put(static_cast<uint8_t>(c));
    return Step::Go;
  }
  const int next = ppmd_.DecodeChar(in_);
  switch (next) {
    case -1: return Step::Bad;
    case 0: return ReadTables();
    case 2: return Step::EndOfFile;
    case 3: return ReadFilterFromPpm();
    case 4: {
      uint32_t distance = 0;
      for (int i = 0; i < 3; ++i) {
        const int b = ppmd_.DecodeChar(in_);
        if (b < 0) return Step::Bad;
        distance = distance << 8 | static_cast<uint32_t>(b);
      }
      const int length = ppmd_.DecodeChar(in_);
      if (length < 0) return Step::Bad;
      // Three distance bytes, high first, plus 2, and a length byte plus 32: bytes 0, 1, 0 and 10
      // copy 42 bytes from 258 back.
      return Copy(static_cast<uint32_t>(length) + 32, distance + 2) ? Step::Go : Step::Bad;
    }
    case 5: {
      const int length = ppmd_.DecodeChar(in_);
      if (length < 0) return Step::Bad;
      return Copy(static_cast<uint32_t>(length) + 4, 1) ? Step::Go : Step::Bad;
    }
    default:
      window_.Put(static_cast<uint8_t>(c));
      return Step::Go;
  }
}

void Rar3Decoder::Flush(bool all, bool* bad) {
  // Copies window bytes from flushed_ up to the file's end or the window position, whichever comes
  // first. A filter block goes out only when fully decoded. With all false, flushing stops before
  // an unfinished block; with all set, that block goes out raw. For example, with flushed_ 1000, a
  // 200-byte block at 1500 and the window at 1600, bytes 1000-1500 go out and flushed_ stops at
  // 1500.
  const uint64_t end = std::min(window_.position(), fileStart_ + size_);
  size_t next = 0;
  while (flushed_ < end || (next < filters_.size() && all && filters_[next].start < end)) {
    while (next < filters_.size() && filters_[next].start < flushed_) ++next;
    if (next == filters_.size() || filters_[next].start >= end) {
      window_.CopyOut(flushed_, end, &out_);
      flushed_ = end;
      break;
    }
    const PendingFilter& f = filters_[next];
    window_.CopyOut(flushed_, f.start, &out_);
    flushed_ = f.start;
    const uint64_t blockEnd = f.start + f.length;
    if (blockEnd > window_.position()) {
      if (!all) break;
      // The file ended inside the block: what there is goes out unfiltered.
      window_.CopyOut(flushed_, end, &out_);
      flushed_ = end;
      break;
    }
    block_.clear();
    window_.CopyOut(f.start, blockEnd, &block_);
    if (!RunRar3Filter(programs_[f.program].type, f.registers,
                       static_cast<uint32_t>(f.start - fileStart_), &block_)) {
      *bad = true;
      return;
    }
    // Filters on the same block with the same length run one after the other.
    while (next + 1 < filters_.size() && filters_[next + 1].start == f.start &&
           filters_[next + 1].length == block_.size()) {
      ++next;
      const PendingFilter& g = filters_[next];
      if (!RunRar3Filter(programs_[g.program].type, g.registers,
                         static_cast<uint32_t>(g.start - fileStart_), &block_)) {
        *bad = true;
        return;
      }
    }
    // A filtered block is cut at the file's end, and consumed filters are erased once the loop
    // finishes.
    const uint64_t keep = std::min<uint64_t>(block_.size(), end - f.start);
    out_.insert(out_.end(), block_.begin(), block_.begin() + static_cast<long>(keep));
    flushed_ = blockEnd;
    ++next;
  }
  filters_.erase(filters_.begin(), filters_.begin() + static_cast<long>(next));
}

RarDecoder::Status Rar3Decoder::Run(std::span<const uint8_t> input, bool inputEnds, size_t* consumed) {
  out_.clear();
  *consumed = 0;
  if (done_) return Status::Done;
  in_.Reset(input, bitOffset_);
  Status status = Status::NeedInput;
  bool bad = false;
  for (;;) {
    // A file's data ends with its end-of-file code, which may switch tables for
    // the next solid file, so decoding goes on to it after the last byte.
    const bool full = size_ != kUnknownSize && window_.position() >= fileStart_ + size_;
    // Decoding stops at the end code, or once every byte is decoded, input ends and less than a
    // byte is left. An end short of a known size is bad data.
    if (fileEnded_ || (full && inputEnds && in_.bitPosition() + 8 > input.size() * 8)) {
      if (!fileEnded_) endWasClean_ = false;  // no end code
      status = full || size_ == kUnknownSize ? Status::Done : Status::BadData;
      break;
    }
    if (!inputEnds && in_.bytePosition() + kMargin > input.size()) break;
    // Flushes when 4 MiB wait or the room after flushed_ drops under twice the largest filter
    // block, and any output ends the call so the caller drains it. Under 4 KiB of room after
    // flushing, as when an unfinished filter block holds it back, the data is refused.
    if (window_.position() - flushed_ >= kRar3OutputBatch ||
        window_.RoomAfter(flushed_) < 2 * kRar3MaxFilterBlock) {
      Flush(false, &bad);
      if (bad) return Status::BadData;
      if (!out_.empty()) break;
      if (window_.RoomAfter(flushed_) < 0x1000) return Status::BadData;
    }
    // Reading 64 or more bits past the end of input means the data is cut short.
    if (inputEnds && in_.bitPosition() >= input.size() * 8 + 64) return Status::BadData;
    const uint64_t before = window_.position();
    Step step;
    if (needTables_) {
      needTables_ = false;
      step = ReadTables();
    } else {
      step = ppmBlock_ ? DecodePpm() : DecodeLz();
    }
    if (in_.overrun() && inputEnds && step == Step::Go &&
        in_.bitPosition() > input.size() * 8 + 64)
      return Status::BadData;
    if (full && window_.position() != before && step != Step::Bad) {
      // Bytes past the file's end: not the end code that belongs there.
      endWasClean_ = false;
      fileEnded_ = true;
      continue;
    }
    if (step == Step::Bad) {
      if (!full) return Status::BadData;
      fileEnded_ = true;  // trailing bits after the whole file
      endWasClean_ = false;
      continue;
    }
    if (step == Step::Unsupported) return Status::Unsupported;
    if (step == Step::EndOfFile) fileEnded_ = true;
  }
  if (status == Status::Done || status == Status::BadData) {
    Flush(true, &bad);
    done_ = status == Status::Done;
  } else {
    Flush(false, &bad);
  }
  if (bad) return Status::BadData;
  *consumed = std::min(in_.bytePosition(), input.size());
  bitOffset_ = in_.bitInByte();
  if (status == Status::NeedInput && !out_.empty()) return Status::OutputReady;
  return status;
}
