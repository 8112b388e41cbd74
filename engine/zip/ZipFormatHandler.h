// ZIP and JAR behind the format handler interface: each operation runs one
// command of the zip kit with the request's callback as its host.
#pragma once

#include <memory>

#include "FormatHandler.h"

class ZipFormatHandler final : public IFormatHandler {
 public:
  explicit ZipFormatHandler(int type);

  FormatCapabilities Capabilities() const override;
  bool Identify(const std::string& path, unsigned* entryCount) override;
  int IdentifyWithReason(const std::string& path, unsigned* entryCount,
                         EngineHostCallback callback = nullptr) override;
  int List(const std::string& path, std::vector<ArchiveItem>& items,
           EngineHostCallback callback) override;
  int ListTo(const std::string& path, const ArchiveItemSink& sink, unsigned* entryCount,
             EngineHostCallback callback) override;
  int Test(const std::string& path, EngineHostCallback callback) override;
  int Test(const TestRequest& request) override;
  int Extract(const ExtractRequest& request) override;
  int Add(const AddRequest& request) override;
  int Delete(const DeleteRequest& request) override;
  int Info(const std::string& path, ArchiveTotals& info, std::string& comment) override;
  int ReadComment(const std::string& path, std::string* comment) override;

 private:
  int type_;
};

// The handler of every type the zip adapter carries (ZIP, JAR: one record).
std::shared_ptr<IFormatHandler> MakeZipFormatHandler();
