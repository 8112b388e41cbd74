/*
 * Collects the names an archive listing reports, through a host callback, into whichever list a
 * live WizardListTarget has installed in a file-level pointer.
 */
#include "WizardListCallback.h"

#include "ArchiveOperationDispatcher.h"
#include "ArchiveRecords.h"
#include "ZipFormatHandler.h"

namespace {

std::vector<std::string>* collecting = nullptr;

}  // namespace

int WizardListCallback(int code, const char* text, int, void*, OverwriteQueryInfo*, int, int,
                       std::string* strA, std::string*, int*) {
  // With no target installed every report is dropped.
  if (collecting == nullptr) return 0;
  switch (code) {
    case EHC_FOUND_ITEM:
      if (strA != nullptr) collecting->push_back(*strA);
      break;
    case 1281:
      if (text != nullptr) collecting->push_back(text);
      break;
    case 1284: collecting->clear(); break;
    default: break;
  }
  return 0;
}

// The previous target is saved and restored on destruction, so nested targets unwind in order.
WizardListTarget::WizardListTarget(std::vector<std::string>* names) : previous_(collecting) {
  collecting = names;
}

WizardListTarget::~WizardListTarget() { collecting = previous_; }

ArchiveListing ListArchiveForWizard(const std::string& path, std::vector<ArchiveItem>* entries,
                                    std::vector<std::string>* names) {
  names->clear();
  entries->clear();
  WizardListTarget target(names);
  ArchiveOperationDispatcher dispatcher(MakeZipFormatHandler(), &WizardListCallback, nullptr);
  const int type = ZipAdapterTypeOfName(path);
  ArchiveListing listing;
  listing.result = dispatcher.ListEntries(path, entries, &listing.count, &type, &WizardListCallback);
  // A failed listing reports no entries even if some were counted.
  if (listing.result != 0) listing.count = 0;
  return listing;
}
