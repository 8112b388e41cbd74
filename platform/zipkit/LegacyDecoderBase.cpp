/*
 * Drives the legacy method decoders. Decode moves the caller's input into a buffer, runs Start
 * once, then calls Step for each symbol and drains the pending bytes that Emit and Copy fill. Bits
 * and Byte read that buffer, and Emit counts down the declared size.
 */
#include "LegacyDecoderBase.h"

#include <algorithm>
#include <cstring>

#include "ZipKit.h"

int LegacyDecoderBase::Decode(const uint8_t** in, const uint8_t* inEnd, uint8_t* out,
                              size_t outSize, size_t* produced, bool* finished) {
  *produced = 0;
  *finished = false;
  if (*in == inEnd) inputEnded_ = true;
  // New input is taken only while fewer than kBuffered unread bytes remain; otherwise *in stays
  // put and the caller offers it again. Consumed bytes are erased first, so the buffer stays
  // bounded.
  if (input_.size() - bytePos_ < kBuffered) {
    input_.erase(input_.begin(), input_.begin() + static_cast<long>(bytePos_));
    bytePos_ = 0;
    input_.insert(input_.end(), *in, inEnd);
    *in = inEnd;
  }
  if (!started_) {
    if (!Ready(kStartBytes)) return ZK_OK;
    started_ = true;
    const int rc = Start();
    if (rc != ZK_OK) return rc;
  }
  while (*produced < outSize) {
    if (pendingPos_ < pending_.size()) {
      const size_t n = std::min(outSize - *produced, pending_.size() - pendingPos_);
      std::memcpy(out + *produced, pending_.data() + pendingPos_, n);
      *produced += n;
      pendingPos_ += n;
      continue;
    }
    pending_.clear();
    pendingPos_ = 0;
    if (done()) {
      *finished = *produced == 0;
      break;
    }
    if (!Ready(kStepBytes)) break;
    const int rc = Step();
    if (rc != ZK_OK) return rc;
  }
  return ZK_OK;
}

void LegacyDecoderBase::Emit(uint8_t byte) {
  if (left_ == 0) return;
  --left_;
  window_[windowPos_] = byte;
  windowPos_ = (windowPos_ + 1) & (kWindow - 1);
  pending_.push_back(byte);
}

void LegacyDecoderBase::Copy(uint32_t distance, uint32_t length) {
  // The window starts as zeros, which is what a copy from before the start reads.
  for (uint32_t i = 0; i < length && left_ > 0; ++i)
    Emit(window_[(windowPos_ - distance) & (kWindow - 1)]);
}

bool LegacyDecoderBase::Bits(int count, uint32_t* value) {
  while (bitCount_ < count) {
    if (bytePos_ >= input_.size()) return false;
    bitBuffer_ |= static_cast<uint64_t>(input_[bytePos_++]) << bitCount_;
    bitCount_ += 8;
  }
  *value = static_cast<uint32_t>(bitBuffer_ & ((uint64_t{1} << count) - 1));
  bitBuffer_ >>= count;
  bitCount_ -= count;
  return true;
}

bool LegacyDecoderBase::Byte(uint8_t* value) {
  if (bytePos_ >= input_.size()) return false;
  *value = input_[bytePos_++];
  return true;
}
