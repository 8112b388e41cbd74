/*
 * Holds the program's numbered texts and builds status lines from them. The text is chosen by
 * whether the search ended or was stopped, and by whether none, one or several archives were
 * found.
 */
#include "SearchZipsStrings.h"

namespace {

const StringTableEntry kEntries[] = {
    {129, "Delete current project?"},
    {130, "Clear the list up also?"},
    {131, "Delete current project file and associated registry key information? "},
    {132, "Clear the  list up text!"},
    {133, "Press 'Open with Brontal Explorer v2.5' or double click to Open!"},
    {134, "No Item Selected, click in the list to select..."},
    {137, "Stop current operation and exit?"},
    {138, "There is a ZIP Search operation undergoing. Stop the current operation first then "
          "exit?"},
    {139, "Project Loaded Successfully!"},
    {140, "Project '%s' has been loaded successfully..."},
    {143, "ZIP Search Project '%s' loaded successfully!"},
    {147, "Browse for a New ZIP Search In Location..."},
    {148, "Browse!"},
    {149, "Look In Folder not Valid!"},
    {150, "Look In Folder '%s' not Valid! Clear the list?"},
    {152, "No Items in ZIP Files Search List. Press 'Start Search' to begin!"},
    {442, "Press to Open Selected ZIP File with Brontal Explorer v2.5!"},
    {443, "Folder Location to start the ZIP Search"},
    {444, "Expand/Collapse Favorite ZIP Search Tab"},
    {445, "Expand Your Search by looking into SubFolders (search recursively)!"},
    {446, "Browse for a different folder"},
    {447, "Stop Search"},
    {448, "ZIP Search Project '%s' loaded successfully!"},
    {449, "Search complete, %ld files found!"},
    {450, "Search complete, no files found!"},
    {451, "Searching stopped, %ld files found!"},
    {452, "Searching stopped, no files found!"},
    {453, "Searching %s, %ld files found!"},
    {454, "Searching %s, no files found!"},
    {455, "Search complete, %ld file found!"},
    {456, "Searching stopped, %ld file found!"},
    {457, "Searching %s, %ld file found!"},
};

}  // namespace

const CStringTable kSearchZipsStringTable(kEntries);

// For example, a stopped search with 1 found loads 456, while a finished search with 0 found loads
// 450, which takes no number.
std::string SearchEndStatus(bool stopped, uint64_t found) {
  if (found == 0) return kSearchZipsStringTable.Load(stopped ? 452 : 450);
  if (found == 1) return FormatText(kSearchZipsStringTable.Load(stopped ? 456 : 455), {found});
  return FormatText(kSearchZipsStringTable.Load(stopped ? 451 : 449), {found});
}

std::string DamagedArchivesNote(uint64_t count, const std::vector<std::string>& paths) {
  if (count == 0) return {};
  // count can be larger than the number of paths given, since the walk keeps the names of only its
  // first damaged archives.
  std::string note = " " + std::to_string(count) + (count == 1 ? " damaged ZIP file" : " damaged ZIP files") +
                     " could not be read: ";
  constexpr size_t kShown = 3;
  // At most three paths are joined. With a count of 5, the note ends with the third path followed
  // by ", ...".
  for (size_t i = 0; i < paths.size() && i < kShown; ++i) note += (i > 0 ? ", " : "") + paths[i];
  if (count > kShown) note += ", ...";
  return note;
}

// Used for live progress, and also with a sample folder to size the window on its first start.
std::string SearchProgressStatus(const std::string& folder, uint64_t found) {
  if (found == 0) return FormatText(kSearchZipsStringTable.Load(454), {folder});
  return FormatText(kSearchZipsStringTable.Load(found == 1 ? 457 : 453), {folder, found});
}
