// --register and --unregister, run as the program, beside files that are the
// user's: one of the suite's names made by the user, the user's edit of a file
// registration wrote, and a uca.xml that is a link into the user's own folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "DesktopEntry.h"
#include "LauncherStubs.h"
#include "WholeFile.h"

using namespace cntxmenu_test;

namespace {

using RegistrationKeepsUsersFiles = RegistrationDesktopTest;

bool NamesFile(const ProcessResult& result, const fs::path& file) {
  return result.out.find(file.string()) != std::string::npos;
}

// A file of one of the suite's names that the user made is neither replaced by
// --register nor removed by --unregister; each run names it. An edit of a file
// registration wrote survives a second --register.
TEST_F(RegistrationKeepsUsersFiles, AUsersFileOfOurNameAndAnEditOfOursStay) {
  LauncherBesideStubs stubs(desktop_.root() / "bin");
  desktop_.SetAllOptionsOn();
  const fs::path own = Nemo() / "brontal-zip0.nemo_action";
  const std::string users = "[Nemo Action]\nName=My own zip\nExec=myzip %F\nSelection=any\nExtensions=any;\n";
  WriteText(own, users);

  const ProcessResult registered = RunProcess({stubs.launcher().string(), "--register"});
  EXPECT_NE(registered.status, 0) << "a command not registered is said";
  EXPECT_TRUE(NamesFile(registered, own)) << registered.out;
  EXPECT_EQ(WholeFile(own), users);
  const fs::path ours = Nemo() / "brontal-zip1.nemo_action";
  ASSERT_TRUE(fs::exists(ours)) << "the other files are written";

  const std::string edited = WholeFile(ours) + "Separator=true\n";
  WriteText(ours, edited);
  const ProcessResult again = RunProcess({stubs.launcher().string(), "--register"});
  EXPECT_TRUE(NamesFile(again, ours)) << again.out;
  EXPECT_EQ(WholeFile(ours), edited);
  EXPECT_EQ(WholeFile(own), users);

  const ProcessResult unregistered = RunProcess({stubs.launcher().string(), "--unregister"});
  EXPECT_TRUE(NamesFile(unregistered, ours)) << unregistered.out;
  EXPECT_EQ(WholeFile(own), users);
  EXPECT_EQ(WholeFile(ours), edited);
  EXPECT_FALSE(fs::exists(Nemo() / "brontal-zip2.nemo_action")) << "an unchanged file of ours goes";
}

// A uca.xml that is a link stays a link: the user's actions in the file it
// leads to stay, ours are merged in there and taken out again; the file keeps
// its mode.
TEST_F(RegistrationKeepsUsersFiles, ALinkedUcaXmlIsWrittenThroughTheLink) {
  LauncherBesideStubs stubs(desktop_.root() / "bin");
  desktop_.SetAllOptionsOn();
  const fs::path real = desktop_.root() / "dotfiles/thunar-actions.xml";
  WriteText(real, kUserUca);
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_directories(Uca().parent_path());
  fs::create_symlink("../../dotfiles/thunar-actions.xml", Uca());

  const ProcessResult registered = RunProcess({stubs.launcher().string(), "--register"});
  EXPECT_EQ(registered.status, 0) << registered.out;
  EXPECT_TRUE(fs::is_symlink(Uca()));
  const std::string merged = WholeFile(real);
  EXPECT_NE(merged.find("brontal-zip0"), std::string::npos);
  EXPECT_NE(merged.find("1234567890123456-1"), std::string::npos) << "the user's actions stay";
  EXPECT_EQ(fs::status(real).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(std::distance(fs::directory_iterator(real.parent_path()), {}), 1) << "no temporary file left";

  const ProcessResult unregistered = RunProcess({stubs.launcher().string(), "--unregister"});
  EXPECT_EQ(unregistered.status, 0) << unregistered.out;
  EXPECT_TRUE(fs::is_symlink(Uca()));
  EXPECT_EQ(WholeFile(real), AsRewritten(kUserUca));
}

}  // namespace
