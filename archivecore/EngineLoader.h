// Loads the engine library from the program's own folder (never the library
// search path), creates the engine object and keeps the one reference.
#pragma once

#include <string>

#include "IArchiveEngine.h"
#include "ResultCodes.h"

class EngineLoader {
 public:
  EngineLoader() = default;
  ~EngineLoader();
  EngineLoader(const EngineLoader&) = delete;
  EngineLoader& operator=(const EngineLoader&) = delete;

  // Begins loading `libraryPath` (an explicit path) on a thread of its own, so a
  // program's start goes on meanwhile (the toolkit's above all); the next Load
  // waits for it. The library stays loaded until the process ends.
  static void StartLoading(const std::string& libraryPath);
  // Loads `libraryPath`; on failure engine() stays null and error() says why.
  bool Load(const std::string& libraryPath);
  // Releases the object; the library stays loaded until the process ends.
  void Unload();

  IArchiveEngine* engine() const { return engine_; }
  const std::string& error() const { return error_; }
  // Whether the last Load failed for want of memory (the library could not be mapped).
  bool failedForMemory() const { return failureCode_ == AR_OUT_OF_MEMORY; }
  // The result code of a system reason the last Load failed for (memory, too
  // many open files, ...), else 0.
  int failureCode() const { return failureCode_; }

  // The engine library beside the running program.
  static std::string DefaultLibraryPath();
  // The folder of the running program, with a trailing "/".
  static std::string ProgramFolder();

 private:
  IArchiveEngine* engine_ = nullptr;
  std::string error_;
  int failureCode_ = 0;
};
