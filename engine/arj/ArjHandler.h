// The engine's ARJ format: listing, testing and extracting ARJ archives, also
// behind a self-extracting program.
#pragma once

#include <memory>

#include "FormatHandler.h"

std::unique_ptr<IFormatHandler> MakeArjHandler();
