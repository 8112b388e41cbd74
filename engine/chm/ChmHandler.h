// The engine's reader of compiled help files (CHM).
#pragma once

#include <memory>

#include "FormatHandler.h"

std::unique_ptr<IFormatHandler> MakeChmHandler();
