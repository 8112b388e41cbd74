// Small pieces every operation dialog builds with.
#pragma once

#include <string>

class wxStaticBoxSizer;
class wxWindow;

void MakeBold(wxWindow* window);
// A titled group whose title is bold.
wxStaticBoxSizer* BoldGroup(wxWindow* parent, const char* title);
// Opens a topic of the explorer's help (online when the help file is missing).
void ShowExplorerHelp(const std::string& topic);
