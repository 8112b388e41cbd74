// What the explorer says when a file does not open as an archive, and whether
// it is then offered for adding to a new ZIP.
#pragma once

#include <string>

struct FailedOpenTexts {
  std::string heading;
  std::string message;
  bool asksToAdd = false;  // the message asks whether to add the file to a new ZIP (Yes, No)
};

// The could-not-load box, its heading true for the reason: a file that is no
// archive of a kind the suite reads is asked whether it goes into a new ZIP; a
// damaged one gets the fixed heading and message naming the kind the file's
// name gives (a ZIP's exactly as they stand) with the reader's reason under
// them; anything else (no permission, a named pipe, a later volume without its
// first ...) is told as a file that could not be opened, with its reason.
FailedOpenTexts DescribeFailedOpen(const std::string& path, int result);

// Only a file that is no archive of a kind the suite reads is offered for
// adding: not what is no file, not a volume whose first is missing, not a
// damaged archive (its content starts as one of those kinds does).
bool OffersAddingAfterFailedOpen(const std::string& path, int result);
