// What the archive-name and unzip-folder pages say about a text, the names they
// propose, the listing behind the archive check, and what OK of the
// file-selection dialog makes of the selected items.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AddFilesChoice.h"
#include "FileFacts.h"
#include "TemporaryFolders.h"
#include "PathTexts.h"
#include "WizardListCallback.h"
#include "WizardPageChecks.h"
#include "WizardStrings.h"
#include "ZipAdapter.h"

namespace {

// Each test registers the wizard's string table first, so that status texts and LoadString resolve
// their ids; temps_ collects the temporary folders the tests make through CreateTempFolder.
class PageChecks : public ::testing::Test {
 protected:
  void SetUp() override { RegisterProgramStringTable(&kWizardStringTable); }
  CTempFileList temps_;
};

}  // namespace

TEST_F(PageChecks, ArchiveNameByKindModeAndListing) {
  constexpr ArchiveNameMode kCreate = ArchiveNameMode::kCreate, kAdd = ArchiveNameMode::kAdd,
                            kExtract = ArchiveNameMode::kExtract;
  // One row per case: the typed text, the page's mode, the path kind the caller found, the listing
  // of an existing file as {result, count}, and the status expected back.
  struct Case {
    const char* text;
    ArchiveNameMode mode;
    int kind;
    ArchiveListing listing;
    int textId;
    int picture;
    bool bold;
    bool accepted;
  };
  // The rows trace the choice. An existing file whose listing has result 0 and 3 items gives 122.
  // A nonzero result such as 21 gives 153, and 0 items gives 154; both are refused. A missing name
  // is accepted with 160 when creating or adding, and NEW.JAR shows the extension is matched in
  // any case. When extracting, a missing name is refused in bold with 120. Empty text only informs
  // (152) when creating, but is refused (155) when extracting.
  const Case cases[] = {
      {"/d/a.zip", kCreate, PATH_FILE, {0, 3}, 122, STATUS_ACCEPTED, false, true},
      {"/d/a.zip", kExtract, PATH_FILE, {0, 3}, 122, STATUS_ACCEPTED, false, true},
      {"/d/notes.txt", kAdd, PATH_FILE, {21, 0}, 153, STATUS_REFUSED, false, false},
      {"/d/empty.zip", kExtract, PATH_FILE, {0, 0}, 154, STATUS_REFUSED, false, false},
      {"/d/new.zip", kCreate, PATH_NOT_FOUND, {}, 160, STATUS_INFORMATION, false, true},
      {"/d/NEW.JAR", kAdd, PATH_NOT_FOUND, {}, 160, STATUS_INFORMATION, false, true},
      {"/d/new.zip", kExtract, PATH_NOT_FOUND, {}, 120, STATUS_REFUSED, true, false},
      // The wizard writes ZIP data: a name that says otherwise is refused.
      {"/d/x.tar.gz", kCreate, PATH_NOT_FOUND, {}, 645, STATUS_REFUSED, true, false},
      {"/d/x.tar", kAdd, PATH_NOT_FOUND, {}, 645, STATUS_REFUSED, true, false},
      {"/d/backup", kCreate, PATH_NOT_FOUND, {}, 645, STATUS_REFUSED, true, false},
      {"", kCreate, PATH_NOT_FOUND, {}, 152, STATUS_INFORMATION, false, false},
      {"", kExtract, PATH_NOT_FOUND, {}, 155, STATUS_REFUSED, true, false},
  };
  for (const Case& c : cases) {
    const PageStatus status = CheckArchiveName(c.text, c.mode, c.kind, c.listing);
    // The trace labels a failure with both text and mode number, since several rows share one
    // text.
    SCOPED_TRACE(std::string(c.text) + " mode " + std::to_string(static_cast<int>(c.mode)));
    EXPECT_EQ(status.textId, c.textId);
    EXPECT_EQ(status.picture, c.picture);
    EXPECT_EQ(status.bold, c.bold);
    EXPECT_EQ(status.accepted, c.accepted);
  }
  // Adding to an existing archive reports its file part and item count, with no second line.
  EXPECT_EQ(CheckArchiveName("/d/a.zip", kAdd, PATH_FILE, {0, 3}).text, "ZIP File 'a.zip' contains 3 item(s).");
  // Create mode replaces it, and says so.
  EXPECT_EQ(CheckArchiveName("/d/a.zip", kCreate, PATH_FILE, {0, 3}).text,
            "ZIP File 'a.zip' contains 3 item(s).\n" + LoadString(646));
  EXPECT_EQ(CheckArchiveName("/d/new.zip", kExtract, PATH_NOT_FOUND, {}).text,
            "ZIP File 'new.zip' does not exist. ZIP must exist in order to UnZIP.");
}

// ArchiveNameChecker keeps one listing per path. The lister runs once for a.zip and once for
// b.zip, even though b.zip comes back after another name. It never runs for missing.zip, which is
// not on disk.
TEST_F(PageChecks, AnArchiveIsListedOncePerPath) {
  const std::string work = folder_tree::CreateTempFolder(temps_);
  std::ofstream(work + "a.zip") << "x";
  std::ofstream(work + "b.zip") << "x";
  std::vector<std::string> listed;
  ArchiveNameChecker checker([&](const std::string& path) {
    listed.push_back(path);
    return ArchiveListing{0, 2};
  });
  for (const char* name : {"a.zip", "a.zip", "b.zip", "missing.zip", "b.zip"}) checker.Check(work + name, ArchiveNameMode::kAdd);
  EXPECT_EQ(listed, (std::vector<std::string>{work + "a.zip", work + "b.zip"}));
  // lastCount gives the 2 items of b.zip, the latest name checked, taken from the kept listing.
  EXPECT_EQ(checker.lastCount(), 2u);
}

TEST_F(PageChecks, ListingThroughTheDispatcherTellsArchivesFromOtherFiles) {
  const std::string work = folder_tree::CreateTempFolder(temps_);
  std::ofstream(work + "a.txt") << "alpha";
  std::ofstream(work + "b.txt") << "beta";
  // two.zip is written through the real zip adapter with a.txt and b.txt, so its listing must
  // count 2 entries.
  ASSERT_EQ(ZipAddFiles(nullptr, nullptr, (work + "two.zip").c_str(), {work + "a.txt", work + "b.txt"}, {},
                        "", "", 0, "", "", 4, 2, 5, 1, 0, nullptr),
            0);
  // notes.zip has an archive's name but plain text inside, so listing it fails.
  std::ofstream(work + "notes.zip") << "this is not an archive at all, only text";
  // An archive with no entries: the end record alone.
  std::ofstream(work + "empty.zip", std::ios::binary) << std::string("PK\x05\x06", 4) + std::string(18, '\0');

  std::vector<ArchiveItem> entries;
  std::vector<std::string> names;
  const ArchiveListing two = ListArchiveForWizard(work + "two.zip", &entries, &names);
  EXPECT_EQ(two.result, 0);
  EXPECT_EQ(two.count, 2u);
  EXPECT_EQ(entries.size(), 2u);
  EXPECT_FALSE(names.empty());

  // The same checks now use the real reader. An archive gives 122, and a file the reader cannot
  // list gives 153. empty.zip holds only the 4-byte signature and 18 zero bytes of the end record,
  // so it has no entries and reaches 154, the empty-archive text.
  ArchiveNameChecker checker([&](const std::string& path) { return ListArchiveForWizard(path, &entries, &names); });
  EXPECT_EQ(checker.Check(work + "two.zip", ArchiveNameMode::kAdd).textId, 122);
  EXPECT_EQ(checker.Check(work + "notes.zip", ArchiveNameMode::kAdd).textId, 153);
  EXPECT_EQ(checker.Check(work + "empty.zip", ArchiveNameMode::kAdd).textId, 154);
}

// WizardListCallback appends to the vector of whichever WizardListTarget is alive at the time, and
// to nothing once that target is gone.
TEST_F(PageChecks, ListCallbackCollectsWhileATargetIsSet) {
  std::vector<std::string> names;
  std::string a = "entry.txt", b;
  int reply = 0;
  const auto call = [&](int code, const char* text) {
    return WizardListCallback(code, text, 0, nullptr, nullptr, 0, 0, &a, &b, &reply);
  };
  EXPECT_EQ(call(288, "Found"), 0);  // no target: nothing kept
  {
    WizardListTarget target(&names);
    // Code 288 keeps the item's name, entry.txt, rather than the whole message. 1281 keeps its
    // text as given, and 291 is dropped.
    call(288, "Found Item 'entry.txt'...");
    call(1281, "a notice");
    call(291, "ignored");
    EXPECT_EQ(names, (std::vector<std::string>{"entry.txt", "a notice"}));
    // Code 1284 empties the collected list.
    call(1284, nullptr);
    EXPECT_TRUE(names.empty());
    // With no text, 288 still adds entry.txt, which can only come from the string passed as a.
    call(288, nullptr);
  }
  // Outside the target's scope the call keeps nothing, so the list stays as the last call inside
  // left it.
  call(288, "after");
  EXPECT_EQ(names, (std::vector<std::string>{"entry.txt"}));
}

// An existing folder gives 127 and names its last part, found by trimming work's trailing slash.
// The root is shown as '/' itself. A missing folder is accepted with 161 as one to be made, and
// empty text is refused with 162.
TEST_F(PageChecks, UnzipFolderByKind) {
  const std::string work = folder_tree::CreateTempFolder(temps_);
  struct Case {
    std::string text;
    int textId;
    int picture;
    bool accepted;
    std::string shown;
  };
  const Case cases[] = {
      {work, 127, STATUS_ACCEPTED, true, path_text::GetFileNamePart(work.substr(0, work.size() - 1))},
      {"/", 127, STATUS_ACCEPTED, true, "/"},
      {work + "new/", 161, STATUS_INFORMATION, true, "new"},
      {"", 162, STATUS_REFUSED, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const PageStatus status = CheckUnzipFolder(c.text, file_facts::ClassifyPathWithRoot(c.text));
    EXPECT_EQ(status.textId, c.textId);
    EXPECT_EQ(status.picture, c.picture);
    EXPECT_EQ(status.accepted, c.accepted);
    // The shown name is checked only where a row gives one, quoted as the status text quotes it.
    if (!c.shown.empty()) {
      EXPECT_NE(status.text.find("'" + c.shown + "'"), std::string::npos) << status.text;
    }
  }
}

// In create mode, a name whose folders are missing is accepted, and the status names the folder to
// make. A path through a plain file is refused with 642 naming that file, however deep it goes. A
// folder given as the name is refused with 640.
TEST_F(PageChecks, ANewArchivesFolderIsMadeWhenTheJobStartsOrTheNameIsRefusedWithTheReason) {
  const std::string work = folder_tree::CreateTempFolder(temps_);
  std::ofstream(work + "plain.txt") << "x";
  struct Case {
    std::string name;
    int textId;
    bool accepted;
    std::string said;  // a path the status names
  };
  const Case cases[] = {
      {work + "new.zip", 160, true, ""},
      {work + "a/b/new.zip", 160, true, work + "a/b"},
      {work + "plain.txt/new.zip", 642, false, work + "plain.txt"},
      {work + "plain.txt/x/new.zip", 642, false, work + "plain.txt"},
      {work, 640, false, ""},
  };
  // A null lister is enough here, since no row names an existing archive file to list.
  ArchiveNameChecker checker(nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PageStatus status = checker.Check(c.name, ArchiveNameMode::kCreate);
    EXPECT_EQ(status.textId, c.textId) << status.text;
    EXPECT_EQ(status.accepted, c.accepted);
    if (!c.said.empty()) {
      EXPECT_NE(status.text.find("'" + c.said + "'"), std::string::npos) << status.text;
    }
  }

  std::string why;
  // CreateArchiveFolder makes the missing folders above the archive, here a and a/b. Under
  // plain.txt it fails, and why names plain.txt/x, the folder it could not make.
  ASSERT_TRUE(CreateArchiveFolder(work + "a/b/new.zip", &why)) << why;
  EXPECT_TRUE(std::filesystem::is_directory(work + "a/b"));
  EXPECT_FALSE(CreateArchiveFolder(work + "plain.txt/x/new.zip", &why));
  EXPECT_NE(why.find(work + "plain.txt/x"), std::string::npos) << why;
}

// A proposal is the chosen folder's last part plus .ZIP, placed in the given documents folder.
// Trailing slashes on either input change nothing.
TEST_F(PageChecks, ProposedNames) {
  const std::string documents = folder_tree::CreateTempFolder(temps_);
  EXPECT_EQ(ProposedArchiveName("/home/u/Docs", documents), documents + "Docs.ZIP");
  EXPECT_EQ(ProposedArchiveName("/home/u/Docs/", documents + "/"), documents + "Docs.ZIP");
  // A proposal never names a file that is there: the user's archive would be replaced.
  std::ofstream(documents + "Docs.ZIP") << "x";
  std::ofstream(documents + "Docs 2.ZIP") << "x";
  // With Docs.ZIP and Docs 2.ZIP taken, the numbering moves past both to Docs 3.ZIP.
  EXPECT_EQ(ProposedArchiveName("/home/u/Docs", documents), documents + "Docs 3.ZIP");
  // Files chosen in the root give no name to propose.
  EXPECT_EQ(ProposedArchiveName("/", documents), "");
  EXPECT_EQ(ProposedArchiveName("", documents), "");

  // Kind 1 means ZIP and 2 means JAR. A name already ending in that kind's extension is kept as
  // written, in either case. Any other extension, such as .tar or the other kind's, gets the new
  // one appended.
  const std::pair<std::pair<const char*, int>, const char*> extensions[] = {
      {{"/d/backup", 1}, "/d/backup.ZIP"}, {{"/d/backup", 2}, "/d/backup.JAR"},
      {{"/d/x.zip", 1}, "/d/x.zip"},       {{"/d/x.JAR", 2}, "/d/x.JAR"},
      {{"/d/x.tar", 1}, "/d/x.tar.ZIP"},   {{"/d/x.zip", 2}, "/d/x.zip.JAR"},
  };
  for (const auto& [in, out] : extensions) EXPECT_EQ(WithNewZipExtension(in.first, in.second), out);

  // The default unzip folder is the base folder plus the archive's name without its last
  // extension, so a.b.jar gives a.b/. The result ends in a slash and joins with one slash whether
  // or not the base has one.
  EXPECT_EQ(DefaultUnzipFolder("/home/u/Desktop", "/data/Photos 2024.zip"), "/home/u/Desktop/Photos 2024/");
  EXPECT_EQ(DefaultUnzipFolder("/home/u/Desktop/", "/data/a.b.jar"), "/home/u/Desktop/a.b/");
}

// The New ZIP dialog offers the zip adapter's kinds, whose names its extension follows.
TEST(NewZipFilter, OffersTheZipAdapterKinds) {
  // Each kind appears as a description and pattern pair separated by |, and the list closes with
  // ||.
  EXPECT_EQ(NewZipFilter(), "ZIP Files (*.zip)|*.zip|JAR Files (*.jar)|*.jar||");
  EXPECT_EQ(WithNewZipExtension("/d/b", 3), "/d/b.ZIP") << "outside the filter means ZIP";
}

TEST_F(PageChecks, ChosenItemsAndTheirListForm) {
  const std::string work = folder_tree::CreateTempFolder(temps_);
  std::ofstream(work + "a.txt") << "a";
  std::ofstream(work + "b c.txt") << "b";
  std::filesystem::create_directory(work + "Pics");
  // ChooseAddFiles takes {index, path, is-folder} entries, counts files and folders, and keeps
  // each chosen item with the dialog index it came from.
  const AddFilesChoice choice =
      ChooseAddFiles({{0, work + "Pics", true}, {2, work + "a.txt", false}, {3, work + "b c.txt", false}});
  EXPECT_TRUE(choice.refused.empty());
  EXPECT_EQ(choice.files, 2);
  EXPECT_EQ(choice.folders, 1);
  ASSERT_EQ(choice.chosen.size(), 3u);
  EXPECT_EQ(choice.chosen[1].index, 2);
  EXPECT_EQ(choice.chosen[1].path, work + "a.txt");
  std::string list;
  ASSERT_TRUE(MakeFilesListText(choice.items, &list));
  EXPECT_EQ(list, "\"" + work + "Pics/*.*\" \"" + work + "a.txt\" \"" + work + "b c.txt\" ");

  // Names the list form would split or expand are refused, by name.
  const AddFilesChoice refused = ChooseAddFiles(
      {{0, work + "ok.txt", false}, {1, work + "say \"hi\".txt", false}, {2, work + "a*.txt", false},
       {3, work + "what?", true}});
  // Refused names come back in input order. ok.txt, the only plain name, is not among them.
  EXPECT_EQ(refused.refused,
            (std::vector<std::string>{work + "say \"hi\".txt", work + "a*.txt", work + "what?"}));
}
