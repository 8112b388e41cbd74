// The sync that puts a new file on disk before it replaces an old one, with
// Stop live meanwhile: on a slow disk it waits for everything the cache holds.
#pragma once

#include <functional>

// Syncs `fd` on a thread of its own, asking `keepGoing` every tenth of a second
// meanwhile. 0 once synced, the sync's errno when it failed, ECANCELED when
// stopped first: the sync then ends on its own, the caller's file let go as
// any thrown-away file.
int SyncUnlessStopped(int fd, const std::function<bool()>& keepGoing);
