/*
 * Holds the context menu's texts in one constant table keyed by number and gives them out either
 * as stored or with accelerator marks stripped for display.
 */
#include "CntxMenuStrings.h"

namespace {

// The two label starts end in an opening quote, and the caller appends the archive name and the
// closing quote; "%S" in the named unzip item is replaced by the caller.
constexpr StringTableEntry kEntries[] = {
    {kZipOneItemLabelStart, "Brontal Zip-In-Place to '"},
    {kZipManyItemsLabelStart, "Add files to ZIP file '"},
    {kZipHelpAsk, "Add files to ZIP... using Brontal Zip-In-Place!"},
    {kZipHelpExplorer,
     "Add files using Brontal Zip-In-Place v2.5. More options are available using the program "
     "interface."},
    {kZipHelpNamed,
     "Add files to the specified ZIP file using Brontal Zip-In-Place v2.5 Destination file will "
     "be updated if exists."},
    {kUnzipHelpAsk,
     "Extract ZIP to a specified location using Brontal Zip-In-Place v2.5 Opens a BrowseTo "
     "dialog."},
    {kUnzipHelpHere,
     "Extract ZIP at this current location with one mouse click using Brontal Zip-In-Place v2.5"},
    {kUnzipHelpNamed,
     "Extract ZIP to the specified folder using Brontal Zip-In-Place v2.5 Destination folder will "
     "be created if it does not exist."},
    {kUnzipSubmenuCaption, "UnZip-In-Place, by Brontal"},
    {kZipSubmenuCaption, "Zip-In-Place, by Brontal"},
    {kUnzipNamedStaticLabel, "Brontal UnZIP to a folder named after the archive"},
    {kZipNamedStaticLabel, "Brontal Zip-In-Place files to a ZIP named after them"},
    {kUnzipAskItem, "Brontal &UnZIP-In-Place to..."},
    {kUnzipHereItem, "Brontal UnZIP-In-Place &here"},
    {kUnzipNamedItem, "Brontal Un&ZIP to %S/"},
    {kZipAskItem, "&Brontal Zip-In-Place files to..."},
    {kZipExplorerItem, "Brontal Zip &files using Brontal Explorer..."},
};

constexpr CStringTable kTable(kEntries);

}  // namespace

const CStringTable& CntxMenuStrings() { return kTable; }

// Loads the text as stored, then strips the marks in one left-to-right pass.
std::string LoadMenuText(unsigned id) {
  const std::string text = kTable.Load(id);
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      // A single '&' is dropped and "&&" becomes one '&': "Un&ZIP" gives "UnZIP", "A && B" gives
      // "A & B"; a trailing '&' is dropped too.
      if (i + 1 < text.size() && text[i + 1] == '&') out += text[++i];
      continue;
    }
    out += text[i];
  }
  return out;
}
