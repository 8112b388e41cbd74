/*
 * Exercises the registry API against a private hive that each test's TemporaryHive member sets up
 * through BRONTAL_HIVE_DIR. Tests open keys through Create, which records every handle so that
 * TearDown closes them. Spawn starts the separate writer program with this process's environment,
 * so it writes into the same hive, and WaitExit collects its status. Two tests use them to check
 * that concurrent writers lose nothing and that a writer killed while saving leaves whole values
 * and an intact SQLite file. The other tests cover name matching, value types, deletion,
 * enumeration order, hive locations and failures.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <thread>

#include "Registry.h"
#include "TemporaryHive.h"

// Handed to posix_spawn so the child inherits BRONTAL_HIVE_DIR and opens this test's hive rather
// than the user's.
extern char** environ;

namespace {

// gtest builds one fixture per test, so every test gets a fresh, empty hive. TearDown runs before
// the members are destroyed, so every recorded handle is closed before TemporaryHive releases idle
// hives and removes the folder.
class RegistryTest : public ::testing::Test {
 protected:
  // Records the handle even when creation fails, because EXPECT_EQ does not stop the test; the
  // caller then gets nullptr.
  HKEY Create(std::string_view path) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKey(HKEY_CURRENT_USER, path, &key), ERROR_SUCCESS);
    opened_.push_back(key);
    return key;
  }
  void TearDown() override {
    for (HKEY key : opened_) RegCloseKey(key);
  }

  TemporaryHive hive_;
  // Every handle here is closed in TearDown; a test that closes one itself must first drop it from
  // the list, as the bad-handle test does.
  std::vector<HKEY> opened_;
};

// Runs REGISTRY_TEST_WRITER with `args`, which is taken by value so that the char pointers in argv
// stay valid through posix_spawn. With `stdoutFd`, the child's standard output goes into a pipe
// whose read end is returned there.
pid_t Spawn(std::vector<std::string> args, int* stdoutFd = nullptr) {
  args.insert(args.begin(), REGISTRY_TEST_WRITER);
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int pipeFds[2] = {-1, -1};
  if (stdoutFd) {
    EXPECT_EQ(pipe(pipeFds), 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    // The child needs only the write end, so it closes its copy of the read end.
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  }
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  if (stdoutFd) {
    // The parent closes its write end, so once the child exits a read on the pipe returns end of
    // file instead of blocking.
    close(pipeFds[1]);
    *stdoutFd = pipeFds[0];
  }
  return pid;
}

// The child's exit code, or -1 when it ended by a signal, as after the SIGKILL in the save test.
int WaitExit(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Key and value names match ignoring case, also for Ä and ä, and ignoring a trailing backslash, so
// the second set replaces the first value instead of adding one.
TEST_F(RegistryTest, CaseAndTrailingSeparatorVariantsNameOneKeyAndOneValue) {
  HKEY key = Create("SOFTWARE\\Brontal\\Ärger");
  HKEY same = nullptr;
  ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, "software\\BRONTAL\\ärger\\", &same), ERROR_SUCCESS);
  opened_.push_back(same);

  ASSERT_EQ(RegSetString(key, "LastFolder", "/a"), ERROR_SUCCESS);
  ASSERT_EQ(RegSetString(same, "LASTFOLDER\\", "/b"), ERROR_SUCCESS);
  std::string text;
  ASSERT_EQ(RegGetString(key, "lastfolder", &text), ERROR_SUCCESS);
  EXPECT_EQ(text, "/b");

  std::string name;
  ASSERT_EQ(RegEnumValue(key, 0, &name), ERROR_SUCCESS);
  EXPECT_EQ(name, "LastFolder");  // the name keeps the case it was created with
  EXPECT_EQ(RegEnumValue(key, 1, &name), ERROR_NO_MORE_ITEMS);

  // With a fresh hive, Software holds only the Brontal key made above.
  HKEY parent = Create("Software\\");
  ASSERT_EQ(RegEnumKey(parent, 0, &name), ERROR_SUCCESS);
  EXPECT_EQ(name, "Brontal");
  EXPECT_EQ(RegEnumKey(parent, 1, &name), ERROR_NO_MORE_ITEMS);
  EXPECT_TRUE(registry::SameName("Settings\\WarningMessageBxs", "settings\\warningmessagebxs\\"));
}

// Each type written with its setter reads back unchanged.
TEST_F(RegistryTest, EveryValueTypeRoundTripsAndAWrongTypeIsRefused) {
  HKEY key = Create("Software\\Types");
  ASSERT_EQ(RegSetString(key, "Sz", "Grüße"), ERROR_SUCCESS);
  ASSERT_EQ(RegSetString(key, "Expand", "$HOME/x", REG_EXPAND_SZ), ERROR_SUCCESS);
  ASSERT_EQ(RegSetDword(key, "Dword", 0xFFFFFFFEu), ERROR_SUCCESS);
  ASSERT_EQ(RegSetMultiString(key, "Multi", {"one", "two"}), ERROR_SUCCESS);
  const uint8_t bytes[] = {0, 1, 0, 255};
  ASSERT_EQ(RegSetValue(key, "Binary", REG_BINARY, bytes, sizeof bytes), ERROR_SUCCESS);
  // A zero-length binary value with no data pointer is stored and reads back empty.
  ASSERT_EQ(RegSetValue(key, "Empty", REG_BINARY, nullptr, 0), ERROR_SUCCESS);
  // A writer that counts the terminator reads back the same text.
  ASSERT_EQ(RegSetValue(key, "Counted", REG_SZ, "abc", 4), ERROR_SUCCESS);

  std::string text;
  uint32_t dword = 0;
  std::vector<std::string> texts;
  std::vector<uint8_t> data;
  uint32_t type = 0;
  EXPECT_EQ(RegGetString(key, "Sz", &text), ERROR_SUCCESS);
  EXPECT_EQ(text, "Grüße");
  // A REG_EXPAND_SZ value reads back as stored, with $HOME not expanded.
  EXPECT_EQ(RegGetString(key, "Expand", &text), ERROR_SUCCESS);
  EXPECT_EQ(text, "$HOME/x");
  EXPECT_EQ(RegGetDword(key, "Dword", &dword), ERROR_SUCCESS);
  EXPECT_EQ(dword, 0xFFFFFFFEu);
  EXPECT_EQ(RegGetMultiString(key, "Multi", &texts), ERROR_SUCCESS);
  EXPECT_EQ(texts, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(RegQueryValue(key, "Binary", &type, &data), ERROR_SUCCESS);
  EXPECT_EQ(type, uint32_t{REG_BINARY});
  EXPECT_EQ(data, std::vector<uint8_t>(bytes, bytes + 4));
  EXPECT_EQ(RegQueryValue(key, "Empty", &type, &data), ERROR_SUCCESS);
  EXPECT_TRUE(data.empty());
  EXPECT_EQ(RegGetString(key, "Counted", &text), ERROR_SUCCESS);
  EXPECT_EQ(text, "abc");

  // A getter for another type fails with ERROR_INVALID_PARAMETER, and a missing name fails with
  // ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(RegGetDword(key, "Sz", &dword), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegGetString(key, "Dword", &text), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegGetDword(key, "Missing", &dword), ERROR_FILE_NOT_FOUND);
  // Deleting matches the name ignoring case; a second delete finds nothing.
  EXPECT_EQ(RegDeleteValue(key, "SZ"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValue(key, "Sz"), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, DeletingKeysAndTreesAndHandlesOfDeletedKeys) {
  HKEY deep = Create("Software\\Tree\\A\\B\\C");
  ASSERT_EQ(RegSetDword(deep, "V", 1), ERROR_SUCCESS);
  HKEY tree = Create("Software\\Tree");

  // RegDeleteKey removes only a key without subkeys. The path is relative to the handle, so tree
  // plus A\B\C names the deep key.
  EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\Tree"), ERROR_KEY_HAS_CHILDREN);
  EXPECT_EQ(RegDeleteKey(tree, "A\\B\\C"), ERROR_SUCCESS);
  // A handle to a deleted key fails with ERROR_KEY_DELETED rather than writing anywhere.
  EXPECT_EQ(RegSetDword(deep, "V", 2), ERROR_KEY_DELETED);

  Create("Software\\Tree\\A\\B\\C");
  EXPECT_EQ(RegSetDword(deep, "V", 3), ERROR_KEY_DELETED) << "a new key of the same name is another key";
  // RegDeleteTree removes the key with everything below it, matching the path ignoring case.
  EXPECT_EQ(RegDeleteTree(HKEY_CURRENT_USER, "software\\tree"), ERROR_SUCCESS);
  HKEY gone = nullptr;
  EXPECT_EQ(RegOpenKey(HKEY_CURRENT_USER, "Software\\Tree\\A", &gone), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteTree(HKEY_CURRENT_USER, "Software\\Tree"), ERROR_FILE_NOT_FOUND);

  // Emptying a key through its handle keeps the key itself.
  HKEY kept = Create("Software\\Kept\\Sub");
  RegSetDword(kept, "V", 1);
  HKEY keptParent = Create("Software\\Kept");
  EXPECT_EQ(RegDeleteTree(keptParent, ""), ERROR_SUCCESS);
  std::string name;
  EXPECT_EQ(RegEnumKey(keptParent, 0, &name), ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(RegSetDword(keptParent, "Still", 1), ERROR_SUCCESS);
}

// Subkeys enumerate in name order ignoring case (created Gamma, alpha, Beta; read alpha, Beta,
// Gamma), while values enumerate in the order they were first set.
TEST_F(RegistryTest, EnumerationOrderIsStable) {
  for (const char* name : {"Gamma", "alpha", "Beta"}) Create(std::string("Software\\Order\\") + name);
  HKEY key = Create("Software\\Order");
  for (const char* name : {"Zeta", "Eta", "Theta"}) RegSetDword(key, name, 1);
  RegSetDword(key, "Zeta", 2);  // replacing keeps the value's place

  std::vector<std::string> keys, values;
  std::string name;
  for (uint32_t i = 0; RegEnumKey(key, i, &name) == ERROR_SUCCESS; ++i) keys.push_back(name);
  for (uint32_t i = 0; RegEnumValue(key, i, &name) == ERROR_SUCCESS; ++i) values.push_back(name);
  EXPECT_EQ(keys, (std::vector<std::string>{"alpha", "Beta", "Gamma"}));
  EXPECT_EQ(values, (std::vector<std::string>{"Zeta", "Eta", "Theta"}));
}

TEST_F(RegistryTest, HiveLocationsAndPrivateFiles) {
  EXPECT_EQ(registry::HiveFile(HKEY_CURRENT_USER), hive_.folder() + "/user.hive");
  EXPECT_EQ(registry::HiveFile(HKEY_LOCAL_MACHINE), hive_.folder() + "/machine.hive");

  // Reading an absent hive creates nothing.
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, "Software", &key), ERROR_FILE_NOT_FOUND);
  EXPECT_NE(access(registry::HiveFile(HKEY_LOCAL_MACHINE).c_str(), F_OK), 0);

  Create("Software");
  struct stat info {};
  ASSERT_EQ(stat(registry::HiveFile(HKEY_CURRENT_USER).c_str(), &info), 0);
  // The hive file is readable and writable only by its owner.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // Without BRONTAL_HIVE_DIR, the hives lie under XDG_CONFIG_HOME; for root, the machine hive
  // moves to /var/lib/brontal.
  unsetenv("BRONTAL_HIVE_DIR");
  setenv("XDG_CONFIG_HOME", "/nonexistent/config", 1);
  EXPECT_EQ(registry::HiveFile(HKEY_CURRENT_USER), "/nonexistent/config/brontal/user.hive");
  if (geteuid() != 0)
    EXPECT_EQ(registry::HiveFile(HKEY_LOCAL_MACHINE), "/nonexistent/config/brontal/machine.hive");
  else
    EXPECT_EQ(registry::HiveFile(HKEY_LOCAL_MACHINE), "/var/lib/brontal/machine.hive");
  unsetenv("XDG_CONFIG_HOME");
  // Puts the private folder back so the rest of the test and TearDown work on this test's hive.
  setenv("BRONTAL_HIVE_DIR", hive_.folder().c_str(), 1);
}

TEST_F(RegistryTest, BadHandlesAndDamagedHiveFilesFailCleanly) {
  HKEY key = Create("Software\\X");
  // The handle is closed by hand below, so TearDown must not close it again.
  opened_.clear();
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegSetDword(key, "V", 1), ERROR_INVALID_HANDLE);
  // HKEY_CLASSES_ROOT and nullptr are refused as value handles, just like a closed one.
  EXPECT_EQ(RegSetDword(HKEY_CLASSES_ROOT, "V", 1), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegSetDword(nullptr, "V", 1), ERROR_INVALID_HANDLE);

  // A machine hive full of text cannot be read as a hive: creating a key fails with ERROR_BADDB
  // and leaves the output handle nullptr.
  std::ofstream(registry::HiveFile(HKEY_LOCAL_MACHINE)) << std::string(4096, 'x');
  HKEY machine = nullptr;
  EXPECT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, "Software", &machine), ERROR_BADDB);
  EXPECT_EQ(machine, nullptr);
}

// Two writers each set 1000 differently prefixed DWORDs on one key at the same time; 2000 distinct
// names afterwards means no write replaced another's.
TEST_F(RegistryTest, TwoProgramsWritingOneHiveLoseNothing) {
  const pid_t first = Spawn({"values", "First", "1000"});
  const pid_t second = Spawn({"values", "Second", "1000"});
  EXPECT_EQ(WaitExit(first), 0);
  EXPECT_EQ(WaitExit(second), 0);

  HKEY key = Create("Software\\Brontal\\Test");
  std::set<std::string> names;
  std::string name;
  for (uint32_t i = 0; RegEnumValue(key, i, &name) == ERROR_SUCCESS; ++i) names.insert(name);
  EXPECT_EQ(names.size(), 2000u);
  uint32_t value = 0;
  EXPECT_EQ(RegGetDword(key, "First999", &value), ERROR_SUCCESS);
  EXPECT_EQ(value, 999u);
  EXPECT_EQ(RegGetDword(key, "Second0", &value), ERROR_SUCCESS);
  EXPECT_EQ(value, 0u);
}

// In each round, the writer saves ten blobs per generation, each blob filled with one byte. It is
// killed 3, then 10, then 17 ms after reporting its first finished generation. Every blob must
// still be full size and hold a single byte throughout, and the hive must still take a write.
TEST_F(RegistryTest, AProgramKilledWhileSavingLeavesOldOrNewValues) {
  constexpr size_t kBlobSize = 256 * 1024;
  for (int round = 0; round < 3; ++round) {
    int output = -1;
    const pid_t writer = Spawn({"saves", std::to_string(kBlobSize)}, &output);
    char line[32] = {};
    // Blocks until the writer prints its first generation, so all ten blobs exist before the kill.
    ASSERT_GT(read(output, line, sizeof line - 1), 0) << "the writer saved nothing";
    std::this_thread::sleep_for(std::chrono::milliseconds(7 * round + 3));
    kill(writer, SIGKILL);
    WaitExit(writer);
    close(output);

    HKEY key = Create("Software\\Brontal\\Test");
    for (int i = 0; i < 10; ++i) {
      std::vector<uint8_t> data;
      uint32_t type = 0;
      ASSERT_EQ(RegQueryValue(key, "Blob" + std::to_string(i), &type, &data), ERROR_SUCCESS);
      ASSERT_EQ(data.size(), kBlobSize);
      EXPECT_EQ(std::count(data.begin(), data.end(), data[0]), static_cast<long>(kBlobSize))
          << "value " << i << " is half written";
    }
    ASSERT_EQ(RegSetDword(key, "AfterKill", 1), ERROR_SUCCESS);
  }
  // Closes the handles and releases idle hives before SQLite opens the hive file directly, and its
  // integrity check must answer ok.
  for (HKEY key : opened_) RegCloseKey(key);
  opened_.clear();
  registry::ReleaseIdleHives();

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(registry::HiveFile(HKEY_CURRENT_USER).c_str(), &db), SQLITE_OK);
  sqlite3_stmt* check = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
  sqlite3_finalize(check);
  sqlite3_close(db);
}

}  // namespace
