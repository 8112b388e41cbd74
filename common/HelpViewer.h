// The viewer of the compiled help: the GUI installs it; ShowHelpTopic hands it
// the topic address ("file::/topic").
#pragma once

#include <functional>
#include <string>

void SetHelpViewer(std::function<bool(const std::string& address)> viewer);
