/*
 * Builds the engine's ARJ handler, a new CArjReader on each call.
 */
#include "ArjHandler.h"

#include "ArjReader.h"

std::unique_ptr<IFormatHandler> MakeArjHandler() { return std::make_unique<CArjReader>(); }
