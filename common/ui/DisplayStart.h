// The start of a window program, before wx: memory that GLib cannot get ends
// the program with the suite's memory line (GLib would abort it with a trap),
// and a missing or unreachable display is told in one line, with exit status
// 1, before the toolkit has a chance to assert or trap on it.
#pragma once

#include <string>

// Opens the display the toolkit then draws on; false with the reason in `why`
// when there is none to open.
bool OpenDisplay(std::string* why);
// The same, the reason said on stderr as "<program>: no display: <why>".
bool OpenDisplayOrSay(const char* program);
