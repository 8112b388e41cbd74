#include "ZipDecodingStream.h"

std::unique_ptr<ZipRawDecoder> CreateDeflate64Decoder() { return nullptr; }
