// What every RAR decoder offers: packed bytes in, unpacked bytes out, one file
// after another (a solid file goes on with the state of the one before). No
// decoder reads files or calls back; the caller feeds it and collects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

class RarDecoder {
 public:
  enum class Status {
    NeedInput,    // give it more input (keeping what it did not consume)
    OutputReady,  // call again: output() holds a batch, the input is not used up
    Done,         // the file's bytes are all out
    BadData,      // damaged data: the file cannot be decoded
    Unsupported,  // a feature this decoder does not run
  };
  static constexpr uint64_t kUnknownSize = ~uint64_t{0};

  virtual ~RarDecoder() = default;
  // Starts the next file of `size` bytes (kUnknownSize: to the end of its data).
  // Without `solid` every state is reset.
  virtual void StartFile(uint64_t size, bool solid) = 0;
  // Decodes from `input` (the bytes not yet consumed; `inputEnds` when no more
  // follow for this file) until the input runs short, the file ends or a batch
  // of output is ready. `consumed` is how much of `input` it used.
  virtual Status Run(std::span<const uint8_t> input, bool inputEnds, size_t* consumed) = 0;
  // The bytes produced by the last Run.
  virtual std::span<const uint8_t> output() const = 0;
  // Run only goes on while this many bytes of input remain or the input ends.
  virtual size_t inputMargin() const = 0;
  // False when the data after the file's last byte was not the end code it
  // should be: for an encrypted file, the sign of a wrong password.
  virtual bool endWasClean() const { return true; }
};

// The decoder for a file's unpack version (15, 20, 26, 29, 36 or 50) with a
// dictionary of `dictionarySize` bytes; null when no decoder here reads it.
std::unique_ptr<RarDecoder> MakeRarDecoder(unsigned version, uint64_t dictionarySize);
