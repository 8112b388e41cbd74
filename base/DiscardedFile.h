// The end of a written file that is thrown away (a stopped or failed run).
#pragma once

// Closes `fd`, a written file whose name is already removed. Its last close
// frees it and so waits for the writes the disk is still taking: a big one is
// closed on a thread of its own, so a Stop never waits on the disk's pace.
void CloseDiscardedFile(int fd);
