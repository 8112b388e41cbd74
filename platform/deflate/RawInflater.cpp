#include "RawInflater.h"

#include <climits>

namespace {

uint32_t Capped(size_t size) {
  return size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
}

}  // namespace

bool RawInflater::InflateWhole(const uint8_t* in, size_t inSize, const uint8_t* history,
                               size_t historySize, uint8_t* out, size_t outSize) {
  if (!ready() || inSize > UINT32_MAX || outSize > UINT32_MAX || historySize > UINT32_MAX)
    return false;
  if (!Begin(Crc::kSkip, history, static_cast<uint32_t>(historySize))) return false;
  std::ptrdiff_t used = 0;
  size_t produced = 0;
  // Every input byte belongs to the stream: nothing left unread, none read ahead.
  return Run(in, static_cast<uint32_t>(inSize), &used, out, static_cast<uint32_t>(outSize),
             &produced) == kEnd &&
         used == static_cast<std::ptrdiff_t>(inSize) && produced == outSize;
}

void RawInflater::Reset() {
  if (ready()) Begin(Crc::kKeep, nullptr, 0);
}

RawInflater::Status RawInflater::Step(const uint8_t* in, size_t inSize, std::ptrdiff_t* used,
                                      uint8_t* out, size_t outSize, size_t* produced) {
  return Run(in, Capped(inSize), used, out, Capped(outSize), produced);
}
