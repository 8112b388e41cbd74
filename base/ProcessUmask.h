// The process's umask, read without setting it: setting it for a moment, the
// only other way to learn it, gives a file another thread makes meanwhile the
// wrong bits.
#pragma once

#include <sys/types.h>

// Read once; nothing in these programs changes it.
mode_t ProcessUmask();
