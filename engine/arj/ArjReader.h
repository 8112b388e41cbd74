// The ARJ format handler: lists, tests and extracts through ArjArchive, reports
// each entry through the host callback and writes through SafeExtractor.
#pragma once

#include <string>
#include <vector>

#include "FormatHandler.h"

struct ArjEntry;

class CArjReader : public IFormatHandler {
 public:
  FormatCapabilities Capabilities() const override { return ArchiveCapabilitiesOf(ARCHIVE_ARJ); }
  bool Identify(const std::string& path, unsigned* entryCount) override;
  int List(const std::string& path, std::vector<ArchiveItem>& items,
           EngineHostCallback callback) override;
  int Test(const std::string& path, EngineHostCallback callback) override;
  int Extract(const ExtractRequest& request) override;
  int Info(const std::string& path, ArchiveTotals& info, std::string& comment) override;

 private:
  // The listing record of one entry, with its texts.
  ArchiveItem MakeItem(const ArjEntry& entry) const;
};
