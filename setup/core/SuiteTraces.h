// What the suite's programs leave in a home folder without any installation:
// settings in the hives (the context menu's registration among them), the
// wizard's task files and timers. The uninstall offers to remove these even
// when the setup installed nothing and the explorer never ran.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "Registry.h"

// How the wizard names the task file of each scheduled job.
inline constexpr char kSuiteTaskFileSuffix[] = ".task_info.txt";

// A task file of the suite in the tasks folder: a file (not a link) of the
// wizard's naming. Whatever else the user keeps there is not the suite's.
bool IsSuiteTaskFile(const std::filesystem::directory_entry& entry);

// A key, with everything below it, that holds no value.
bool HoldsNoValue(HKEY key);

// The traces found, one path each; empty when there are none.
std::vector<std::string> FindSuiteTraces();
