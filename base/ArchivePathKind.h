// Refuses an archive path that names what no archive can be: a folder, a named
// pipe, a device or a socket. Decided from the path's status alone, since
// opening a pipe to read it waits for a writer that may never come, and a
// folder has no archive to lock.
#pragma once

#include <string>

// AR_OK when the path names a regular file (links followed) or nothing yet;
// else AR_PATH_IS_FOLDER, AR_PATH_IS_PIPE, AR_PATH_IS_DEVICE or AR_PATH_IS_SOCKET.
int RefuseNonFileArchivePath(const std::string& path);
