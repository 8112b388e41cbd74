// The one entry point of the cabinet fuzz target, shared with the test that
// replays the corpus and fixtures through it.
#pragma once

#include <cstdint>
#include <span>

// Reads `data` as a cabinet set through the engine's cabinet handler: identify,
// list, test and extract into a scratch folder of this process. A later "MSCF"
// in the data starts the set's next part, saved under the name the part before
// it gives. Aborts when a reading breaks a rule: a file written outside the
// destination, or data reported sound that did not come out whole.
void CabFuzzOneInput(std::span<const uint8_t> data);
