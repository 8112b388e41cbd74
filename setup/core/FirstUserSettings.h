// The explorer's first settings, written by the setup program after a completed
// installation (never after a cancelled or failed one): the start-up choice and
// the context menu switched on. The context menu's file-manager actions are then
// written again from those options.
#pragma once

#include <string>

// The eight values under the explorer's product key. A section that cannot be
// written is skipped; false when any value was not written.
bool WriteFirstUserSettings();

// Registers the context menu again with the launcher installed in `folder` and
// adds the files it wrote to the installation's manifest. 0, or 1 with `failure`
// saying why.
int RegenerateContextMenu(const std::string& folder, std::string* failure);
