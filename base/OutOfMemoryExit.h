// The last resort for memory that runs out where nothing catches it, or so
// early that not even the exception can be made: the program says so on
// stderr, naming what it was doing, and exits with status 1, never an abort.
// Whatever it was changing is left as it was: a change replaces its archive
// only once it is complete.
#pragma once

#include <initializer_list>
#include <string_view>

// Once, at the start of main; `program` is named in the message.
void InstallOutOfMemoryExit(const char* program);
// The memory line on stderr and exit status 1, at once; for a library's own
// report that memory ran out.
[[noreturn]] void ExitOutOfMemory();
// Inside a catch: when what was caught says memory ran out, the same end;
// otherwise nothing happens.
void ExitIfOutOfMemory();
// What the program is doing now ("extracting 'a.zip'"), in parts joined, for
// that message. Copied into room kept aside: it needs no memory.
void NoteActivity(std::initializer_list<std::string_view> parts);
// What was noted last; empty for nothing.
const char* NotedActivity();
