// The commands behind the kit's two entry points, one per function code.
#pragma once

#include <string>

#include "GzipTarKit.h"

namespace gtkit {

int GzipInformation(ExtractCommand& command);
int GzipCommentSize(ExtractCommand& command);
int GzipCommentText(ExtractCommand& command);
int GzipExtract(ExtractCommand& command);
int GzipAdd(CompressCommand& command);

int TarInformation(ExtractCommand& command);
int TarExtract(ExtractCommand& command);
int TarAdd(CompressCommand& command);
int TarDelete(CompressCommand& command);

// The file a gzip member extracts to: the last part of its stored name, or the
// archive's own name without its gzip suffix when the stored name is missing or unusable.
std::string GzipMemberName(const std::string& storedName, const std::string& archivePath);

}  // namespace gtkit
