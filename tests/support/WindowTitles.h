// The windows of the test's display, one line each with its title in quotes
// (an empty pair for a window without one): the text a test finds a program's
// window in. Read by this process over its own connection, as starting a
// window lister ten times a second while a test waited cost more than the
// windows it waited for. Empty when there is no display.
#pragma once

#include <string>

std::string DisplayWindowTitles();
