// The payload the build writes: every part at the root, programs executable,
// the marker file stored, everything else deflated, and readable by the setup's
// own reader.
#include <gtest/gtest.h>

#include "PayloadArchive.h"

TEST(SuitePayload, HoldsTheBuiltProgramsAsTheSetupReadsThem) {
  CPayloadArchive archive;
  ASSERT_EQ(archive.Open(SETUP_PAYLOAD), 0) << archive.LastErrorText();
  CEntryHeader header;
  ASSERT_EQ(archive.FindFile("BrontalExplorer", header), 1);
  EXPECT_EQ(header.method, 8);
  EXPECT_EQ((header.externalAttributes >> 16) & 0111, 0111u) << "executable";
  ASSERT_EQ(archive.FindFile("BrontalInPlaceCntxMenu.txt", header), 1);
  EXPECT_EQ(header.method, 0);
  EXPECT_EQ(header.uncompressedSize, 1u);
  for (int i = 0; i < archive.GetCount(); ++i) {
    ASSERT_TRUE(archive.GetFileInfo(header, i));
    EXPECT_EQ(header.fileName.find('/'), std::string::npos) << header.fileName;
    ASSERT_EQ(archive.OpenFile(i), 0) << header.fileName;
    std::vector<char> buffer(65536);
    while (archive.ReadFile(buffer.data(), buffer.size()) == buffer.size()) {
    }
    EXPECT_EQ(archive.CloseFile(), 1) << header.fileName << ": " << archive.LastErrorText();
  }
}
