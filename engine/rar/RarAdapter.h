// Lists, tests and extracts RAR archives through the RAR library. Every file
// written goes through the safe-extraction helper: the library hands the data
// to our callback instead of writing files itself.
#pragma once

#include <string>
#include <vector>

#include "FormatHandler.h"
#include "SafeExtract.h"
#include "UnRarLibrary.h"

class CRarAdapter final : public IFormatHandler {
 public:
  explicit CRarAdapter(std::string libraryPath);

  FormatCapabilities Capabilities() const override { return ArchiveCapabilitiesOf(ARCHIVE_RAR); }
  bool Identify(const std::string& path, unsigned* entryCount) override;
  int List(const std::string& path, std::vector<ArchiveItem>& items,
           EngineHostCallback callback) override;
  int Test(const std::string& path, EngineHostCallback callback) override;
  int Extract(const ExtractRequest& request) override;
  int Info(const std::string& path, ArchiveTotals& info, std::string& comment) override;

  // The library's callback: data of the file being tested or extracted, and
  // password requests, which are passed to the host.
  static int OnRarCallback(unsigned message, intptr_t userData, intptr_t p1, intptr_t p2);

  // The state of one operation, which the library's callback reaches.
  struct Walk {
    EngineHostCallback callback = nullptr;
    ExtractedFile* output = nullptr;  // null while testing: the data is only checked
    int writeError = AR_OK;
    std::string password;
    unsigned entryCount = 0;
    unsigned seen = 0;
    bool cancelled = false;
    bool firstVolumeMissing = false;  // a later volume was opened without its set's first
    std::string missingVolume;        // the volume the library said it lacks
    bool missingVolumeTold = false;

    int Percent() const;
    // A non-zero host result stops the walk.
    bool Report(int code, const std::string& text, int percent, int itemPercent = 0,
                int totalPercent = 0);
    int Result(int libraryResult) const;
    // Keeps the worse result.
    int Record(int worst, int libraryResult);
  };

 private:
  int ListInto(const std::string& path, std::vector<ArchiveItem>& items,
               EngineHostCallback callback, ArchiveTotals& totals, std::string& comment);
  void* Open(const std::string& path, unsigned mode, Walk* walk, std::string* comment, int* result,
             unsigned* flags = nullptr);

  CUnRarLibrary library_;
  unsigned lastEntryCount_ = 0;
};
