// The RAR library, loaded by explicit path (never through the library search
// path) and bound to its entry points. A failed load is tried again on next use.
#pragma once

#include <string>

#include "SharedLibrary.h"
#include "UnRar32.h"

class CUnRarLibrary {
 public:
  explicit CUnRarLibrary(std::string path) : library_(SharedLibrary::Own(std::move(path))) {}

  // True when the library is loaded and its four required entry points bound.
  bool Load();
  // Whether the last Load failed for want of memory.
  bool FailedForMemory() const { return library_.FailedForMemory(); }
  int FailureCode(int otherwise) const { return library_.FailureCode(otherwise); }

  decltype(&RAROpenArchiveEx) openArchive = nullptr;
  decltype(&RARCloseArchive) closeArchive = nullptr;
  decltype(&RARReadHeaderEx) readHeader = nullptr;
  decltype(&RARProcessFile) processFile = nullptr;
  decltype(&RARSetCallback) setCallback = nullptr;  // optional

 private:
  SharedLibrary library_;
};

// libUnRar32Dll.so in the folder of the library (or program) that holds this code.
std::string UnRarLibraryBesideEngine();
