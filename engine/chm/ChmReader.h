// Lists, tests and extracts the objects of a compiled help file as archive
// entries. Internal objects (the "::DataSpace/" and "::Transform/" storage) are
// counted but not listed; folders are listed but never written.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "FormatHandler.h"

class ChmArchive;

class CChmReader : public IFormatHandler {
 public:
  // Gives the ratio estimates of larger objects (the format stores no packed
  // sizes); any value will do, tests pass a fixed sequence.
  using RandomSource = std::function<unsigned()>;

  explicit CChmReader(RandomSource random = {});

  FormatCapabilities Capabilities() const override { return ArchiveCapabilitiesOf(ARCHIVE_CHM); }
  bool Identify(const std::string& path, unsigned* entryCount) override;
  int List(const std::string& path, std::vector<ArchiveItem>& items,
           EngineHostCallback callback) override;
  int Test(const std::string& path, EngineHostCallback callback) override;
  int Extract(const ExtractRequest& request) override;
  int Info(const std::string& path, ArchiveTotals& info, std::string& comment) override;

 private:
  int Walk(const std::string& path, const ExtractRequest* request, EngineHostCallback callback);

  RandomSource random_;
};
