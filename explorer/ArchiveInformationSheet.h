// The archive information sheet: the "General" facts page and the "Comment"
// page. Returns what the user did with the comment; writing it is the caller's.
#pragma once

#include <string>

#include "ArchiveRecords.h"

class wxWindow;

struct ArchiveInformationResult {
  bool confirmed = false;       // closed with OK
  bool commentChanged = false;  // and the comment page was edited
  std::string comment;
};

// `startPage` 0 facts, 1 comment, -1 the page shown last.
ArchiveInformationResult ShowArchiveInformation(wxWindow* parent, const ArchiveTotals& totals,
                                                int startPage, const std::string& helpFile);
