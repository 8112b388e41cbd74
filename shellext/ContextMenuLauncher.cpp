#include "ContextMenuLauncher.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "InPlaceListFile.h"
#include "ProgramLauncher.h"

namespace {

namespace fs = std::filesystem;

std::string Absolute(const std::string& path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  return error ? std::string() : absolute.lexically_normal().string();
}

void AppendJsonString(std::string* out, std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  *out += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      *out += '\\';
      *out += c;
    } else if (byte < 0x20) {
      *out += "\\u00";
      *out += kHex[byte >> 4];
      *out += kHex[byte & 15];
    } else {
      *out += c;
    }
  }
  *out += '"';
}

}  // namespace

LaunchStatus RunContextMenuCommand(MenuMode mode, int commandNumber,
                                   const std::vector<std::string>& paths,
                                   const ContextMenuOptions& options,
                                   const std::string& programFolder, std::string* error) {
  std::vector<std::string> absolute;
  for (const std::string& path : paths) {
    const std::string full = path.empty() ? std::string() : Absolute(path);
    struct stat st {};
    if (full.empty() || lstat(full.c_str(), &st) != 0) {
      *error = "no such file or folder: " + path;
      return kLaunchRefused;
    }
    if (full.size() > inplace_list::kMaxPathLength) {
      *error = "path too long: " + path;
      return kLaunchRefused;
    }
    absolute.push_back(full);
  }
  const ContextMenuModel model = BuildContextMenuModel(absolute, options);
  const ContextMenuCommand* chosen = nullptr;
  if (model.mode == mode) {
    for (const ContextMenuCommand& command : model.commands) {
      if (command.commandNumber == commandNumber) chosen = &command;
    }
  }
  if (chosen == nullptr) {
    *error = "the selection does not offer " + std::string(MenuModeWord(mode)) + " command " +
             std::to_string(commandNumber);
    return kLaunchRefused;
  }

  std::string argument = absolute.front();
  bool wroteList = false;
  if (absolute.size() > 1) {
    argument = inplace_list::Write(InPlaceList{chosen->listKind, absolute});
    if (argument.empty()) {
      *error = "cannot write the list file in the private runtime folder";
      return kLaunchFailed;
    }
    wroteList = true;
  }
  const std::string program = programFolder + "/" + chosen->programFile;
  const int started =
      shell::StartProgram(program, {argument, std::to_string(chosen->commandNumber)});
  if (started != shell::kStarted) {
    if (wroteList) unlink(argument.c_str());
    *error = "cannot start " + program;
    return kLaunchFailed;
  }
  return kLaunchStarted;
}

std::string OwnProgramPath() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? std::string() : self.string();
}

std::string OwnProgramFolder() {
  return fs::path(OwnProgramPath()).parent_path().string();
}

std::string ContextMenuModelJson(const ContextMenuModel& model, const std::string& iconFile) {
  if (model.commands.empty()) return "{}\n";
  std::string out = "{\"mode\":";
  AppendJsonString(&out, MenuModeWord(model.mode));
  out += ",\"cascade\":";
  out += model.cascade ? "true" : "false";
  out += ",\"caption\":";
  AppendJsonString(&out, model.submenuCaption);
  out += ",\"icon\":";
  AppendJsonString(&out, model.showIcons ? iconFile : std::string());
  out += ",\"commands\":[";
  for (size_t i = 0; i < model.commands.size(); ++i) {
    const ContextMenuCommand& command = model.commands[i];
    if (i > 0) out += ',';
    out += "{\"number\":" + std::to_string(command.commandNumber) + ",\"label\":";
    AppendJsonString(&out, command.label);
    out += ",\"help\":";
    AppendJsonString(&out, command.helpText);
    out += '}';
  }
  out += "]}\n";
  return out;
}
