// LHA and LZH archives through UnLha32Dll: listing with the library's find
// calls, testing and extraction by taking each member into memory and writing
// it through SafeExtractor, adding and deleting through the library's command
// call with every name as an argument of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FormatHandler.h"
#include "UnLha32Library.h"

class CLhaAdapter : public IFormatHandler {
 public:
  explicit CLhaAdapter(std::string libraryPath);

  FormatCapabilities Capabilities() const override { return {true, true}; }
  bool Identify(const std::string& path, unsigned* entryCount) override;
  int List(const std::string& path, std::vector<ArchiveItem>& items,
           EngineHostCallback callback) override;
  int Test(const std::string& path, EngineHostCallback callback) override;
  int Extract(const ExtractRequest& request) override;
  int Add(const AddRequest& request) override;
  int Delete(const DeleteRequest& request) override;
  int Info(const std::string& path, ArchiveTotals& info, std::string& comment) override;

 private:
  // One member of the last listing, with what the library needs to take it out.
  struct Entry {
    ArchiveItem item;
    std::string libraryName;
    uint32_t index = 0;
    uint32_t kind = 0;
    uint32_t unixMode = 0;
    int64_t modified = 0;
  };

  struct MemberData {
    std::unique_ptr<uint8_t[]> bytes;  // reused while large enough
    uint64_t capacity = 0;
    size_t size = 0;
  };

  int Walk(const std::string& path, EngineHostCallback callback, const ExtractRequest* request);
  int ListEntries(const std::string& path, std::vector<ArchiveItem>* items,
                  EngineHostCallback callback);
  // Takes one member into `data`; an ArchiveResult code.
  int TakeOut(const std::string& archive, const Entry& entry, MemberData& data);
  int RunCommand(std::vector<std::string> args);

  CUnLha32Library library_;
  std::string lastPath_;
  std::vector<Entry> entries_;
  bool lastDamaged_ = false;
  unsigned lastCount_ = 0;
  ArchiveTotals totals_;
  std::string comment_;
};

// The ArchiveResult code for a result of the library.
int LhaResultToArchiveResult(int libraryResult);
