// LHA and LZH archives through UnLha32Dll: listing with the library's find
// calls, testing and extraction by streaming each member from the library into
// SafeExtractor (never whole in memory), adding and deleting through the library's command
// call with every name as an argument of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FormatHandler.h"
#include "UnLha32Library.h"

class SafeExtractor;

class CLhaAdapter : public IFormatHandler {
 public:
  explicit CLhaAdapter(std::string libraryPath);

  FormatCapabilities Capabilities() const override { return ArchiveCapabilitiesOf(ARCHIVE_LHA); }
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
    std::string libraryName;  // as stored: extraction confines it (item.name drops a leading "/")
    uint32_t index = 0;
    uint32_t kind = 0;
    uint32_t unixMode = 0;
    int64_t modified = 0;
  };

  // The found member's whole name: the record's field holds only its first 512 bytes.
  std::string FullName(HARC archive, const INDIVIDUALINFO& info) const;
  int Walk(const std::string& path, EngineHostCallback callback, const ExtractRequest* request);
  int ListEntries(const std::string& path, std::vector<ArchiveItem>* items,
                  EngineHostCallback callback);
  // Streams one member into `write` (false stops); an ArchiveResult code.
  int TakeOut(const std::string& archive, const Entry& entry,
              const std::function<bool(const void* data, size_t size)>& write);
  // Tests or extracts one entry as far as must stay in entry order (questions,
  // folders, links); `reason` gets what went wrong, for the status line. A file's
  // data is left to `*job`, which may run on another thread and ends between
  // blocks once `stopped` is set; the file it wrote is put in place by
  // `*commit`, in entry order, once every entry before it went in.
  int StartEntry(const std::string& archive, const Entry& entry, SafeExtractor* extractor,
                 std::string* reason, std::function<int()>* job, std::function<int()>* commit,
                 const std::atomic<bool>* stopped = nullptr);
  // Runs an add or delete; files an add left out are told through `callback`.
  int RunCommand(std::vector<std::string> args, EngineHostCallback callback);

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
