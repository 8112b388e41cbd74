// The UnLha32Dll entry points, bound with dlopen by explicit path. Nothing is
// searched for on the library path, so only the library beside the engine loads.
#pragma once

#include <string>

#include "UnLha32.h"

class CUnLha32Library {
 public:
  explicit CUnLha32Library(std::string path) : path_(std::move(path)) {}
  ~CUnLha32Library();
  CUnLha32Library(const CUnLha32Library&) = delete;
  CUnLha32Library& operator=(const CUnLha32Library&) = delete;

  // Loads the library when it is not loaded yet; false when it is missing or lacks
  // the listing calls.
  bool Load();
  bool loaded() const { return handle_ != nullptr; }

  using OpenArchiveFn = HARC (*)(const void*, const char*, uint32_t);
  using CloseArchiveFn = int (*)(HARC);
  using FindFirstFn = int (*)(HARC, const char*, INDIVIDUALINFO*);
  using FindNextFn = int (*)(HARC, INDIVIDUALINFO*);
  using GetFileCountFn = int (*)(const char*);
  using CommandVFn = int (*)(int, const char* const*, char*, uint32_t);
  using ExtractStreamVFn = int (*)(int, const char* const*, UNLHA_WRITE_PROC, void*, time_t*,
                                   uint16_t*, uint64_t*);

  OpenArchiveFn openArchive = nullptr;
  CloseArchiveFn closeArchive = nullptr;
  FindFirstFn findFirst = nullptr;
  FindNextFn findNext = nullptr;
  GetFileCountFn getFileCount = nullptr;
  CommandVFn commandV = nullptr;        // add and delete
  ExtractStreamVFn extractStreamV = nullptr;  // test and extract

 private:
  std::string path_;
  void* handle_ = nullptr;
};
