// Shared fixture for the explorer's GUI tests.
#pragma once

#include "WxTestEnvironment.h"
