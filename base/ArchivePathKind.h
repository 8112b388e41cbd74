// Refuses an archive path that names what no archive can be: a folder, a named
// pipe, a device or a socket. Decided from the path's status alone, since
// opening a pipe to read it waits for a writer that may never come, and a
// folder has no archive to lock.
#pragma once

#include <string>

// AR_OK when the path names a regular file (links followed) or nothing yet;
// else AR_PATH_IS_FOLDER, AR_PATH_IS_PIPE, AR_PATH_IS_DEVICE or AR_PATH_IS_SOCKET.
int RefuseNonFileArchivePath(const std::string& path);

// Refuses an archive file that cannot be read at all, for its system reason
// (permission denied, an I/O error, too many open files): such a file is
// never judged "not an archive". AR_OK when its first bytes read, or it is
// missing or no regular file (the steps above and the open say why).
int RefuseUnreadableArchive(const std::string& path);
