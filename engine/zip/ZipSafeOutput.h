// Where the zip kit writes extracted entries: through the safe-extraction helper,
// which confines names to the destination and asks the overwrite question (272).
#pragma once

#include "SafeExtract.h"
#include "ZipKit.h"

class ZipSafeOutput : public ZipOutput {
 public:
  // The kit gives names with "/" between folders (a DOS host's "\" turned so
  // already): any "\" left is part of a name.
  explicit ZipSafeOutput(SafeExtractor& extractor, bool hasHost)
      : extractor_(extractor), hasHost_(hasHost) {
    extractor_.KeepBackslashInNames();
  }

  int BeginFile(const ZipEntryInfo& entry, std::unique_ptr<ZipFileSink>* sink) override;
  int MakeFolder(const ZipEntryInfo& entry) override;
  int MakeSymlink(const ZipEntryInfo& entry, std::string_view target) override;
  int MakeDelayedLinks(const std::function<void(const std::string& name, int code)>& told) override {
    return extractor_.MakeDelayedLinks(told);
  }
  std::string TargetKey(const ZipEntryInfo& entry) const override;

 private:
  SafeExtractor& extractor_;
  bool hasHost_;
};
