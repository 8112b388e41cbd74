// Our custom actions in Thunar's uca.xml, merged through an XML parser: the
// user's actions stay as they are, and a file that does not parse is left alone.
#pragma once

#include <string>
#include <vector>

#include "FileManagerFormats.h"

enum class ThunarEditResult { kDone, kMalformed, kFailed };

// Replaces every action of ours ("brontal-" ids) with `actions`. A missing file
// starts from the system's uca.xml, so the user keeps the actions Thunar showed;
// `created` tells that the file is new.
ThunarEditResult WriteThunarActions(const std::string& file, const std::vector<ThunarAction>& actions,
                                    bool* created, std::string* error);

// Removes the actions with `ids`; a missing file is fine. With `deleteWhenEmpty`
// a file left without any action is deleted.
ThunarEditResult RemoveThunarActions(const std::string& file, const std::vector<std::string>& ids,
                                     bool deleteWhenEmpty, std::string* error);

// The unique ids of every action in the file, in order (for tests and reports).
std::vector<std::string> ThunarActionIds(const std::string& file);
