#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <thread>
#include <vector>

#include "WholeBytes.h"

namespace {

std::vector<uint8_t> Pattern(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 131 + i / 251);
  return bytes;
}

void Ignore(int) {}

// Sends SIGUSR1, caught without SA_RESTART, to `thread` until told to stop: a
// blocked pipe read or write then ends early, with EINTR or a short count. The
// handler stays: a signal still on its way must not end the test.
class Interrupter {
 public:
  explicit Interrupter(pthread_t thread) : thread_(thread) {
    struct sigaction action {};
    action.sa_handler = Ignore;
    sigaction(SIGUSR1, &action, nullptr);
    sender_ = std::thread([this] {
      while (!done_) {
        pthread_kill(thread_, SIGUSR1);
        std::this_thread::yield();
      }
    });
  }
  ~Interrupter() {
    done_ = true;
    sender_.join();
  }

 private:
  pthread_t thread_;
  std::atomic<bool> done_{false};
  std::thread sender_;
};

struct Pipe {
  int fds[2] = {-1, -1};
  Pipe() { EXPECT_EQ(pipe(fds), 0); }
  ~Pipe() {
    for (const int fd : fds)
      if (fd >= 0) close(fd);
  }
  void CloseWriter() {
    close(fds[1]);
    fds[1] = -1;
  }
};

}  // namespace

// A pipe takes and gives a few pages a call, and the signals break calls off:
// every byte still arrives once, in order.
TEST(WholeBytes, PipeBytesArriveWholeThroughShortCountsAndInterruptions) {
  const std::vector<uint8_t> sent = Pattern(3 << 20);
  {
    // Whole writes against a reader that takes little at a time.
    Pipe p;
    std::vector<uint8_t> got;
    std::thread reader([&] {
      uint8_t piece[1000];
      ssize_t n;
      while ((n = read(p.fds[0], piece, sizeof piece)) != 0)
        if (n > 0) got.insert(got.end(), piece, piece + n);
    });
    {
      Interrupter signals(pthread_self());
      EXPECT_TRUE(whole_bytes::Write(p.fds[1], sent.data(), sent.size()));
    }
    p.CloseWriter();
    reader.join();
    EXPECT_EQ(got, sent);
  }
  {
    // Whole reads against a writer that gives little at a time; the end of the
    // stream ends the read short.
    Pipe p;
    std::thread writer([&] {
      for (size_t at = 0; at < sent.size(); at += 777) {
        const size_t n = std::min<size_t>(777, sent.size() - at);
        ASSERT_EQ(write(p.fds[1], sent.data() + at, n), static_cast<ssize_t>(n));
      }
      p.CloseWriter();
    });
    std::vector<uint8_t> got(sent.size() + 10);
    ssize_t n;
    {
      Interrupter signals(pthread_self());
      n = whole_bytes::Read(p.fds[0], got.data(), got.size());
    }
    writer.join();
    ASSERT_EQ(n, static_cast<ssize_t>(sent.size()));
    got.resize(sent.size());
    EXPECT_EQ(got, sent);
  }
}

TEST(WholeBytes, FailuresKeepTheirErrno) {
  uint8_t byte = 0;
  errno = 0;
  EXPECT_FALSE(whole_bytes::Write(-1, &byte, 1));
  EXPECT_EQ(errno, EBADF);
  Pipe p;
  errno = 0;
  EXPECT_EQ(whole_bytes::ReadAt(p.fds[0], &byte, 1, 0), -1);
  EXPECT_EQ(errno, ESPIPE);
  // A write to a pipe nobody reads: EPIPE, not a success.
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &old);
  close(p.fds[0]);
  p.fds[0] = -1;
  errno = 0;
  EXPECT_FALSE(whole_bytes::Write(p.fds[1], &byte, 1));
  EXPECT_EQ(errno, EPIPE);
  sigaction(SIGPIPE, &old, nullptr);
}

TEST(WholeBytes, FileReadsAndWritesAtOffsetsEndShortOnlyAtTheEnd) {
  FILE* file = tmpfile();
  ASSERT_NE(file, nullptr);
  const int fd = fileno(file);
  const std::vector<uint8_t> bytes = Pattern(100000);
  ASSERT_TRUE(whole_bytes::WriteAt(fd, bytes.data(), bytes.size(), 5));
  std::vector<uint8_t> back(bytes.size() + 50);
  EXPECT_EQ(whole_bytes::ReadAt(fd, back.data(), back.size(), 5), static_cast<ssize_t>(bytes.size()));
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), back.begin()));
  EXPECT_EQ(whole_bytes::ReadOnceAt(fd, back.data(), 10, 200000), 0);
  fclose(file);
}

// A range copy asks before each block, stops with the caller's code, and its
// CRC-32 is zlib's of the bytes it moved.
TEST(WholeBytes, RangeCopyStopsBetweenBlocksAndSumsWhatItMoved) {
  const std::vector<uint8_t> source = Pattern(10000);
  const auto copy = [&](uint64_t from, uint64_t size, int stopAfter, std::vector<uint8_t>* out, uint32_t* crc) {
    int asked = 0;
    const std::function<bool()> keepGoing = [&] { return asked++ < stopAfter; };
    std::vector<uint8_t> buffer(1024);
    return whole_bytes::CopyRange(
        from, size, buffer,
        [&](uint64_t at, uint8_t* data, size_t n) {
          if (at + n > source.size()) return 5;
          std::copy_n(source.begin() + static_cast<ptrdiff_t>(at), n, data);
          return 0;
        },
        [&](const uint8_t* data, size_t n) {
          out->insert(out->end(), data, data + n);
          return 0;
        },
        whole_bytes::CopyWatch{&keepGoing, 7, crc});
  };
  std::vector<uint8_t> out;
  uint32_t crc = 0;
  EXPECT_EQ(copy(100, 5000, 100, &out, &crc), 0);
  EXPECT_TRUE(std::equal(out.begin(), out.end(), source.begin() + 100));
  EXPECT_EQ(out.size(), 5000u);
  EXPECT_EQ(crc, static_cast<uint32_t>(crc32(0, source.data() + 100, 5000)));

  out.clear();
  EXPECT_EQ(copy(0, 5000, 2, &out, nullptr), 7);
  EXPECT_EQ(out.size(), 2048u);

  out.clear();
  EXPECT_EQ(copy(9000, 2000, 100, &out, nullptr), 5);
  EXPECT_EQ(out.size(), 0u);  // the last block would pass the end: nothing of it is written
}
