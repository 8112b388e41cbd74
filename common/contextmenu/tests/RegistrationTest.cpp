// Registration with the file managers in private XDG folders.
#include <gtest/gtest.h>

#include <regex>

#include "CntxMenuTestSupport.h"
#include "DesktopEntry.h"
#include "ExtensionRegistration.h"
#include "ContextMenuOptions.h"
#include "RegistrationManifest.h"
#include "ThunarActionsFile.h"
#include "TestPaths.h"
#include "WholeFile.h"

using namespace cntxmenu_test;

namespace {

// The golden copies live in the source tree, not the build tree, so updating them changes
// checked-in files.
const fs::path kGolden = fs::path(BRONTAL_SOURCE_ROOT) / "common/contextmenu/tests/golden";
// The space in the path makes every format quote the launcher.
constexpr char kLauncher[] = "/opt/brontal suite/bin/BrontalInPlaceCntxMenu";
constexpr char kIcon[] = "/opt/brontal suite/bin/brontal-cntxmenu.svg";

// The unique ids of the file's actions, in order, read as Thunar's text.
std::vector<std::string> ActionIds(const fs::path& file) {
  const std::string text = WholeFile(file);
  static const std::regex kAction("<action>([\\s\\S]*?)</action>");
  static const std::regex kId("<unique-id>\\s*([^<]*?)\\s*</unique-id>");
  std::vector<std::string> ids;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kAction); it != std::sregex_iterator(); ++it) {
    std::smatch id;
    const std::string body = (*it)[1];
    ids.push_back(std::regex_search(body, id, kId) ? id[1].str() : std::string());
  }
  return ids;
}

class RegistrationTest : public RegistrationDesktopTest {
 protected:
  // The icon is passed only when icons are on, so plain registration writes no icon.
  RegistrationReport Register(const ContextMenuOptions& options, const std::string& icon = kIcon) {
    return RegisterContextMenu(options, {kLauncher, options.showIcons ? icon : ""});
  }
  // Compares with the golden copy; BRONTAL_UPDATE_GOLDEN=1 rewrites it.
  void ExpectGolden(const fs::path& actual, const std::string& golden) {
    const std::string text = WholeFile(actual);
    // When the variable is set, the golden copy is rewritten before comparing, so the check
    // passes. The assert still fails when a golden copy is missing.
    if (std::getenv("BRONTAL_UPDATE_GOLDEN") != nullptr) WriteText(kGolden / golden, text);
    ASSERT_TRUE(fs::exists(kGolden / golden)) << golden;
    EXPECT_EQ(text, WholeFile(kGolden / golden)) << golden;
  }
};

ContextMenuOptions EveryOptionOn(bool icons) {
  ContextMenuOptions options;
  options.usage = true;
  options.showIcons = icons;
  options.addItems = {true, true, true};
  options.extractionItems = {true, true, true};
  return options;
}

TEST_F(RegistrationTest, WritesEveryFormatAsTheGoldenFilesShow) {
  ASSERT_TRUE(Register(EveryOptionOn(true)).ok);
  for (const char* name : {"brontal-unzip.desktop", "brontal-zip-one.desktop", "brontal-zip-many.desktop"})
    ExpectGolden(Dolphin() / name, std::string("plain-icons/dolphin/") + name);
  for (const char* name : {"unzip0", "unzip1", "unzip2", "zip0", "zip1", "zip2"}) {
    const std::string file = std::string("brontal-") + name + ".nemo_action";
    ExpectGolden(Nemo() / file, "plain-icons/nemo/" + file);
  }
  ExpectGolden(Uca(), "plain-icons/uca.xml");
  ExpectGolden(Nautilus(), "brontal_cntxmenu.py");
  // The Dolphin service menu must be owner-executable.
  EXPECT_EQ(fs::status(Dolphin() / "brontal-unzip.desktop").permissions() & fs::perms::owner_exec,
            fs::perms::owner_exec);

  ContextMenuOptions cascade = EveryOptionOn(false);
  cascade.cascade = true;
  cascade.addItems[1] = cascade.extractionItems[1] = false;
  ASSERT_TRUE(Register(cascade).ok);
  for (const char* name : {"brontal-unzip.desktop", "brontal-zip-one.desktop", "brontal-zip-many.desktop"})
    ExpectGolden(Dolphin() / name, std::string("cascade/dolphin/") + name);
  ExpectGolden(Uca(), "cascade/uca.xml");
  // Registering again with item 1 off removes the file of the command no longer offered.
  EXPECT_FALSE(fs::exists(Nemo() / "brontal-zip1.nemo_action"));
}

// uca.xml is tracked through thunarFile and thunarIds rather than as a hashed file. That leaves 3
// Dolphin, 6 Nemo and 1 Nautilus file. A hex SHA-256 is 64 characters.
TEST_F(RegistrationTest, ManifestListsExactlyWhatWasWritten) {
  ASSERT_TRUE(Register(EveryOptionOn(false)).ok);
  const RegistrationManifest manifest = ReadRegistrationManifest();
  std::vector<std::string> listed;
  for (const WrittenFile& file : manifest.files) {
    listed.push_back(fs::relative(file.path, desktop_.data()).string());
    EXPECT_EQ(file.sha256.size(), 64u);
  }
  std::sort(listed.begin(), listed.end());
  std::vector<std::string> written = AllFiles();
  written.erase(std::remove(written.begin(), written.end(), "config/Thunar/uca.xml"), written.end());
  EXPECT_EQ(listed, written);
  EXPECT_EQ(listed.size(), 3u + 6u + 1u);
  EXPECT_EQ(manifest.thunarFile, Uca().string());
  EXPECT_EQ(manifest.thunarIds, (std::vector<std::string>{"brontal-unzip0", "brontal-unzip1",
                                                          "brontal-unzip2", "brontal-zip0",
                                                          "brontal-zip1", "brontal-zip2"}));
}

// Same file set, byte-identical uca.xml and still ten listed files: the second run replaces rather
// than adds.
TEST_F(RegistrationTest, RegisteringTwiceIsRegisteringOnce) {
  ASSERT_TRUE(Register(EveryOptionOn(true)).ok);
  const std::vector<std::string> once = AllFiles();
  const std::string uca = WholeFile(Uca());
  ASSERT_TRUE(Register(EveryOptionOn(true)).ok);
  EXPECT_EQ(AllFiles(), once);
  EXPECT_EQ(WholeFile(Uca()), uca);
  EXPECT_EQ(ReadRegistrationManifest().files.size(), 10u);
}

// A first installation's options offer all three zip and unzip commands in
// every file manager, the third zip command ("...named after them") included.
TEST_F(RegistrationTest, TheFirstOptionsOfferEveryCommandEverywhere) {
  ASSERT_TRUE(WriteDefaultContextMenuOptions());
  ASSERT_TRUE(Register(ReadContextMenuOptions()).ok);
  const std::string named = "Brontal Zip-In-Place files to a ZIP named after them";
  EXPECT_NE(WholeFile(Dolphin() / "brontal-zip-one.desktop").find("Name=" + named), std::string::npos);
  EXPECT_NE(WholeFile(Dolphin() / "brontal-zip-many.desktop").find("Name=" + named), std::string::npos);
  EXPECT_NE(WholeFile(Nemo() / "brontal-zip2.nemo_action").find("Name=" + named), std::string::npos);
  const std::vector<std::string> ids = ActionIds(Uca());
  for (const char* id : {"brontal-zip0", "brontal-zip1", "brontal-zip2", "brontal-unzip0", "brontal-unzip1",
                         "brontal-unzip2"})
    EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
}

// Registering with usage off undoes the earlier registration, down to deleting the manifest key.
TEST_F(RegistrationTest, MenusOffLeaveNoActionFiles) {
  ASSERT_TRUE(Register(EveryOptionOn(false)).ok);
  ContextMenuOptions off = EveryOptionOn(false);
  off.usage = false;
  ASSERT_TRUE(Register(off).ok);
  EXPECT_EQ(AllFiles(), std::vector<std::string>{});
  EXPECT_TRUE(ReadRegistrationManifest().empty());
}

// The user's two actions come first because ours are appended. Two plus six gives eight.
TEST_F(RegistrationTest, UsersThunarActionsSurviveRegisterAndUnregister) {
  WriteText(Uca(), kUserUca);
  ASSERT_TRUE(Register(EveryOptionOn(false)).ok);
  std::vector<std::string> ids = ActionIds(Uca());
  ASSERT_EQ(ids.size(), 8u);
  EXPECT_EQ(ids[0], "1234567890123456-1");
  EXPECT_EQ(ids[1], "1234567890123456-2");
  EXPECT_EQ(ids[2], "brontal-unzip0");

  const RegistrationReport report = UnregisterContextMenu();
  EXPECT_TRUE(report.ok);
  // After unregistering, the user's text is as the parser re-serialises it, and only uca.xml is
  // left.
  EXPECT_EQ(WholeFile(Uca()), AsRewritten(kUserUca));
  EXPECT_EQ(AllFiles(), std::vector<std::string>{"config/Thunar/uca.xml"});
}

// A broken uca.xml stays byte-identical and produces a "Thunar:" report line naming the file. It
// also records no Thunar ids, while other formats are still written.
TEST_F(RegistrationTest, AMalformedUcaXmlIsLeftAloneAndReported) {
  const std::string broken = "<actions><action><name>half";
  WriteText(Uca(), broken);
  const RegistrationReport report = Register(EveryOptionOn(false));
  EXPECT_FALSE(report.ok);
  EXPECT_EQ(WholeFile(Uca()), broken);
  bool named = false;
  for (const std::string& line : report.lines) named |= line.find("Thunar:") == 0 && line.find("uca.xml") != std::string::npos;
  EXPECT_TRUE(named);
  EXPECT_TRUE(ReadRegistrationManifest().thunarIds.empty());
  EXPECT_TRUE(fs::exists(Dolphin() / "brontal-unzip.desktop")) << "other formats still written";
}

// The seeded file keeps the system's two actions after unregistering, so it is not deleted.
TEST_F(RegistrationTest, AMissingUcaXmlStartsFromTheSystemsOne) {
  WriteText(desktop_.systemConfig() / "Thunar/uca.xml", kUserUca);
  ASSERT_TRUE(Register(EveryOptionOn(false)).ok);
  EXPECT_EQ(ActionIds(Uca()).size(), 8u);
  ASSERT_TRUE(UnregisterContextMenu().ok);
  EXPECT_EQ(ActionIds(Uca()),
            (std::vector<std::string>{"1234567890123456-1", "1234567890123456-2"}));
}

// The folders registration made go with its files; one that was there before
// (the user's Nemo actions) stays.
TEST_F(RegistrationTest, UnregisterRemovesTheFoldersItMadeAndKeepsTheOthers) {
  // Made beforehand, so registration did not create it and must not remove it.
  fs::create_directories(Nemo());
  ASSERT_TRUE(Register(EveryOptionOn(true)).ok);
  const RegistrationReport report = UnregisterContextMenu();
  EXPECT_TRUE(report.ok);
  EXPECT_EQ(AllFiles(), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(Dolphin()));
  // The Dolphin folder's parent was created too, so it goes as well.
  EXPECT_FALSE(fs::exists(Dolphin().parent_path())) << "kio, made for the service menus";
  EXPECT_TRUE(fs::is_directory(Nemo()));
  EXPECT_FALSE(fs::exists(Uca().parent_path()));
  EXPECT_TRUE(fs::is_directory(desktop_.data()));
  EXPECT_TRUE(fs::is_directory(desktop_.config()));
  EXPECT_TRUE(ReadRegistrationManifest().empty());
  // A second unregister with an empty manifest still succeeds.
  EXPECT_TRUE(UnregisterContextMenu().ok) << "nothing registered";
}

// The hash no longer matches, so the file stays. The report names it, and the manifest keeps just
// that entry for a later attempt.
TEST_F(RegistrationTest, AFileEditedSinceIsKeptAndReported) {
  ASSERT_TRUE(Register(EveryOptionOn(false)).ok);
  const fs::path edited = Nemo() / "brontal-zip1.nemo_action";
  WriteText(edited, WholeFile(edited) + "Separator=true\n");
  const RegistrationReport report = UnregisterContextMenu();
  EXPECT_FALSE(report.ok);
  EXPECT_EQ(AllFiles(), std::vector<std::string>{"nemo/actions/brontal-zip1.nemo_action"});
  bool named = false;
  for (const std::string& line : report.lines) named |= line.find(edited.string()) != std::string::npos;
  EXPECT_TRUE(named);
  ASSERT_EQ(ReadRegistrationManifest().files.size(), 1u);
  EXPECT_EQ(ReadRegistrationManifest().files[0].path, edited.string());
}

// Every format's command, as its file manager reads it back, is the launcher
// with fixed words and then the selection.
TEST_F(RegistrationTest, CommandsReadBackAsTheLaunchersArgumentVector) {
  // Nemo and Thunar parse with GLib's shell rules, as sh does for these words.
  const auto shellWords = [](const std::string& line) {
    // Lets sh split the words: each word of "for a in ..." is printed on its own line.
    const ProcessResult result =
        RunProcess({"sh", "-c", "for a in " + line + "; do printf '%s\\n' \"$a\"; done"});
    std::vector<std::string> words;
    std::istringstream in(result.out);
    for (std::string word; std::getline(in, word);) words.push_back(word);
    return words;
  };
  const auto withoutSelection = [](const std::string& line) {
    // " %F" is three characters, hence the substr.
    EXPECT_TRUE(line.ends_with(" %F")) << line;
    return line.substr(0, line.size() - 3);
  };

  // A quote, double quotes and $HOME would break or expand if the command were quoted wrongly.
  const std::string quoteDollar = "/opt/it's \"odd\" $HOME/BrontalInPlaceCntxMenu";
  ASSERT_TRUE(RegisterContextMenu(EveryOptionOn(false), {quoteDollar, ""}).ok);
  const std::string nemo =
      shell::ReadKeyFileValue(Nemo() / "brontal-zip2.nemo_action", "Nemo Action", "Exec");
  std::string unescaped;  // the key file's string escapes
  // Drops each backslash and keeps the next character as written: "\\" becomes "\". A trailing
  // lone backslash is kept.
  for (size_t i = 0; i < nemo.size(); ++i)
    unescaped += nemo[i] == '\\' && i + 1 < nemo.size() ? nemo[++i] : nemo[i];
  EXPECT_EQ(shellWords(withoutSelection(unescaped)),
            (std::vector<std::string>{quoteDollar, "--run", "zip", "2", "--"}));

  // A '%' in the path: Dolphin and Thunar double it, Nemo cannot hold it.
  const std::string percent = "/opt/it's \"odd\" $HOME 100%/BrontalInPlaceCntxMenu";
  const RegistrationReport report = RegisterContextMenu(EveryOptionOn(false), {percent, ""});
  // Nemo cannot hold the '%', so registration fails and no Nemo file is left, while Dolphin's Exec
  // still parses back to the path.
  EXPECT_FALSE(report.ok);
  EXPECT_EQ(desktop_.FilesUnder(Nemo()), std::vector<std::string>{});
  EXPECT_EQ(shell::ParseExecValue(shell::ReadKeyFileValue(Dolphin() / "brontal-zip-many.desktop",
                                                          "Desktop Action zip2", "Exec")),
            (std::vector<std::string>{percent, "--run", "zip", "2", "--", "%F"}));
  const std::string uca = WholeFile(Uca());
  // The search starts at the zip2 id, so it finds that action's command, which follows its
  // unique-id; 9 is the length of "<command>".
  const size_t start = uca.find("<command>", uca.find("brontal-zip2")) + 9;
  std::string command = uca.substr(start, uca.find("</command>", start) - start);
  // Erases one '%' of each pair, then steps past the kept one: "%%%%" becomes "%%".
  for (size_t at = 0; (at = command.find("%%", at)) != std::string::npos;) command.erase(at++, 1);
  EXPECT_EQ(shellWords(withoutSelection(command)),
            (std::vector<std::string>{percent, "--run", "zip", "2", "--"}));
}

}  // namespace
