/*
 * Turns a command string into arguments and the arguments into one LhaCommand record.
 * SplitLhaCommandLine handles the single-string form; ParseLhaArguments then reads the command,
 * switches, archive and names in order, with ApplySwitch setting one field per switch.
 */
#include "LhaCommand.h"

#include <charconv>

#include "UnLha32.h"

std::vector<std::string> SplitLhaCommandLine(std::string_view text) {
  std::vector<std::string> args;
  std::string current;
  bool inArgument = false;
  bool quoted = false;
  for (const char c : text) {
    // A quote toggles grouping and is dropped, but still starts an argument, so a bare pair of
    // quotes yields an empty argument.
    if (c == '"') {
      quoted = !quoted;
      inArgument = true;
    } else if (!quoted && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
      // Only a started argument is pushed, so runs of blanks add nothing.
      if (inArgument) args.push_back(std::move(current));
      current.clear();
      inArgument = false;
    } else {
      current += c;
      inArgument = true;
    }
  }
  if (inArgument) args.push_back(std::move(current));
  return args;
}

namespace {

bool ApplySwitch(std::string_view sw, LhaCommand& out) {
  if (sw == "-r") {
    out.recurse = true;
  } else if (sw == "-d1") {
    out.folderEntries = true;
  } else if (sw == "-z") {
    out.store = true;
  } else if (sw == "-x1" || sw == "-x0") {
    // The last of -x1 and -x0 wins: "-x1 -x0" leaves keepPaths false and namesOnly true.
    out.keepPaths = sw == "-x1";
    out.namesOnly = sw == "-x0";
  } else if (sw.size() > 2 && sw.substr(0, 2) == "-w") {
    out.workFolder = sw.substr(2);
  } else if (sw.size() > 2 && sw.substr(0, 2) == "-i") {
    uint32_t value = 0;
    // The digits must fill the rest of the switch: "-i12" sets 12, while "-i1x" or a value beyond
    // 32 bits is a syntax error.
    const auto [end, ec] = std::from_chars(sw.data() + 2, sw.data() + sw.size(), value);
    if (ec != std::errc() || end != sw.data() + sw.size()) return false;
    out.index = value;
  } else if (sw == "-p" || sw == "-p1" || sw == "-p2" || sw == "-n" || sw == "-n1" ||
             sw == "-n2" || sw == "-+") {
    // Accepted for callers of this interface; they change nothing here.
  } else {
    return false;
  }
  return true;
}

}  // namespace

int ParseLhaArguments(const std::vector<std::string>& args, bool withCommand, LhaCommand& out) {
  // Reset so no field from an earlier parse survives.
  out = LhaCommand{};
  size_t i = 0;
  if (withCommand) {
    if (args.empty()) return UNLHA_ERROR_SYNTAX;
    out.command = args[0];
    if (out.command != "a" && out.command != "d") return UNLHA_ERROR_SYNTAX;
    i = 1;
  }
  bool switchesEnded = false;
  bool haveArchive = false;
  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!switchesEnded && arg == "--") {
      switchesEnded = true;
    } else if (!switchesEnded && arg.size() > 1 && arg[0] == '-') {
      if (!ApplySwitch(arg, out)) return UNLHA_ERROR_SYNTAX;
    } else if (!haveArchive) {
      out.archive = arg;
      haveArchive = true;
    } else {
      out.names.push_back(arg);
    }
  }
  if (!haveArchive || out.archive.empty()) return UNLHA_ERROR_SYNTAX;
  if (out.names.empty()) return UNLHA_ERROR_SYNTAX;
  // Without a command, exactly one name is allowed.
  if (!withCommand && out.names.size() != 1) return UNLHA_ERROR_SYNTAX;
  return UNLHA_OK;
}
