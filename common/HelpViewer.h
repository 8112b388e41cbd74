// The viewer of the compiled help: the GUI installs it; ShowHelpTopic hands it
// the topic address ("file::/topic") and falls back to the online pages when
// there is none or it fails.
#pragma once

#include <functional>
#include <string>

void SetHelpViewer(std::function<bool(const std::string& address)> viewer);
