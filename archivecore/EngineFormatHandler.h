// The engine library's formats behind the format handler interface: one type
// code of the engine object, so the dispatcher asks every format the same way.
#pragma once

#include "FormatHandler.h"
#include "IArchiveEngine.h"

class EngineFormatHandler final : public IFormatHandler {
 public:
  // `host`: the callback of operations whose request carries none (Info).
  EngineFormatHandler(IArchiveEngine* engine, int type, EngineHostCallback host)
      : engine_(engine), type_(type), host_(host) {}

  FormatCapabilities Capabilities() const override;
  bool Identify(const std::string& path, unsigned* entryCount) override;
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

 private:
  IArchiveEngine* engine_;  // not owned
  int type_;
  EngineHostCallback host_;
};
