/*
 * Turns the program's arguments into a command. A path with a .zip extension opens the unzip
 * dialog, a list file that reads cleanly opens the zip dialog for its paths, and any other path
 * opens the zip dialog for that one item.
 */
#include "InPlaceCommand.h"

#include <filesystem>

#include "InPlaceListFile.h"

namespace {

// Relative paths resolve against the working directory and lose trailing slashes; "/" stays as it
// is.
std::string AbsolutePath(const std::string& path) {
  std::string absolute = std::filesystem::absolute(path).lexically_normal().string();
  while (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();
  return absolute;
}

// Accepts only one digit from 0 to 2; "10" or an empty text fails, and the command stays kNothing.
bool ReadNumber(const std::string& text, int* number) {
  if (text.size() != 1 || text[0] < '0' || text[0] > '2') return false;
  *number = text[0] - '0';
  return true;
}

}  // namespace

bool HasZipExtension(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a folder name, so "/a.zip/b" is not a ZIP.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  const std::string extension = path.substr(dot, 4);
  if (extension.size() != 4) return false;
  static const char kZip[] = ".zip";
  for (size_t i = 0; i < 4; ++i) {
    char c = extension[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kZip[i]) return false;
  }
  return true;
}

InPlaceCommand ReadInPlaceCommand(const std::vector<std::string>& args) {
  InPlaceCommand command;
  int number = 0;
  if (args.empty() || args.size() > 2 || args[0].empty()) return command;
  if (args.size() == 2 && !ReadNumber(args[1], &number)) return command;
  const std::string path = AbsolutePath(args[0]);
  if (HasZipExtension(path)) {
    command.dialog = InPlaceDialog::kUnzip;
    command.path = path;
    command.number = number;
    return command;
  }
  InPlaceList list;
  // The list file is read and deleted here; anything that is not a list falls through to the
  // single-item zip below.
  switch (inplace_list::ReadAndDelete(path, &list)) {
    case inplace_list::ReadResult::kDamaged:
      return command;
    case inplace_list::ReadResult::kRead:
      if (list.kind < 0 || list.kind > 2) return command;
      command.dialog = InPlaceDialog::kZip;
      command.number = list.kind;
      command.items = std::move(list.paths);
      command.fromList = true;
      return command;
    case inplace_list::ReadResult::kNotAList:
      break;
  }
  command.dialog = InPlaceDialog::kZip;
  command.path = path;
  command.number = number;
  command.items = {path};
  return command;
}
