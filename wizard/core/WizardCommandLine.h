// The wizard's command line: one of the switches new, update, extract or
// scheduled, and a path. On Linux "/" begins every absolute path, so only "-"
// marks a flag; "/" counts as a prefix only before the four switch words.
#pragma once

#include <string>
#include <vector>

#include "TaskInfoRecord.h"

// Followed by the job's frequency word: a scheduled run that goes ahead only
// when the job's last due start has not run (the machine was off then).
inline constexpr char kCatchUpSwitch[] = "/catchup-";

class CWizardCommandLineInfo {
 public:
  explicit CWizardCommandLineInfo(TaskInfoRecord* record) : record_(record) {}

  // One parameter, quotes already removed by the caller's parser.
  void ParseParam(const std::string& parameter);
  // Every parameter after the program name.
  void ParseAll(const std::vector<std::string>& parameters);

 private:
  TaskInfoRecord* record_;
};
