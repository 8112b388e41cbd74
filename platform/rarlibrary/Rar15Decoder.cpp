/*
 * Decodes RAR 1.5 data into a 64 KiB window. Run calls Step repeatedly, and Step spends flag bits
 * from GetFlags to choose a literal (HuffDecode), a long match (LongLz) or a short match
 * (ShortLz). Codes come from fixed threshold tables chosen by running averages. DecodeNumber reads
 * them, and a character set maps them to values. Each set reorders itself after every use and is
 * renumbered by Correct. StartFile comes before each file's Run calls; a solid file after the
 * first keeps all adaptive state and the window.
 */
#include "Rar15Decoder.h"

#include <algorithm>
#include <cstring>

namespace {

// Once 1 MiB has been decoded since the last flush, Run copies it out and returns.
constexpr uint64_t kDictionary = 64u << 10;
constexpr size_t kRar15OutputBatch = 1u << 20;

// Each kDec table holds rising 16-bit thresholds and each kPos table holds the matching value
// offsets, indexed by code length. The kStart constant is each table's shortest code length.
// DecodeNumber takes one triple at a time.
const uint32_t kDecL1[] = {0x8000, 0xa000, 0xc000, 0xd000, 0xe000, 0xea00,
                           0xee00, 0xf000, 0xf200, 0xf200, 0xffff};
const uint32_t kPosL1[] = {0, 0, 0, 2, 3, 5, 7, 11, 16, 20, 24, 32, 32};
const uint32_t kDecL2[] = {0xa000, 0xc000, 0xd000, 0xe000, 0xea00,
                           0xee00, 0xf000, 0xf200, 0xf240, 0xffff};
const uint32_t kPosL2[] = {0, 0, 0, 0, 5, 7, 9, 13, 18, 22, 26, 34, 36};
const uint32_t kDecHf0[] = {0x8000, 0xc000, 0xe000, 0xf200, 0xf200, 0xf200, 0xf200, 0xf200, 0xffff};
const uint32_t kPosHf0[] = {0, 0, 0, 0, 0, 8, 16, 24, 33, 33, 33, 33, 33};
const uint32_t kDecHf1[] = {0x2000, 0xc000, 0xe000, 0xf000, 0xf200, 0xf200, 0xf7e0, 0xffff};
const uint32_t kPosHf1[] = {0, 0, 0, 0, 0, 0, 4, 44, 60, 76, 80, 80, 127};
const uint32_t kDecHf2[] = {0x1000, 0x2400, 0x8000, 0xc000, 0xfa00, 0xffff, 0xffff, 0xffff};
const uint32_t kPosHf2[] = {0, 0, 0, 0, 0, 0, 2, 7, 53, 117, 233, 0, 0};
const uint32_t kDecHf3[] = {0x0800, 0x2400, 0xee00, 0xfe80, 0xffff, 0xffff, 0xffff};
const uint32_t kPosHf3[] = {0, 0, 0, 0, 0, 0, 0, 2, 16, 218, 251, 0, 0};
const uint32_t kDecHf4[] = {0xff00, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff};
const uint32_t kPosHf4[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0};
constexpr uint32_t kStartL1 = 2, kStartL2 = 3, kStartHf0 = 4, kStartHf1 = 5, kStartHf2 = 5,
                   kStartHf3 = 6, kStartHf4 = 8;

// Code patterns for ShortLz. kShortLen gives each code's bit width and kShortXor its bits, aligned
// to the top of a byte. Set 1 is used while avrLn1_ < 37, set 2 otherwise.
const uint32_t kShortLen1[] = {1, 3, 4, 4, 5, 6, 7, 8, 8, 4, 4, 5, 6, 6, 4, 0};
const uint32_t kShortXor1[] = {0, 0xa0, 0xd0, 0xe0, 0xf0, 0xf8, 0xfc, 0xfe,
                               0xff, 0xc0, 0x80, 0x90, 0x98, 0x9c, 0xb0};
const uint32_t kShortLen2[] = {2, 3, 3, 3, 4, 4, 5, 6, 6, 4, 4, 5, 6, 6, 4, 0};
const uint32_t kShortXor2[] = {0, 0x40, 0x60, 0xa0, 0xd0, 0xe0, 0xf0, 0xf8,
                               0xfc, 0xc0, 0x80, 0x90, 0x98, 0x9c, 0xb0};

}  // namespace

Rar15Decoder::Rar15Decoder() { window_.Reset(kDictionary); }

// Looks at the top 12 bits of the next 16 and counts the thresholds at or below them to get the
// code length. It skips that many bits and adds the offset within that length to the position
// entry. For example, with the Hf0 triple and next bits 0x9xxx: number is 0x9000, one threshold
// passes, so the length is 5, and (0x9000-0x8000)>>11 + 8 = 10.
uint32_t Rar15Decoder::DecodeNumber(uint32_t startPos, const uint32_t* decode, const uint32_t* position) {
  const uint32_t number = in_.Peek16() & 0xFFF0;
  unsigned i = 0;
  while (decode[i] <= number) {
    ++startPos;
    ++i;
  }
  in_.Skip(startPos);
  // The loop stops because the 0xffff entry exceeds any masked value, which is at most 0xFFF0.
  return ((number - (i ? decode[i - 1] : 0)) >> (16 - startPos)) + position[startPos];
}

// Sets the low byte, a use count, of the 256 entries in groups of 32: 7 for entries 0-31 and so on
// down to 0 for entries 224-255. It leaves the high bytes alone. numberToPlace[c] then holds the
// first index of the group with count c; c = 7 gives 0 through the memset.
void Rar15Decoder::Correct(uint16_t* set, uint8_t* numberToPlace) {
  for (int i = 7; i >= 0; --i)
    for (int j = 0; j < 32; ++j, ++set) *set = static_cast<uint16_t>((*set & ~0xFF) | i);
  std::memset(numberToPlace, 0, 256);
  for (int i = 6; i >= 0; --i) numberToPlace[i] = static_cast<uint8_t>((7 - i) * 32);
}

// chSet_ and chSetB_ start with value i in the high byte. chSetA_ holds i itself, and chSetC_
// holds (256 - i) & 0xFF in the high byte. Only chSetB_ is grouped by Correct at the start.
void Rar15Decoder::InitHuffman() {
  for (unsigned i = 0; i < 256; ++i) {
    chSet_[i] = chSetB_[i] = static_cast<uint16_t>(i << 8);
    chSetA_[i] = static_cast<uint16_t>(i);
    chSetC_[i] = static_cast<uint16_t>(((~i + 1) & 0xFF) << 8);
  }
  std::memset(nToPl_, 0, sizeof nToPl_);
  std::memset(nToPlB_, 0, sizeof nToPlB_);
  std::memset(nToPlC_, 0, sizeof nToPlC_);
  Correct(chSetB_, nToPlB_);
}

// Window and adaptive state reset for a non-solid file, and also for the first file even when it
// is flagged solid. Flag, mode and repeat state reset for every file. fileStart_ marks where this
// file's bytes begin in the window.
void Rar15Decoder::StartFile(uint64_t size, bool solid) {
  if (!solid || !started_) {
    window_.Reset(kDictionary);
    avrPlcB_ = avrLn1_ = avrLn2_ = avrLn3_ = numHuf_ = buf60_ = 0;
    avrPlc_ = 0x3500;
    maxDist3_ = 0x2001;
    nhfb_ = nlzb_ = 0x80;
    std::memset(oldDist_, 0, sizeof oldDist_);
    oldDistAt_ = 0;
    lastDist_ = lastLength_ = 0;
    InitHuffman();
  }
  started_ = true;
  flagsCount_ = 0;
  flagBuf_ = 0;
  stMode_ = false;
  lCount_ = 0;
  fileStart_ = flushed_ = window_.position();
  size_ = size;
  bitOffset_ = 0;
  done_ = false;
}

bool Rar15Decoder::Copy(uint32_t distance, uint32_t length) {
  return window_.Copy(distance, length);
}

// Decodes a place and takes the next eight flags from the high byte of chSetC_[place]. That entry
// is then swapped to the slot for its old count, and that slot moves on by one. A place of 256 or
// more leaves flagBuf_ as it was.
void Rar15Decoder::GetFlags() {
  uint32_t place = DecodeNumber(kStartHf2, kDecHf2, kPosHf2);
  if (place >= 256) return;
  uint32_t flags, newPlace;
  for (;;) {
    flags = chSetC_[place];
    flagBuf_ = flags >> 8;
    // The increment bumps the count in the low byte. When the count wraps to 0, the whole set is
    // renumbered and the lookup is done again.
    newPlace = nToPlC_[flags++ & 0xFF]++;
    if ((flags & 0xFF) != 0) break;
    Correct(chSetC_, nToPlC_);
  }
  chSetC_[place] = chSetC_[newPlace];
  chSetC_[newPlace] = static_cast<uint16_t>(flags);
}

bool Rar15Decoder::ShortLz() {
  numHuf_ = 0;
  uint32_t field = in_.Peek16();
  // After two repeats of the last match, one bit decides: 1 repeats it once more, and 0 goes on
  // decoding with that bit dropped from field.
  if (lCount_ == 2) {
    in_.Skip(1);
    if (field >= 0x8000) return Copy(lastDist_, lastLength_);
    field <<= 1;
    lCount_ = 0;
  }
  field = (field >> 8) & 0xFF;
  // Code 1 in set 1, or code 3 in set 2, is buf60_ + 3 bits wide, so toggling buf60_ changes that
  // code's width.
  const auto len1 = [&](uint32_t i) { return i == 1 ? buf60_ + 3 : kShortLen1[i]; };
  const auto len2 = [&](uint32_t i) { return i == 3 ? buf60_ + 3 : kShortLen2[i]; };
  uint32_t length = 0;
  if (avrLn1_ < 37) {
    for (;; ++length) {
      if (length >= 15) return false;
      // A code matches when the top len bits of field equal its pattern; for len 3 the mask is
      // 0xE0. If none of the 15 codes matches, the data is bad.
      if (((field ^ kShortXor1[length]) & (~(0xFFu >> len1(length)) & 0xFF)) == 0) break;
    }
    in_.Skip(len1(length));
  } else {
    for (;; ++length) {
      if (length >= 15) return false;
      if (((field ^ kShortXor2[length]) & (~(0xFFu >> len2(length)) & 0xFF)) == 0) break;
    }
    in_.Skip(len2(length));
  }
  // Code 9 repeats the last match. Code 14 reads a new length and a 15-bit distance with 0x8000
  // forced on. Codes 10 to 13 reuse a stored distance.
  if (length >= 9) {
    if (length == 9) {
      ++lCount_;
      return Copy(lastDist_, lastLength_);
    }
    if (length == 14) {
      lCount_ = 0;
      length = DecodeNumber(kStartL2, kDecL2, kPosL2) + 5;
      const uint32_t distance = (in_.Peek16() >> 1) | 0x8000;
      in_.Skip(15);
      lastLength_ = length;
      lastDist_ = distance;
      return Copy(distance, length);
    }
    lCount_ = 0;
    const uint32_t saved = length;
    // Code 10 takes the most recently stored distance (oldDistAt_ - 1) and code 13 the one four
    // back.
    const uint32_t distance = oldDist_[(oldDistAt_ - (length - 9)) & 3];
    length = DecodeNumber(kStartL1, kDecL1, kPosL1) + 2;
    // This pair is not a match: it only toggles buf60_ and copies nothing.
    if (length == 0x101 && saved == 10) {
      buf60_ ^= 1;
      return true;
    }
    // Far distances lengthen the match: one more above 256, and one more at or beyond maxDist3_.
    if (distance > 256) ++length;
    if (distance >= maxDist3_) ++length;
    oldDist_[oldDistAt_++ & 3] = distance;
    lastLength_ = length;
    lastDist_ = distance;
    return Copy(distance, length);
  }
  lCount_ = 0;
  // Running average: add the code, then remove a sixteenth of the total.
  avrLn1_ += length;
  avrLn1_ -= avrLn1_ >> 4;
  // Codes 0-8 take their distance from chSetA_. The chosen entry swaps with the one before it, so
  // distances used often move toward place 0. The stored distance is the entry plus 1, and the
  // length is the code plus 2.
  int place = static_cast<int>(DecodeNumber(kStartHf2, kDecHf2, kPosHf2) & 0xFF);
  uint32_t distance = chSetA_[place];
  if (--place != -1) {
    chSetA_[place + 1] = chSetA_[place];
    chSetA_[place] = static_cast<uint16_t>(distance);
  }
  length += 2;
  oldDist_[oldDistAt_++ & 3] = ++distance;
  lastLength_ = length;
  lastDist_ = distance;
  return Copy(distance, length);
}

bool Rar15Decoder::LongLz() {
  numHuf_ = 0;
  // nlzb_ grows by 16 per long match and HuffDecode grows nhfb_ the same way per literal.
  // Whichever passes 0xFF drops to 0x90 and halves the other. Step compares the two to decide
  // which kind gets the one-bit flag.
  nlzb_ += 16;
  if (nlzb_ > 0xFF) {
    nlzb_ = 0x90;
    nhfb_ >>= 1;
  }
  const uint32_t oldAvr2 = avrLn2_;
  uint32_t length;
  uint32_t field = in_.Peek16();
  // If avrLn2_ is low, the length is the count of zero bits before the first 1. A field below
  // 0x100 instead gives its whole 16 bits as the length.
  if (avrLn2_ >= 122) {
    length = DecodeNumber(kStartL2, kDecL2, kPosL2);
  } else if (avrLn2_ >= 64) {
    length = DecodeNumber(kStartL1, kDecL1, kPosL1);
  } else if (field < 0x100) {
    length = field;
    in_.Skip(16);
  } else {
    for (length = 0; ((field << length) & 0x8000) == 0; ++length) {}
    in_.Skip(length + 1);
  }
  avrLn2_ += length;
  avrLn2_ -= avrLn2_ >> 5;
  uint32_t place;
  // The table for the distance's high part is chosen by avrPlcB_, the running average of places.
  if (avrPlcB_ > 0x28FF) place = DecodeNumber(kStartHf2, kDecHf2, kPosHf2);
  else if (avrPlcB_ > 0x6FF) place = DecodeNumber(kStartHf1, kDecHf1, kPosHf1);
  else place = DecodeNumber(kStartHf0, kDecHf0, kPosHf0);
  avrPlcB_ += place;
  avrPlcB_ -= avrPlcB_ >> 8;
  uint32_t distance, newPlace;
  // Same count-and-swap step as GetFlags, here on chSetB_, with Correct and a retry when the count
  // wraps.
  for (;;) {
    distance = chSetB_[place & 0xFF];
    newPlace = nToPlB_[distance++ & 0xFF]++;
    if (!(distance & 0xFF)) Correct(chSetB_, nToPlB_);
    else break;
  }
  chSetB_[place & 0xFF] = chSetB_[newPlace];
  chSetB_[newPlace] = static_cast<uint16_t>(distance);
  // The high byte comes from the set entry and the low byte from the next 8 input bits. The result
  // is shifted right by one, so only 7 input bits are consumed.
  distance = ((distance & 0xFF00) | (in_.Peek16() >> 8)) >> 1;
  in_.Skip(7);
  const uint32_t oldAvr3 = avrLn3_;
  // avrLn3_ rises when a zero length comes with a near distance and falls on other lengths;
  // lengths 1 and 4 leave it as it is.
  if (length != 1 && length != 4) {
    if (length == 0 && distance <= maxDist3_) {
      ++avrLn3_;
      avrLn3_ -= avrLn3_ >> 8;
    } else if (avrLn3_ > 0) {
      --avrLn3_;
    }
  }
  length += 3;
  if (distance >= maxDist3_) ++length;
  if (distance <= 256) length += 8;
  // The threshold for the next match uses avrLn3_ and avrLn2_ as they were before this match.
  maxDist3_ = (oldAvr3 > 0xB0 || (avrPlc_ >= 0x2A00 && oldAvr2 < 0x40)) ? 0x7F00 : 0x2001;
  oldDist_[oldDistAt_++ & 3] = distance;
  lastLength_ = length;
  lastDist_ = distance;
  return Copy(distance, length);
}

// Decodes one literal with the table chosen by avrPlc_ and writes the high byte of its chSet_
// entry.
bool Rar15Decoder::HuffDecode() {
  const uint32_t field = in_.Peek16();
  int place;
  if (avrPlc_ > 0x75FF) place = static_cast<int>(DecodeNumber(kStartHf4, kDecHf4, kPosHf4));
  else if (avrPlc_ > 0x5DFF) place = static_cast<int>(DecodeNumber(kStartHf3, kDecHf3, kPosHf3));
  else if (avrPlc_ > 0x35FF) place = static_cast<int>(DecodeNumber(kStartHf2, kDecHf2, kPosHf2));
  else if (avrPlc_ > 0x0DFF) place = static_cast<int>(DecodeNumber(kStartHf1, kDecHf1, kPosHf1));
  else place = static_cast<int>(DecodeNumber(kStartHf0, kDecHf0, kPosHf0));
  place &= 0xFF;
  // In this mode each place counts one lower. Place 0 becomes literal 255 if field > 0xFFF.
  // Otherwise it is an escape: a 1 bit leaves the mode, and a 0 bit starts a 3- or 4-byte match
  // whose distance is the decoded value shifted left 5, plus 5 more bits.
  if (stMode_) {
    if (place == 0 && field > 0xFFF) place = 0x100;
    if (--place == -1) {
      const uint32_t bits = in_.Peek16();
      in_.Skip(1);
      if (bits & 0x8000) {
        numHuf_ = 0;
        stMode_ = false;
        return true;
      }
      const uint32_t length = (bits & 0x4000) ? 4 : 3;
      in_.Skip(1);
      uint32_t distance = DecodeNumber(kStartHf2, kDecHf2, kPosHf2);
      distance = (distance << 5) | (in_.Peek16() >> 11);
      in_.Skip(5);
      return Copy(distance, length);
    }
  } else if (numHuf_++ >= 16 && flagsCount_ == 0) {
    stMode_ = true;
  }
  if (place < 0 || place > 255) return false;
  avrPlc_ += static_cast<uint32_t>(place);
  avrPlc_ -= avrPlc_ >> 8;
  nhfb_ += 16;
  if (nhfb_ > 0xFF) {
    nhfb_ = 0x90;
    nlzb_ >>= 1;
  }
  // The byte is written before the entry's count and slot change.
  window_.Put(static_cast<uint8_t>(chSet_[place] >> 8));
  uint32_t current, newPlace;
  for (;;) {
    current = chSet_[place];
    newPlace = nToPl_[current++ & 0xFF]++;
    // Here Correct runs once a count passes 0xA1, not only when it wraps.
    if ((current & 0xFF) > 0xA1) Correct(chSet_, nToPl_);
    else break;
  }
  chSet_[place] = chSet_[newPlace];
  chSet_[newPlace] = static_cast<uint16_t>(current);
  return true;
}

// Uses the top bit of flagBuf_ and refills through GetFlags when flagsCount_ drops below 0. The
// refill sets 7 because this step uses one flag. A 1 bit picks the first choice, 0 then 1 the
// second, and 0 0 ShortLz.
bool Rar15Decoder::Step() {
  if (stMode_) return HuffDecode();
  if (--flagsCount_ < 0) {
    GetFlags();
    flagsCount_ = 7;
  }
  if (flagBuf_ & 0x80) {
    flagBuf_ = (flagBuf_ << 1) & 0xFF;
    // When nlzb_ > nhfb_, a single 1 bit means a long match; otherwise it means a literal.
    return nlzb_ > nhfb_ ? LongLz() : HuffDecode();
  }
  flagBuf_ = (flagBuf_ << 1) & 0xFF;
  if (--flagsCount_ < 0) {
    GetFlags();
    flagsCount_ = 7;
  }
  if (flagBuf_ & 0x80) {
    flagBuf_ = (flagBuf_ << 1) & 0xFF;
    return nlzb_ > nhfb_ ? HuffDecode() : LongLz();
  }
  flagBuf_ = (flagBuf_ << 1) & 0xFF;
  return ShortLz();
}

// Clears out_, resumes at the saved bit offset and decodes until this file is complete. It also
// stops when, with more input still to come, fewer than kMargin bytes remain, or when a flush is
// due.
RarDecoder::Status Rar15Decoder::Run(std::span<const uint8_t> input, bool inputEnds, size_t* consumed) {
  out_.clear();
  *consumed = 0;
  if (done_) return Status::Done;
  in_.Reset(input, bitOffset_);
  Status status = Status::NeedInput;
  for (;;) {
    // Bytes decoded past this file's size are never copied out, because of the min with fileStart_
    // + size_.
    if (window_.position() >= fileStart_ + size_) {
      status = Status::Done;
      break;
    }
    if (!inputEnds && in_.bytePosition() + kMargin > input.size()) break;
    // Flushing also happens when less than 4 KiB of window is left after flushed_, so decoding
    // never overwrites bytes that have not yet been copied out.
    if (window_.position() - flushed_ >= kRar15OutputBatch || window_.RoomAfter(flushed_) < 0x1000) {
      const uint64_t end = std::min(window_.position(), fileStart_ + size_);
      window_.CopyOut(flushed_, end, &out_);
      flushed_ = end;
      break;
    }
    // At the very start of a file, with nothing read yet in this call, the first flag byte is
    // fetched with flagsCount_ = 8. Step's decrement then leaves 7 without a second fetch.
    if (window_.position() == fileStart_ && flagsCount_ == 0 && !stMode_ && flagBuf_ == 0 &&
        in_.bitPosition() == bitOffset_) {
      GetFlags();
      flagsCount_ = 8;
    }
    if (!Step() || (in_.overrun() && inputEnds)) return Status::BadData;
  }
  const uint64_t end = std::min(window_.position(), fileStart_ + size_);
  window_.CopyOut(flushed_, end, &out_);
  flushed_ = end;
  if (status == Status::Done) done_ = true;
  *consumed = std::min(in_.bytePosition(), input.size());
  bitOffset_ = in_.bitInByte();
  // OutputReady means decoding stopped for input with bytes ready in output().
  if (status == Status::NeedInput && !out_.empty()) return Status::OutputReady;
  return status;
}
