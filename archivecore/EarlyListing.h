// The archive named on the explorer's command line, identified and listed on a
// thread of its own from the start of main, while the toolkit starts and the
// window is built; the window's open takes that listing instead of reading the
// archive again. A listing that would need the user (a question, a failed item)
// stops at that point and is dropped: the window then lists the archive itself,
// as it does any other. The zip side's callback slot is the process's one: the
// window makes no zip call before it takes or drops this listing.
#pragma once

#include <optional>
#include <string>

#include "ArchiveListing.h"
#include "EngineHostCallback.h"
#include "EngineLoader.h"

namespace early_listing {

// The path the explorer opens for `given`, its first command-line argument.
std::string CommandLinePath(const std::string& given);

// Starts listing what the arguments name when the window will open it as an
// archive (one existing file of an archive kind's extension, no list file),
// with the engine of `engineLibrary` where the kind needs it.
void StartFromCommandLine(int argc, char** argv,
                          const std::string& engineLibrary = EngineLoader::DefaultLibraryPath());

// True when Take(path, withEngine, ...) gives a listing without waiting.
bool Ready(const std::string& path, bool withEngine);

// The listing of `path`, when one was started for exactly that path and needed
// nothing of the user; none otherwise, and nothing runs on afterwards. Waits for
// the listing to end, meanwhile handing its progress to `callback` on this
// thread: a non-zero answer stops it, as it stops any listing. `withEngine`:
// the caller's back end has the engine the listing may have used.
std::optional<ListedArchive> Take(const std::string& path, bool withEngine,
                                  EngineHostCallback callback);

// Stops and forgets a listing not taken (the program ends, or its first
// operation is another one).
void Drop();

}  // namespace early_listing
