// The RAR format of the engine: read through the RAR library that lies beside
// the engine library.
#pragma once

#include <memory>
#include <string>

#include "FormatHandler.h"

std::unique_ptr<IFormatHandler> MakeRarHandler();
// As MakeRarHandler, with the library at an explicit path.
std::unique_ptr<IFormatHandler> MakeRarHandler(const std::string& libraryPath);
