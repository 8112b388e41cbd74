// Lists, tests and extracts cabinets. Every operation is one walk of the
// cabinet decompression interface whose per-file notification decides whether
// a file is listed, decompressed into nothing (test) or written out.
#pragma once

#include <string>
#include <vector>

#include "CabinetDecompression.h"
#include "FormatHandler.h"

class CCabAdapter final : public IFormatHandler {
 public:
  FormatCapabilities Capabilities() const override { return ArchiveCapabilitiesOf(ARCHIVE_CAB); }
  bool Identify(const std::string& path, unsigned* entryCount) override;
  int List(const std::string& path, std::vector<ArchiveItem>& items,
           EngineHostCallback callback) override;
  int Test(const std::string& path, EngineHostCallback callback) override;
  int Extract(const ExtractRequest& request) override;
  int Info(const std::string& path, ArchiveTotals& info, std::string& comment) override;

  struct Walk;
  static FdiHandle OnCabinetNotify(FdiNotificationType type, FdiNotification* notification);

 private:
  int RunWalk(const std::string& path, Walk& walk);
};
