// Registration with the file managers in private XDG folders.
#include <gtest/gtest.h>

#include <array>

#include <regex>

#include "CntxMenuTestSupport.h"
#include "DesktopEntry.h"
#include "ExtensionRegistration.h"
#include "InPlaceListFile.h"
#include "ContextMenuOptions.h"
#include "RegistrationManifest.h"
#include "ThunarActionsFile.h"

using namespace cntxmenu_test;

namespace {

// Expected copies of the written files, under subfolders for each option set; ExpectGolden
// compares with them.
const fs::path kGolden = fs::path(BRONTAL_SOURCE_ROOT) / "shellext/tests/golden";
// A launcher path with a space in it, so every format's command must quote it.
constexpr char kLauncher[] = "/opt/brontal suite/bin/BrontalInPlaceCntxMenu";
constexpr char kIcon[] = "/opt/brontal suite/bin/brontal-cntxmenu.svg";

// Two user actions: one holds an escaped ampersand, and empty icon and description elements, which
// AsRewritten puts in their short form.
constexpr char kUserUca[] = R"XML(<?xml version="1.0" encoding="UTF-8"?>
<actions>
<action>
	<icon>utilities-terminal</icon>
	<name>Open Terminal Here</name>
	<unique-id>1234567890123456-1</unique-id>
	<command>exo-open --working-directory %f --launch TerminalEmulator</command>
	<description>Example for a custom action</description>
	<patterns>*</patterns>
	<startup-notify/>
	<directories/>
</action>
<action>
	<icon></icon>
	<name>Count &amp; say</name>
	<unique-id>1234567890123456-2</unique-id>
	<command>wc -l %F</command>
	<description></description>
	<patterns>*.txt</patterns>
	<text-files/>
</action>
</actions>
)XML";

// The user's file as it comes back through the XML writer: the same elements,
// empty ones in their short form.
std::string AsRewritten(const std::string& xml) {
  // A back-reference makes only a matching empty pair collapse, e.g. "<icon></icon>" becomes
  // "<icon/>"; names of lower-case letters and hyphens only.
  return std::regex_replace(xml, std::regex("<([a-z-]+)></\\1>"), "<$1/>");
}

// The unique ids of the file's actions, in order, read as Thunar's text.
std::vector<std::string> ActionIds(const fs::path& file) {
  const std::string text = ReadText(file);
  // Non-greedy across newlines, so each action is matched on its own, even with several actions in
  // the file.
  static const std::regex kAction("<action>([\\s\\S]*?)</action>");
  static const std::regex kId("<unique-id>\\s*([^<]*?)\\s*</unique-id>");
  std::vector<std::string> ids;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kAction); it != std::sregex_iterator(); ++it) {
    std::smatch id;
    const std::string body = (*it)[1];
    // An action without a unique-id gives an empty string, so the list keeps one entry per action.
    ids.push_back(std::regex_search(body, id, kId) ? id[1].str() : std::string());
  }
  return ids;
}

// Each format's location is given below the private desktop's data or config folder.
class RegistrationTest : public ::testing::Test {
 protected:
  fs::path Dolphin() const { return desktop_.data() / "kio/servicemenus"; }
  fs::path Nemo() const { return desktop_.data() / "nemo/actions"; }
  fs::path Uca() const { return desktop_.config() / "Thunar/uca.xml"; }
  fs::path Nautilus() const {
    return desktop_.data() / "nautilus-python/extensions/brontal_cntxmenu.py";
  }
  // Paths are relative to the data folder; those from the config folder get a "config/" prefix, so
  // the two sets cannot clash.
  std::vector<std::string> AllFiles() const {
    std::vector<std::string> files = desktop_.FilesUnder(desktop_.data());
    for (const std::string& file : desktop_.FilesUnder(desktop_.config())) files.push_back("config/" + file);
    return files;
  }
  RegistrationReport Register(const ContextMenuOptions& options, const std::string& icon = kIcon) {
    // The icon reaches registration only when showIcons is set; otherwise an empty icon is passed.
    return RegisterContextMenu(options, {kLauncher, options.showIcons ? icon : ""});
  }
  // Compares with the golden copy; BRONTAL_UPDATE_GOLDEN=1 rewrites it.
  void ExpectGolden(const fs::path& actual, const std::string& golden) {
    const std::string text = ReadText(actual);
    // Writing comes before the comparison, so an update run also passes its own checks.
    if (std::getenv("BRONTAL_UPDATE_GOLDEN") != nullptr) WriteText(kGolden / golden, text);
    // A missing golden file is a fatal failure, not a comparison with empty text.
    ASSERT_TRUE(fs::exists(kGolden / golden)) << golden;
    EXPECT_EQ(text, ReadText(kGolden / golden)) << golden;
  }

  PrivateDesktop desktop_;
};

// All three add items and all three extraction items on; cascade keeps its default.
ContextMenuOptions AllOn(bool icons) {
  ContextMenuOptions options;
  options.usage = true;
  options.showIcons = icons;
  options.addItems = {true, true, true};
  options.extractionItems = {true, true, true};
  return options;
}

TEST_F(RegistrationTest, WritesEveryFormatAsTheGoldenFilesShow) {
  ASSERT_TRUE(Register(AllOn(true)).ok);
  for (const char* name : {"brontal-unzip.desktop", "brontal-zip-one.desktop", "brontal-zip-many.desktop"})
    ExpectGolden(Dolphin() / name, std::string("plain-icons/dolphin/") + name);
  for (const char* name : {"unzip0", "unzip1", "unzip2", "zip0", "zip1", "zip2"}) {
    const std::string file = std::string("brontal-") + name + ".nemo_action";
    ExpectGolden(Nemo() / file, "plain-icons/nemo/" + file);
  }
  ExpectGolden(Uca(), "plain-icons/uca.xml");
  ExpectGolden(Nautilus(), "brontal_cntxmenu.py");
  // The Dolphin service menu file is written with the owner's execute bit set.
  EXPECT_EQ(fs::status(Dolphin() / "brontal-unzip.desktop").permissions() & fs::perms::owner_exec,
            fs::perms::owner_exec);

  ContextMenuOptions cascade = AllOn(false);
  cascade.cascade = true;
  // The chained assignment switches off item 1 of both the add and the extraction items.
  cascade.addItems[1] = cascade.extractionItems[1] = false;
  ASSERT_TRUE(Register(cascade).ok);
  for (const char* name : {"brontal-unzip.desktop", "brontal-zip-one.desktop", "brontal-zip-many.desktop"})
    ExpectGolden(Dolphin() / name, std::string("cascade/dolphin/") + name);
  ExpectGolden(Uca(), "cascade/uca.xml");
  // Registering again with zip item 1 off removes the Nemo file the first registration wrote for
  // it.
  EXPECT_FALSE(fs::exists(Nemo() / "brontal-zip1.nemo_action"));
}

TEST_F(RegistrationTest, ManifestListsExactlyWhatWasWritten) {
  ASSERT_TRUE(Register(AllOn(false)).ok);
  const RegistrationManifest manifest = ReadRegistrationManifest();
  std::vector<std::string> listed;
  for (const WrittenFile& file : manifest.files) {
    // Listed relative to the data folder to match AllFiles; uca.xml is tracked by thunarFile and
    // thunarIds instead.
    listed.push_back(fs::relative(file.path, desktop_.data()).string());
    // A SHA-256 digest written in hexadecimal is 64 characters.
    EXPECT_EQ(file.sha256.size(), 64u);
  }
  std::sort(listed.begin(), listed.end());
  std::vector<std::string> written = AllFiles();
  // uca.xml is dropped from AllFiles, since it is listed apart from the written files.
  written.erase(std::remove(written.begin(), written.end(), "config/Thunar/uca.xml"), written.end());
  EXPECT_EQ(listed, written);
  // Three Dolphin files, six Nemo actions and one Nautilus extension.
  EXPECT_EQ(listed.size(), 3u + 6u + 1u);
  EXPECT_EQ(manifest.thunarFile, Uca().string());
  EXPECT_EQ(manifest.thunarIds, (std::vector<std::string>{"brontal-unzip0", "brontal-unzip1",
                                                          "brontal-unzip2", "brontal-zip0",
                                                          "brontal-zip1", "brontal-zip2"}));
}

TEST_F(RegistrationTest, RegisteringTwiceIsRegisteringOnce) {
  ASSERT_TRUE(Register(AllOn(true)).ok);
  const std::vector<std::string> once = AllFiles();
  const std::string uca = ReadText(Uca());
  ASSERT_TRUE(Register(AllOn(true)).ok);
  EXPECT_EQ(AllFiles(), once);
  EXPECT_EQ(ReadText(Uca()), uca);
  // Still ten entries after two registrations: the second one replaces entries instead of adding
  // to them.
  EXPECT_EQ(ReadRegistrationManifest().files.size(), 10u);
}

TEST_F(RegistrationTest, MenusOffLeaveNoActionFiles) {
  ASSERT_TRUE(Register(AllOn(false)).ok);
  ContextMenuOptions off = AllOn(false);
  off.usage = false;
  // With usage off, registering removes what the earlier registration wrote and empties the
  // manifest.
  ASSERT_TRUE(Register(off).ok);
  EXPECT_EQ(AllFiles(), std::vector<std::string>{});
  EXPECT_TRUE(ReadRegistrationManifest().empty());
}

TEST_F(RegistrationTest, UsersThunarActionsSurviveRegisterAndUnregister) {
  WriteText(Uca(), kUserUca);
  ASSERT_TRUE(Register(AllOn(false)).ok);
  std::vector<std::string> ids = ActionIds(Uca());
  // The two user actions plus six of ours; the user's stay first and ours come after them.
  ASSERT_EQ(ids.size(), 8u);
  EXPECT_EQ(ids[0], "1234567890123456-1");
  EXPECT_EQ(ids[1], "1234567890123456-2");
  EXPECT_EQ(ids[2], "brontal-unzip0");

  const RegistrationReport report = UnregisterContextMenu();
  EXPECT_TRUE(report.ok);
  // Unregistering leaves the user's file as the XML writer rewrites it, and nothing else remains.
  EXPECT_EQ(ReadText(Uca()), AsRewritten(kUserUca));
  EXPECT_EQ(AllFiles(), std::vector<std::string>{"config/Thunar/uca.xml"});
}

TEST_F(RegistrationTest, AMalformedUcaXmlIsLeftAloneAndReported) {
  // An action that is never closed, so the file cannot be parsed.
  const std::string broken = "<actions><action><name>half";
  WriteText(Uca(), broken);
  const RegistrationReport report = Register(AllOn(false));
  EXPECT_FALSE(report.ok);
  EXPECT_EQ(ReadText(Uca()), broken);
  bool named = false;
  // A line counts only if it starts with "Thunar:" and names uca.xml.
  for (const std::string& line : report.lines) named |= line.find("Thunar:") == 0 && line.find("uca.xml") != std::string::npos;
  EXPECT_TRUE(named);
  // No Thunar ids are recorded when the merge fails.
  EXPECT_TRUE(ReadRegistrationManifest().thunarIds.empty());
  EXPECT_TRUE(fs::exists(Dolphin() / "brontal-unzip.desktop")) << "other formats still written";
}

TEST_F(RegistrationTest, AMissingUcaXmlStartsFromTheSystemsOne) {
  // Only the system config folder has a uca.xml; registration starts from its actions.
  WriteText(desktop_.systemConfig() / "Thunar/uca.xml", kUserUca);
  ASSERT_TRUE(Register(AllOn(false)).ok);
  EXPECT_EQ(ActionIds(Uca()).size(), 8u);
  ASSERT_TRUE(UnregisterContextMenu().ok);
  // After unregistering, the user's file keeps just the two actions that came from the system
  // file.
  EXPECT_EQ(ActionIds(Uca()),
            (std::vector<std::string>{"1234567890123456-1", "1234567890123456-2"}));
}

// The folders registration made go with its files; one that was there before
// (the user's Nemo actions) stays.
TEST_F(RegistrationTest, UnregisterRemovesTheFoldersItMadeAndKeepsTheOthers) {
  // Made before registering, so this folder is the user's and must stay after unregistering.
  fs::create_directories(Nemo());
  ASSERT_TRUE(Register(AllOn(true)).ok);
  const RegistrationReport report = UnregisterContextMenu();
  EXPECT_TRUE(report.ok);
  EXPECT_EQ(AllFiles(), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(Dolphin()));
  // The kio folder made for the service menus goes too, though only servicemenus lies below it.
  EXPECT_FALSE(fs::exists(Dolphin().parent_path())) << "kio, made for the service menus";
  EXPECT_TRUE(fs::is_directory(Nemo()));
  EXPECT_FALSE(fs::exists(Uca().parent_path()));
  EXPECT_TRUE(fs::is_directory(desktop_.data()));
  EXPECT_TRUE(fs::is_directory(desktop_.config()));
  EXPECT_TRUE(ReadRegistrationManifest().empty());
  // Unregistering with nothing registered still succeeds.
  EXPECT_TRUE(UnregisterContextMenu().ok) << "nothing registered";
}

TEST_F(RegistrationTest, AFileEditedSinceIsKeptAndReported) {
  ASSERT_TRUE(Register(AllOn(false)).ok);
  const fs::path edited = Nemo() / "brontal-zip1.nemo_action";
  WriteText(edited, ReadText(edited) + "Separator=true\n");
  const RegistrationReport report = UnregisterContextMenu();
  // The edit makes unregistering report failure; the edited file stays and its path is named in
  // the report.
  EXPECT_FALSE(report.ok);
  EXPECT_EQ(AllFiles(), std::vector<std::string>{"nemo/actions/brontal-zip1.nemo_action"});
  bool named = false;
  for (const std::string& line : report.lines) named |= line.find(edited.string()) != std::string::npos;
  EXPECT_TRUE(named);
  // The manifest then lists only the kept file, so a later unregister still knows it.
  ASSERT_EQ(ReadRegistrationManifest().files.size(), 1u);
  EXPECT_EQ(ReadRegistrationManifest().files[0].path, edited.string());
}

// Every format's command, as its file manager reads it back, is the launcher
// with fixed words and then the selection.
TEST_F(RegistrationTest, CommandsReadBackAsTheLaunchersArgumentVector) {
  // Nemo and Thunar parse with GLib's shell rules, as sh does for these words.
  const auto shellWords = [](const std::string& line) {
    // The line goes into an unquoted for-list, so sh splits it into words and removes quotes; each
    // word is printed on its own line.
    const ProcessResult result =
        RunProcess({"sh", "-c", "for a in " + line + "; do printf '%s\\n' \"$a\"; done"});
    std::vector<std::string> words;
    std::istringstream in(result.out);
    for (std::string word; std::getline(in, word);) words.push_back(word);
    return words;
  };
  const auto withoutSelection = [](const std::string& line) {
    // Every command must end in " %F"; the three characters are cut before the words are split.
    EXPECT_TRUE(line.ends_with(" %F")) << line;
    return line.substr(0, line.size() - 3);
  };

  // A single quote, double quotes, a dollar and a space: $HOME must come back literally, so it
  // must be escaped from expansion.
  const std::string quoteDollar = "/opt/it's \"odd\" $HOME/BrontalInPlaceCntxMenu";
  ASSERT_TRUE(RegisterContextMenu(AllOn(false), {quoteDollar, ""}).ok);
  const std::string nemo =
      shell::ReadKeyFileValue(Nemo() / "brontal-zip2.nemo_action", "Nemo Action", "Exec");
  std::string unescaped;  // the key file's string escapes
  // Each backslash is dropped and the character after it kept as is, e.g. two backslashes become
  // one; a lone final backslash stays.
  for (size_t i = 0; i < nemo.size(); ++i)
    unescaped += nemo[i] == '\\' && i + 1 < nemo.size() ? nemo[++i] : nemo[i];
  EXPECT_EQ(shellWords(withoutSelection(unescaped)),
            (std::vector<std::string>{quoteDollar, "--run", "zip", "2", "--"}));

  // A '%' in the path: Dolphin and Thunar double it, Nemo cannot hold it.
  const std::string percent = "/opt/it's \"odd\" $HOME 100%/BrontalInPlaceCntxMenu";
  // The '%' makes the report fail and leaves no Nemo file, while Dolphin and Thunar are still
  // written.
  const RegistrationReport report = RegisterContextMenu(AllOn(false), {percent, ""});
  EXPECT_FALSE(report.ok);
  EXPECT_EQ(desktop_.FilesUnder(Nemo()), std::vector<std::string>{});
  // Dolphin's Exec, once parsed, keeps the literal '%' in the path and the %F code as its own
  // word.
  EXPECT_EQ(shell::ParseExecValue(shell::ReadKeyFileValue(Dolphin() / "brontal-zip-many.desktop",
                                                          "Desktop Action zip2", "Exec")),
            (std::vector<std::string>{percent, "--run", "zip", "2", "--", "%F"}));
  const std::string uca = ReadText(Uca());
  // The command element after brontal-zip2's id; nine is the length of "<command>".
  const size_t start = uca.find("<command>", uca.find("brontal-zip2")) + 9;
  std::string command = uca.substr(start, uca.find("</command>", start) - start);
  // Each "%%" becomes "%": one '%' is erased and at++ steps past the one kept, e.g. "100%%/"
  // becomes "100%/".
  for (size_t at = 0; (at = command.find("%%", at)) != std::string::npos;) command.erase(at++, 1);
  EXPECT_EQ(shellWords(withoutSelection(command)),
            (std::vector<std::string>{percent, "--run", "zip", "2", "--"}));
}

// The Dolphin zip action run as Dolphin runs it: %F becomes the selected paths.
TEST_F(RegistrationTest, DolphinZipActionHandsBothPathsToTheInPlaceProgram) {
  // The launcher beside recording stubs, so the started in-place program's arguments and list can
  // be read back.
  LauncherBesideStubs stubs(desktop_.root() / "bin");
  desktop_.SetAllOptionsOn();
  ASSERT_TRUE(RegisterContextMenu(AllOn(false), {stubs.launcher().string(), ""}).ok);
  const std::string blank = (desktop_.files() / "two words.txt").string();
  const std::string quote = (desktop_.files() / "it's.txt").string();
  WriteText(blank, "a");
  WriteText(quote, "b");

  std::vector<std::string> argv;
  for (const std::string& word : shell::ParseExecValue(shell::ReadKeyFileValue(
           Dolphin() / "brontal-zip-many.desktop", "Desktop Action zip0", "Exec"))) {
    // %F becomes one word for each selected path, as Dolphin passes them, so the space and the
    // quote need no shell quoting.
    if (word == "%F") argv.insert(argv.end(), {blank, quote});
    else argv.push_back(word);
  }
  ASSERT_EQ(RunProcess(argv).status, 0);
  const auto record = stubs.Record("BrontalInPlace");
  ASSERT_TRUE(record);
  // The item's number comes second; the list file says kind 0 and keeps both paths in order.
  EXPECT_EQ(record->argv.at(1), "0");
  const std::vector<uint8_t> bytes(record->list.begin(), record->list.end());
  const auto list = inplace_list::Decode(bytes);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->kind, 0);
  EXPECT_EQ(list->paths, (std::vector<std::string>{blank, quote}));
}

// The program itself, as setup and the settings run it.
TEST_F(RegistrationTest, RegisterAndUnregisterThroughTheProgram) {
  LauncherBesideStubs stubs(desktop_.root() / "bin");
  desktop_.SetAllOptionsOn();
  // Cascade and icons on, so the Dolphin files get a submenu key and icon keys.
  desktop_.SetOptions({{"CascadeMenus", 1}, {"ShowIconswMenus", 1}});
  WriteText(Uca(), kUserUca);
  const ProcessResult registered = RunProcess({stubs.launcher().string(), "--register"});
  EXPECT_EQ(registered.status, 0) << registered.out;
  // Each file manager's format is named in the program's output.
  for (const char* format : {"Dolphin:", "Nemo:", "Nautilus:", "Thunar:"})
    EXPECT_NE(registered.out.find(format), std::string::npos) << registered.out;
  EXPECT_EQ(shell::ReadKeyFileValue(Dolphin() / "brontal-zip-many.desktop", "Desktop Entry", "X-KDE-Submenu"),
            "Zip-In-Place, by Brontal");
  // The icon is the SVG beside the launcher in the stubs' bin folder.
  EXPECT_EQ(shell::ReadKeyFileValue(Dolphin() / "brontal-zip-many.desktop", "Desktop Action zip0", "Icon"),
            (desktop_.root() / "bin/brontal-cntxmenu.svg").string());
  EXPECT_NE(ReadText(Uca()).find("<submenu>Zip-In-Place, by Brontal</submenu>"), std::string::npos);

  const ProcessResult unregistered = RunProcess({stubs.launcher().string(), "--unregister"});
  EXPECT_EQ(unregistered.status, 0) << unregistered.out;
  EXPECT_EQ(ReadText(Uca()), AsRewritten(kUserUca));
  EXPECT_EQ(AllFiles(), std::vector<std::string>{"config/Thunar/uca.xml"});

  // Made before registering, so this folder stays after unregistering, and its mode can be changed
  // here.
  fs::create_directories(Dolphin());
  ASSERT_EQ(RunProcess({stubs.launcher().string(), "--register"}).status, 0);
  // Read and execute only: the files inside cannot be removed.
  fs::permissions(Dolphin(), fs::perms::owner_read | fs::perms::owner_exec);
  const ProcessResult blocked = RunProcess({stubs.launcher().string(), "--unregister"});
  // The mode is restored before any check, so the fixture can still remove the folder if a check
  // fails.
  fs::permissions(Dolphin(), fs::perms::owner_all);
  // Root ignores folder permissions, so the failure is checked only for other users.
  if (geteuid() != 0) {
    EXPECT_NE(blocked.status, 0) << "files that could not be removed remain";
    EXPECT_NE(blocked.out.find("brontal-zip-many.desktop"), std::string::npos) << blocked.out;
  }
}

// An account that never had the suite's settings: --register writes the
// installation's options and with them the unzip commands too.
TEST_F(RegistrationTest, RegisterOnAFreshAccountWritesTheDefaultsWithTheUnzipCommands) {
  LauncherBesideStubs stubs(desktop_.root() / "bin");
  // The account starts with no stored options.
  ASSERT_FALSE(ContextMenuOptionsStored());
  const ProcessResult registered = RunProcess({stubs.launcher().string(), "--register"});
  EXPECT_EQ(registered.status, 0) << registered.out;
  // A fresh account's output has no line telling the user to switch them all off.
  EXPECT_EQ(registered.out.find("switch them all off"), std::string::npos) << registered.out;
  EXPECT_TRUE(ContextMenuOptionsStored());
  const ContextMenuOptions options = ReadContextMenuOptions();
  EXPECT_TRUE(options.usage);
  // The stored defaults have usage on and all three extraction items on; the unzip Dolphin file
  // and Thunar's UnZIP action are written with them.
  EXPECT_EQ(options.extractionItems, (std::array<bool, 3>{true, true, true}));
  EXPECT_TRUE(fs::exists(Dolphin() / "brontal-unzip.desktop")) << registered.out;
  EXPECT_NE(ReadText(Uca()).find("UnZIP"), std::string::npos);
}

}  // namespace
