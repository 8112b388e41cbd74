// Cabinets of several MSZIP folders, made here block by block (each block's
// Deflate stream reaches back into the block before it), with one folder damaged.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CabAdapter.h"
#include "testing/HandlerTestSupport.h"
#include "WholeFile.h"

namespace fs = std::filesystem;

using handler_test::TempDir;
using Host = handler_test::RecordingHost;

namespace {

// Uncompressed bytes per block. A folder stream is cut every 32768 bytes, so a 150000-byte folder
// gives five blocks starting at 0, 32768, 65536, 98304 and 131072, and the last block holds 18928
// bytes.
constexpr size_t kFrame = 32768;

// Writes little-endian, as the cabinet format stores its integers; Put32 writes the low half
// first.
void Put16(std::string& out, unsigned v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8 & 0xFF);
}
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// Cabinet block checksum: XORs the data into `sum` as little-endian 32-bit words, then folds in
// the 0 to 3 leftover bytes with the first of them highest, so leftovers a, b, c give tail
// 0x00aabbcc.
uint32_t CabChecksum(const std::string& data, uint32_t sum) {
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  size_t i = 0;
  for (; i + 4 <= data.size(); i += 4)
    sum ^= static_cast<uint32_t>(p[i] | p[i + 1] << 8 | p[i + 2] << 16) | static_cast<uint32_t>(p[i + 3]) << 24;
  uint32_t tail = 0;
  for (; i < data.size(); ++i) tail = tail << 8 | p[i];
  return sum ^ tail;
}

// Compresses one block as raw Deflate (negative window bits, so no zlib header), optionally primed
// with the previous block's bytes so matches can reach back into it, and prefixes the "CK"
// signature that MSZIP blocks begin with.
std::string Deflate(const std::string& block, const std::string& history) {
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  if (!history.empty())
    deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(history.data()), static_cast<uInt>(history.size()));
  // deflateBound plus some slack lets a single Z_FINISH call emit the whole stream; total_out then
  // trims the buffer to what was written.
  std::string out(deflateBound(&z, block.size()) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.data()));
  z.avail_in = static_cast<uInt>(block.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return "CK" + out;
}

// One file to store; `folder` picks which folder's uncompressed stream its bytes are appended to.
struct CabFile {
  std::string name;
  std::string data;
  size_t folder;
};

// Text that compresses, but not into nothing, and differs per file.
std::string Text(size_t size, unsigned seed) {
  std::string text;
  // A start that differs per seed and a linear congruential step give words such as "w123", split
  // by spaces or newlines. The output is repetitive enough to compress and is cut to exactly
  // `size`, so a size of 0 gives an empty file.
  uint32_t x = seed * 2654435761u + 1;
  while (text.size() < size) {
    x = x * 1103515245u + 12345u;
    text += "w" + std::to_string(x >> 22) + (x & 0x100 ? "\n" : " ");
  }
  text.resize(size);
  return text;
}

// The cabinet's bytes; `blockAt[f][b]` is where block b of folder f starts.
std::string MakeCabinet(const std::vector<CabFile>& files, size_t folderCount,
                        std::vector<std::vector<size_t>>* blockAt) {
  std::vector<std::string> streams(folderCount);
  std::string entries;
  for (const CabFile& f : files) {
    Put32(entries, static_cast<uint32_t>(f.data.size()));
    // The offset is the folder stream's length before this file is appended below, so the files of
    // one folder lie back to back in list order.
    Put32(entries, static_cast<uint32_t>(streams[f.folder].size()));
    Put16(entries, static_cast<unsigned>(f.folder));
    Put16(entries, 0x5821);  // 2024-01-01
    Put16(entries, 0x6000);  // 12:00
    Put16(entries, 0x20);
    entries += f.name + '\0';
    streams[f.folder] += f.data;
  }
  std::vector<std::string> blocks(folderCount);
  std::vector<unsigned> blockCounts(folderCount);
  blockAt->assign(folderCount, {});
  for (size_t f = 0; f < folderCount; ++f) {
    std::string history;
    // Blocks follow a fixed 32768-byte grid over the folder stream and ignore file boundaries, so
    // one file may span several blocks and one block may hold several files.
    for (size_t at = 0; at < streams[f].size(); at += kFrame) {
      const std::string frame = streams[f].substr(at, kFrame);
      const std::string payload = Deflate(frame, history);
      std::string sizes;
      Put16(sizes, static_cast<unsigned>(payload.size()));
      Put16(sizes, static_cast<unsigned>(frame.size()));
      (*blockAt)[f].push_back(blocks[f].size());
      // The stored checksum covers the payload and then the two size fields; the 8-byte block
      // header is checksum, packed size, unpacked size.
      Put32(blocks[f], CabChecksum(sizes, CabChecksum(payload, 0)));
      blocks[f] += sizes + payload;
      // The next block is primed with this block's uncompressed bytes, so a block decodes
      // correctly only after the block before it has been decoded.
      history = frame;
      ++blockCounts[f];
    }
  }
  // The header built below takes 36 bytes and each folder record 8, so with three folders the file
  // entries begin at 60, and the blocks follow the entries.
  const size_t filesAt = 36 + 8 * folderCount;
  size_t dataAt = filesAt + entries.size();
  std::string folders;
  for (size_t f = 0; f < folderCount; ++f) {
    Put32(folders, static_cast<uint32_t>(dataAt));
    Put16(folders, blockCounts[f]);
    Put16(folders, 1);  // MSZIP
    // Shifts this folder's block offsets from folder-relative positions to positions in the whole
    // cabinet.
    for (size_t& at : (*blockAt)[f]) at += dataAt;
    dataAt += blocks[f].size();
  }
  std::string cab = "MSCF";
  Put32(cab, 0);
  // Total cabinet size; after the folder loop this is the end of the last folder's blocks.
  Put32(cab, static_cast<uint32_t>(dataAt));
  Put32(cab, 0);
  Put32(cab, static_cast<uint32_t>(filesAt));
  Put32(cab, 0);
  cab += '\x03';
  cab += '\x01';
  Put16(cab, static_cast<unsigned>(folderCount));
  Put16(cab, static_cast<unsigned>(files.size()));
  Put16(cab, 0);
  Put16(cab, 0);
  Put16(cab, 0);
  cab += folders + entries;
  for (const std::string& b : blocks) cab += b;
  return cab;
}

// Builds the same twelve-file, three-folder cabinet before every test and checks each extraction
// against every file's known bytes.
class CabFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The static Host::Callback records into whichever host is current, so this must be set before
    // any engine call.
    Host::Current() = &host;
    // Three folders; the middle one has files over five blocks.
    const size_t sizes[] = {20000, 20000, 20000, 20000, 30000, 30000, 30000, 30000, 30000, 9000, 0, 9000};
    // Folder 0 holds files 0 to 3 (80000 bytes, three blocks). Folder 1 holds files 4 to 8 (150000
    // bytes, five blocks). Folder 2 holds files 9 to 11, including the empty file 10 (18000 bytes,
    // one block).
    const size_t folderOf[] = {0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2};
    for (size_t i = 0; i < std::size(sizes); ++i)
      files.push_back({"f" + std::to_string(folderOf[i]) + "_" + std::to_string(i) + ".txt",
                       Text(sizes[i], static_cast<unsigned>(i)), folderOf[i]});
    cabinet = MakeCabinet(files, 3, &blockAt);
  }

  fs::path Write(const std::string& bytes) {
    const fs::path path = dir.path() / "folders.cab";
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  std::string Damaged(size_t folder, size_t block) const {
    std::string bytes = cabinet;
    // The 8 skips the block header, and 40 lands past the two-byte signature; the stored checksum
    // is left unchanged, so it no longer matches the payload.
    bytes[blockAt[folder][block] + 8 + 40] ^= 0x55;  // inside the Deflate data
    return bytes;
  }
  // The names the host was told had failed, in the order told.
  std::vector<std::string> Failed() const {
    std::vector<std::string> names;
    for (const auto& m : host.messages)
      if (m.code == EHC_NOTICE) names.push_back(m.text.substr(m.text.find('\'') + 1, m.text.rfind('\'') - m.text.find('\'') - 1));
    return names;
  }
  // Extracts everything; true when the files named in `failed` are missing and
  // every other one holds exactly its bytes.
  void ExpectExtracted(const fs::path& path, const std::vector<size_t>& failed, int result) {
    ExtractRequest r;
    r.archivePath = path.string();
    r.destination = (dir.path() / "out").string();
    r.overwriteMode = 3;
    r.callback = &Host::Callback;
    // Cleared first, so that Failed() and the item messages cover only this extraction.
    host.messages.clear();
    EXPECT_EQ(cab.Extract(r), result);
    std::vector<std::string> expectFailed, extracting;
    for (size_t i = 0; i < files.size(); ++i) {
      const fs::path target = dir.path() / "out" / files[i].name;
      // A file listed in `failed` must not exist at all; every other file must match its bytes
      // exactly.
      if (std::find(failed.begin(), failed.end(), i) != failed.end()) {
        expectFailed.push_back(files[i].name);
        EXPECT_FALSE(fs::exists(target)) << files[i].name;
      } else {
        EXPECT_EQ(WholeFile(target), files[i].data) << files[i].name;
      }
    }
    EXPECT_EQ(Failed(), expectFailed);
    for (const auto& m : host.messages)
      if (m.code == EHC_ITEM_DONE) extracting.push_back(m.text);
    // Every file, failed or not, must get one EHC_ITEM_DONE message, in the order the files were
    // added.
    ASSERT_EQ(extracting.size(), files.size());
    for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(extracting[i], "Extracting '" + files[i].name + "'...");
    // Removed so that a later extraction in the same test starts from an empty destination.
    fs::remove_all(dir.path() / "out");
  }

  CCabAdapter cab;
  Host host;
  TempDir dir;
  std::vector<CabFile> files;
  std::string cabinet;
  std::vector<std::vector<size_t>> blockAt;
};

TEST_F(CabFolderTest, SoundFoldersExtractByteForByteInOrder) {
  const fs::path path = Write(cabinet);
  EXPECT_EQ(cab.Test(path, &Host::Callback), AR_OK);
  EXPECT_TRUE(Failed().empty());
  ExpectExtracted(path, {}, AR_OK);
}

// A bad block fails the files of its folder from where the decoder meets it on;
// the folders around it are tested and extracted whole.
TEST_F(CabFolderTest, ADamagedFolderFailsOnlyItsOwnFiles) {
  // Damage in block 0 of folder 1 fails all five of its files, 4 to 8, while folders 0 and 2 still
  // test and extract whole.
  const fs::path first = Write(Damaged(1, 0));
  EXPECT_EQ(cab.Test(first, &Host::Callback), AR_BAD_CRC);
  EXPECT_EQ(Failed(), (std::vector<std::string>{files[4].name, files[5].name, files[6].name, files[7].name, files[8].name}));
  ExpectExtracted(first, {4, 5, 6, 7, 8}, AR_BAD_CRC);

  // Damage in the folder's last block spares its files that lie well before it.
  const fs::path last = Write(Damaged(1, 4));
  // Drops the messages left by the previous extraction, so that Failed() sees only this test.
  host.messages.clear();
  EXPECT_EQ(cab.Test(last, &Host::Callback), AR_BAD_CRC);
  const std::vector<std::string> failed = Failed();
  ASSERT_FALSE(failed.empty());
  // Block 4 starts at 131072, inside file 8 (120000 to 150000), so file 8 is the last failure.
  // Files 4 to 6 end by 90000, inside blocks 0 to 2, and must not fail.
  EXPECT_EQ(failed.back(), files[8].name);
  for (size_t i : {4, 5, 6}) EXPECT_EQ(std::count(failed.begin(), failed.end(), files[i].name), 0) << i;
}

}  // namespace
