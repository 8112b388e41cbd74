#include "ZipKit.h"
#include "ZipWriteTarget.h"

int WriteSplitSet(const std::string&, const std::string&, uint64_t, unsigned) { return ZK_UNEXPECTED; }
