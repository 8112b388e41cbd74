// The container on its own: a file built in memory, read object by object.
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "ChmArchive.h"
#include "ChmFileBuilder.h"
#include "LzxStreamWriter.h"
#include "ResultCodes.h"

namespace {

// Resets every frame with a window of two: decoding restarts where the reset
// table says, not when the window fills, and an object may span two intervals.
TEST(ChmArchive, DecodingRestartsAtEveryResetInterval) {
  std::vector<std::vector<uint8_t>> intervals;
  std::vector<uint8_t> plain;
  for (const size_t size : {size_t{32768}, size_t{20000}}) {
    LzxScript s;  // a fresh stream: header, trees and repeated offsets start over
    s.stream.Header();
    s.stream.Verbatim(static_cast<uint32_t>(size));
    for (size_t i = 0; s.expected.size() < size; ++i) {
      if (i % 7 == 6 && s.expected.size() > 100 && s.expected.size() + 10 <= size)
        s.Match(static_cast<uint32_t>(1 + i % 90), 10);
      else
        s.Literal(static_cast<uint8_t>(i * 37 + size));
    }
    intervals.push_back(s.stream.Finish());
    plain.insert(plain.end(), s.expected.begin(), s.expected.end());
  }
  ChmFileBuilder builder;
  builder.SetLzx(1, 2, plain.size(), intervals);
  builder.AddCompressed("/first.html", 10, 30000);
  builder.AddCompressed("/across.html", 30000, 10000);
  builder.AddCompressed("/last.html", plain.size() - 5, 5);
  builder.AddStored("/stored.txt", "stored bytes");
  const std::string file = builder.Build();

  ChmArchive archive;
  ASSERT_EQ(archive.OpenMemory(std::span(reinterpret_cast<const uint8_t*>(file.data()), file.size())),
            AR_OK);
  for (const auto& [name, offset, length] : std::vector<std::tuple<std::string, size_t, size_t>>{
           {"/first.html", 10, 30000}, {"/across.html", 30000, 10000}, {"/last.html", plain.size() - 5, 5}}) {
    std::vector<uint8_t> data;
    ASSERT_EQ(archive.Read(*archive.Find(name), data), AR_OK) << name;
    EXPECT_TRUE(std::equal(data.begin(), data.end(), plain.begin() + offset) && data.size() == length)
        << name;
  }
  std::vector<uint8_t> stored;
  ASSERT_EQ(archive.Read(*archive.Find("/stored.txt"), stored), AR_OK);
  EXPECT_EQ(std::string(stored.begin(), stored.end()), "stored bytes");
}

}  // namespace
