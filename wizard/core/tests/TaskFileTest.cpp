// The task file: both forms byte for byte, the cipher, and the files a reader refuses.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "TemporaryFolders.h"
#include "RijndaelCipher.h"
#include "TaskFile.h"
#include "TestPaths.h"
#include "WholeFile.h"

namespace {

// Overwrites any earlier file, then sets its permission bits (0600 unless given), since the
// readers judge a file by who may write it.
void WriteBytes(const std::string& path, const std::string& bytes, mode_t mode = 0600) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  ::chmod(path.c_str(), mode);
}

// Gives lower-case hex, high nibble first: byte 0x4f gives '4' then 'f'.
std::string Hex(const uint8_t* data, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}

// Reads two digits per byte and drops a trailing odd digit, so "0a1" gives {0x0a}.
std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// A fixed GUID makes the encrypted writer's output repeatable, so it can match a stored fixture
// byte for byte.
TaskFileGuid FixedGuid() {
  TaskFileGuid guid;
  guid.data1 = 0x12345678;
  guid.data2 = 0x9abc;
  guid.data3 = 0xdef0;
  const uint8_t tail[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  std::copy(tail, tail + 8, guid.data4);
  return guid;
}

// These are the fields the round trip compares after reading back.
TaskInfoRecord FixedRecord(const std::string& taskFilePath) {
  TaskInfoRecord r;
  r.taskFilePath = taskFilePath;
  r.taskName = "Nightly docs";
  r.taskComment = "Zip TASK Scheduled by 'Brontal Explorer Wizard v2.5', Monday at 14:003:07.";
  r.accountUserName = "ada";
  r.appName = "/opt/brontal/BrontalExplorerWizard";
  r.appParams = "/scheduled \"/home/ada/docs/Nightly docs.task_info.txt\" ";
  r.zipOperation = 0;
  r.createNew = 1;
  r.fasterCompression = 0;
  r.deleteAfterZip = 1;
  r.archivePath = "/home/ada/backup/docs.zip";
  r.originatingFolder = "/home/ada/docs";
  r.items = {"/home/ada/docs/report one.txt", "/home/ada/docs/plan.odt"};
  r.logFileName = "/home/ada/logs/MorvikInfo.log";
  return r;
}

// Fixtures live in the source tree, found through the source-root macro.
std::string TaskFileFixture(const char* name) {
  return std::string(BRONTAL_SOURCE_ROOT) + "/wizard/core/tests/fixtures/" + name;
}

// A plain task file made of the given records.
std::string PlainFile(const std::vector<std::string>& records) {
  std::string bytes;
  for (const std::string& text : records) {
    const uint32_t n = static_cast<uint32_t>(text.size());
    // Each record is its byte length as 4 little-endian bytes, then its text: "ab" becomes 02 00
    // 00 00 61 62.
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>(n >> (8 * i));
    bytes += text;
  }
  return bytes;
}

// Each test gets its own temporary folder. Path joins a name onto it, relying on the folder text
// ending in a slash.
class TaskFileTest : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = folder_tree::CreateTempFolder(temps_); }
  std::string Path(const char* name) const { return folder_ + name; }

  CTempFileList temps_;
  std::string folder_;
};

}  // namespace

// Known-answer vectors: one plaintext block under 16-, 24- and 32-byte keys, each encrypted in ECB
// and decrypted back.
TEST(RijndaelCipherTest, Fips197Vectors) {
  const struct {
    const char* key;
    const char* cipherText;
  } vectors[] = {
      {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {"000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
       "8ea2b7ca516745bfeafc49904b496089"},
  };
  const std::vector<uint8_t> plain = FromHex("00112233445566778899aabbccddeeff");
  for (const auto& v : vectors) {
    const std::vector<uint8_t> key = FromHex(v.key);
    RijndaelCipher cipher;
    // MakeKey returns 0 on success and takes the key with its length in bytes. No IV is needed for
    // ECB.
    ASSERT_EQ(cipher.MakeKey(key.data(), nullptr, key.size(), 16), 0);
    uint8_t out[16];
    ASSERT_EQ(cipher.Encrypt(plain.data(), out, 16, RijndaelCipher::ECB), 0);
    EXPECT_EQ(Hex(out, 16), v.cipherText);
    uint8_t back[16];
    ASSERT_EQ(cipher.Decrypt(out, back, 16, RijndaelCipher::ECB), 0);
    EXPECT_EQ(Hex(back, 16), "00112233445566778899aabbccddeeff");
  }
}

// Each refusal returns 1. The refused cases are: encrypting before a key is made, a null key, a
// 20-byte key, a last argument of 24 or 32, a length of 0, a length not a multiple of 16 such as
// 17, and mode value 3.
TEST(RijndaelCipherTest, RefusesWhatItCannotDo) {
  const uint8_t key[32] = {};
  uint8_t block[32] = {};
  RijndaelCipher cipher;
  EXPECT_EQ(cipher.Encrypt(block, block, 16, RijndaelCipher::CBC), 1) << "not keyed";
  EXPECT_EQ(cipher.MakeKey(nullptr, nullptr, 16, 16), 1);
  EXPECT_EQ(cipher.MakeKey(key, nullptr, 20, 16), 1);
  EXPECT_EQ(cipher.MakeKey(key, nullptr, 16, 24), 1);
  EXPECT_EQ(cipher.MakeKey(key, nullptr, 32, 32), 1);
  ASSERT_EQ(cipher.MakeKey(key, nullptr, 16, 16), 0);
  EXPECT_EQ(cipher.Encrypt(block, block, 0, RijndaelCipher::CBC), 1);
  EXPECT_EQ(cipher.Encrypt(block, block, 17, RijndaelCipher::CBC), 1);
  EXPECT_EQ(cipher.Encrypt(block, block, 16, 3), 1);
}

// Chaining state carries over between calls, so 64 bytes in one call equal 16 then 48. ResetChain
// goes back to the IV before decrypting in two halves. The plain bytes i*37+5 wrap at 256, so i=7
// gives 264, stored as 8.
TEST(RijndaelCipherTest, ChainingRunsAcrossCallsInEveryMode) {
  const std::vector<uint8_t> key = FromHex("2b7e151628aed2a6abf7158809cf4f3c");
  const std::vector<uint8_t> iv = FromHex("000102030405060708090a0b0c0d0e0f");
  std::vector<uint8_t> plain(64);
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i * 37 + 5);
  for (int mode : {RijndaelCipher::ECB, RijndaelCipher::CBC, RijndaelCipher::CFB}) {
    RijndaelCipher whole, pieces;
    ASSERT_EQ(whole.MakeKey(key.data(), iv.data(), 16, 16), 0);
    ASSERT_EQ(pieces.MakeKey(key.data(), iv.data(), 16, 16), 0);
    std::vector<uint8_t> a(64), b(64);
    ASSERT_EQ(whole.Encrypt(plain.data(), a.data(), 64, mode), 0);
    ASSERT_EQ(pieces.Encrypt(plain.data(), b.data(), 16, mode), 0);
    ASSERT_EQ(pieces.Encrypt(plain.data() + 16, b.data() + 16, 48, mode), 0);
    EXPECT_EQ(a, b) << "mode " << mode;
    pieces.ResetChain();
    std::vector<uint8_t> back(64);
    ASSERT_EQ(pieces.Decrypt(b.data(), back.data(), 32, mode), 0);
    ASSERT_EQ(pieces.Decrypt(b.data() + 32, back.data() + 32, 32, mode), 0);
    EXPECT_EQ(back, plain) << "mode " << mode;
  }
  // NIST SP 800-38A F.2.1, first block of CBC-AES128.
  RijndaelCipher cbc;
  ASSERT_EQ(cbc.MakeKey(key.data(), iv.data(), 16, 16), 0);
  const std::vector<uint8_t> p = FromHex("6bc1bee22e409f96e93d7e117393172a");
  uint8_t c[16];
  ASSERT_EQ(cbc.Encrypt(p.data(), c, 16, RijndaelCipher::CBC), 0);
  EXPECT_EQ(Hex(c, 16), "7649abac8119b246cee98e9b12e9197d");
}

// Compares CBC with the openssl command line, and skips when the tool is absent. -nopad fits
// because 80 bytes are exactly five 16-byte blocks. Splitting them 32 and 48 across two calls
// checks that the chain carries over.
TEST_F(TaskFileTest, CbcMatchesTheOpensslTool) {
  if (std::system("command -v openssl >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "the openssl tool is not installed";
  const std::string keyHex = "30313233343536370000000000000000";
  const std::string ivHex = "61626364656667680000000000000000";
  std::vector<uint8_t> plain(80);
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i * 11 + 3);
  WriteBytes(Path("plain.bin"), std::string(plain.begin(), plain.end()));
  const std::string command = "openssl enc -aes-128-cbc -nopad -K " + keyHex + " -iv " + ivHex +
                              " -in '" + Path("plain.bin") + "' -out '" + Path("cipher.bin") + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  RijndaelCipher cipher;
  const std::vector<uint8_t> k = FromHex(keyHex), v = FromHex(ivHex);
  ASSERT_EQ(cipher.MakeKey(k.data(), v.data(), 16, 16), 0);
  std::vector<uint8_t> ours(80);
  ASSERT_EQ(cipher.Encrypt(plain.data(), ours.data(), 32, RijndaelCipher::CBC), 0);
  ASSERT_EQ(cipher.Encrypt(plain.data() + 32, ours.data() + 32, 48, RijndaelCipher::CBC), 0);
  EXPECT_EQ(std::string(ours.begin(), ours.end()), WholeFile(Path("cipher.bin")));
}

TEST_F(TaskFileTest, BothFormsByteForByteAndBack) {
  const TaskInfoRecord record = FixedRecord(Path("Nightly docs.task_info.txt"));
  const struct {
    const char* fixture;
    bool encrypted;
  } forms[] = {{"task_plain.task_info.txt", false}, {"task_encrypted.task_info.txt", true}};
  for (const auto& form : forms) {
    // The encrypted writer takes FixedGuid as its GUID source so its bytes can equal the fixture.
    // Both writers return 1 on success.
    ASSERT_EQ(form.encrypted ? WriteEncryptedTaskFile(&record, FixedGuid) : WriteTaskFile(&record), 1);
    const std::string bytes = WholeFile(record.taskFilePath);
    const std::string golden = WholeFile(TaskFileFixture(form.fixture));
    ASSERT_FALSE(golden.empty()) << "missing fixture " << form.fixture;
    EXPECT_EQ(bytes, golden) << form.fixture;
    struct stat st {};
    ASSERT_EQ(::stat(record.taskFilePath.c_str(), &st), 0);
    // Task files are written readable and writable by the owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    TaskInfoRecord back;
    back.Reset();
    // Each reader accepts only its own form. The encrypted reader returns 0 on a plain file, and
    // the plain reader returns 0 on an encrypted one.
    EXPECT_EQ(ReadEncryptedTaskFile(record.taskFilePath, &back), form.encrypted ? 1 : 0);
    EXPECT_EQ(ReadTaskFile(record.taskFilePath, &back), form.encrypted ? 0 : 1);
    if (form.encrypted) {
      // Read again so the checks below see the encrypted reader's result, not what the refused
      // plain read left in back.
      ASSERT_EQ(ReadEncryptedTaskFile(record.taskFilePath, &back), 1);
    }
    EXPECT_EQ(back.taskName, record.taskName);
    EXPECT_EQ(back.taskComment, record.taskComment);
    EXPECT_EQ(back.accountUserName, record.accountUserName);
    EXPECT_EQ(back.appName, record.appName);
    EXPECT_EQ(back.appParams, record.appParams);
    EXPECT_EQ(back.zipOperation, 0);
    EXPECT_EQ(back.createNew, 1);
    EXPECT_EQ(back.deleteAfterZip, 1);
    EXPECT_EQ(back.archivePath, record.archivePath);
    EXPECT_EQ(back.originatingFolder, record.originatingFolder);
    EXPECT_EQ(back.items, record.items);
    EXPECT_EQ(back.logFileName, record.logFileName);
  }
  // The header: key "12345678", IV "11def022", and the CRC of the IV text.
  EXPECT_EQ(TaskFileCipherStream::KeyText(0x12345678), "12345678");
  // IvText lays out its parts as in the GUID: 0xdef09abc holds data3 above data2. The text is 0x11
  // in hex, then def0, then 0x22.
  EXPECT_EQ(TaskFileCipherStream::IvText(0xdef09abc, 0x11, 0x22), "11def022");
}

// Without FixedGuid each write draws its own key, so two files from one record should differ
// almost everywhere past the 12 bytes the loop skips.
TEST_F(TaskFileTest, EachEncryptedFileHasItsOwnKey) {
  const TaskInfoRecord first = FixedRecord(Path("a.task_info.txt"));
  const TaskInfoRecord second = FixedRecord(Path("b.task_info.txt"));
  ASSERT_EQ(WriteEncryptedTaskFile(&first), 1);
  ASSERT_EQ(WriteEncryptedTaskFile(&second), 1);
  const std::string a = WholeFile(first.taskFilePath), b = WholeFile(second.taskFilePath);
  ASSERT_EQ(a.size(), b.size());
  size_t same = 0;
  // Random bytes agree with chance 1/256, so a.size()/32 allows eight times that, on top of the 56
  // bytes of fourteen 4-byte prefixes.
  for (size_t i = 12; i < a.size(); ++i) same += a[i] == b[i];
  // Only the 14 length prefixes and chance agree.
  EXPECT_LT(same, 14 * 4 + a.size() / 32);
}

// Both readers must refuse each broken file, and a refused read must leave taskName empty.
TEST_F(TaskFileTest, RefusedFiles) {
  const TaskInfoRecord record = FixedRecord(Path("good.task_info.txt"));
  ASSERT_EQ(WriteEncryptedTaskFile(&record, FixedGuid), 1);
  const std::string encrypted = WholeFile(record.taskFilePath);
  // goodPlain is a valid plain file, tag first, plus one extra record that decides the case.
  const auto goodPlain = [](const std::string& extra) {
    return PlainFile({"PRJ_TAG = _BRONTAL_SECURE_TASK_FILE_INFO_", "ZIP_TASK_NAME = T",
                      "ZIP_OPERATION = 1", extra});
  };
  std::string checkChanged = encrypted;
  // Flipping a bit of byte 0 changes the check value, which the stream reports as
  // TFS_CHECK_MISMATCH below.
  checkChanged[0] ^= 0x01;
  std::string flipped = encrypted;
  // Offset 12 + 4 + 3 lies past the 12 bytes the key test skips and the first 4-byte length
  // prefix, inside the first record's text.
  flipped[12 + 4 + 3] ^= 0x40;
  std::string truncated = encrypted.substr(0, encrypted.size() - 5);
  // The cases cover the cipher checks and a tag that is wrong or not first. They cover
  // out-of-range values: 12 as an operation, an empty number, and 2 as a flag. They also cover an
  // unquoted files list, a start that is no real date, an end carrying a time, a record over
  // 16,384 bytes, group or other write permission, and an empty file.
  const struct {
    const char* name;
    std::string bytes;
    mode_t mode;
  } cases[] = {
      {"check value changed", checkChanged, 0600},
      {"flipped ciphertext", flipped, 0600},
      {"cut short", truncated, 0600},
      {"wrong tag", PlainFile({"PRJ_TAG = _SOMEONE_ELSES_TAG_", "ZIP_TASK_NAME = T"}), 0600},
      {"tag not first", PlainFile({"ZIP_TASK_NAME = T", "PRJ_TAG = _BRONTAL_SECURE_TASK_FILE_INFO_"}), 0600},
      {"operation 12", goodPlain("ZIP_CREATE_NEW = 12"), 0600},
      {"empty number", goodPlain("ZIP_USE_FASTER_COMPRESSION = "), 0600},
      {"flag 2", goodPlain("ZIP_DELETE_FILES_AFTER_ARCHIVING = 2"), 0600},
      {"files list not quoted", goodPlain("ZIP_ORIGINAL_FILES_LIST = /etc/passwd"), 0600},
      {"start not a date", goodPlain("TASK_START = 2025-02-30 10:00"), 0600},
      {"end with a time", goodPlain("TASK_END = 2025-12-31 10:00"), 0600},
      {"long record", goodPlain("ZIP_TASK_COMMENT = " + std::string(16384, 'x')), 0600},
      {"writable by others", goodPlain("ZIP_CREATE_NEW = 1"), 0666},
      {"writable by the group", goodPlain("ZIP_CREATE_NEW = 1"), 0620},
      {"empty file", std::string(), 0600},
  };
  // Every case reuses one path, and WriteBytes truncates it, so no earlier case's bytes remain.
  for (const auto& c : cases) {
    const std::string path = Path("case.task_info.txt");
    WriteBytes(path, c.bytes, c.mode);
    TaskInfoRecord read;
    read.Reset();
    EXPECT_EQ(ReadEncryptedTaskFile(path, &read), 0) << c.name;
    EXPECT_EQ(ReadTaskFile(path, &read), 0) << c.name;
    EXPECT_TRUE(read.taskName.empty()) << c.name << ": nothing taken from a refused file";
  }
  TaskFileCipherStream stream;
  WriteBytes(Path("check.txt"), checkChanged);
  EXPECT_EQ(stream.Open(Path("check.txt"), true), TFS_CHECK_MISMATCH);
  // A missing file gives TFS_OPEN_FAILED instead of a check result.
  EXPECT_EQ(stream.Open(Path("missing.txt"), true), TFS_OPEN_FAILED);

  // A file that is fine but lies in a folder others may write.
  const std::string shared = folder_ + "shared/";
  // A good file is still refused while its folder is writable by all (0777), and is read once the
  // folder is 0700.
  ASSERT_TRUE(folder_tree::CreateFolderTree(shared));
  ::chmod(shared.c_str(), 0777);
  WriteBytes(shared + "t.task_info.txt", goodPlain("ZIP_CREATE_NEW = 1"));
  TaskInfoRecord read;
  EXPECT_EQ(ReadTaskFile(shared + "t.task_info.txt", &read), 0);
  ::chmod(shared.c_str(), 0700);
  EXPECT_EQ(ReadTaskFile(shared + "t.task_info.txt", &read), 1);
}

// The tag matches whatever its case and with words after it. A key counts only where a record
// begins with it exactly, so the name inside the comment and XZIP_OPERATION are ignored, as is an
// unknown record.
TEST_F(TaskFileTest, KeysCountOnlyAtTheStartOfTheirRecord) {
  const std::string path = Path("keys.task_info.txt");
  WriteBytes(path, PlainFile({"PRJ_TAG = _brontal_secure_task_file_info_ trailing words",
                              "ZIP_TASK_NAME = Real",
                              "ZIP_TASK_COMMENT = see ZIP_TASK_NAME = Forged",
                              "XZIP_OPERATION = 1", "ZIP_OPERATION = 0", "SOMETHING ELSE"}));
  TaskInfoRecord read;
  read.Reset();
  ASSERT_EQ(ReadTaskFile(path, &read), 1);
  EXPECT_EQ(read.taskName, "Real");
  EXPECT_EQ(read.taskComment, "see ZIP_TASK_NAME = Forged");
  EXPECT_EQ(read.zipOperation, 0);
  // A successful read also records which file it came from.
  EXPECT_EQ(read.commandLineTaskFile, path);
}

// 700 names of about 44 bytes each come to over 30,000 bytes. Both writers refuse this with 0, and
// the file written before stays as it was.
TEST_F(TaskFileTest, WriterRefusesWhatItCannotWriteWholeAndKeepsTheOldFile) {
  TaskInfoRecord record = FixedRecord(Path("long.task_info.txt"));
  ASSERT_EQ(WriteTaskFile(&record), 1);
  const std::string before = WholeFile(record.taskFilePath);
  std::vector<std::string> many;
  for (int i = 0; i < 700; ++i) many.push_back("/home/ada/docs/some rather long file name " + std::to_string(i));
  record.items = many;  // a files list of more than 16,384 bytes
  EXPECT_EQ(WriteTaskFile(&record), 0);
  EXPECT_EQ(WriteEncryptedTaskFile(&record), 0);
  EXPECT_EQ(WholeFile(record.taskFilePath), before);
  // An item containing a double quote is refused, since the files list is written in quotes.
  record.items = {"/home/ada/a\"b"};
  EXPECT_EQ(WriteTaskFile(&record), 0);
  record.items = {"/x"};
  // A missing folder is not created, and both writers return 0.
  record.taskFilePath = folder_ + "no/such/folder/t.task_info.txt";
  EXPECT_EQ(WriteTaskFile(&record), 0);
  EXPECT_EQ(WriteEncryptedTaskFile(&record), 0);
}

// Start carries a date and time and end a date only, and both survive each form's round trip. An
// Exclusive write to a taken name returns kTaskFileExists and leaves the file unchanged.
TEST_F(TaskFileTest, StartAndEndTravelInBothFormsAndExclusiveWritesKeepATakenName) {
  for (const bool encrypted : {false, true}) {
    TaskInfoRecord record = FixedRecord(Path(encrypted ? "e.task_info.txt" : "p.task_info.txt"));
    record.taskStart = "2025-12-31 14:05";
    record.taskEnd = "2026-06-30";
    ASSERT_EQ(encrypted ? WriteEncryptedTaskFile(&record) : WriteTaskFile(&record), 1);
    TaskInfoRecord read;
    read.Reset();
    ASSERT_EQ(encrypted ? ReadEncryptedTaskFile(record.taskFilePath, &read)
                        : ReadTaskFile(record.taskFilePath, &read), 1);
    EXPECT_EQ(read.taskStart, "2025-12-31 14:05");
    EXPECT_EQ(read.taskEnd, "2026-06-30");

    const std::string before = WholeFile(record.taskFilePath);
    record.taskName = "Another";
    EXPECT_EQ(encrypted ? WriteEncryptedTaskFile(&record, MakeRandomTaskFileGuid, TaskFileWrite::Exclusive)
                        : WriteTaskFile(&record, TaskFileWrite::Exclusive),
              kTaskFileExists);
    EXPECT_EQ(WholeFile(record.taskFilePath), before);
  }
  TaskInfoRecord fresh = FixedRecord(Path("fresh.task_info.txt"));
  // An Exclusive write to a free name succeeds with mode 0600. A link count of 1 shows that no
  // other name for the file remains.
  ASSERT_EQ(WriteTaskFile(&fresh, TaskFileWrite::Exclusive), 1);
  struct stat st {};
  ASSERT_EQ(::stat(fresh.taskFilePath.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_nlink, 1u) << "no second name left behind";
}
