#include "FolderStream.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "LittleEndian.h"

namespace {

constexpr size_t kFrame = 32768;
// The largest block the general decompressor takes (a frame plus its worst growth).
constexpr size_t kBlockInputMax = kFrame + 6144;
constexpr size_t kBlockHeader = 8;
constexpr size_t kReadSize = 256 * 1024;
// More than the general decompressor reads ahead of the frame it decodes (its
// input pieces are 4 KB, and its bit reader looks a few bytes further).
constexpr uint64_t kDecompressorReadAhead = 64 * 1024;

// The cabinet checksum: the XOR of the little-endian words of the data, its
// last odd bytes taken most significant first, then of the block's size words.
uint32_t BlockChecksum(const uint8_t* data, size_t size, const uint8_t* sizeWords) {
  uint64_t wide = 0;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, data + i, 8);
    wide ^= word;
  }
  uint32_t sum = static_cast<uint32_t>(wide) ^ static_cast<uint32_t>(wide >> 32);
  for (; i + 4 <= size; i += 4) sum ^= GetLe32(data + i);
  uint32_t tail = 0;
  for (; i < size; ++i) tail = tail << 8 | data[i];
  return sum ^ tail ^ GetLe32(sizeWords);
}

}  // namespace

FolderStream::FolderStream(const FdiFunctions& io, FdiHandle cabinet)
    : io_(io), cabinet_(cabinet), input_(kReadSize), frame_(kFrame), previous_(kFrame) {}

void FolderStream::Start(const FolderPlace& place, size_t placeIndex) {
  place_ = place;
  placeIndex_ = placeIndex;
  started_ = true;
  position_ = 0;
  checked_.clear();
  checkedCount_ = 0;
  nextBlockAt_ = place.dataOffset;
  streamEnd_ = 0;
  blocksDecoded_ = 0;
  inputAt_ = keepFrom_ = place.dataOffset;
  inputSize_ = 0;
  frameSize_ = frameUsed_ = 0;
}

bool FolderStream::Have(uint64_t at, size_t size) {
  if (at >= inputAt_ && at + size <= inputAt_ + inputSize_) return true;
  if (at < keepFrom_) return false;
  const size_t drop = static_cast<size_t>(keepFrom_ - inputAt_);
  std::memmove(input_.data(), input_.data() + drop, inputSize_ - drop);
  inputAt_ = keepFrom_;
  inputSize_ -= drop;
  if (at + size > inputAt_ + input_.size()) return false;
  if (io_.seek(cabinet_, static_cast<int64_t>(inputAt_ + inputSize_), SEEK_SET) < 0) return false;
  while (at + size > inputAt_ + inputSize_) {
    const long got = io_.read(cabinet_, input_.data() + inputSize_, input_.size() - inputSize_);
    if (got <= 0) return false;
    inputSize_ += static_cast<size_t>(got);
  }
  return true;
}

bool FolderStream::CheckNextBlock() {
  if (checkedCount_ >= place_.blockCount) return false;
  const size_t head = kBlockHeader + place_.dataReserve;
  if (!Have(nextBlockAt_, head)) return false;
  const uint8_t* header = At(nextBlockAt_);
  const uint32_t storedSum = GetLe32(header);
  const size_t packed = GetLe16(header + 4);
  const size_t unpacked = GetLe16(header + 6);
  if (unpacked == 0 || unpacked > kFrame || packed > kBlockInputMax) return false;
  if (!Have(nextBlockAt_, head + packed)) return false;
  header = At(nextBlockAt_);
  if (storedSum != 0 && BlockChecksum(header + head, packed, header + 4) != storedSum) return false;
  streamEnd_ += packed;
  checked_.push_back({nextBlockAt_ + head, packed, unpacked, streamEnd_});
  nextBlockAt_ += head + packed;
  ++checkedCount_;
  return true;
}

bool FolderStream::NextFrame() {
  // A short frame ends the folder: after it the decompressor's history is not
  // simply the frame before.
  if (blocksDecoded_ > 0 && frameSize_ != kFrame) return false;
  if (checked_.empty() && !CheckNextBlock()) return false;
  const Block block = checked_.front();
  keepFrom_ = block.at;
  // The decompressor reads its input in pieces that run past the frame it
  // decodes, and a bad block fails the frame whose piece reached it. So the
  // blocks within reach are checked first: what fails there is trouble here.
  while (checkedCount_ < place_.blockCount &&
         streamEnd_ < block.streamEnd + kDecompressorReadAhead)
    if (!CheckNextBlock()) return false;
  checked_.erase(checked_.begin());

  const uint8_t* data = At(block.at);
  std::swap(frame_, previous_);
  const bool hasHistory = blocksDecoded_ > 0;
  if (place_.method == FdiMszip) {
    if (block.packed < 2 || data[0] != 'C' || data[1] != 'K' || !inflater_.ready() ||
        !inflater_.InflateWhole(data + 2, block.packed - 2, hasHistory ? previous_.data() : nullptr,
                                hasHistory ? kFrame : 0, frame_.data(), block.unpacked))
      return false;
  } else {
    if (block.packed != block.unpacked) return false;
    std::memcpy(frame_.data(), data, block.unpacked);
  }
  ++blocksDecoded_;
  frameSize_ = block.unpacked;
  frameUsed_ = 0;
  return true;
}

FolderStream::Outcome FolderStream::Pass(uint64_t count, FdiHandle output, uint64_t* written) {
  *written = 0;
  while (count > 0) {
    if (frameUsed_ == frameSize_ && !NextFrame()) return Outcome::Trouble;
    const size_t take = static_cast<size_t>(std::min<uint64_t>(count, frameSize_ - frameUsed_));
    if (output != 0 && io_.write(output, frame_.data() + frameUsed_,
                                 static_cast<unsigned long>(take)) != static_cast<long>(take))
      return Outcome::WriteFailed;
    frameUsed_ += take;
    position_ += take;
    count -= take;
    if (output != 0) *written += take;
  }
  return Outcome::Done;
}
