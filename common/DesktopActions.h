// What a program asks of the desktop: opening documents, folders and addresses,
// starting the suite's programs, showing help, mailing a file and message boxes
// from the string table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class CStringTable;
class wxWindow;

// The suite's compiled help, installed beside the programs.
extern const char* const kHelpFileName;

namespace desktop_actions {

// Starts `file` with `arguments`, or opens it with its program ("open" and
// "explore" alike: a folder opens in the file manager). Returns the start
// result, above 32 when started; 32 or less (the launcher's errno mapped onto
// the classic start results) is shown in a message box with its text first.
int ShellExecuteWithMessages(std::string_view verb, std::string_view file,
                             const std::vector<std::string>& arguments = {});
// The text shown for a start result of 32 or less.
std::string StartFailureText(int code);
// Opens a document, folder or address with its program; a failure is shown in
// a message box.
bool OpenPath(std::string_view path, bool explore = false);
// Shows a folder the work just filled, as a courtesy after it: nothing waits on
// the user when it cannot be shown (no file manager on the machine); the
// reason goes to the error output. False when it was not shown.
bool ShowFinishedFolder(std::string_view folder);
// Starts `program` with the blank-separated parameters and the extra argument as
// one more argument of its own; a document or folder is opened with its program.
// Without arguments an executable file is run only when it lies beside this
// program; any other file is opened as a document, never run.
bool OpenWithParameters(std::string_view program, std::string_view parameters = {},
                        std::string_view extraArgument = {});
// Opens `topic` ("page.html#anchor", or the start page when empty) of the
// compiled help file in the help viewer. Without the file nothing opens; with
// `reportMissing` the user is told it is missing and where it was looked for.
// False without a help file name or when the topic could not be shown.
bool ShowHelpTopic(std::string_view helpFile, std::string_view topic, bool reportMissing);
// The same for the suite's help file beside this program.
bool ShowHelpTopic(std::string_view topic);
// 0 when the mail program took the message, 1 without a file, another value
// when it failed; 0 also when no mail program exists (after telling the user).
int SendFileByMail(wxWindow* owner, std::string_view filePath, std::string_view subject,
                   std::string_view missingText, std::string_view missingCaption);
// `name` in the user's desktop folder into `out`; true when that file exists.
bool GetDesktopFile(std::string_view name, std::string* out);
// `name` in the user's applications-menu folder into `out`; true when that file exists.
bool GetStartMenuFile(std::string_view name, std::string* out);
// Writes a launcher (a .desktop file) at `shortcutFile` that starts `target`; it
// is named after the file and described by `description`. 0, else an errno value.
int CreateShellLink(std::string_view target, std::string_view shortcutFile,
                    std::string_view description);

// Message boxes with the title and text of the program's string table; each
// returns the box's answer.
int MessageBoxFromIds(unsigned titleId, unsigned textId, unsigned type);
int MessageBoxFromIdsOwned(wxWindow* owner, unsigned titleId, unsigned textId, unsigned type);
// The text is the string `formatId` with `text` or `number` in its placeholder.
int MessageBoxFormatText(wxWindow* owner, std::string_view text, unsigned titleId,
                         unsigned formatId, unsigned type);
int MessageBoxFormatNumber(wxWindow* owner, long long number, unsigned titleId,
                           unsigned formatId, unsigned type);
// The string table the message boxes read: the running program's.
const CStringTable* GetResourceModule();

}  // namespace desktop_actions
