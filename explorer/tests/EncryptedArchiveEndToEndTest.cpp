#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../operations/tests/OperationsTestSupport.h"
#include "AddPlan.h"
#include "AppUtilities.h"
#include "ArchiveOperations.h"
#include "BrontalExplorerListView.h"
#include "ExplorerSettings.h"
#include "ExplorerStrings.h"
#include "MainFrame.h"
#include "OperationOptions.h"
#include "OperationTexts.h"
#include "ProgramSettings.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Every regular file below `root`, relative path -> content.
std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) files[fs::relative(entry.path(), root).string()] = ReadAll(entry.path());
  return files;
}

}  // namespace

TEST(EncryptedArchiveEndToEnd, NewZipWithAnAes256FolderReopensAndExtractsTheSame) {
  CAppUtilities utilities;
  const std::string work = utilities.CreateTempFolder();
  const std::string source = work + "tree/";
  utilities.CreateFolderTree(source + "sub/deeper");
  std::ofstream(source + "a.txt") << "alpha\n";
  std::ofstream(source + "sub/b name.txt") << std::string(100000, 'b');
  std::string binary;
  for (int i = 0; i < 70000; ++i) binary += static_cast<char>((i * 7919) & 0xFF);
  std::ofstream(source + "sub/deeper/c.bin", std::ios::binary) << binary;
  const std::string archive = work + "new.zip";

  RegisterProgramStringTable(&kExplorerStringTable);
  auto* frame = new CMainFrame();
  CBrontalExplorerListView* list = frame->GetListView();
  CProgramSettings& settings = explorer_settings::Record();
  RecordingHost host;
  CArchiveOperations operations(host);

  // Create: the folder, relative paths, AES-256 with a password typed for this add.
  OperationContext context = list->MakeOperationContext();
  AddOptions options;
  options.pathMode = 0;
  options.recurse = true;
  const AddEncryption aes{ENC_AES256, "s3cret pass"};
  ASSERT_EQ(operations.AddChosenFiles(context, archive, ARCHIVE_ZIP,
                                      BuildAddSelection(work, {source}), options, &aes),
            0)
      << (host.errors.empty() ? "" : OperationResultText(host.errors[0].second));
  ASSERT_TRUE(list->HasArchivePath()) << "the archive is shown after the add";
  size_t encrypted = 0;
  for (const ArchiveItem& item : list->listing().allEntries())
    if (!item.isFolder && !item.encryption.empty()) ++encrypted;
  EXPECT_EQ(encrypted, 3u);

  // Close, reopen, extract everything with the password.
  frame->CloseArchive();
  ASSERT_EQ(frame->OpenArchive(archive, ""), 0);
  const std::string out = work + "out/";
  settings.SetPromptOnZipCommand(0);
  settings.SetExtractRecurse(1);
  settings.SetExtractRecreateFolders(1);
  settings.SetDefaultFolder(1, 1, &out);
  settings.SetSessionPassword("s3cret pass");
  list->SelectAllItems(true);
  context = list->MakeOperationContext();
  ASSERT_FALSE(context.selectedRows.empty());
  ASSERT_EQ(operations.ExtractSelected(context), 0)
      << (host.errors.empty() ? "" : OperationResultText(host.errors[0].second));
  EXPECT_EQ(Tree(out + "tree"), Tree(source));

  // A wrong password extracts nothing and forgets the password.
  settings.SetSessionPassword("wrong");
  const std::string again = work + "again/";
  settings.SetDefaultFolder(1, 1, &again);
  EXPECT_NE(operations.ExtractSelected(context), 0);
  EXPECT_EQ(settings.GetSessionPassword(), "");
  EXPECT_TRUE(Tree(again).empty() || !fs::exists(again + "tree/a.txt"));
  frame->Destroy();
  wxYield();
}
