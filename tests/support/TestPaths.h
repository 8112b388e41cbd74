#pragma once
// Where a test finds the source tree, the outside fixtures and the built programs.
// The folders are told by one small library built in each build folder, not by
// literals compiled into every test, so a test's object does not depend on where
// the tree was cloned and the compiler cache serves any clone.

namespace brontal::test {
const char* SourceRoot();
const char* OutsideFixtures();
const char* BinDir();
}  // namespace brontal::test

#define BRONTAL_SOURCE_ROOT (::brontal::test::SourceRoot())
#define BRONTAL_OUTSIDE_FIXTURES (::brontal::test::OutsideFixtures())
#define BRONTAL_BIN_DIR (::brontal::test::BinDir())
