// Listing an archive for the archive-name page: through the operation
// dispatcher, with the host callback that collects the names it reports.
#pragma once

#include <string>
#include <vector>

#include "ArchiveRecords.h"
#include "EngineHostCallback.h"
#include "WizardPageChecks.h"

// Code 288 adds the entry name (strA) to the collecting list, 1281 adds the
// text, 1284 empties the list; every other code is ignored. Always 0.
int WizardListCallback(int code, const char* text, int percent, void* context,
                       OverwriteQueryInfo* itemInfo, int itemPercent, int totalPercent,
                       std::string* strA, std::string* strB, int* reply);

// The list WizardListCallback fills while this object lives.
class WizardListTarget {
 public:
  explicit WizardListTarget(std::vector<std::string>* names);
  ~WizardListTarget();
  WizardListTarget(const WizardListTarget&) = delete;
  WizardListTarget& operator=(const WizardListTarget&) = delete;

 private:
  std::vector<std::string>* previous_;
};

// Lists `path` as a ZIP (JAR by its extension) archive: its entries and the
// names the callback collected.
ArchiveListing ListArchiveForWizard(const std::string& path, std::vector<ArchiveItem>* entries,
                                    std::vector<std::string>* names);
