/*
 * Holds the run's engine pointer in one file-local global. Setting it only stores the pointer and
 * never deletes the previous one.
 */
#include "ExplorerEngine.h"

namespace {
IArchiveEngine* g_engine = nullptr;
}

IArchiveEngine* ExplorerEngine() { return g_engine; }

void SetExplorerEngine(IArchiveEngine* engine) { g_engine = engine; }
