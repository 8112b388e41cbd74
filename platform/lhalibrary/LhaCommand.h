// Command strings and argument vectors of the library's calls, parsed into one
// record. The quote rules are the library's own (see UnLha32.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct LhaCommand {
  std::string command;  // "a", "d"; empty for extraction
  std::string archive;
  std::vector<std::string> names;
  bool recurse = false;        // -r
  bool folderEntries = false;  // -d1
  bool store = false;          // -z
  bool keepPaths = false;      // -x1
  bool namesOnly = false;      // -x0: file names alone, no folders
  std::string workFolder;      // -wFOLDER
  std::optional<uint32_t> index;  // -iN
};

// Splits a command string into arguments: blanks separate, double quotes group.
std::vector<std::string> SplitLhaCommandLine(std::string_view text);

// UNLHA_OK or UNLHA_ERROR_SYNTAX. With `withCommand` the first argument is the command.
int ParseLhaArguments(const std::vector<std::string>& args, bool withCommand, LhaCommand& out);
