#include "ExplorerStrings.h"

namespace {

const StringTableEntry kEntries[] = {
    {136, "A Current Operation is undergoing. Would you like to stop current operation ?"},
    {139, "User has cancelled the operation or wrong password!"},
    {154, "Brontal Explorer 2.5 Warning :: Some Required Files Are Missing!"},
    {162, "&About Brontal Explorer 2.5..."},
    {167, "Name"},
    {175, "Original"},
    {178, "Some required installation files are missing from its current location, at %s\n"
          "Program may not run at full capabilities!"},
    {180, "Compressed"},
    {185, "<..UP>"},
    {186, "Modified"},
    {191, "Recently opened ZIP files..."},
    {192, "Type"},
    {196, "Retrieving User-Settings for OpenZIP Dialog..."},
    {222, "Settings Saved!"},
    {227, "Settings Load!"},
    {231, "Browse for folder..."},
    {247, "Click to Open a ZIP File..."},
    {250, "Folder"},
    {260, "No Items Selected"},
    {277, "Fatal Error."},
    {281, "Operation Canceled!"},
    {301, "Please wait, inserting %d ZIP items..."},
    {304, "&Columns"},
    {403, "Ratio"},
    {404, "CRC"},
    {406, "Attribute"},
    {425, "Are you sure you would like to delete %d items?"},
    {437, "ZIP Folders"},
    {439, "No Folders in ZIP"},
    {441, "Brontal Explorer 2.5 Engine Exported Functions are missing. Wrong version or bad DLL!"},
    {447, "Current operation is undergoing. Please cancel or wait for it to finish in order to "
          "proceed!"},
    {448, "Brontal Explorer 2.5 - Status is Busy!"},
    {450, "Ready or Busy Status Display Information"},
    {461, "See Fast Information about Current ZIP File..."},
    {465, "MAPI Client Has terminated unexpectedly! Please verify the default email program is "
          "correctly installed and retry."},
    {467, "ZIP Comment Status Information"},
    {373, "ZIP Encryption and Session Password Information Status"},
    {545, "ZIP File Could not be recognized as a valid ZIP File!"},
    {546, "ZIP File '%s' Could not be recognized as a valid ZIP File.\nIf you have downloaded "
          "this ZIP File, please re-download to fix this problem!"},
    {568, "Ready. No ZIP File Loaded..."},
    {577, "No ZIP File Loaded. From File Menu, chose Open or New ZIP to select a ZIP File..."},
    {582, "Open New ZIP"},
    {596, "%d Items Currently in List!"},
    {597, "Method"},
    {600, "Path"},
    {620, "Brontal 2.5"},
    {621, "Brontal Explorer 2.5 Status - ZIP File Loaded!"},
    {622, "Brontal Explorer 2.5 Status - No ZIP File Loaded!"},
    {631, "Encryption"},
    {665, "by Brontal LLC"},
    {671, "The Following Error has been reported: %s"},
    {6012, "Brontal Explorer 2.5 Warning!"},
    {57608, "noname.zip"},
};

}  // namespace

const CStringTable kExplorerStringTable(kEntries);
