/*
 * Pairs each in-place string id with its text in the table that PrepareProgram registers. The %s
 * and %d placeholders are filled in the order that FormatString's callers pass, so
 * IDS_DELETE_ORIGINALS takes the count before the archive.
 */
#include "InPlaceStrings.h"

namespace {

const StringTableEntry kEntries[] = {
    {IDS_ABOUT_INPLACE, "&About Brontal Explorer Zip-In-Place App"},
    {IDS_PICK_UNZIP_FOLDER, "Select a different folder as UnZIP destination..."},
    {IDS_NOTHING_TO_DO, "Nothing to do!"},
    {IDS_INPLACE_APP, "Brontal Explorer Zip In-Place App"},
    {IDS_OPEN_ZIP_TO_UPDATE, "Open a ZIP File to be updated"},
    {IDS_UNZIP_FAILED, "Error encountered on ZIP decompression."},
    {IDS_UNZIP_TO, "UnZip '%s' to:"},
    {IDS_DELETE_ORIGINALS,
     "Are you sure you would like to delete the %d original file(s) now stored in ZIP file '%s'?"},
    {IDS_DELETE_ZIP, "Are you sure you would like to delete current ZIP file '%s'?"},
};

}  // namespace

const CStringTable kInPlaceStringTable(kEntries);
