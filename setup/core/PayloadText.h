// A text file the setup program carries in its payload (the licence agreement),
// read into memory up to its first zero byte.
#pragma once

#include <string>

// Empty when the payload cannot be read, holds no such entry, or the entry is
// larger than a text the page should show.
std::string ReadPayloadText(const std::string& payloadPath, const std::string& entryName);
