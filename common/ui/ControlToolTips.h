// Program-wide control tips: once installed, every child window realised later
// gets as its tip the string-table text numbered like its id (from 38 up),
// unless it already has a tip or a balloon tip. Windows that existed before the
// installation are left alone.
#pragma once

// False when already installed.
bool InstallControlToolTips();
void RemoveControlToolTips();
