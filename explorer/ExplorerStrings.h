// The explorer's string table.
#pragma once

#include "StringTable.h"

extern const CStringTable kExplorerStringTable;
