// Where a temporary copy the user changed is kept instead of being deleted
// with its temporary folder: a folder of the user's documents, so the edit
// can be found again.
#pragma once

#include <string>

// "<documents>/Brontal Explorer kept copies".
std::string KeptCopiesFolder();

// Moves `file` into that folder under its own name (", 2", ", 3" ... before the
// extension when taken), never over another file. The new path; empty when it
// could not be moved (the file then stays where it was).
std::string MoveToKeptCopies(const std::string& file);
