// The zip adapter's entry points as the dispatcher calls them.
#pragma once

#include "ArchiveOperationDispatcher.h"

ZipEntryPoints MakeZipEntryPoints();
