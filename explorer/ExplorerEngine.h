// The engine object for the whole run: the program sets it once it has loaded
// the engine library; null when that could not be loaded.
#pragma once

class IArchiveEngine;

IArchiveEngine* ExplorerEngine();
void SetExplorerEngine(IArchiveEngine* engine);
