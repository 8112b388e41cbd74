/*
 * Checks the smaller planning pieces: classifying and opening a viewed entry, sizing and writing
 * archive comments, formatting summary facts, the encryption dialog's state, choosing a new
 * archive's path and type, and the multi-file list. Viewing runs through RecordingZip, whose
 * onExtract hook writes the entry into the destination the back end is given. RunView therefore
 * finds a real file whose kind and permissions can be checked. Temporary folders come from
 * CreateTempFolder and are owned by a CTempFileList.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>

#include "ArchiveComment.h"
#include "ArchiveFacts.h"
#include "EncryptionChoice.h"
#include "TemporaryFolders.h"
#include "MultiFileList.h"
#include "NewArchivePlan.h"
#include "OperationTexts.h"
#include "OperationsTestSupport.h"
#include "ViewPlan.h"

namespace {

// Writes the bytes and then sets the mode, so a test controls the execute bits apart from the
// content. Neither step's failure is checked.
void WriteFile(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
  std::ofstream(path, std::ios::binary) << bytes;
  ::chmod(path.c_str(), mode);
}

// Keeps only the permission and special bits so the value compares directly with octal literals
// such as 0600. A failed stat leaves st zeroed and gives 0.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

}  // namespace

// Either content or name can decide the kind. An ELF header means executable, a shebang means
// script even in a .txt, a Desktop Entry header counts without the extension, and a .sh name means
// script. The execute bit alone makes flagged.dat executable.
TEST(ViewPlan, KindsByContentAndName) {
  CTempFileList temps;
  const std::string dir = folder_tree::CreateTempFolder(temps);
  struct Case { const char* name; const char* bytes; mode_t mode; ViewedFileKind kind; } cases[] = {
      {"notes.txt", "hello", 0644, ViewedFileKind::Document},
      {"prog", "\x7f" "ELF....", 0644, ViewedFileKind::Executable},
      {"run.txt", "#!/bin/sh\nrm -rf ~\n", 0644, ViewedFileKind::Script},
      {"tool.sh", "echo", 0644, ViewedFileKind::Script},
      {"app.desktop", "[Desktop Entry]\nExec=x", 0644, ViewedFileKind::DesktopEntry},
      {"plain", "[Desktop Entry]\nExec=x", 0644, ViewedFileKind::DesktopEntry},
      {"flagged.dat", "data", 0755, ViewedFileKind::Executable},
  };
  for (const auto& c : cases) {
    WriteFile(dir + c.name, c.bytes, c.mode);
    EXPECT_EQ(ClassifyViewedFile(dir + c.name), c.kind) << c.name;
  }
}

// The entry is extracted without folder names and with the password passed on. The file ends up
// 0600 although the hook wrote it 0755, the folder is 0700, and the document is opened through the
// shell.
TEST(ViewPlan, ExtractsPrivatelyAndOpensADocument) {
  CTempFileList temps;
  const std::string dir = folder_tree::CreateTempFolder(temps);
  RecordingZip zip;
  zip.onExtract = [](const ExtractRequest& a) { WriteFile(a.destination + "b.txt", "text", 0755); };
  ArchiveOperationDispatcher dispatcher(zip.EntryPoints(), nullptr, nullptr);
  RecordingHost host;
  const EntrySpecification spec = CollectSingleEntry(nullptr, "b.txt", "sub\\");
  RunView(host, &dispatcher, ARCHIVE_ZIP, "/x.zip", spec, dir, "pw", {}, {});
  ASSERT_EQ(zip.extracts.size(), 1u);
  EXPECT_FALSE(zip.extracts[0].useFolderNames);
  EXPECT_EQ(zip.extracts[0].password, "pw");
  EXPECT_EQ(ModeOf(dir + "b.txt"), 0600u);
  EXPECT_EQ(ModeOf(dir), 0700u);
  EXPECT_EQ(host.opened, std::vector<std::string>{dir + "b.txt"});
  EXPECT_EQ(host.lastStatus(), TXT_VIEW_OK);
}

// A desktop entry is never opened directly. Declining the question ends in TXT_USER_CANCELED with
// nothing opened. Accepting with openViewFileMode 256 and a viewer program hands the program a
// .txt copy.
TEST(ViewPlan, AScriptIsNeverRunOnlyOpenedAsTextAfterAsking) {
  CTempFileList temps;
  const std::string dir = folder_tree::CreateTempFolder(temps);
  RecordingZip zip;
  zip.onExtract = [](const ExtractRequest& a) { WriteFile(a.destination + "go.desktop", "[Desktop Entry]"); };
  ArchiveOperationDispatcher dispatcher(zip.EntryPoints(), nullptr, nullptr);
  RecordingHost host;
  host.answerYes = false;
  const EntrySpecification spec = CollectSingleEntry(nullptr, "go.desktop", "");
  RunView(host, &dispatcher, ARCHIVE_ZIP, "/x.zip", spec, dir, "", {}, {});
  EXPECT_EQ(host.questions.size(), 1u);
  EXPECT_TRUE(host.opened.empty());
  EXPECT_EQ(host.lastStatus(), TXT_USER_CANCELED);
  host.answerYes = true;
  ViewSettings viewer;
  viewer.openViewFileMode = 256;
  viewer.viewerProgram = "/bin/sh";  // exists: the text copy goes to it as an argument
  RunView(host, &dispatcher, ARCHIVE_ZIP, "/x.zip", spec, dir, "", viewer, {});
  EXPECT_EQ(host.viewers, std::vector<std::string>{"/bin/sh " + dir + "go.desktop.txt"});
}

// An extract failure gives TXT_VIEW_FAILED, and a shell open that fails gives
// TXT_VIEW_OPEN_FAILED. A prompt callback that returns false gives TXT_USER_CANCELED.
TEST(ViewPlan, FailuresAndACancelledPromptAreReported) {
  CTempFileList temps;
  const std::string dir = folder_tree::CreateTempFolder(temps);
  RecordingZip zip;
  zip.result = 44;
  ArchiveOperationDispatcher dispatcher(zip.EntryPoints(), nullptr, nullptr);
  RecordingHost host;
  const EntrySpecification spec = CollectSingleEntry(nullptr, "a.txt", "");
  RunView(host, &dispatcher, ARCHIVE_ZIP, "/x.zip", spec, dir, "", {}, {});
  EXPECT_EQ(host.lastStatus(), TXT_VIEW_FAILED);
  zip.result = 0;
  zip.onExtract = [](const ExtractRequest& a) { WriteFile(a.destination + "a.txt", "x"); };
  host.openSucceeds = false;
  RunView(host, &dispatcher, ARCHIVE_ZIP, "/x.zip", spec, dir, "", {}, {});
  EXPECT_EQ(host.lastStatus(), TXT_VIEW_OPEN_FAILED);
  RunView(host, &dispatcher, ARCHIVE_ZIP, "/x.zip", spec, dir, "", {},
          [](const std::string&, ViewSettings&) { return false; });
  EXPECT_EQ(host.lastStatus(), TXT_USER_CANCELED);
}

// The limit is 65,535 bytes of UTF-8, not characters: 32,768 two-byte characters already overflow.
// CheckCommentFileSize gives 0 within the limit, the too-long text id above it, and -1 for an
// empty file. CommentLengthText counts characters, so five bytes of three characters read 3. 1,234
// gets a separator and two leading blanks.
TEST(ArchiveComment, LimitIsInBytesOfUtf8) {
  EXPECT_TRUE(CommentFits(std::string(65535, 'a')));
  EXPECT_FALSE(CommentFits(std::string(65536, 'a')));
  std::string wide;
  for (int i = 0; i < 32768; ++i) wide += "\xC3\xA9";  // 32,768 characters, 65,536 bytes
  EXPECT_FALSE(CommentFits(wide));
  EXPECT_EQ(CheckCommentFileSize(65535), 0);
  EXPECT_EQ(CheckCommentFileSize(65536), static_cast<int>(TXT_COMMENT_TOO_LONG));
  EXPECT_EQ(CheckCommentFileSize(0), -1);
  EXPECT_EQ(CommentLengthText(""), "Not present");
  EXPECT_EQ(CommentLengthText("\xC3\xA9t\xC3\xA9"), "3");
  EXPECT_EQ(CommentLengthText(std::string(1234, 'x')), "  1,234");
}

// A TAR comment and an oversize ZIP comment are both refused with -1 before the writer runs. An
// empty comment is a valid write for JAR. A positive writer code is explained in the status
// argument, while -1 gives the plain not-saved text.
TEST(ArchiveComment, WrittenOnlyForZipAndJarAndOnlyWhenItFits) {
  RecordingHost host;
  int writes = 0;
  const auto write = [&](const std::string&) { ++writes; return 0; };
  EXPECT_EQ(RunCommentUpdate(host, ARCHIVE_TAR, "c", write), -1);
  EXPECT_EQ(host.lastStatus(), TXT_COMMENT_NOT_EDITABLE);
  EXPECT_EQ(RunCommentUpdate(host, ARCHIVE_ZIP, std::string(65536, 'x'), write), -1);
  EXPECT_EQ(writes, 0);
  EXPECT_EQ(RunCommentUpdate(host, ARCHIVE_JAR, "", write), 0);
  EXPECT_EQ(host.lastStatus(), TXT_COMMENT_SAVED);
  // The writer's reason is said, never an unknown error.
  EXPECT_EQ(RunCommentUpdate(host, ARCHIVE_ZIP, "c", [](const std::string&) { return 59; }), 59);
  EXPECT_EQ(host.lastStatus(), TXT_COMMENT_NOT_SAVED_BECAUSE);
  EXPECT_NE(host.statuses.back().second.find("self-extractor"), std::string::npos);
  EXPECT_EQ(RunCommentUpdate(host, ARCHIVE_ZIP, "c", [](const std::string&) { return -1; }), -1);
  EXPECT_EQ(host.lastStatus(), TXT_COMMENT_NOT_SAVED);
}

// The ratio is packed over original in per mille, so 280 of 800 gives 350 and reads 35.0%. Packing
// 900 of 800 reads 100.0%, and zero totals read 00.0%. 50 reads 05.0%, so the whole part has two
// digits. neededVersion 45 reads 4.5, while TAR reads 3.2 with the same field.
TEST(ArchiveFacts, RatioVersionAndSummary) {
  ArchiveTotals totals;
  totals.type = ARCHIVE_ZIP;
  totals.files = 1234;
  totals.folders = 2;
  totals.originalTotal = 800;
  totals.packedTotal = 280;
  totals.neededVersion = 45;
  EXPECT_EQ(RatioText(RatioPerMille(totals)), "35.0%");
  EXPECT_EQ(VersionNeededText(totals), "4.5");
  const ArchiveSummary summary = SummarizeArchive(totals, "/a/b.zip");
  EXPECT_NE(summary.body.find("Files in ZIP:   1,234\n"), std::string::npos) << summary.body;
  EXPECT_NE(summary.body.find("Files Encrypted: None"), std::string::npos);
  EXPECT_NE(summary.body.find("ZIP Ratio: 35.0%"), std::string::npos);
  totals.packedTotal = 900;
  EXPECT_EQ(RatioText(RatioPerMille(totals)), "100.0%");
  totals.originalTotal = 0;
  totals.packedTotal = 0;
  EXPECT_EQ(RatioText(RatioPerMille(totals)), "00.0%");
  totals.type = ARCHIVE_TAR;
  EXPECT_EQ(VersionNeededText(totals), "3.2");
  EXPECT_EQ(RatioText(50), "05.0%");
}

// Stored methods 1 to 4 are kept, and the others shown, 0 included, become 1. ChooseAes turns 7
// into 4 and -1 into 2. EncryptionKind stays 0 until a password is set, then reads 2 in this
// state.
TEST(EncryptionChoice, MethodStartsAtOneAndIsClamped) {
  struct Case { int stored, method; } cases[] = {{0, 1}, {1, 1}, {2, 2}, {4, 4}, {5, 1}, {-3, 1}};
  for (const auto& c : cases) EXPECT_EQ(EncryptionChoice(c.stored).method(), c.method) << c.stored;
  EncryptionChoice choice(0);
  choice.ChooseAes(7);
  EXPECT_EQ(choice.method(), 4);
  choice.ChooseAes(-1);
  EXPECT_EQ(choice.method(), 2);
  EXPECT_EQ(choice.EncryptionKind(), 0) << "no password, no encryption";
  choice.SetPassword("pw");
  EXPECT_EQ(choice.EncryptionKind(), 2);
}

// With masking on, OK needs the verify text to equal the password, case counted, and an empty pair
// passes. Turning masking off drops the verify check.
TEST(EncryptionChoice, MaskedPasswordMustBeTypedTwice) {
  EncryptionChoice choice(4, true);
  EXPECT_TRUE(choice.OkEnabled());
  choice.SetPassword("secret");
  choice.SetVerify("secreT");
  EXPECT_FALSE(choice.OkEnabled());
  choice.SetVerify("secret");
  EXPECT_TRUE(choice.OkEnabled());
  choice.SetVerify("x");
  choice.SetMasked(false);
  EXPECT_TRUE(choice.OkEnabled());
}

// The index picks the type in the filter's order, from 1 for ZIP. A typed extension naming another
// kind is replaced (b.zip as TAR gives b.tar), a matching one is kept whatever its case, and a
// missing one is added. Index 99 falls back to ZIP.
TEST(NewArchivePlan, KindAndExtensionFromTheChosenType) {
  CTempFileList temps;
  const std::string dir = folder_tree::CreateTempFolder(temps);
  struct Case { const char* typed; int index; const char* path; int type; } cases[] = {
      {"backup", 2, "backup.jar", ARCHIVE_JAR}, {"b.zip", 6, "b.tar", ARCHIVE_TAR},
      {"c.TAR", 6, "c.TAR", ARCHIVE_TAR},       {"d", 3, "d.gz", ARCHIVE_GZ},
      {"e", 99, "e.zip", ARCHIVE_ZIP},          {"f", 4, "f.lzh", ARCHIVE_LZH}};
  for (const auto& c : cases) {
    const NewArchiveChoice choice = ChooseNewArchive(dir + c.typed, c.index);
    EXPECT_EQ(choice.path, dir + c.path) << c.typed;
    EXPECT_EQ(choice.type, c.type) << c.typed;
    EXPECT_FALSE(choice.exists);
  }
  WriteFile(dir + "taken.zip", "x");
  EXPECT_TRUE(ChooseNewArchive(dir + "taken", 1).exists) << "the final name counts";
  // The kinds in the order the dialog has always listed them.
  EXPECT_EQ(NewArchiveFilterText(),
            "ZIP Files (*.zip)|*.zip|JAR Files (*.jar)|*.jar|GZ Files (*.gz)|*.gz|LZH Files (*.lzh)|*.lzh|"
            "LHA Files (*.lha)|*.lha|TAR Files (*.tar)|*.tar|TGZ Files (*.tgz)|*.tgz||");
}

// Remove takes indexes into the current list; here 2, 0, 0 leaves only the middle file. After a
// removal Reload is offered and restores all three, and an empty list disables OK. A new target
// folder gets a trailing slash and moves every archive path, each named after its file plus .gz.
TEST(MultiFileList, RemoveReloadAndResult) {
  MultiFileList list({"/a/1.txt", "/a/2.txt", "/a/3.txt"}, "/out/x.gz");
  list.Remove({2, 0, 0});
  EXPECT_EQ(list.Result(), std::vector<std::string>{"/a/2.txt"});
  EXPECT_TRUE(list.CanReload());
  list.Remove({0});
  EXPECT_FALSE(list.OkEnabled());
  list.Reload();
  EXPECT_EQ(list.Result().size(), 3u);
  list.ChangeTargetFolder("/elsewhere");
  EXPECT_EQ(list.TargetFolder(), "/elsewhere/");
  EXPECT_EQ(list.ArchivePaths()[0], "/elsewhere/1.txt.gz");
}
