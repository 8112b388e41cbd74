#include "ZipBackend.h"

// STUB: the zip adapter (common/ZipAdapter) is not part of the build yet. Until
// it is, every ZIP and JAR operation answers "unsupported" through the
// dispatcher's empty entry points, and a ZIP-named file is still offered to the
// engine (which recognises GZIP data under any name).
ZipEntryPoints MakeZipEntryPoints() { return {}; }
