// Writing a small text file whole: a temporary file beside it renamed over it,
// so a reader never sees half of it.
#pragma once

#include <sys/types.h>

#include <string>

// Creates missing folders on the way. 0 or an errno value.
int WriteFileAtomically(const std::string& path, const std::string& text, mode_t mode);
