// archive-bench: drives archives without a display through the same entry points
// the explorer uses. The command line and the output live here; the back end
// that carries out each operation is a parameter.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ArchiveRecords.h"
#include "EngineHostCallback.h"

struct BenchExtract {
  std::string archive, folder, password, fileSpec;  // fileSpec: the entries in the kit's list form
  std::vector<std::string> entries;                 // the same entries one by one
  int overwriteMode = 0;  // 0 ask, 2 skip, 3 all
};

struct BenchAdd {
  std::string archive, password, volumeSize;
  std::vector<std::string> files;
  int level = 5;
  int encryption = 0;  // 0 none, 1 zip, 2/3/4 AES 128/192/256
  int action = 4;      // 4 add, 3 update, 1 freshen
  int pathMode = 0;    // 0 relative, 1 full, 2 names only
  bool boost = false;  // enhanced deflate (Deflate64)
};

struct BenchBackEnd {
  // Each entry is handed to `sink` as it is listed.
  std::function<int(const std::string& archive, const ArchiveItemSink& sink, EngineHostCallback callback)> list;
  std::function<int(const std::string& archive, const std::string& password,
                    EngineHostCallback callback)> test;
  std::function<int(const BenchExtract& request, EngineHostCallback callback)> extract;
  std::function<int(const BenchAdd& request, EngineHostCallback callback)> add;
  // exact: the entries are names as they are, no wildcards.
  std::function<int(const std::string& archive, const std::string& fileSpec,
                    const std::vector<std::string>& entries, bool exact,
                    EngineHostCallback callback)> remove;
  std::function<std::string(int result)> errorText;
};

// Notes what the command line `argv` (without the program) does, for a
// shortage of memory to name; asks for no memory.
void NoteBenchActivity(int argc, const char* const* argv);

// Runs one command line; returns the exit status.
int RunArchiveBench(const std::vector<std::string>& args, const BenchBackEnd& backEnd);
