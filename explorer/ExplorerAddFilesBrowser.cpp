/*
 * Fills the add-files browser's setup record with the explorer's control ids, its four view-style
 * menu ids, and the caption and question that its Delete shows. Each call builds and returns a new
 * record.
 */
#include "ExplorerAddFilesBrowser.h"

#include "StringTable.h"

AddFilesBrowserSetup ExplorerAddFilesBrowserSetup() {
  AddFilesBrowserSetup setup;
  setup.lookInLabel = 1074;
  setup.places = kAddBrowserPlaces;
  setup.list = kAddBrowserList;
  setup.locationLabel = 1043;
  setup.location = kAddBrowserLocation;
  setup.nameLabel = kAddBrowserNameLabel;
  setup.nameEntry = kAddBrowserNameEntry;
  setup.back = kAddBrowserBack;
  setup.parent = kAddBrowserParent;
  setup.deleteTool = kAddBrowserDelete;
  setup.viewStyle = kAddBrowserViewStyle;
  // The view-style menu's items; wx menu ids stay below 32767 here.
  setup.styleMenu[0] = 1740;
  setup.styleMenu[1] = 1741;
  setup.styleMenu[2] = 1742;
  setup.styleMenu[3] = 1743;
  // Id 6012 is the warning caption in the explorer's string table. Id 425 is the delete question,
  // which holds a %d for the item count.
  setup.deleteTitle = LoadString(6012);
  setup.deleteQuestion = LoadString(425);
  return setup;
}
