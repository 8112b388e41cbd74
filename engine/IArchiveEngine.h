// The boundary between the explorer and the engine library: one abstract class in
// a fixed slot order and one C export that creates the object. Both sides are
// built by one toolchain, so std::string and std::vector cross it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ArchiveRecords.h"
#include "EngineHostCallback.h"

using HRESULT = int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

struct BrontalIID {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];
  bool operator==(const BrontalIID&) const = default;
};

// {AFC67950-5873-4220-8590-7684A139B2AF}
inline constexpr BrontalIID IID_IArchiveEngine = {
    0xAFC67950, 0x5873, 0x4220, {0x85, 0x90, 0x76, 0x84, 0xA1, 0x39, 0xB2, 0xAF}};
// {00000000-0000-0000-C000-000000000046}
inline constexpr BrontalIID IID_IUnknown = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

class IArchiveEngine {
 public:
  virtual HRESULT QueryInterface(const BrontalIID* riid, void** ppv) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;
  virtual int Reserved() = 0;
  virtual void SetHostCallback(EngineHostCallback callback) = 0;
  virtual std::vector<ArchiveSelectionItem>* SetSelection(
      const std::vector<ArchiveSelectionItem>* selection) = 0;
  virtual std::vector<ArchiveSelectionItem>* GetSelection() = 0;
  virtual int IdentifyArchive(const char* path, unsigned* entryCount, int* typeOut) = 0;
  virtual int ListEntries(const char* path, std::vector<ArchiveItem>* items, unsigned* entryCount,
                          int type) = 0;
  virtual int TestArchive(int type, const char* path) = 0;
  virtual int ExtractEntries(int type, const char* path, const char* itemList,
                             const char* destination, const char* filterList, const char* password,
                             int recurse, int useFolderNames, int overwriteMode) = 0;
  virtual int DeleteEntries(int type, const char* path, const char* itemList, int recurse) = 0;
  // Path lists are vectors: a name may hold any character, quotes included.
  virtual int AddFiles(int type, const char* archivePath, const char* baseFolder,
                       const std::vector<std::string>* itemList,
                       const std::vector<std::string>* relativeList, const char* comment,
                       const char* password, const char* baseFolder2, const char* splitSize,
                       int addAction, int pathMode, int level, int recurse) = 0;
  virtual int GetArchiveInfo(int type, const char* path, ArchiveTotals* out) = 0;

 protected:
  ~IArchiveEngine() = default;  // only Release destroys the object
};

// {5C2E8A41-7D3B-4F96-B0E2-9A4D1C6F3E87}
inline constexpr BrontalIID IID_IArchiveEntryStream = {
    0x5C2E8A41, 0x7D3B, 0x4F96, {0xB0, 0xE2, 0x9A, 0x4D, 0x1C, 0x6F, 0x3E, 0x87}};

// A second face of the engine object, reached through QueryInterface: an archive
// identified and listed in one reading, each entry handed over as it is read, so
// a long listing is neither read twice nor held whole on the way.
class IArchiveEntryStream {
 public:
  virtual HRESULT QueryInterface(const BrontalIID* riid, void** ppv) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;
  // The listing's result with the type set, or kNotStreamed when the file's kind
  // is not listed this way or the file is not of the kind its name gives: then
  // entries already handed to `sink` do not stand, and IdentifyArchive decides.
  static constexpr int kNotStreamed = -1;
  virtual int IdentifyAndListEntries(const char* path, const ArchiveItemSink* sink,
                                     unsigned* entryCount, int* typeOut) = 0;

 protected:
  ~IArchiveEntryStream() = default;
};

extern "C" {
using InstantiateEngineFn = HRESULT (*)(const BrontalIID* riid, void* hostInstance, void** ppv);
// The engine library's one export.
HRESULT InstantiateBrontalDllEngineClass(const BrontalIID* riid, void* hostInstance, void** ppv);
}
