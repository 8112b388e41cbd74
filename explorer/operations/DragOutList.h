// What a drag of entries out of the list hands over. The desktop does not tell
// the source when the drop happens and targets may ask during the motion, so
// the first request extracts the selection once into a new private folder;
// later requests get the same list.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ArchiveRecords.h"

// The names, inside the extraction folder, of what extracting `rows` writes:
// the neutralised entry path; a folder row names its folder. Rows of the
// folder view are named inside `currentFolder`.
std::vector<std::string> DragOutNames(const std::vector<const ArchiveItem*>& rows,
                                      std::string_view currentFolder = {});

class DragOutList {
 public:
  // `makeFolder` gives a new private folder (empty on failure); `extract`
  // writes the selection there and answers 0 on success.
  DragOutList(std::vector<std::string> names, std::function<std::string()> makeFolder,
              std::function<int(const std::string& folder)> extract);

  // A text/uri-list of the extracted files that exist; empty when the
  // extraction failed or was cancelled.
  const std::string& UriList();
  bool extracted() const { return requested_ && !uriList_.empty(); }
  const std::string& folder() const { return folder_; }

 private:
  std::vector<std::string> names_;
  std::function<std::string()> makeFolder_;
  std::function<int(const std::string&)> extract_;
  bool requested_ = false;
  std::string folder_;
  std::string uriList_;
};
