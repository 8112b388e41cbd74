// The LHA/LZH format of the engine, served through the UnLha32Dll library.
#pragma once

#include <memory>
#include <string>

#include "FormatHandler.h"

// Loads libUnLha32Dll.so from the folder of the library this code is linked into.
std::unique_ptr<IFormatHandler> MakeLhaHandler();
// Loads the LHA library from `libraryPath` (tests, tools).
std::unique_ptr<IFormatHandler> MakeLhaHandler(const std::string& libraryPath);
