// Small file helpers of the registration: whole files replaced atomically, in
// folders created private as XDG asks, and their SHA-256.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

// 0 on success, else an errno value; missing folders are created with mode 0700.
// A symlink at `path` is kept: the file it leads to is the one replaced.
int WriteFileAtomically(const std::string& path, std::string_view text, mode_t mode);
std::optional<std::string> ReadWholeFile(const std::string& path);
std::string Sha256Hex(std::string_view data);
