/*
 * Returns folder paths from macros defined when this small library is compiled.
 */
#include "TestPaths.h"

namespace brontal::test {
const char* SourceRoot() { return BRONTAL_TEST_SOURCE_ROOT; }
const char* OutsideFixtures() { return BRONTAL_TEST_OUTSIDE_FIXTURES; }
const char* BinDir() { return BRONTAL_TEST_BIN_DIR; }
}  // namespace brontal::test
