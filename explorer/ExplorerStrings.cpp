/*
 * Builds the explorer's string table from a fixed list of id and text pairs. Some texts carry
 * printf-style fields that callers fill in, such as the %d item count in 425 and the %s error text
 * in 671.
 */
#include "ExplorerStrings.h"

namespace {

const StringTableEntry kEntries[] = {
    {136, "A Current Operation is undergoing. Would you like to stop current operation ?"},
    {231, "Browse for folder..."},
    {281, "Operation Canceled!"},
    {425, "Are you sure you would like to delete %d items?"},
    {465, "MAPI Client Has terminated unexpectedly! Please verify the default email program is "
          "correctly installed and retry."},
    {545, "ZIP File Could not be recognized as a valid ZIP File!"},
    {546, "ZIP File '%s' Could not be recognized as a valid ZIP File.\nIf you have downloaded "
          "this ZIP File, please re-download to fix this problem!"},
    {671, "The Following Error has been reported: %s"},
    {6012, "Brontal Explorer 2.5 Warning!"},
};

}  // namespace

const CStringTable kExplorerStringTable(kEntries);
