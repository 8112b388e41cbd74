// The context-menu extension's texts, keyed by their numbers.
#pragma once

#include <string>

#include "StringTable.h"

enum CntxMenuStringId : unsigned {
  kZipOneItemLabelStart = 2109,   // "... to '" + archive name + "'"
  kZipManyItemsLabelStart = 2113,
  kZipHelpAsk = 2117,
  kZipHelpExplorer = 2118,
  kZipHelpNamed = 2119,
  kUnzipHelpAsk = 2123,
  kUnzipHelpHere = 2124,
  kUnzipHelpNamed = 2125,
  kUnzipSubmenuCaption = 2127,
  kZipSubmenuCaption = 2129,
  // Static menus of file managers cannot name the archive per selection.
  kUnzipNamedStaticLabel = 2130,
  kZipNamedStaticLabel = 2131,
  // The menu items' texts, by their command identifiers.
  kUnzipAskItem = 32768,
  kUnzipHereItem = 32769,
  kUnzipNamedItem = 32770,
  kZipAskItem = 32771,
  kZipExplorerItem = 32773,
};

const CStringTable& CntxMenuStrings();

// A text of the table with its accelerator marks removed ("&&" stays one '&').
std::string LoadMenuText(unsigned id);
