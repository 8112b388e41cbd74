// The menu of a selection as one JSON object, which the Nautilus extension
// reads from the launcher's --menu.
#pragma once

#include <string>

#include "ContextMenuModel.h"

// The model as one JSON object, for the Nautilus extension: {} when nothing is
// offered, else mode, cascade, caption, icon and the commands.
std::string ContextMenuModelJson(const ContextMenuModel& model, const std::string& iconFile);
