// The explorer's add-files browser: its dialogs' control ids and the question
// its Delete asks.
#pragma once

#include "AddFilesBrowser.h"

enum ExplorerAddFilesBrowserId : int {
  kAddBrowserPlaces = 1006, kAddBrowserList = 1039, kAddBrowserLocation = 1041,
  kAddBrowserBack = 1722, kAddBrowserParent = 1723, kAddBrowserDelete = 1725,
  kAddBrowserViewStyle = 1727, kAddBrowserNameLabel = 1090, kAddBrowserNameEntry = 1152,
};

AddFilesBrowserSetup ExplorerAddFilesBrowserSetup();
