// What the desktop toolkit is told before it starts: the explorer and its
// benchmark start the same way.
#pragma once

// Sets toolkit variables the user has not set; call before any thread starts.
void PrepareToolkitEnvironment();
