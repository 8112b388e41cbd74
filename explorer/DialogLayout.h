// Small pieces every operation dialog builds with.
#pragma once

#include <initializer_list>
#include <string>

class wxStaticBoxSizer;
class wxWindow;

void MakeBold(wxWindow* window);
// A titled group whose title is bold.
wxStaticBoxSizer* BoldGroup(wxWindow* parent, const char* title);
// GTK hands a group's bold title font down to the controls inside it: they get
// the dialog's font back, all but `keepBold`.
void PlainFontInside(wxStaticBoxSizer* group, std::initializer_list<wxWindow*> keepBold = {});
// Opens a topic of the explorer's help (online when the help file is missing).
void ShowExplorerHelp(const std::string& topic);
