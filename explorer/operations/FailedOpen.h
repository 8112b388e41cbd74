// What the explorer says when a file does not open as an archive, and whether
// it is then offered for adding to a new ZIP.
#pragma once

#include <string>

struct FailedOpenTexts {
  std::string heading;
  std::string message;
};

// The could-not-load box: the fixed heading and message, naming the kind the
// file's name gives (a ZIP's exactly as they stand), where the file is damaged
// or no archive at all; the reader's own reason under them, or alone where it
// is something else (a later volume without its first, a named pipe ...).
FailedOpenTexts DescribeFailedOpen(const std::string& path, int result);

// Only a file that is no archive of a kind the suite reads is offered for
// adding: not what is no file, not a volume whose first is missing, not a
// damaged archive (its content starts as one of those kinds does).
bool OffersAddingAfterFailedOpen(const std::string& path, int result);
