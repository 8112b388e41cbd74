// Small pieces every operation dialog builds with.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

class wxButton;
class wxComboBox;
class wxDialog;
class wxSizer;
class wxStaticBoxSizer;
class wxWindow;

void MakeBold(wxWindow* window);
// A titled group whose title is bold.
wxStaticBoxSizer* BoldGroup(wxWindow* parent, const char* title);
// GTK hands a group's bold title font down to the controls inside it: they get
// the dialog's font back, all but `keepBold`.
void PlainFontInside(wxStaticBoxSizer* group, std::initializer_list<wxWindow*> keepBold = {});
// Opens a topic ("page.html#anchor") of the suite's help in the help viewer;
// a missing help file is reported with the place it was looked for.
void ShowExplorerHelp(const std::string& topic);
// Lays out a dialog that asks for one name: `content` on the left, `ok`, Cancel
// and Help (`helpButtonId`, opening `helpTopic`) stacked on the right; only the
// width can change. OK is the default, enabled while `name` holds text, and runs `onOk`.
void LayOutNameDialog(wxDialog* dialog, wxSizer* content, wxButton* ok, wxComboBox* name,
                      int helpButtonId, const std::string& helpTopic, std::function<void()> onOk);
