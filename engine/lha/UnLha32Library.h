// The UnLha32Dll entry points, bound by explicit path: only the library beside
// the engine loads.
#pragma once

#include <string>

#include "SharedLibrary.h"
#include "UnLha32.h"

class CUnLha32Library {
 public:
  explicit CUnLha32Library(std::string path) : library_(SharedLibrary::Own(std::move(path))) {}

  // Loads the library when it is not loaded yet; false when it is missing or lacks
  // the listing calls.
  bool Load();

  using OpenArchiveFn = HARC (*)(const void*, const char*, uint32_t);
  using CloseArchiveFn = int (*)(HARC);
  using FindFirstFn = int (*)(HARC, const char*, INDIVIDUALINFO*);
  using FindNextFn = int (*)(HARC, INDIVIDUALINFO*);
  using GetFileCountFn = int (*)(const char*);
  using GetFileNameFn = int (*)(HARC, char*, int);
  using CommandVFn = int (*)(int, const char* const*, char*, uint32_t);
  using CommandProgressVFn = int (*)(int, const char* const*, char*, uint32_t, UNLHA_PROGRESS_PROC, void*);
  using ExtractStreamVFn = int (*)(int, const char* const*, UNLHA_WRITE_PROC, void*, time_t*,
                                   uint16_t*, uint64_t*);

  OpenArchiveFn openArchive = nullptr;
  CloseArchiveFn closeArchive = nullptr;
  FindFirstFn findFirst = nullptr;
  FindNextFn findNext = nullptr;
  GetFileCountFn getFileCount = nullptr;
  GetFileNameFn getFileName = nullptr;  // names longer than the record's field
  CommandVFn commandV = nullptr;        // add and delete
  CommandProgressVFn commandProgressV = nullptr;  // the same, with progress and Stop
  ExtractStreamVFn extractStreamV = nullptr;  // test and extract

 private:
  SharedLibrary library_;
};
