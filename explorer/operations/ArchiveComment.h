// The rules of the archive comment: only ZIP and JAR archives keep one the suite
// can change, and it is at most 65,535 bytes of UTF-8 (the ZIP field's limit).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "OperationHost.h"

constexpr size_t kMaxCommentBytes = 65535;

bool CommentFits(std::string_view comment);
// A text file offered as the comment: 0 when it may be loaded, the number of the
// refusal text when it is too large, -1 when it is empty or unreadable (ignored).
int CheckCommentFileSize(int64_t size);
// "Not present" (or `emptyText`) for no comment, else the length in characters
// with thousands separators.
std::string CommentLengthText(std::string_view comment, std::string_view emptyText = "Not present");

// Writes the comment through `write` (the zip adapter's comment entry) when the
// type allows it and the text fits; statuses 440, then 592 or 593. Returns the
// write's result, or -1 when nothing was written.
int RunCommentUpdate(OperationHost& host, int type, const std::string& comment,
                     const std::function<int(const std::string&)>& write);
