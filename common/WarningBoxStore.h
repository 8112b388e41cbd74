// The do-not-show-again state of the warning boxes: one DWORD per box, named by
// the box, in the running program's profile section "Settings\WarningMessageBxs".
// 1 means the box is answered Yes without being shown.
#pragma once

#include <string_view>

inline constexpr char kWarningBoxesSection[] = "Settings\\WarningMessageBxs";

// The stored state of a box: 1 silenced, 0 shown (also when nothing is stored).
int ReadWarningBoxState(std::string_view valueName);
// Stores the state of the check box when the user answers Yes.
bool WriteWarningBoxState(std::string_view valueName, bool dontShowAgain);
