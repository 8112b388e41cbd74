// What a start of the in-place program asks for, from its arguments
// "PATH [N]": the unzip dialog for a ZIP, the zip dialog for a list file
// (the list's kind in place of N) or for any other item, or nothing.
#pragma once

#include <string>
#include <vector>

enum class InPlaceDialog { kNothing, kUnzip, kZip };

struct InPlaceCommand {
  InPlaceDialog dialog = InPlaceDialog::kNothing;
  std::string path;                // the archive or the single item, absolute
  int number = 0;                  // N (0, 1, 2), or the list's kind
  std::vector<std::string> items;  // what the zip dialog adds
  bool fromList = false;
};

// A name whose extension, cut to four characters, is ".zip" in any case
// (so "report.zipx" too).
bool HasZipExtension(const std::string& path);

// `args` without the program's name. A list file is read and deleted here; a
// damaged one, a number other than 0, 1 or 2, or no path give kNothing.
InPlaceCommand ReadInPlaceCommand(const std::vector<std::string>& args);
