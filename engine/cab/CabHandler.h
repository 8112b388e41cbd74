// The CAB format of the engine: cabinets and cabinet sets through the cabinet
// decompression interface.
#pragma once

#include <memory>

#include "FormatHandler.h"

std::unique_ptr<IFormatHandler> MakeCabHandler();
