/*
 * Tests the two front stages of the command interface: SplitLhaCommandLine turns one command
 * string into arguments, and ParseLhaArguments sorts those arguments into command, switches,
 * archive and names, or rejects them with UNLHA_ERROR_SYNTAX.
 */
#include <gtest/gtest.h>

#include "LhaCommand.h"
#include "UnLha32.h"

TEST(LhaCommand, SplitsWithTheLibrarysQuoteRules) {
  struct Case {
    const char* text;
    std::vector<std::string> args;
  };
  // In these cases a quote pair joins onto the text around it, and an empty pair still gives an
  // empty argument. A backslash before a closing quote stays literal, an unclosed quote runs to
  // the end, and blank input gives no arguments.
  const Case cases[] = {
      {"a -r  arc.lzh\tb", {"a", "-r", "arc.lzh", "b"}},
      {R"(d "my archive.lzh" "a b.txt")", {"d", "my archive.lzh", "a b.txt"}},
      {R"(x a"b c"d "" e)", {"x", "ab cd", "", "e"}},
      {R"("C:\dir\" next)", {R"(C:\dir\)", "next"}},
      {R"(a "unterminated rest)", {"a", "unterminated rest"}},
      {"   ", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitLhaCommandLine(c.text), c.args) << c.text;
  }
}

TEST(LhaCommand, ParsesSwitchesArchiveAndNames) {
  LhaCommand cmd;
  // With true the first argument is the command. Everything after "--" is a name, so "-y" is kept
  // as a name rather than read as a switch.
  ASSERT_EQ(ParseLhaArguments({"a", "-r", "-n1", "-n2", "-d1", "arc.lzh", "x", "--", "-y"}, true, cmd),
            UNLHA_OK);
  EXPECT_EQ(cmd.command, "a");
  EXPECT_TRUE(cmd.recurse);
  EXPECT_TRUE(cmd.folderEntries);
  EXPECT_EQ(cmd.archive, "arc.lzh");
  EXPECT_EQ(cmd.names, (std::vector<std::string>{"x", "-y"}));

  // With false the first argument is the archive; -p2 and -+ are accepted, and -i12 sets index.
  // The same cmd is reused, yet names holds only "name", so a parse replaces earlier names.
  ASSERT_EQ(ParseLhaArguments({"arc.lzh", "name", "-p2", "-+", "-i12"}, false, cmd), UNLHA_OK);
  EXPECT_EQ(cmd.index.value_or(0), 12u);
  EXPECT_EQ(cmd.names, (std::vector<std::string>{"name"}));

  // In order: unknown command, no names, unknown switch, no archive, and an index switch without
  // digits.
  const std::vector<std::vector<std::string>> bad = {
      {"q", "arc.lzh", "x"}, {"a", "arc.lzh"}, {"a", "-k", "arc.lzh", "x"}, {"d"}, {"a", "-ix", "arc.lzh", "x"}};
  for (const auto& args : bad) EXPECT_EQ(ParseLhaArguments(args, true, cmd), UNLHA_ERROR_SYNTAX);
  EXPECT_EQ(ParseLhaArguments({"arc.lzh", "a", "b"}, false, cmd), UNLHA_ERROR_SYNTAX);
}
