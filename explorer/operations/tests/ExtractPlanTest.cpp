/*
 * Checks the path from a user's choice to a back-end call. CollectSelection and CollectSingleEntry
 * turn list rows into an EntrySpecification, and ExtractToModel holds the extract dialog's state.
 * ChoicesFromDialog and BuildExtractArgs turn that state into an ExtractRequest. RunExtraction or
 * RunTest then send the request through an ArchiveOperationDispatcher whose zip side is a
 * RecordingZip. Each outcome passes through Reported, so the RecordingHost captures the statuses,
 * error boxes and opened folders a user would see. The last test pins the row-to-value tables that
 * the option dialogs use.
 */
#include <gtest/gtest.h>

#include "EntrySpecification.h"
#include "ExtractPlan.h"
#include "OperationOptions.h"
#include "OperationTexts.h"
#include "OperationsTestSupport.h"
#include "ResultCodes.h"

// The up row is dropped and every other row is prefixed with the current folder; a folder row gets
// a \*.* mask. In fileSpec each name is quoted, uses backslashes and is preceded by a blank. With
// no quote or wildcard in any name, the spec is exact.
TEST(EntrySpecification, FolderViewRowsBecomeQuotedPathsAndFolderMasks) {
  const ArchiveItem up = Row("<..UP>", true, true), a = Row("a.txt"), sub = Row("sub", true),
                    b = Row("b.txt");
  const EntrySpecification spec = CollectSelection({&up, &a, &sub, &b}, "docs/");
  EXPECT_EQ(spec.fileSpec, R"( "docs\a.txt" "docs\sub\*.*" "docs\b.txt")");
  ASSERT_EQ(spec.selection.size(), 3u);
  // The second kept row is sub: the selection keeps the prefix's forward slash as passed, and only
  // the appended mask uses a backslash.
  EXPECT_EQ(spec.selection[1].path, "docs/sub\\*.*");
  EXPECT_TRUE(spec.exact);
}

// With an empty prefix the row names carry the folders themselves. fileSpec turns every slash into
// a backslash, while the selection keeps the slashes. For x/z/ the trailing slash is replaced by
// the backslash before the mask.
TEST(EntrySpecification, FlatViewKeepsSlashesInTheSelectionOnly) {
  const ArchiveItem file = Row("x/y.txt"), folder = Row("x/z/", true);
  const EntrySpecification spec = CollectSelection({&file, &folder}, "");
  EXPECT_EQ(spec.fileSpec, R"( "x\y.txt" "x\z\*.*")");
  EXPECT_EQ(spec.selection[0].path, "x/y.txt");
  EXPECT_EQ(spec.selection[1].path, "x/z\\*.*");
}

// Both collectors give an empty specification when the up row is all there is, so a caller can
// test empty() before running anything.
TEST(EntrySpecification, OnlyTheUpRowSelectedGivesNothing) {
  const ArchiveItem up = Row("<..UP>", true, true);
  EXPECT_TRUE(CollectSelection({&up}, "docs/").empty());
  EXPECT_TRUE(CollectSingleEntry(&up, {}, "docs/").empty());
}

// The single form quotes one name with no leading blank, and names a folder bare rather than
// masked. Given a null row, it takes the name passed as the second argument.
TEST(EntrySpecification, SingleFormNamesOneEntryWithoutLeadingBlankOrMask) {
  const ArchiveItem sub = Row("sub", true);
  EXPECT_EQ(CollectSingleEntry(&sub, {}, "docs/").fileSpec, R"("docs\sub")");
  EXPECT_EQ(CollectSingleEntry(nullptr, "n.txt", "").fileSpec, R"("n.txt")");
}

// A quote, a star or a question mark alone is enough to clear exact; the name is streamed so a
// failure shows which one.
TEST(EntrySpecification, NamesWithQuotesOrWildcardsAreNotExact) {
  for (const char* name : {"a\"b", "a*", "what?"}) {
    const ArchiveItem row = Row(name);
    EXPECT_FALSE(CollectSelection({&row}, "").exact) << name;
  }
}

// With 0 as the second constructor argument, the stored EXTRACT_SELECTED cannot hold. The model
// reports EXTRACT_ALL with the *.* filter, and a later SetExtractMode(EXTRACT_SELECTED) leaves the
// mode at EXTRACT_ALL.
TEST(ExtractToModel, SelectedModeWithoutSelectionFallsBackToAll) {
  ExtractSettings settings;
  settings.filesMode = EXTRACT_SELECTED;
  ExtractToModel model(settings, 0, "/tmp/out");
  EXPECT_FALSE(model.SelectedAllowed());
  EXPECT_EQ(model.GetExtractMode(), EXTRACT_ALL);
  EXPECT_EQ(model.GetFileFilter(), "*.*");
  model.SetExtractMode(EXTRACT_SELECTED);
  EXPECT_EQ(model.GetExtractMode(), EXTRACT_ALL);
}

// An out-of-range stored overwrite mode reads as OVERWRITE_ASK. The filter shown follows the mode:
// empty for Selected, the stored filter for Filtered. StoredSettings carries the chosen mode, the
// overwrite choice and recurse as 0 or 1.
TEST(ExtractToModel, FilterPerModeAndStoredValues) {
  ExtractSettings settings;
  settings.filter = "*.txt";
  settings.overwriteMode = 9;  // damaged stored value
  ExtractToModel model(settings, 2, "/tmp/out");
  EXPECT_EQ(model.GetOverwriteMode(), OVERWRITE_ASK);
  EXPECT_EQ(model.StoredSettings().overwriteMode, 9) << "kept unless the user picks one";
  model.SetExtractMode(EXTRACT_SELECTED);
  EXPECT_EQ(model.GetFileFilter(), "");
  model.SetExtractMode(EXTRACT_FILTERED);
  EXPECT_EQ(model.GetFileFilter(), "*.txt");
  model.SetOverwriteMode(OVERWRITE_SKIP);
  model.SetRecurse(false);
  const ExtractSettings stored = model.StoredSettings();
  EXPECT_EQ(stored.filesMode, EXTRACT_FILTERED);
  EXPECT_EQ(stored.overwriteMode, OVERWRITE_SKIP);
  EXPECT_EQ(stored.recurse, 0);
}

// Validate returns 0 when the model can run, otherwise the text id of the problem. A destination
// of only blanks counts as empty and is checked first; Filtered mode also needs a non-empty filter
// text.
TEST(ExtractToModel, RefusesAnEmptyDestinationOrAnEmptyFilter) {
  ExtractSettings settings;
  ExtractToModel model(settings, 1, "  ");
  EXPECT_EQ(model.Validate(), TXT_NO_DESTINATION);
  model.SetDestination("/tmp/out");
  EXPECT_EQ(model.Validate(), 0u);
  model.SetExtractMode(EXTRACT_FILTERED);
  EXPECT_EQ(model.Validate(), TXT_EMPTY_FILTER);
  model.SetFilterText("*.c");
  EXPECT_EQ(model.Validate(), 0u);
}

TEST(ExtractFlow, DialogChoicesReachTheExtractCall) {
  RecordingZip zip;
  ArchiveOperationDispatcher dispatcher(zip.EntryPoints(), nullptr, nullptr);
  RecordingHost host;
  ExtractSettings settings;
  ExtractToModel model(settings, 1, "/old");
  model.SetDestination("/typed/there");
  model.SetExtractMode(EXTRACT_SELECTED);
  model.SetOverwriteMode(OVERWRITE_ALL);
  model.SetRecreateFolders(false);
  model.SetOpenFolderAfter(false);
  const ArchiveItem a = Row("a.txt");
  const EntrySpecification spec = CollectSelection({&a}, "");
  std::string password = "pw";
  // The same password string goes to both BuildExtractArgs and RunExtraction; the failure test
  // below shows RunExtraction clearing it.
  const ExtractRequest args = BuildExtractArgs(ARCHIVE_ZIP, "/x.zip", spec, ChoicesFromDialog(model), password);
  const OperationOutcome outcome = Reported(
      host, RunExtraction(host, dispatcher, args, spec.selection, model.GetOpenFolderAfter(), password));
  ASSERT_TRUE(outcome.ran);
  ASSERT_EQ(zip.extracts.size(), 1u);
  const ExtractRequest& got = zip.extracts[0];
  EXPECT_EQ(got.destination, "/typed/there");
  EXPECT_EQ(got.itemList, R"( "a.txt")");
  EXPECT_EQ(got.filterList, "");
  EXPECT_EQ(got.overwriteMode, OVERWRITE_ALL);
  EXPECT_FALSE(got.useFolderNames);
  EXPECT_EQ(got.password, "pw");
  EXPECT_TRUE(host.opened.empty());
}

// With an empty spec and no filter there is nothing to ask for. The run reports ran as false,
// makes no back-end call and shows no status or error.
TEST(ExtractFlow, NothingSelectedAndNoFilterRunsNothing) {
  RecordingZip zip;
  ArchiveOperationDispatcher dispatcher(zip.EntryPoints(), nullptr, nullptr);
  RecordingHost host;
  std::string password;
  ExtractChoices choices;
  choices.destination = "/d";
  const ExtractRequest args = BuildExtractArgs(ARCHIVE_ZIP, "/x.zip", {}, choices, password);
  EXPECT_FALSE(Reported(host, RunExtraction(host, dispatcher, args, {}, true, password)).ran);
  EXPECT_TRUE(zip.extracts.empty());
  EXPECT_TRUE(host.statuses.empty() && host.errors.empty());
}

// A failing result reaches one error box under the name ExtractionError, with a text equal to
// ExtractionErrorText(1). The last status is TXT_EXTRACT_FAILED with the destination, the password
// string is emptied, and nothing is opened.
TEST(ExtractFlow, FailureShowsTheBoxClearsThePasswordAndOpensNothing) {
  RecordingZip zip;
  zip.result = 99;  // a code of no text of its own
  ArchiveOperationDispatcher dispatcher(zip.EntryPoints(), nullptr, nullptr);
  RecordingHost host;
  std::string password = "secret";
  ExtractChoices choices;
  choices.destination = "/d";
  choices.filter = "*.*";
  const ExtractRequest args = BuildExtractArgs(ARCHIVE_ZIP, "/x.zip", {}, choices, password);
  Reported(host, RunExtraction(host, dispatcher, args, {}, true, password));
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0].first, "ExtractionError");
  EXPECT_EQ(OperationResultText(host.errors[0].second), ExtractionErrorText(1));
  EXPECT_EQ(host.statuses.back(), std::make_pair(unsigned{TXT_EXTRACT_FAILED}, std::string("/d")));
  EXPECT_TRUE(password.empty());
  EXPECT_TRUE(host.opened.empty());
}

// On success with open-after set, the destination is opened exactly as given, trailing slash
// included.
TEST(ExtractFlow, SuccessOpensTheDestinationAndNegativeResultsHaveAText) {
  RecordingZip zip;
  ArchiveOperationDispatcher dispatcher(zip.EntryPoints(), nullptr, nullptr);
  RecordingHost host;
  std::string password;
  ExtractChoices choices;
  choices.destination = "/d/";
  choices.filter = "*.*";
  Reported(host, RunExtraction(host, dispatcher, BuildExtractArgs(ARCHIVE_ZIP, "/x.zip", {}, choices, password),
                               {}, true, password));
  EXPECT_EQ(host.opened, std::vector<std::string>{"/d/"});
  // The status line ends with the outcome and where the entries went.
  EXPECT_EQ(host.statuses.back(), std::make_pair(unsigned{TXT_EXTRACT_DONE}, std::string("/d/")));
  // OperationResultText must give some text even for a negative code such as -1.
  EXPECT_FALSE(OperationResultText(-1).empty());
}

// Only the last extension is stripped from the archive's file name, so photos.2024.zip gives
// photos.2024. The base folder gets a slash when it lacks one, and both results end in a slash.
TEST(ExtractFlow, FastExtractionFolderIsNamedAfterTheArchive) {
  EXPECT_EQ(FastExtractFolder("/home/u", "/a/b/photos.2024.zip"), "/home/u/photos.2024/");
  EXPECT_EQ(FastExtractFolder("/home/u/", "/a/b/photos.zip"), "/home/u/photos/");
}

// A pass shows TXT_TEST_OK with the archive's file name alone, and the back end receives the
// password. A nonzero code shows an UnZipTestError box carrying that code and empties the
// password. A null dispatcher also ends in TXT_TEST_FAILED.
TEST(TestFlow, StatusAndPasswordFollowTheResult) {
  RecordingZip zip;
  ArchiveOperationDispatcher dispatcher(zip.EntryPoints(), nullptr, nullptr);
  RecordingHost host;
  std::string password = "pw";
  EXPECT_EQ(Reported(host, RunTest(host, &dispatcher, ARCHIVE_ZIP, "/a/x.zip", password)).result, 0);
  EXPECT_EQ(host.statuses.back(), std::make_pair(unsigned{TXT_TEST_OK}, std::string("x.zip")));
  EXPECT_EQ(zip.tests.back(), "pw");
  zip.result = 39;
  Reported(host, RunTest(host, &dispatcher, ARCHIVE_ZIP, "/a/x.zip", password));
  EXPECT_EQ(host.errors.back(), std::make_pair(std::string("UnZipTestError"), 39));
  EXPECT_EQ(host.lastStatus(), TXT_TEST_FAILED);
  EXPECT_TRUE(password.empty());
  Reported(host, RunTest(host, nullptr, ARCHIVE_ZIP, "/a/x.zip", password));
  EXPECT_EQ(host.lastStatus(), TXT_TEST_FAILED);
}

// With host.stopped set, a nonzero back-end result from both RunTest and RunExtraction ends in
// TXT_OPERATION_CANCELED rather than on the failure path, and no folder is opened.
TEST(StoppedOperations, AreReportedAsCancelledNeverAsErrors) {
  RecordingZip zip;
  ArchiveOperationDispatcher dispatcher(zip.EntryPoints(), nullptr, nullptr);
  RecordingHost host;
  host.stopped = true;
  zip.result = 80;  // what a stopped back end returns
  std::string password = "pw";
  EXPECT_NE(Reported(host, RunTest(host, &dispatcher, ARCHIVE_ZIP, "/a/x.zip", password)).result, 0);
  EXPECT_EQ(host.lastStatus(), TXT_OPERATION_CANCELED);
  ExtractChoices choices;
  choices.destination = "/out/";
  Reported(host, RunExtraction(host, dispatcher, BuildExtractArgs(ARCHIVE_ZIP, "/a/x.zip", {}, choices, password),
                               {{"a.txt", 0, 0}}, true, password));
  EXPECT_EQ(host.lastStatus(), TXT_OPERATION_CANCELED);
  EXPECT_TRUE(host.errors.empty()) << "no error box for the user's own Stop";
  EXPECT_TRUE(host.opened.empty());
  EXPECT_EQ(password, "pw") << "a stop says nothing against the password";
}

// Rows 0 to 4 map to path modes, add actions and levels as tabled. Rows -1 and 9 fall back to path
// mode 0, action 4 and level 5. The reverse lookups give row 3 for level 7 and row 2 for action 1.
// Level 6, which no row holds, gives row 2. SanitizeOverwriteMode keeps 3 but turns -1, 1, 4 and
// 99 into OVERWRITE_ASK.
TEST(OperationOptions, RowsMapToBackEndValues) {
  struct Case { int row, pathMode, action, level; } cases[] = {
      {0, 0, 4, 0}, {1, 1, 3, 1}, {2, 2, 1, 5}, {3, 0, 4, 7}, {4, 0, 4, 9}, {-1, 0, 4, 5}, {9, 0, 4, 5}};
  for (const auto& c : cases) {
    EXPECT_EQ(PathModeValue(c.row), c.pathMode) << c.row;
    EXPECT_EQ(AddActionValue(c.row), c.action) << c.row;
    EXPECT_EQ(CompressionLevelValue(c.row), c.level) << c.row;
  }
  EXPECT_EQ(CompressionLevelRow(7), 3);
  EXPECT_EQ(CompressionLevelRow(6), 2);
  EXPECT_EQ(AddActionRow(1), 2);
  for (int mode : {-1, 1, 4, 99}) EXPECT_EQ(SanitizeOverwriteMode(mode), OVERWRITE_ASK) << mode;
  EXPECT_EQ(SanitizeOverwriteMode(3), 3);
}

