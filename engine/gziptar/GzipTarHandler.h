// GZIP and TAR archives through the gzip/tar kit, and adding to a TAR packed
// into GZIP. One handler class serves these types: it fills the kit's command records, runs them (add, extract, test and
// delete one at a time in the process) and turns the kit's three callbacks into
// host callback calls.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FormatHandler.h"
#include "GzipTarKit.h"

class GzipTarHandler final : public IFormatHandler {
 public:
  explicit GzipTarHandler(int type);

  FormatCapabilities Capabilities() const override;
  bool Identify(const std::string& path, unsigned* entryCount) override;
  int List(const std::string& path, std::vector<ArchiveItem>& items,
           EngineHostCallback callback) override;
  int IdentifyAndList(const std::string& path, const ArchiveItemSink& sink, unsigned* entryCount,
                      EngineHostCallback callback) override;
  int Test(const std::string& path, EngineHostCallback callback) override;
  int Extract(const ExtractRequest& request) override;
  int Add(const AddRequest& request) override;
  int Delete(const DeleteRequest& request) override;
  int Info(const std::string& path, ArchiveTotals& info, std::string& comment) override;

 private:
  bool IsGzip() const;
  gtkit::Callbacks KitCallbacks();
  // kitOperation: 256 test, 257 gzip extract, 258 tar extract.
  int RunLocked(gtkit::ExtractCommand& command, int kitOperation);
  int RunLocked(gtkit::CompressCommand& command);
  int AddToCompressedTar(const AddRequest& request, gtkit::CompressCommand& command);
  void TellWhereGzipWrote(const AddRequest& request) const;
  int ListTar(const std::string& path, std::vector<ArchiveItem>* items, ArchiveTotals& totals);
  // The kit's tar information run, or what the last probe of the same unchanged
  // file read (taken, so it is held no longer than until its listing).
  int TarEntries(const std::string& path, std::vector<gtkit::TarInfo>& entries, int64_t* count);

  // The host hears of the entry when the listing's percent moves on; false when it says stop.
  bool FoundItem(std::string_view name, int percent, int* lastPercent);
  static int ItemStatus(const char* text, int percent, int reserved, void* handler);
  static int OverallStatus(const char* text, int percent, int reserved, void* handler);
  static int Overwrite(gtkit::FileRecord* record, void* handler);
  static void ItemFailed(const char* name, int code, void* handler);
  static void ItemWarning(const char* text, void* handler);

  int type_;
  EngineHostCallback callback_ = nullptr;
  int kitOperation_ = 0;
  int64_t lastEntryCount_ = 0;
  int overwriteMode_ = 0;  // 0 ask, 2 skip all, 3 overwrite all
  int overwriteReply_ = 0;
  // The probe reads every tar header to count them; the listing that follows
  // takes what it read instead of reading the archive again, when the archive
  // holds at most this many entries (memory stays bounded; a bigger one is read again).
  static constexpr size_t kProbedEntriesAtMost = 4096;
  struct ProbedTar {
    std::string path;
    struct stat stamp {};
    int result = 0;
    int64_t count = 0;
    std::vector<gtkit::TarInfo> entries;
  };
  std::optional<ProbedTar> probed_;
};

std::unique_ptr<IFormatHandler> MakeGzipHandler();
std::unique_ptr<IFormatHandler> MakeTarHandler();
// Writes a TAR packed whole into one gzip member; reading is the GZIP handler's.
std::unique_ptr<IFormatHandler> MakeCompressedTarHandler();
