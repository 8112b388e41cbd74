/*
 * Checks how ReadInPlaceCommand turns the program's arguments into a dialog kind, a path, a number
 * and items. Plain arguments choose unzip or zip by the path's ending and accept numbers 0 to 2. A
 * list file written by inplace_list::Write in the list folder supplies its own items and kind, and
 * is removed once read. A damaged list, a list of unknown kind or an out-of-range argument gives
 * kNothing.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "InPlaceCommand.h"
#include "InPlaceListFile.h"

namespace fs = std::filesystem;

namespace {

// Relative paths are expected resolved against the test process's current folder, as the
// sub/Report.zip case shows.
std::string Cwd() { return fs::current_path().string(); }

}  // namespace

TEST(InPlaceCommand, ArgumentsChooseDialogPathAndNumber) {
  // The endings .zip and .zipx in either case choose unzip and anything else zip; a trailing slash
  // is dropped. A number above 2, a third argument, an empty path or no argument gives kNothing
  // with an empty path and number 0.
  const struct {
    std::vector<std::string> args;
    InPlaceDialog dialog;
    std::string path;
    int number;
  } cases[] = {
      {{"/d/report.zip"}, InPlaceDialog::kUnzip, "/d/report.zip", 0},
      {{"/d/report.zip", "0"}, InPlaceDialog::kUnzip, "/d/report.zip", 0},
      {{"/d/report.zip", "1"}, InPlaceDialog::kUnzip, "/d/report.zip", 1},
      {{"/d/report.zip", "2"}, InPlaceDialog::kUnzip, "/d/report.zip", 2},
      {{"/Data/REPORT.ZIP", "2"}, InPlaceDialog::kUnzip, "/Data/REPORT.ZIP", 2},
      {{"/d/report.zipx"}, InPlaceDialog::kUnzip, "/d/report.zipx", 0},
      {{"/d/notes.zip.txt", "1"}, InPlaceDialog::kZip, "/d/notes.zip.txt", 1},
      {{"/d/Photos/", "2"}, InPlaceDialog::kZip, "/d/Photos", 2},
      {{"sub/Report.zip", "1"}, InPlaceDialog::kUnzip, Cwd() + "/sub/Report.zip", 1},
      {{"/d/report.zip", "7"}, InPlaceDialog::kNothing, "", 0},
      {{"/d/report.zip", "12"}, InPlaceDialog::kNothing, "", 0},
      {{"/d/a.txt", "1", "x"}, InPlaceDialog::kNothing, "", 0},
      {{""}, InPlaceDialog::kNothing, "", 0},
      {{}, InPlaceDialog::kNothing, "", 0},
  };
  for (const auto& c : cases) {
    const InPlaceCommand command = ReadInPlaceCommand(c.args);
    const std::string shown = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(command.dialog, c.dialog) << shown;
    EXPECT_EQ(command.path, c.path) << shown;
    EXPECT_EQ(command.number, c.number) << shown;
    EXPECT_FALSE(command.fromList) << shown;
    // A single zip item is the path itself, so the zip dialog gets a one-item list.
    if (c.dialog == InPlaceDialog::kZip) {
      EXPECT_EQ(command.items, std::vector<std::string>{c.path});
    }
  }
}

TEST(InPlaceCommand, ListGivesItsItemsAndKindAndIsConsumed) {
  const std::vector<std::string> items = {"/p/job/a.txt", "/p/job/Sub"};
  for (const int kind : {0, 1}) {
    const std::string list = inplace_list::Write({kind, items});
    ASSERT_FALSE(list.empty());
    // The launcher's number is passed along but the list's kind decides.
    const InPlaceCommand command = ReadInPlaceCommand({list, "2"});
    EXPECT_EQ(command.dialog, InPlaceDialog::kZip);
    EXPECT_TRUE(command.fromList);
    EXPECT_EQ(command.number, kind);
    EXPECT_EQ(command.items, items);
    // Reading consumes the list: the file is gone afterwards.
    EXPECT_FALSE(fs::exists(list));
  }
}

TEST(InPlaceCommand, DamagedListOrListNamedFileElsewhere) {
  const std::string folder = inplace_list::ListFolder(true);
  const std::string damaged = folder + "/_brontal_inplace_list-bRoKeN.ctx";
  // Bytes that are not a valid list; reading such a file gives nothing to do and still removes it.
  std::ofstream(damaged, std::ios::binary) << std::string("\1\0\0\0\2\0\0\0", 8);
  chmod(damaged.c_str(), 0600);
  EXPECT_EQ(ReadInPlaceCommand({damaged, "0"}).dialog, InPlaceDialog::kNothing);
  EXPECT_FALSE(fs::exists(damaged));

  // A well-formed list whose kind is outside 0 and 1 is refused.
  const std::string kindSeven = inplace_list::Write({7, {"/p/a.txt"}});
  EXPECT_EQ(ReadInPlaceCommand({kindSeven}).dialog, InPlaceDialog::kNothing);

  const fs::path elsewhere = fs::temp_directory_path() / ("inplace-cmd-" + std::to_string(getpid()));
  fs::create_directories(elsewhere);
  const std::string named = (elsewhere / "_brontal_inplace_list-aBc123.ctx").string();
  std::ofstream(named) << "x";
  // A list-like name outside the list folder is an ordinary item to zip; it is neither read as a
  // list nor deleted.
  const InPlaceCommand single = ReadInPlaceCommand({named, "0"});
  EXPECT_EQ(single.dialog, InPlaceDialog::kZip);
  EXPECT_FALSE(single.fromList);
  EXPECT_EQ(single.items, std::vector<std::string>{named});
  EXPECT_TRUE(fs::exists(named));
  fs::remove_all(elsewhere);
}
