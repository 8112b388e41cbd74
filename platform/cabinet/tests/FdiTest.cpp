// The cabinet interface on its own: cabinets gcab wrote decompress to the
// bytes cabextract gives (the engine's expected listings), their headers and
// folder sizes read as stored, and a cabinet cut short fails without losing
// the files before the cut.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "CabinetLayout.h"
#include "CabinetDecompression.h"
#include "TempFolderPattern.h"
#include "TestPaths.h"
#include "WholeFile.h"

namespace fs = std::filesystem;

namespace {

// Ends in a slash, as does the folder the cut-cabinet test passes to Copy.
const std::string kFixtures = std::string(BRONTAL_SOURCE_ROOT) + "/engine/cab/tests/fixtures/";

// Cabinet files are file descriptors plus one; decompressed files are
// the strings they are written into.
FdiHandle Open(const char* path, int flags, int mode) {
  // Adding one keeps descriptor 0 from becoming handle 0, which the folder stream treats as no
  // output; a failed open stays -1.
  const int fd = ::open(path, flags, mode);
  return fd < 0 ? -1 : fd + 1;
}
// Read, Close and Seek take the one off again, so they serve cabinet handles only, never the
// string handles Notify hands out.
long Read(FdiHandle h, void* buffer, unsigned long count) { return ::read(static_cast<int>(h - 1), buffer, count); }
long Write(FdiHandle h, const void* buffer, unsigned long count) {
  // The handle is the address of a string owned by Copied::files; every byte is taken, so the full
  // count is reported.
  reinterpret_cast<std::string*>(h)->append(static_cast<const char*>(buffer), count);
  return static_cast<long>(count);
}
int Close(FdiHandle h) { return ::close(static_cast<int>(h - 1)); }
int64_t Seek(FdiHandle h, int64_t offset, int origin) { return ::lseek(static_cast<int>(h - 1), offset, origin); }

const FdiFunctions kFunctions{malloc, free, Open, Read, Write, Close, Seek};

// Keyed by name with slashes: each file's written bytes, and the data error it had when closed.
struct Copied {
  std::map<std::string, std::unique_ptr<std::string>> files;
  std::map<std::string, FdiErrorCode> errors;
};

// Names as cabextract lists them, with slashes.
std::string Name(const char* stored) {
  std::string name = stored;
  for (char& c : name)
    if (c == '\\') c = '/';
  return name;
}

// The decompressor's callback: CopyFile gets a fresh string, replacing any earlier one of the same
// name, and its address becomes the output handle; CloseFileInfo records the file's data error.
FdiHandle Notify(FdiNotificationType type, FdiNotification* n) {
  auto* copied = static_cast<Copied*>(n->userData);
  switch (type) {
    case FdiNotificationType::CopyFile: {
      auto& file = copied->files[Name(n->name)];
      file = std::make_unique<std::string>();
      return reinterpret_cast<FdiHandle>(file.get());
    }
    case FdiNotificationType::CloseFileInfo:
      copied->errors[Name(n->name)] = n->dataError;
      return 1;
    default:
      return 0;
  }
}

// Lowercase hex, two characters a byte, so MD5's 16 bytes give 32 characters; two holds both
// digits and the terminator.
std::string Md5(const std::string& data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr);
  std::string hex;
  char two[3];
  for (unsigned i = 0; i < length; ++i) std::snprintf(two, sizeof two, "%02x", digest[i]), hex += two;
  return hex;
}

// "size<TAB>md5<TAB>name" lines of an expected listing, after its "test" line.
std::map<std::string, std::string> Expected(const std::string& cabinet) {
  // The listing shares the cabinet's stem: "mszip.cab" reads expected/mszip.txt.
  std::ifstream in(kFixtures + "expected/" + fs::path(cabinet).stem().string() + ".txt");
  std::map<std::string, std::string> files;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    // Split at the last tab, so the name is the key and "size<TAB>md5" the value, the form the
    // test builds for each copied file.
    const size_t name = line.rfind('\t');
    files[line.substr(name + 1)] = line.substr(0, name);
  }
  return files;
}

bool Copy(const std::string& folder, const std::string& name, Copied* copied) {
  FdiError error;
  // A fresh context per copy, destroyed whether or not FDICopy succeeded.
  FdiContext* context = FDICreate(kFunctions, 0, &error);
  EXPECT_NE(context, nullptr);
  const bool ok = FDICopy(context, name.c_str(), folder.c_str(), 0, Notify, copied);
  FDIDestroy(context);
  return ok;
}

TEST(Fdi, CabinetsDecompressAsCabextractGivesThem) {
  for (const std::string cabinet : {"stored.cab", "mszip.cab"}) {
    SCOPED_TRACE(cabinet);
    FdiError error;
    FdiContext* context = FDICreate(kFunctions, 0, &error);
    ASSERT_NE(context, nullptr);
    // Opened with the test's own Open, so the handle is a descriptor plus one, as the kFunctions
    // calls expect.
    const FdiHandle handle = Open((kFixtures + cabinet).c_str(), O_RDONLY, 0);
    FdiCabinetInfo info;
    EXPECT_TRUE(FDIIsCabinet(context, handle, &info));
    EXPECT_EQ(info.fileCount, 3);
    EXPECT_EQ(info.folderCount, 1);
    EXPECT_FALSE(info.hasPrevious || info.hasNext);
    CabinetLayout layout;
    // Rewinds so the layout is read from the cabinet's header whatever position FDIIsCabinet left.
    ASSERT_EQ(Seek(handle, 0, SEEK_SET), 0);
    ASSERT_TRUE(ReadCabinetLayout(kFunctions, handle, &layout));
    ASSERT_EQ(layout.folders.size(), 1u);
    // Only the low four bits of the method are compared with the compression type.
    EXPECT_EQ(layout.folders[0].method & 0x0F, cabinet == "stored.cab" ? FdiStored : FdiMszip);
    // The three files of the single folder: 6 + 7 + 61500 = 61513 bytes.
    EXPECT_EQ(layout.folders[0].unpackedSize, 6u + 7u + 61500u);
    Close(handle);
    FDIDestroy(context);

    Copied copied;
    EXPECT_TRUE(Copy(kFixtures, cabinet, &copied));
    std::map<std::string, std::string> got;
    for (const auto& [name, data] : copied.files) {
      // The same "size<TAB>md5" form as the expected listing, so the two maps compare whole.
      got[name] = std::to_string(data->size()) + "\t" + Md5(*data);
      EXPECT_EQ(copied.errors[name], FdiErrorCode::None) << name;
    }
    EXPECT_EQ(got, Expected(cabinet));
  }
}

TEST(Fdi, ACabinetCutShortFailsOnlyTheFilesPastTheCut) {
  std::string pattern = TempFolderPattern("fdi-test");
  // mkdtemp fills in the pattern's template characters in place and returns the new folder's path.
  const fs::path folder = mkdtemp(pattern.data());
  const std::string whole = WholeFile(kFixtures + "stored.cab");
  // The cut falls inside the last data block, which holds only the last file.
  std::ofstream(folder / "cut.cab", std::ios::binary) << whole.substr(0, whole.size() - 10000);

  Copied copied;
  // The copy as a whole fails, yet the file before the cut keeps its bytes and a clean error code.
  EXPECT_FALSE(Copy(folder.string() + "/", "cut.cab", &copied));
  EXPECT_EQ(*copied.files["hello.txt"], "hello\n");
  EXPECT_EQ(copied.errors["hello.txt"], FdiErrorCode::None);
  EXPECT_NE(copied.errors["big.txt"], FdiErrorCode::None);
  // Removes the temporary folder and the cut cabinet in it.
  fs::remove_all(folder);
}

}  // namespace
